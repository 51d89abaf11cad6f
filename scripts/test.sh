#!/usr/bin/env bash
# Installs the dependencies, builds with warnings as errors (RUVEX_WERROR=OFF
# to build anyway), and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
export RUVEX_WERROR="${RUVEX_WERROR:-ON}"
./scripts/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"

# Root reads through every permission bit, so the tests of read-only and
# unreadable folders skip themselves as root. Run them again as an ordinary
# user where the build can be reached as one.
if [ "$(id -u)" -eq 0 ] && command -v runuser >/dev/null 2>&1 &&
    runuser -u nobody -- test -x build/bin/test_lang 2>/dev/null; then
    filter='*ReadOnly*:*Unreadable*'
    root=$PWD
    for t in test_lang test_backup test_cli; do
        [ -x "build/bin/$t" ] || continue
        echo "== $t as nobody ($filter)"
        (cd /tmp && runuser -u nobody -- "$root/build/bin/$t" --gtest_filter="$filter" --gtest_brief=1)
    done
fi
