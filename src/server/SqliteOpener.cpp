#include "SqliteOpener.h"

#include "Exceptions.h"
#include "Schema.h"
#include "SqlDialect.h"
#include "TextFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <fcntl.h>
#include <unistd.h>

namespace {

// As this process may write, its effective rights and capabilities counted: a folder on a
// read-only mount, or without write permission for a user without the right to override it.
bool folderIsWritable(const QString &folder)
{
    return faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

} // namespace

SqliteOpener::SqliteOpener(const ConnectionSettings &settings, const SqlDialect &dialect)
    : m_path(settings.server)
    , m_driverName(dialect.driverName())
    , m_description(QStringLiteral("el archivo \"%1\"").arg(cutPathForMessage(settings.server)))
{ }

QString SqliteOpener::description() const
{
    return m_description;
}

void SqliteOpener::open(const QString &connectionName)
{
    const QString &path = m_path;
    if (path.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("No se indicó el archivo de la base de datos SQLite."));
    // The file system takes names as bytes: a name that does not convert to them and back (a
    // lone surrogate) would reach the file created here and the engine as two different names.
    if (QFile::decodeName(QFile::encodeName(path)) != path)
        throw EDatabaseError(QStringLiteral(
            "No se puede abrir %1: el nombre tiene caracteres que no forman texto válido "
            "(UTF-16 mal formado) y nombraría otro archivo. No se abrió ni se creó "
            "ningún archivo.")
                                 .arg(m_description));
    const QFileInfo info(path);
    if (info.isDir())
        throw EDatabaseError(
            QStringLiteral("No se puede abrir %1: es una carpeta.").arg(m_description));
    // The engine writes beside the file (its -wal and -shm files) even to read it: without
    // this it would call the file damaged.
    if (info.absoluteDir().exists() && !folderIsWritable(info.absolutePath()))
        throw EDatabaseError(
            QStringLiteral("No se puede %1 %2: la carpeta \"%3\" es de solo lectura, y la base de "
                           "datos necesita escribir en ella (sus cambios y sus archivos de trabajo "
                           "-wal y -shm). Use una carpeta con permiso de escritura.")
                .arg(info.exists() ? QStringLiteral("abrir") : QStringLiteral("crear"),
                    m_description, cutPathForMessage(info.absolutePath())));
    if (!info.exists()) {
        if (!info.absoluteDir().exists())
            throw EDatabaseError(
                QStringLiteral("No se puede crear %1: la carpeta \"%2\" no existe.")
                    .arg(m_description, cutPathForMessage(info.absolutePath())));
        // Created here, not by SQLite, so that it is readable only by its owner from the start.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw EDatabaseError(
                QStringLiteral("No se puede crear %1: %2").arg(m_description, file.errorString()));
        file.close();
        m_created = true;
    }

    QSqlDatabase connection = QSqlDatabase::addDatabase(m_driverName, connectionName);
    connection.setDatabaseName(path);
    connection.setConnectOptions(
        QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(SqlDialect::writeLockWaitMilliseconds));
    if (!connection.open())
        throw EDatabaseError(QStringLiteral("No se puede abrir %1: %2")
                                 .arg(m_description, connection.lastError().text()));

    // Read before anything writes: a file that is not ours must stay as it was.
    QStringList tables;
    {
        QSqlQuery query(connection);
        if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
            throw EDatabaseError(QStringLiteral(
                "No se puede usar %1: no es una base de datos SQLite válida o está dañado (%2). "
                "El archivo no se modificó.")
                                     .arg(m_description, query.lastError().databaseText()));
        while (query.next())
            tables << query.value(0).toString();
    }
    if (!tables.isEmpty() && !tables.contains(Schema::markerTable(), Qt::CaseInsensitive))
        throw EDatabaseError(
            QStringLiteral("No se puede usar %1: es una base de datos de otra aplicación "
                           "(no tiene la tabla %2). El archivo no se modificó.")
                .arg(m_description, Schema::markerTable()));
}

void SqliteOpener::discard()
{
    if (m_created)
        QFile::remove(m_path);
    m_created = false;
}
