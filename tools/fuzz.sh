#!/usr/bin/env bash
# Runs every fuzzer of a build folder for a bounded time on its seed corpus.
# Usage: tools/fuzz.sh <folder with fuzz_* binaries> <seconds each>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folder=$1
seconds=$2
shopt -s nullglob
count=0
for fuzzer in "$folder"/fuzz_*; do
    [ -x "$fuzzer" ] || continue
    name=$(basename "$fuzzer")
    corpus=$root/fuzz/corpus/${name#fuzz_}
    work=$(mktemp -d)
    cp -r "$corpus"/. "$work"/ 2>/dev/null || true
    echo "fuzzing $name for ${seconds}s"
    "$fuzzer" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=0 \
        "$work" >"$work.log" 2>&1 || { tail -n 40 "$work.log"; rm -rf "$work" "$work.log"; exit 1; }
    rm -rf "$work" "$work.log"
    count=$((count + 1))
done
if [ $count -eq 0 ]; then
    echo "no fuzz targets in $folder" >&2
    exit 1
fi
echo "fuzzed $count targets"
