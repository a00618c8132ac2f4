#pragma once

#include "TestDatabase.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace VardelTest {

// What --db names `database` by: sqlite:PATH, or a postgresql:// URI without the password.
QString databaseArgument(const TestDatabase &database);

struct ShellRun {
    int exitCode = -1; // -1 when the shell crashed or did not end
    QByteArray out;
    QString err;
};

// Runs the built `vardel` with `arguments` as a script would: no display, HOME at `home`, and
// the test database's password, when it has one, in VARDEL_PASSWORD.
ShellRun runShell(
    const QStringList &arguments, const QString &home, const TestDatabase *database = nullptr);

} // namespace VardelTest
