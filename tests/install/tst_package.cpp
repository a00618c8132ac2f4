// The Debian package tools/package.sh makes, named by VARDEL_PACKAGE (tools/test.sh builds it
// and sets it): its contents and control fields, and an installation and removal by dpkg into a
// root folder of the test's own, never into the machine's own /usr.

#include "Installation.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace VardelTest;

// Checks a built package in two ways: by what dpkg-deb reports of the archive, and by what dpkg
// leaves on disk. The setup reads the package's path and listing once into the two members, which
// the later tests only read. The listing and control tests are driven by rows and need no special
// rights, while the installation test needs root and goes in strict order: install, run the shell,
// purge, look for leftovers.
class TestPackage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void thePackageHoldsEveryPart_data();
    void thePackageHoldsEveryPart();
    void theControlFieldsComeFromTheProjectAndItsLibraries_data();
    void theControlFieldsComeFromTheProjectAndItsLibraries();
    void dpkgInstallsARunningShellAndRemovesEveryFile();

private:
    QString m_package;
    // Entries lose dpkg-deb's leading "./", so "./usr/bin/vardel" is kept as "usr/bin/vardel".
    QStringList m_contents;
};

// A skip or a failure in here keeps Qt Test from running the other tests, so they can rely on a
// package that dpkg-deb could read.
void TestPackage::initTestCase()
{
    m_package = qEnvironmentVariable("VARDEL_PACKAGE");
    if (m_package.isEmpty())
        QSKIP("VARDEL_PACKAGE names no package (tools/package.sh makes one)");
    const ProgramRun listing
        = runProgram(QStringLiteral("dpkg-deb"), { QStringLiteral("--contents"), m_package });
    QVERIFY2(listing.exitCode == 0, qPrintable(listing.err));
    // "-rw-r--r-- root/root 355 2026-12-25 02:55 ./usr/share/applications/vardel.desktop"
    for (const QString &line : listing.out.split(u'\n', Qt::SkipEmptyParts))
        m_contents << line.section(u' ', -1).mid(2);
}

void TestPackage::thePackageHoldsEveryPart_data()
{
    addInstalledPartRows(QStringLiteral(VARDEL_PACKAGE_LIBDIR));
}

void TestPackage::thePackageHoldsEveryPart()
{
    QFETCH(QString, path);
    // The match is on a whole entry, not a part of one, so a row's path must be complete and
    // relative to usr.
    QVERIFY2(m_contents.contains(QStringLiteral("usr/") + path), qPrintable(path));
}

void TestPackage::theControlFieldsComeFromTheProjectAndItsLibraries_data()
{
    // Each part is looked for anywhere in the field's value. "libqt6widgets6 (>= " stops before
    // the number, so the row asks for a version bound without fixing which.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("part"); // what the field's value holds
    QTest::newRow("the version is the project's") << "Version" << VARDEL_VERSION;
    QTest::newRow("the maintainer is the project's team") << "Maintainer"
                                                          << "Equipo Vardel <vardel@example.org>";
    QTest::newRow("the package has a section") << "Section"
                                               << "misc";
    QTest::newRow("the description is in Spanish") << "Description"
                                                   << "reglas de imputación contable de la nómina";
    // dpkg-shlibdeps names each library's package with the least version the linked symbols need.
    QTest::newRow("the Qt libraries linked are dependencies with their versions")
        << "Depends"
        << "libqt6widgets6 (>= ";
    QTest::newRow("the C library is a dependency with its version") << "Depends"
                                                                    << "libc6 (>= ";
    QTest::newRow("SQLite, linked by the server, is a dependency") << "Depends"
                                                                   << "libsqlite3-0";
    QTest::newRow("Qt's SQLite driver, loaded at run time, is a dependency") << "Depends"
                                                                             << "libqt6sql6-sqlite";
}

void TestPackage::theControlFieldsComeFromTheProjectAndItsLibraries()
{
    QFETCH(QString, field);
    QFETCH(QString, part);
    // Asked for a single field, dpkg-deb prints its value without the field's name.
    const ProgramRun control
        = runProgram(QStringLiteral("dpkg-deb"), { QStringLiteral("--field"), m_package, field });
    QCOMPARE(control.exitCode, 0);
    QVERIFY2(control.out.contains(part), qPrintable(control.out));
}

void TestPackage::dpkgInstallsARunningShellAndRemovesEveryFile()
{
    if (::geteuid() != 0)
        QSKIP("dpkg installs, even into a folder of its own, only as root");
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir folder(root.path());
    // dpkg keeps its database under the root it is given, and a new folder has none, so an empty
    // one is laid out first.
    QVERIFY(folder.mkpath(QStringLiteral("var/lib/dpkg/info")));
    QVERIFY(folder.mkpath(QStringLiteral("var/lib/dpkg/updates")));
    for (const char *file : { "var/lib/dpkg/status", "var/lib/dpkg/available" }) {
        QFile empty(folder.filePath(QString::fromLatin1(file)));
        QVERIFY(empty.open(QIODevice::WriteOnly));
    }
    // The dependencies are the machine's, outside that root.
    const QStringList dpkg { QStringLiteral("--root=") + root.path(),
        QStringLiteral("--log=") + folder.filePath(QStringLiteral("dpkg.log")),
        QStringLiteral("--force-depends") };
    const ProgramRun install = runProgram(
        QStringLiteral("dpkg"), dpkg + QStringList { QStringLiteral("--install"), m_package });
    QVERIFY2(install.exitCode == 0, qPrintable(install.out + install.err));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The installed program has to find its libraries without help from the paths the test itself
    // was started with.
    environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
    environment.insert(QStringLiteral("HOME"), folder.filePath(QStringLiteral("home")));
    environment.insert(
        QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("home/datos")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString png = folder.filePath(QStringLiteral("home/pantalla.png"));
    const ProgramRun shell = runProgram(folder.filePath(QStringLiteral("usr/bin/vardel")),
        { QStringLiteral("--screenshot"), png }, environment);
    QVERIFY2(shell.exitCode == 0, qPrintable(shell.err));
    // A null image means the file is missing or cannot be decoded, which the exit code alone would
    // not show.
    QVERIFY(!QImage(png).isNull());

    const ProgramRun purge = runProgram(QStringLiteral("dpkg"),
        dpkg + QStringList { QStringLiteral("--purge"), QStringLiteral("vardel") });
    QVERIFY2(purge.exitCode == 0, qPrintable(purge.out + purge.err));
    // Left: dpkg's own records and the user's data, nothing of the package.
    QStringList left;
    // Folders and hidden entries count as leftovers too, so even an empty directory fails the
    // test.
    QDirIterator files(folder.filePath(QStringLiteral("usr")),
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext())
        left << files.next();
    QCOMPARE(left, QStringList());
    // The iterator lists what is inside usr but not usr itself, and finds nothing if it is gone,
    // so the folder needs its own check.
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("usr"))));
    // The purge must spare what the shell wrote under XDG_DATA_HOME, set above to home/datos.
    QVERIFY(QFileInfo(folder.filePath(QStringLiteral("home/datos/vardel/demo.sqlite"))).isFile());
}

// No GUI application is needed in this process: the shell runs as a separate one, and QImage loads
// without it.
QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
