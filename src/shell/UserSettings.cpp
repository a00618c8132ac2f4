/*
 * Finds, reads and writes the database name the shell remembers. A folder name that cannot be
 * decoded travels as an empty path: reading then yields an empty name, while writing refuses with
 * an error. Each call builds its own QSettings, so the object itself holds only the path.
 */
#include "UserSettings.h"

#include "DataFolder.h"
#include "ShellOptions.h"
#include "TextFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {
const auto databaseKey = QStringLiteral("conexion/base");
} // namespace

QString UserSettings::defaultPath()
{
    QByteArray config = qgetenv("XDG_CONFIG_HOME");
    // An unset variable reads as empty bytes and so takes the fallback, just as a relative `conf`
    // does.
    if (!config.startsWith('/'))
        config = QFile::encodeName(QDir::homePath()) + "/.config";
    QString folder;
    if (!decodeLocalText(config, folder))
        return QString();
    return folder + QStringLiteral("/vardel/vardel.conf");
}

UserSettings::UserSettings(QString path)
    : m_path(std::move(path))
{ }

QString UserSettings::database() const
{
    if (m_path.isEmpty() || !QFileInfo(m_path).isFile())
        return QString();
    const QSettings settings(m_path, QSettings::IniFormat);
    return settings.value(databaseKey).toString().trimmed();
}

bool UserSettings::setDatabase(const QString &database, QString &error)
{
    if (m_path.isEmpty()) {
        error = QStringLiteral("La carpeta de configuración (XDG_CONFIG_HOME, o HOME) no es un "
                               "texto válido en la codificación local (UTF-8): no se guardó la "
                               "base de datos.");
        return false;
    }
    if (!makeFoldersFor(m_path, error))
        return false;
    QSettings settings(m_path, QSettings::IniFormat);
    settings.setValue(databaseKey, database);
    // Forces the write now: setValue() alone may defer it, and status() would then miss a failure.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        error = QStringLiteral("No se pudo escribir la configuración %1.")
                    .arg(cutPathForMessage(m_path));
        return false;
    }
    return true;
}
