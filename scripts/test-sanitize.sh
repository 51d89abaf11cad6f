#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs the whole test suite there, leak checking included.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs="${JOBS:-4}"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DRUVEX_SANITIZE=ON -DRUVEX_BUILD_BENCH=OFF \
    -DRUVEX_WERROR="${RUVEX_WERROR:-OFF}" >/dev/null
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-asan --output-on-failure -j "$jobs"
