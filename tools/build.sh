#!/usr/bin/env bash
# Configures and builds one tree. Usage: tools/build.sh <tree> [cmake options...]
# The tree is configured at every run, so options given to a tree that exists take effect
# (CMake only regenerates when something changed).
# VARDEL_TARGETS, when set, names the targets to build instead of all.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tree=$1
shift
cmake -S "$root" -B "$root/build/$tree" -G Ninja "$@"
targets=()
for target in ${VARDEL_TARGETS:-}; do
    targets+=(--target "$target")
done
cmake --build "$root/build/$tree" -j "$(nproc)" "${targets[@]}"
