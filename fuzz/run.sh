#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ and runs each for a
# bounded time, all in parallel. Usage: fuzz/run.sh [seconds per target]
# [targets...]. Crashes land in build-fuzz/findings/<target>/, the grown
# corpora in build-fuzz/corpus/<target>/; the script fails when any target
# found something. With 0 seconds it only builds the targets (CI does that, so
# a change that clang alone refuses is caught).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
all=(klucz antykolizja_info rapid_parse rapid_program zone_audit line_diff line_diff_large robtarget system_xml language workbook_text zip tar plan_csv plan_xlsx)
targets=("${@:-${all[@]}}")
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -DRUVEX_FUZZ=ON -DRUVEX_BUILD_APP=OFF -DRUVEX_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${JOBS:-4}" --target fuzz_make_seeds "${targets[@]/#/fuzz_}"

if [ "$seconds" = 0 ]; then
    echo "fuzz: ${#targets[@]} targets built"
    exit 0
fi

seeds="$build/seeds"
rm -rf "$seeds"
"$build/bin/fuzz_make_seeds" "$seeds"

dict_of() {
    case "$1" in
    system_xml | language | plan_xlsx) echo fuzz/xml.dict ;;
    *) echo fuzz/rapid.dict ;;
    esac
}

pids=()
for t in "${targets[@]}"; do
    corpus="$build/corpus/$t"
    findings="$build/findings/$t"
    mkdir -p "$corpus" "$findings"
    # A line of a module can be long; whole archives need more room.
    case "$t" in
    zip | tar | language | system_xml | plan_xlsx | rapid_program | zone_audit) max_len=65536 ;;
    *) max_len=4096 ;;
    esac
    "$build/bin/fuzz_$t" "$corpus" "$seeds/$t" -dict="$(dict_of "$t")" -max_total_time="$seconds" \
        -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$findings/" >"$build/findings/$t.log" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
    t="${targets[$i]}"
    if ! wait "${pids[$i]}"; then
        echo "fuzz_$t: FINDING, see $build/findings/$t.log" >&2
        status=1
    fi
    stats=$(grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$build/findings/$t.log" | tr '\n' ' ')
    cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$build/findings/$t.log" | tail -1)
    echo "fuzz_$t: $cov $stats"
done
# each target keeps its scratch files in a folder named after its process
for pid in "${pids[@]}"; do
    rm -rf "/dev/shm/ruvex-fuzz-$pid" "${TMPDIR:-/tmp}/ruvex-fuzz-$pid"
done
exit $status
