#!/usr/bin/env bash
# Installs what is missing, builds, and starts the screen on the embedded demo database.
# Extra arguments go to the shell (see: tools/run.sh --help).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/deps.sh" run
VARDEL_TARGETS="vardel VNmIcimp" "$root/tools/build.sh" release -DCMAKE_BUILD_TYPE=Release -DVARDEL_BENCH=OFF
data=${XDG_DATA_HOME:-$HOME/.local/share}/vardel
mkdir -p "$data"
has_db=0
for argument in "$@"; do
    case $argument in --db|--db=*|--help) has_db=1 ;; esac
done
if [ $has_db -eq 1 ]; then
    exec "$root/build/release/bin/vardel" "$@"
fi
exec "$root/build/release/bin/vardel" --db "sqlite:$data/demo.sqlite" "$@"
