/*
 * Builds the Spanish message saying that an SQLite file has no roles, with the given file name in
 * quotes.
 */
#include "RoleAdministration.h"

namespace RoleTerms {

QString noRoles(const QString &file)
{
    return QStringLiteral(
        "\"%1\" es un archivo SQLite, y un archivo SQLite no tiene roles: quien puede abrir el "
        "archivo lo lee y lo escribe entero. Los niveles lectura y edicion son de una base de "
        "datos PostgreSQL compartida (--db postgresql://...).")
        .arg(file);
}

} // namespace RoleTerms
