#!/usr/bin/env bash
# Configures (once) and builds one tree. Usage: tools/build.sh <tree> [cmake options...]
# VARDEL_TARGETS, when set, names the targets to build instead of all.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tree=$1
shift
if [ ! -f "$root/build/$tree/build.ninja" ]; then
    cmake -S "$root" -B "$root/build/$tree" -G Ninja "$@"
fi
targets=()
for target in ${VARDEL_TARGETS:-}; do
    targets+=(--target "$target")
done
cmake --build "$root/build/$tree" -j "$(nproc)" "${targets[@]}"
