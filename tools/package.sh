#!/usr/bin/env bash
# Builds the Debian package from a Release tree in build/package and prints the .deb's path on
# standard output; what the build says goes to standard error.
# VARDEL_JOBS, when set, is the number of parallel build jobs (default: every core). Arguments
# go to CMake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tree=$root/build/package
{
    cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
        -DVARDEL_TESTS=OFF -DVARDEL_BENCH=OFF "$@"
    cmake --build "$tree" -j "${VARDEL_JOBS:-$(nproc)}"
    # Only this version's package is left, so that the path printed is the one just made.
    rm -f "$tree"/vardel_*.deb
    (cd "$tree" && cpack -G DEB)
} >&2
ls "$tree"/vardel_*.deb
