/*
 * Turns a program name into a path inside the configured folder and prepares the environment a
 * started program gets.
 */
#include "SuitePrograms.h"

#include "Ugnnorma.h"

#include <QDir>

QString programPath(const QString &program)
{
    const QString folder = QDir::cleanPath(gStDirProgramas.trimmed());
    const QString name = program.trimmed();
    if (gStDirProgramas.trimmed().isEmpty() || !QDir::isAbsolutePath(folder) || name.isEmpty()
        || QDir::isAbsolutePath(name))
        return {};
    // Cleaning comes before the test: "a/../../x" becomes "../x" and is refused, while "a/../b"
    // becomes "b" and passes.
    const QString relative = QDir::cleanPath(name);
    if (relative == u".." || relative.startsWith(QLatin1String("../")) || relative == u".")
        return {};
    return QDir(folder).filePath(relative);
}

QProcessEnvironment programEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *secret : { "VARDEL_PASSWORD", "PGPASSWORD" })
        environment.remove(QString::fromLatin1(secret));
    return environment;
}
