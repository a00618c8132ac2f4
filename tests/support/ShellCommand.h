#pragma once

#include "TestDatabase.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace VardelTest {

// What --db names `database` by: sqlite:PATH, or a postgresql:// URI without the password.
QString databaseArgument(const TestDatabase &database);
// The same for a PostgreSQL database's `settings` (another role's login, say).
QString postgresArgument(const ConnectionSettings &settings);

struct ShellRun {
    int exitCode = -1; // -1 when the shell crashed or did not end
    QByteArray out;
    QString err;
};

// Runs the built `vardel` with `arguments` as a script would: no display, HOME at `home` (and no
// XDG_CONFIG_HOME or XDG_DATA_HOME to say otherwise), and the test database's password, when it
// has one, in VARDEL_PASSWORD.
ShellRun runShell(
    const QStringList &arguments, const QString &home, const TestDatabase *database = nullptr);
// The same with `password` given, asking `goesOn` again and again while the shell runs: when it
// says no, the shell is stopped and the run reports no exit status (-1).
ShellRun runShellWhile(const QStringList &arguments, const QString &home, const QString &password,
    const std::function<bool()> &goesOn);
// Starts the first form's run in `process` without waiting for it: for a test that goes on,
// and may leave the function that started it, while the shell runs.
void startShell(QProcess &process, const QStringList &arguments, const QString &home,
    const TestDatabase *database = nullptr);
// The end of a run started so, waited for.
ShellRun finishShell(QProcess &process);

// What a run of the shell may take, and where its output goes.
struct ShellLimits {
    // The address space the shell may map (RLIMIT_AS), in bytes; 0 for no limit. Past it an
    // allocation fails as on a machine out of memory. Meaningless under AddressSanitizer, which
    // maps terabytes of shadow memory (Sanitizers.h).
    qint64 addressSpace = 0;
    // Where standard output goes, not kept in ShellRun::out; empty to keep it.
    QString outputFile;
};

// The same within `limits`.
ShellRun runShell(const QStringList &arguments, const QString &home, const ShellLimits &limits,
    const TestDatabase *database = nullptr);

// The least address space, to a mebibyte, within which the shell runs `arguments` as it does
// without a limit (the same exit status and output): what it maps for its libraries and a small
// input, to which a test adds what a large input may take. 0 when even a few gibibytes do not do.
qint64 shellAddressSpace(
    const QStringList &arguments, const QString &home, const TestDatabase *database = nullptr);

} // namespace VardelTest
