/*
 * Gives the install tests a table of the files expected below an installation prefix and a helper
 * that runs an external program to its end. The table is emitted as Qt Test data rows, so each
 * file passes or fails under its own name. The example files come from one list, which feeds those
 * rows and can also be compared with a folder's listing.
 */
#pragma once

// What an installation of the program holds, and a way to run the tools that inspect it.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

namespace VardelTest {

struct ProgramRun {
    // A caller that sees -1 finds the reason in err when the program did not start or ran out of
    // time.
    int exitCode = -1; // -1: did not start, crashed or did not end in time
    QString out;
    QString err;
};

// Blocks until the program ends, then gathers its exit code and both outputs. No shell is
// involved, so arguments need no quoting.
inline ProgramRun runProgram(const QString &program, const QStringList &arguments,
    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProgramRun result;
    // The limit is in milliseconds, two minutes. A failed start also lands here, since waiting
    // then returns false at once.
    if (!process.waitForFinished(120'000)) {
        result.err = process.errorString();
        return result;
    }
    // After a crash exitCode() means nothing, so it is replaced by -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

// The files of docs/examples, which the README's steps load.
inline QStringList exampleFiles()
{
    // Kept in name order, because a test compares this list with a sorted folder listing.
    return { QStringLiteral("beneficiarios.csv"), QStringLiteral("conceptos.csv"),
        QStringLiteral("cuentas.csv"), QStringLiteral("empresas.csv"), QStringLiteral("gastos.csv"),
        QStringLiteral("reglas.csv"), QStringLiteral("simulacion-empresa-1.csv"),
        QStringLiteral("vardel-cambios.service"), QStringLiteral("vardel-cambios.timer") };
}

// One `_data()` row per file an installation must hold, by its path below the prefix; `libdir`
// is the program's library folder below the prefix.
inline void addInstalledPartRows(const QString &libdir)
{
    QTest::addColumn<QString>("path");
    QTest::newRow("the shell is in bin") << QStringLiteral("bin/vardel");
    QTest::newRow("the module is in the program's library folder")
        << libdir + QStringLiteral("/libVNmIcimp.so");
    QTest::newRow("the libraries of the shell are beside the module")
        << libdir + QStringLiteral("/libvardel_server.so");
    QTest::newRow("the library with Qt's Spanish texts is beside the module")
        << libdir + QStringLiteral("/libvardel_core.so");
    QTest::newRow("the desktop entry is among the applications")
        << QStringLiteral("share/applications/vardel.desktop");
    QTest::newRow("the metainfo is among the metainfo files")
        << QStringLiteral("share/metainfo/org.example.vardel.metainfo.xml");
    // Both %1 take the same number: 48 gives share/icons/hicolor/48x48/apps/vardel.png.
    for (const int size : { 16, 22, 24, 32, 48, 64, 128, 256 }) {
        QTest::addRow("the icon is in hicolor at %dx%d", size, size)
            << QStringLiteral("share/icons/hicolor/%1x%1/apps/vardel.png").arg(size);
    }
    QTest::newRow("the scalable icon is in hicolor")
        << QStringLiteral("share/icons/hicolor/scalable/apps/vardel.svg");
    QTest::newRow("the shell has its manual page") << QStringLiteral("share/man/man1/vardel.1.gz");
    QTest::newRow("vardel check has its manual page")
        << QStringLiteral("share/man/man1/vardel-check.1.gz");
    QTest::newRow("vardel grant has its manual page")
        << QStringLiteral("share/man/man1/vardel-grant.1.gz");
    QTest::newRow("the README is among the documents")
        << QStringLiteral("share/doc/vardel/README.md");
    QTest::newRow("the history's notes are among the documents")
        << QStringLiteral("share/doc/vardel/HISTORY.md");
    QTest::newRow("the licence is among the documents")
        << QStringLiteral("share/doc/vardel/copyright");
    for (const QString &example : exampleFiles())
        QTest::addRow("the example %s is among the documents", qPrintable(example))
            << QStringLiteral("share/doc/vardel/examples/") + example;
}

} // namespace VardelTest
