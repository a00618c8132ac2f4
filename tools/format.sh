#!/usr/bin/env bash
# Lays out the C++ sources with the project's .clang-format; with --check, changes nothing and
# fails naming every file that is not laid out so. The formatter's version is pinned (installed by
# tools/deps.sh test): another version lays the same code out differently.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
formatter=clang-format-14
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
else
    mapfile -t files < <(find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) | sort)
fi
if [ "${1:-}" = --check ]; then
    exec "$formatter" --dry-run -Werror "${files[@]}"
fi
exec "$formatter" -i "${files[@]}"
