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

# intercept_tls_get_addr=0: this runtime misreads the thread-local block that a library opened at
# run time allocates (libjpeg, opened by Qt's image plugin when a PDF gets the company's logo,
# showed a block of 32 GB), and LeakSanitizer's scan then dies reading it ("Tracer caught signal
# 11"), on two processors every time. Nothing of ours lives in such a block: our libraries are
# loaded with the program, and the module keeps no thread-local data.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions=$root/tools/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/asan --output-on-failure -j "$jobs"

tools/fuzz.sh build/asan/fuzz 5

# The screen and the listings once more among the packages of an office desktop, which bring
# their own fonts and print and text libraries into the process. VARDEL_DESKTOP_CHECK=0 leaves
# this out (on a machine where installing them is not wanted).
# They run on two processors, as the smallest machine the suite is meant for has, where the
# sanitizer's faults with those libraries showed.
two_processors() {
    local allowed parts part first last processors=()
    allowed=$(awk '/^Cpus_allowed_list/ { print $2 }' /proc/self/status)
    IFS=, read -ra parts <<<"$allowed"
    for part in "${parts[@]}"; do
        first=${part%-*}
        last=${part#*-}
        for ((processor = first; processor <= last && ${#processors[@]} < 2; processor++)); do
            processors+=("$processor")
        done
    done
    local IFS=,
    echo "${processors[*]}"
}
if [ "${VARDEL_DESKTOP_CHECK:-1}" != 0 ]; then
    tools/deps.sh desktop
    taskset -c "$(two_processors)" ctest --test-dir build/asan --output-on-failure -j 2 \
        -L '^(report|reports|listing|screen)$'
fi
