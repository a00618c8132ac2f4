#!/usr/bin/env bash
# Configures (once) and builds one tree. Usage: tools/build.sh <tree> [cmake options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tree=$1
shift
if [ ! -f "$root/build/$tree/build.ninja" ]; then
    cmake -S "$root" -B "$root/build/$tree" -G Ninja "$@"
fi
cmake --build "$root/build/$tree" -j "$(nproc)"
