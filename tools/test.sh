#!/usr/bin/env bash
# Installs what is missing, checks that the sources are laid out as .clang-format says, builds the debug tree, the sanitizer tree and the Debian package, and runs every test:
# the suite on SQLite and PostgreSQL (a throwaway cluster), the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, each fuzzer for a few seconds, and last the
# sanitizer tree's screen and listing tests with an office desktop's packages installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tools/deps.sh test
tools/format.sh --check

tools/build.sh debug -DCMAKE_BUILD_TYPE=Debug -DVARDEL_WERROR=ON
CC=clang CXX=clang++ tools/build.sh asan -DCMAKE_BUILD_TYPE=Debug -DVARDEL_SANITIZE=ON \
    -DVARDEL_FUZZ=ON -DVARDEL_BENCH=OFF

# The package's tests (tests/install) read the .deb from VARDEL_PACKAGE.
VARDEL_PACKAGE=$(tools/package.sh)
export VARDEL_PACKAGE

source tools/pg.sh
pg_start
trap pg_stop EXIT

jobs=$(nproc)
export VARDEL_REQUIRE_PG=1
ctest --test-dir build/debug --output-on-failure -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$root/tools/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/asan --output-on-failure -j "$jobs"

tools/fuzz.sh build/asan/fuzz 5

# The screen and the listings once more among the packages of an office desktop, which bring
# their own fonts and print and text libraries into the process. VARDEL_DESKTOP_CHECK=0 leaves
# this out (on a machine where installing them is not wanted).
if [ "${VARDEL_DESKTOP_CHECK:-1}" != 0 ]; then
    tools/deps.sh desktop
    ctest --test-dir build/asan --output-on-failure -j "$jobs" -L '^(report|reports|listing|screen)$'
fi
