# The Debian package: `cpack -G DEB` in a Release tree configured with CMAKE_INSTALL_PREFIX=/usr
# (tools/package.sh).
set(CPACK_PACKAGE_NAME vardel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Equipo Vardel")
set(CPACK_PACKAGE_CONTACT "Equipo Vardel <vardel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Nómina Vardel: cuentas de cada concepto de nómina por centro de costo")
set(CPACK_PACKAGE_DESCRIPTION
    "La pantalla de mantenimiento de las reglas de imputación contable de la nómina de Vardel:
para una empresa, un concepto de nómina y un código de gasto, la cuenta y la contrapartida que
usa la contabilización. Trabaja sobre un archivo SQLite propio o sobre una base de datos
compartida en PostgreSQL e imprime el listado de las reglas. Sin pantalla, revisa, exporta,
importa y copia las reglas de una empresa, lista su historial, simula la contabilización de una
nómina y carga los maestros (vardel check, export, import, copy, history, simulate, compare, load).")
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
