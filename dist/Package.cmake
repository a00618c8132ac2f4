# The Debian package: `cpack -G DEB` in a Release tree configured with CMAKE_INSTALL_PREFIX=/usr
# (tools/package.sh).
set(CPACK_PACKAGE_NAME vardel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Equipo Vardel")
set(CPACK_PACKAGE_CONTACT "Equipo Vardel <vardel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Vardel payroll: accounts of each payroll item by cost centre")
set(CPACK_PACKAGE_DESCRIPTION
    "The maintenance screen of the payroll's accounting-imputation rules of the Vardel payroll and
human-resources suite: for a company, a payroll item and an expense code, which account and
counter-account the payroll posting uses. It works on a SQLite file of its own or on a shared
PostgreSQL database, prints the listing of the rules, and checks a company's stored rules
without a screen (vardel check).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
# The libraries linked are found by dpkg-shlibdeps; our own are found in their private folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_PREFIX}/${VARDEL_INSTALL_LIBDIR})
# What Qt loads at run time, which no link shows: the SQLite driver of every database file, and
# the faces of the listing's metrics. PostgreSQL is for shared databases only.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql")
set(CPACK_STRIP_FILES ON)
include(CPack)
