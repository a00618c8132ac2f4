#!/usr/bin/env bash
# Installs the Debian packages the build needs, and only those missing, so a second run is quick.
# Usage: tools/deps.sh run|test|bench|desktop
set -euo pipefail

# fonts-liberation2: the faces of Arial's metrics the listing is printed with, whatever other
# faces the machine has for that name. qt6-l10n-tools: lrelease, which compiles the Spanish
# translation of Qt's own buttons and dialogs (Debian ships none for Qt 6). help2man and
# librsvg2-bin: the manual pages made from --help and the icons drawn from the scalable one.
# libcsv-dev, libxlsxwriter-dev, libzip-dev: the tables read and written as CSV and XLSX files.
# libpq-dev: the notifications of a PostgreSQL server, read without waiting for them.
packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools qt6-l10n-tools libgl-dev
          libqt6sql6-sqlite libqt6sql6-psql libsqlite3-dev sqlite3 libpng-dev fonts-liberation2
          help2man librsvg2-bin libcsv-dev libxlsxwriter-dev libzip-dev libpq-dev)
# The tests also build the Debian package (dpkg-dev's dpkg-shlibdeps and file, for CPack) and
# check the installation (desktop-file-utils, appstream, man-db).
case "${1:-run}" in
    test) packages+=(clang libclang-rt-14-dev clang-format-14 postgresql poppler-utils libbenchmark-dev xvfb xauth
                     dpkg-dev file desktop-file-utils appstream man-db) ;;
    bench) packages+=(postgresql libbenchmark-dev jq time) ;;
    # What a payroll office's desktop has beside the program: an office suite (which checks the
    # exports), the print client and more faces. They change what a process loads at run time
    # (fonts, print and text libraries), so the suite checks the screen and the listings with them.
    desktop) packages=(libreoffice-calc-nogui cups-client fonts-urw-base35 fonts-dejavu-extra) ;;
esac

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
# A desktop's packages come as a user installs them, with what they recommend.
recommends=(--no-install-recommends)
[ "${1:-run}" != desktop ] || recommends=()
"${sudo[@]}" apt-get install -y -qq "${recommends[@]}" "${missing[@]}"
