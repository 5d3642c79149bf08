#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan and UBSan) and runs each on its seed corpus.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS per target (default 60; 0 runs until stopped with Ctrl-C); TARGET names of fuzz/*_fuzz.cpp
# (default all). Inputs the fuzzer finds go to build-fuzz/corpus/TARGET, never into the seeds;
# a crash leaves its input as build-fuzz/findings/TARGET/crash-* and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 8
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for source in fuzz/*_fuzz.cpp; do
        targets+=("$(basename "$source" .cpp)")
    done
fi
# The real archives of ../shared, where they are, seed the archive target too.
extra_seeds=()
[ -d ../shared/archives ] && extra_seeds=(../shared/archives)
failed=0
for target in "${targets[@]}"; do
    corpus="build-fuzz/corpus/$target"
    findings="build-fuzz/findings/$target"
    mkdir -p "$corpus" "$findings"
    seeds=("fuzz/corpus/$target")
    [ "$target" = archive_fuzz ] && seeds+=("${extra_seeds[@]}")
    echo "== $target for ${seconds}s"
    if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "build-fuzz/$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" \
        >"build-fuzz/$target.log" 2>&1; then
        echo "$target found a fault: see build-fuzz/$target.log and $findings/"
        tail -n 40 "build-fuzz/$target.log"
        failed=1
    fi
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "build-fuzz/$target.log" || true
done
exit "$failed"
