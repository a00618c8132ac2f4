// `cmake --install` into a prefix of the test's own, then used from another folder than the one
// it was installed to, with an environment that points at nothing of the build tree.

#include "Installation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace VardelTest;

// Qt Test runs initTestCase() first and skips the rest if it fails, so the other slots can count
// on an installation below m_prefix. A slot ending in _data fills the table for the slot of the
// same name, which then runs once per row. The tests read the installation and write their own
// databases, images and workbooks elsewhere in m_dir, under different names, so none needs another
// to have run before it.
class TestInstall : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyPartIsInItsPlace_data();
    void everyPartIsInItsPlace();
    void everyProgramFindsItsLibrariesBesideItself_data();
    void everyProgramFindsItsLibrariesBesideItself();
    void theInstalledShellShowsTheScreenOnANewDemoDatabase();
    void theInstalledShellWritesAWorkbook();
    void theDesktopEntryIsValidAndStartsTheInstalledShell();
    void theMetainfoIsValidAndAnnouncesThisRelease();
    void everyManualPageFormatsWithoutWarnings_data();
    void everyManualPageFormatsWithoutWarnings();
    void everyManualPageListsItsOptionsOneByOne_data();
    void everyManualPageListsItsOptionsOneByOne();
    void theManualPagesLayTheirListsOut_data();
    void theManualPagesLayTheirListsOut();
    void everySubcommandTheShellNamesHasItsManualPage();
    void theDocumentsAreTheTreesOwnAsTheyAre_data();
    void theDocumentsAreTheTreesOwnAsTheyAre();
    void everyExampleTheReadmeNamesIsInstalled();
    void theCopyrightFileIsMachineReadableAndStatesTheLicence();
    void theManualPageSaysHowToSetUpASharedDatabase();

private:
    // Takes a path relative to the prefix, without a leading slash. It is of use only once
    // initTestCase() has set m_prefix.
    QString installed(const QString &path) const { return m_prefix + u'/' + path; }
    // What the installed shell is run with, so that it can't lean on the developer's session.
    QProcessEnvironment userEnvironment() const;
    // The page's source as gzip unpacks it, before man formats it; empty when gzip fails.
    QString unpackedPage(const QString &page);
    // The page as man shows it in a UTF-8 terminal of 80 columns; empty when man fails.
    ProgramRun shownPage(const QString &page) const;
    // One row per file found in the installed man1 folder, shared by the tests that go through
    // every page.
    void addPageRows();
    // The subcommands `vardel --help` names as "vardel NAME --help".
    QStringList subcommands();

    // Removed with all its content when the test object is destroyed.
    QTemporaryDir m_dir;
    // The folder's final place, after the move.
    QString m_prefix;
};

// Installs the build tree once for the whole run. The installation is then renamed, so every later
// test works on a relocated copy.
void TestInstall::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString prefix = m_dir.filePath(QStringLiteral("instalado"));
    const ProgramRun install = runProgram(QStringLiteral(VARDEL_CMAKE_COMMAND),
        { QStringLiteral("--install"), QStringLiteral(VARDEL_BUILD_DIR), QStringLiteral("--prefix"),
            prefix });
    // Both outputs are shown on failure, since an install may report its trouble on either.
    QVERIFY2(install.exitCode == 0, qPrintable(install.out + install.err));
    // Moved, so that any path fixed at installation points nowhere.
    m_prefix = m_dir.filePath(QStringLiteral("movido"));
    QVERIFY(QDir().rename(prefix, m_prefix));
}

void TestInstall::everyPartIsInItsPlace_data()
{
    addInstalledPartRows(QStringLiteral(VARDEL_INSTALL_LIBDIR));
}

void TestInstall::everyPartIsInItsPlace()
{
    QFETCH(QString, path);
    // isFile() is false for a missing path, a folder or a dangling link, so each of those fails
    // the row.
    QVERIFY2(QFileInfo(installed(path)).isFile(), qPrintable(path));
}

// The rows come from what was really installed, not from a fixed list, so a library added later is
// checked without touching this test. Only names ending in .so are taken.
void TestInstall::everyProgramFindsItsLibrariesBesideItself_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("the shell") << QStringLiteral("bin/vardel");
    QDirIterator libraries(
        installed(QStringLiteral(VARDEL_INSTALL_LIBDIR)), { QStringLiteral("*.so") }, QDir::Files);
    while (libraries.hasNext()) {
        libraries.next();
        QTest::newRow(qPrintable(libraries.fileName()))
            << QStringLiteral(VARDEL_INSTALL_LIBDIR "/") + libraries.fileName();
    }
}

// Reads the dynamic section of each binary with readelf and checks where the loader is told to
// search. $ORIGIN stands for the folder of the binary itself, so such paths survive a move of the
// installation, while an absolute one would not.
void TestInstall::everyProgramFindsItsLibrariesBesideItself()
{
    QFETCH(QString, path);
    const ProgramRun dynamic
        = runProgram(QStringLiteral("readelf"), { QStringLiteral("-d"), installed(path) });
    QCOMPARE(dynamic.exitCode, 0);
    // RPATH is the older tag, which the loader consults before LD_LIBRARY_PATH; only RUNPATH is
    // accepted here.
    QVERIFY2(!dynamic.out.contains(QStringLiteral("(RPATH)")), qPrintable(dynamic.out));
    // From a line ending in "Library runpath: [$ORIGIN/../lib]" the capture is $ORIGIN/../lib.
    const QRegularExpressionMatch runpath
        = QRegularExpression(QStringLiteral("\\(RUNPATH\\)\\s+Library runpath: \\[(.*)\\]"))
              .match(dynamic.out);
    QVERIFY2(runpath.hasMatch(), qPrintable(dynamic.out));
    // Several folders are separated by colons and each must be relative to the binary. An empty
    // entry fails too, as it does not start with $ORIGIN.
    for (const QString &folder : runpath.captured(1).split(u':'))
        QVERIFY2(folder.startsWith(QStringLiteral("$ORIGIN")), qPrintable(folder));
}

QProcessEnvironment TestInstall::userEnvironment() const
{
    // Starts from the real environment, so that PATH and the like remain, then takes out what
    // could lead the shell to other libraries, data or a display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : { "LD_LIBRARY_PATH", "VARDEL_MODULE_PATH", "VARDEL_BIN_DIR",
             "XDG_DATA_HOME", "DISPLAY", "WAYLAND_DISPLAY" })
        environment.remove(QString::fromLatin1(name));
    // The home lies in the temporary folder, which keeps the user's own settings and data out of
    // the run.
    environment.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("casa")));
    // Qt's offscreen platform draws without a display server, so the screenshot also works on a
    // machine without a screen.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// Runs the shell with a data folder that no other test uses, so the demo database found afterwards
// must have been made by this run. The picture is then loaded to see that something was drawn.
void TestInstall::theInstalledShellShowsTheScreenOnANewDemoDatabase()
{
    QProcessEnvironment environment = userEnvironment();
    const QString data = m_dir.filePath(QStringLiteral("datos"));
    // userEnvironment() removes this variable, so it has to be set after that call.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    const QString png = m_dir.filePath(QStringLiteral("pantalla.png"));
    const ProgramRun shell = runProgram(installed(QStringLiteral("bin/vardel")),
        { QStringLiteral("--screenshot"), png }, environment);
    QVERIFY2(shell.exitCode == 0, qPrintable(shell.err));
    QVERIFY(QFileInfo(data + QStringLiteral("/vardel/demo.sqlite")).isFile());
    QImage image;
    QVERIFY(image.load(png, "PNG"));
    // A screen, not a blank: the form's many controls leave far more than a few colours.
    QSet<QRgb> colours;
    // Every fourth pixel in each direction is enough to count colours, and reads about one in
    // sixteen.
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    }
    QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));
}

// The workbooks' library is loaded only when a workbook is written: it must be found beside the
// others all the same.
void TestInstall::theInstalledShellWritesAWorkbook()
{
    // The export needs a database with data in it, so a demo one is made first by the same
    // installed program. Both runs share one environment.
    const QProcessEnvironment environment = userEnvironment();
    const QString database
        = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("libro.sqlite"));
    const ProgramRun init = runProgram(installed(QStringLiteral("bin/vardel")),
        { QStringLiteral("init"), QStringLiteral("--db"), database, QStringLiteral("--demo") },
        environment);
    QVERIFY2(init.exitCode == 0, qPrintable(init.err));
    const QString workbook = m_dir.filePath(QStringLiteral("reglas.xlsx"));
    const ProgramRun exported = runProgram(installed(QStringLiteral("bin/vardel")),
        { QStringLiteral("export"), QStringLiteral("--db"), database, QStringLiteral("--company"),
            QStringLiteral("1"), QStringLiteral("--format"), QStringLiteral("xlsx"),
            QStringLiteral("--out"), workbook },
        environment);
    QVERIFY2(exported.exitCode == 0, qPrintable(exported.err));
    QFile file(workbook);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // An .xlsx file is a ZIP archive, and these four bytes open the header of its first entry. An
    // empty or cut file gives fewer bytes and fails.
    QCOMPARE(file.read(4), QByteArray("PK\x03\x04"));
}

// Validates the entry with the standard tool, then follows its keys to the installed files, since
// a valid entry may still name a program or icon that is not there.
void TestInstall::theDesktopEntryIsValidAndStartsTheInstalledShell()
{
    const QString entry = installed(QStringLiteral("share/applications/vardel.desktop"));
    const ProgramRun validation = runProgram(QStringLiteral("desktop-file-validate"), { entry });
    QCOMPARE(validation.exitCode, 0);
    // The tool can print hints and still exit with 0, so silence is required as well.
    QCOMPARE(validation.out + validation.err, QString());

    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QHash<QString, QString> keys;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        // Splits at the first equals sign, so "Exec=vardel" gives Exec and vardel, and later
        // equals signs stay in the value. Group headings and blank lines have none and are passed
        // over.
        if (const qsizetype equals = line.indexOf(u'='); equals > 0)
            keys.insert(line.first(equals), line.sliced(equals + 1));
    }
    // The whole value is used as a file name in bin, so Exec has to be the bare program name:
    // "vardel %F" would look for a file of that name and fail.
    QVERIFY(QFileInfo(installed(QStringLiteral("bin/") + keys.value(QStringLiteral("Exec"))))
                .isExecutable());
    // Icon is a theme name without folder or extension, which are added here; one size is enough,
    // as the other sizes have their own rows.
    QVERIFY(QFileInfo::exists(installed(QStringLiteral("share/icons/hicolor/48x48/apps/%1.png")
                                            .arg(keys.value(QStringLiteral("Icon"))))));
    // The customary closing semicolon leaves an empty last element, which does no harm to the
    // lookups.
    const QStringList categories = keys.value(QStringLiteral("Categories")).split(u';');
    QVERIFY(categories.contains(QStringLiteral("Office")));
    QVERIFY(categories.contains(QStringLiteral("Finance")));
}

// Checks the metainfo with appstreamcli, then compares the release it lists first with the version
// the build was configured with.
void TestInstall::theMetainfoIsValidAndAnnouncesThisRelease()
{
    // The whole tree: the metainfo, and the desktop entry and icon it names.
    const ProgramRun validation = runProgram(QStringLiteral("appstreamcli"),
        { QStringLiteral("validate-tree"), QStringLiteral("--no-net"), m_prefix });
    QVERIFY2(validation.exitCode == 0, qPrintable(validation.out + validation.err));

    QFile file(installed(QStringLiteral("share/metainfo/org.example.vardel.metainfo.xml")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString metainfo = QString::fromUtf8(file.readAll());
    QVERIFY(metainfo.contains(
        QStringLiteral("<launchable type=\"desktop-id\">vardel.desktop</launchable>")));
    // match() stops at the first release element, so a new release has to be put above the older
    // ones. Without one the capture is empty and the comparison fails.
    const QString version = QRegularExpression(QStringLiteral("<release version=\"([^\"]+)\""))
                                .match(metainfo)
                                .captured(1);
    QCOMPARE(version, QStringLiteral(VARDEL_VERSION));
}

// With -dc gzip writes to its standard output and leaves the installed file as it is. Callers have
// to check for an empty result, because a search for unwanted text would pass on it.
QString TestInstall::unpackedPage(const QString &page)
{
    const ProgramRun unpack = runProgram(QStringLiteral("gzip"),
        { QStringLiteral("-dc"), installed(QStringLiteral("share/man/man1/") + page) });
    return unpack.exitCode == 0 ? unpack.out : QString();
}

// The width is fixed because the tests match exact line starts and indents, and the locale because
// the headings have accented letters. With --local-file man reads the given path and does not look
// the page up among those of the system.
ProgramRun TestInstall::shownPage(const QString &page) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return runProgram(QStringLiteral("man"),
        { QStringLiteral("--warnings=all"), QStringLiteral("--local-file"),
            installed(QStringLiteral("share/man/man1/") + page) },
        environment);
}

void TestInstall::addPageRows()
{
    QTest::addColumn<QString>("page");
    const QStringList pages
        = QDir(installed(QStringLiteral("share/man/man1"))).entryList(QDir::Files);
    for (const QString &page : pages)
        QTest::newRow(qPrintable(page)) << page;
}

// Runs the installed shell's help and collects the names in the order of their first mention,
// without repeats. A failed run gives an empty list, so callers check for that before they loop.
QStringList TestInstall::subcommands()
{
    const ProgramRun help = runProgram(
        installed(QStringLiteral("bin/vardel")), { QStringLiteral("--help") }, userEnvironment());
    // The help wraps its lines where it must, between the words of a mention too.
    QRegularExpressionMatchIterator mentions
        = QRegularExpression(QStringLiteral("vardel\\s+([a-z][a-z-]*)\\s+--help"))
              .globalMatch(help.out);
    QStringList names;
    while (mentions.hasNext()) {
        const QString name = mentions.next().captured(1);
        if (!names.contains(name))
            names << name;
    }
    return names;
}

void TestInstall::everyManualPageFormatsWithoutWarnings_data()
{
    addPageRows();
}

// Looks at each page twice: as man shows it, for its headings and warnings, and in its source, for
// paths of the build machine.
void TestInstall::everyManualPageFormatsWithoutWarnings()
{
    QFETCH(QString, page);
    const ProgramRun man = shownPage(page);
    QCOMPARE(man.exitCode, 0);
    QCOMPARE(man.err, QString());
    // The sections under their Spanish names, none under help2man's English ones.
    for (const char *section : { "NOMBRE", "SINOPSIS", "DESCRIPCIÓN", "OPCIONES", "VÉASE TAMBIÉN" })
        QVERIFY2(
            man.out.contains(QStringLiteral("\n%1\n").arg(QString::fromUtf8(section))), section);
    // The line breaks around the name make it match only a line of its own at the left margin, so
    // the same word inside a text does not count.
    for (const char *section : { "NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "SEE ALSO" })
        QVERIFY2(!man.out.contains(QStringLiteral("\n%1\n").arg(QLatin1String(section))), section);
    // Written for any user's machine: nothing of the tree it was made in.
    const QString source = unpackedPage(page);
    // Must come before the negative checks below, which would all pass on an empty string.
    QVERIFY(!source.isEmpty());
    QVERIFY(!source.contains(QStringLiteral(VARDEL_BUILD_DIR)));
    QVERIFY(!source.contains(QStringLiteral(VARDEL_SOURCE_DIR)));
    QVERIFY(!source.contains(QDir::homePath() + u'/'));
}

void TestInstall::everyManualPageListsItsOptionsOneByOne_data()
{
    addPageRows();
}

void TestInstall::everyManualPageListsItsOptionsOneByOne()
{
    QFETCH(QString, page);
    const QString shown = shownPage(page).out;
    const qsizetype options = shown.indexOf(QStringLiteral("\nOPCIONES\n"));
    // indexOf() gives -1 when the heading is missing, which would make the searches below start in
    // the wrong place.
    QVERIFY(options > 0);
    // Each option heads a paragraph of its own, its text indented below it.
    for (const char *option : { "-h, --help", "--db <base>" }) {
        // man indents a paragraph by 7 columns and the text under a term by 14. So "--db <base>"
        // must stand alone on its line, after 7 blanks, with its text starting on the next line
        // after 14. The option is escaped so that none of its characters acts as part of the
        // pattern.
        const QRegularExpression heading(
            QStringLiteral("\n {7}%1\n {14}\\S")
                .arg(QRegularExpression::escape(QLatin1String(option))));
        // The search starts at the options heading, so a mention in an earlier section is not
        // taken for the entry.
        QVERIFY2(heading.match(shown, options).hasMatch(), option);
    }
}

void TestInstall::theManualPagesLayTheirListsOut_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("items");
    // The expected items come from the program's own help, so a subcommand named there but left
    // out of the page's list makes this row fail.
    QTest::newRow("vardel lists its subcommands") << QStringLiteral("vardel.1.gz") << subcommands();
    QTest::newRow("vardel-load lists the masters")
        << QStringLiteral("vardel-load.1.gz")
        << QStringList { QStringLiteral("empresas (GN_EMPRE)"),
               QStringLiteral("cuentas (NM_CTACO)"), QStringLiteral("gastos (NM_GACON)"),
               QStringLiteral("conceptos (NM_CONCE)"), QStringLiteral("beneficiarios (NM_BEPRO)") };
    QTest::newRow("vardel-check lists the kinds of finding")
        << QStringLiteral("vardel-check.1.gz")
        << QStringList { QStringLiteral("Error"), QStringLiteral("Aviso"),
               QStringLiteral("Cobertura") };
}

// Checks the description section only: it must open with a short paragraph and then show every
// item of the row as a term of a list, not run together in a sentence.
void TestInstall::theManualPagesLayTheirListsOut()
{
    QFETCH(QString, page);
    QFETCH(QStringList, items);
    const QString shown = shownPage(page).out;
    const qsizetype description = shown.indexOf(QStringLiteral("\nDESCRIPCIÓN\n"));
    const qsizetype options = shown.indexOf(QStringLiteral("\nOPCIONES\n"));
    // Both headings must exist and stand in this order, or the length of the cut below would be
    // negative.
    QVERIFY(description > 0 && options > description);
    // The cut starts at the line break before the heading, which the pattern below expects. That
    // pattern allows a first paragraph of one or two lines, closed by a blank line.
    const QString text = shown.mid(description, options - description);
    // The description's first sentence is a paragraph of its own, not the start of a run-on one.
    QVERIFY2(
        QRegularExpression(QStringLiteral("^\nDESCRIPCIÓN\n {7}\\S[^\n]*(\n {7}\\S[^\n]*)?\n\n"))
            .match(text)
            .hasMatch(),
        qPrintable(text.left(400)));
    // An empty list, as after a failed help run, would let the loop below pass without checking
    // anything.
    QVERIFY(!items.isEmpty());
    // Every item heads a line of the list: the term at the paragraphs' indent, its text beside or
    // below it, further in.
    for (const QString &item : std::as_const(items)) {
        // A short term such as Error may have its text on the same line, after blanks; a long one
        // such as "beneficiarios (NM_BEPRO)" has it on the next line, 14 columns in. The
        // parentheses need the escaping.
        const QRegularExpression term(
            QStringLiteral("\n {7}%1( +|\n {14})\\S").arg(QRegularExpression::escape(item)));
        QVERIFY2(term.match(text).hasMatch(), qPrintable(item + u'\n' + text));
    }
}

// Ties three things together: the subcommands in the shell's help, the installed page of each, and
// the reference to it in the main page.
void TestInstall::everySubcommandTheShellNamesHasItsManualPage()
{
    const QString mainPage = unpackedPage(QStringLiteral("vardel.1.gz"));
    const QStringList subcommands = this->subcommands();
    // A known name proves that the help was read; without it an empty list would pass.
    QVERIFY(subcommands.contains(QStringLiteral("check")));
    for (const QString &subcommand : std::as_const(subcommands)) {
        const QString page = QStringLiteral("vardel-%1.1.gz").arg(subcommand);
        // For check this is vardel-check.1.gz. The text is empty when the page is missing or gzip
        // can't unpack it.
        QVERIFY2(!unpackedPage(page).isEmpty(), qPrintable(page));
        // Searched in the source, where the reference is a .BR macro that sets the name in bold
        // and the section number in roman type.
        QVERIFY2(mainPage.contains(QStringLiteral(".BR vardel-%1 (1)").arg(subcommand)),
            qPrintable(subcommand));
    }
}

void TestInstall::theDocumentsAreTheTreesOwnAsTheyAre_data()
{
    QTest::addColumn<QString>("source"); // below the source tree
    QTest::addColumn<QString>("path"); // below the prefix
    QTest::newRow("the README") << "README.md"
                                << "share/doc/vardel/README.md";
    QTest::newRow("the history's notes") << "docs/HISTORY.md"
                                         << "share/doc/vardel/HISTORY.md";
    QTest::newRow("the licence") << "dist/copyright"
                                 << "share/doc/vardel/copyright";
    // Lists the tree's folder by name, so that the comparison with the fixed list does not depend
    // on the order of the file system.
    const QStringList sources = QDir(QStringLiteral(VARDEL_SOURCE_DIR "/docs/examples"))
                                    .entryList(QDir::Files, QDir::Name);
    // Keeps exampleFiles() equal to the folder: an example added to the tree or removed from it
    // fails here until the list follows, and with the list the rows of everyPartIsInItsPlace().
    QCOMPARE(sources, exampleFiles());
    for (const QString &example : sources)
        QTest::newRow(qPrintable(example)) << QStringLiteral("docs/examples/")
                + example << QStringLiteral("share/doc/vardel/examples/") + example;
}

void TestInstall::theDocumentsAreTheTreesOwnAsTheyAre()
{
    QFETCH(QString, source);
    QFETCH(QString, path);
    QFile original(QStringLiteral(VARDEL_SOURCE_DIR "/") + source);
    QFile copy(installed(path));
    QVERIFY(original.open(QIODevice::ReadOnly));
    QVERIFY2(copy.open(QIODevice::ReadOnly), qPrintable(path));
    // Neither file is opened in text mode, so the comparison is byte for byte, line endings
    // included.
    QCOMPARE(copy.readAll(), original.readAll());
    // An installation serves every user of the machine, so others than the owner need to read the
    // documents.
    QVERIFY(copy.permissions().testFlag(QFileDevice::ReadOther));
}

// Collects the CSV files the installed README mentions by their path in the tree and looks for
// each among the installed examples. A file mentioned twice is just checked twice.
void TestInstall::everyExampleTheReadmeNamesIsInstalled()
{
    QFile readme(installed(QStringLiteral("share/doc/vardel/README.md")));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    QRegularExpressionMatchIterator named
        = QRegularExpression(QStringLiteral("docs/examples/([A-Za-z0-9._-]+\\.csv)"))
              .globalMatch(text);
    QStringList examples;
    while (named.hasNext())
        examples << named.next().captured(1);
    // Proves that the pattern still finds the README's mentions, as with none the loop would pass
    // unseen.
    QVERIFY(examples.contains(QStringLiteral("empresas.csv")));
    for (const QString &example : std::as_const(examples))
        QVERIFY2(
            QFileInfo(installed(QStringLiteral("share/doc/vardel/examples/") + example)).isFile(),
            qPrintable(example));
    // And the README says where they are on an installed machine.
    QVERIFY(text.contains(QStringLiteral("/usr/share/doc/vardel/examples/")));
}

// Parses the file into paragraphs, each a table from field name to value, then checks the first as
// the header and the second as the entry for all files. Its licence must agree with the one in the
// metainfo.
void TestInstall::theCopyrightFileIsMachineReadableAndStatesTheLicence()
{
    QFile file(installed(QStringLiteral("share/doc/vardel/copyright")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Paragraphs of fields separated by blank lines; a line beginning with a blank continues the
    // field before it.
    QList<QHash<QString, QString>> paragraphs(1);
    // The name of the last field read, which a continuation line extends.
    QString field;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.trimmed().isEmpty()) {
            // Opens a new paragraph only when the current one has content, so several blank lines
            // in a row count as one separator.
            if (!paragraphs.last().isEmpty())
                paragraphs.append(QHash<QString, QString>());
            continue;
        }
        if (line.startsWith(u' ')) {
            // A continuation before any field has nothing to extend.
            QVERIFY2(!field.isEmpty(), qPrintable(line));
            // The line break is kept, so a licence's name and the lines of its text can be told
            // apart later.
            paragraphs.last()[field] += u'\n' + line.trimmed();
            continue;
        }
        // Only the first colon divides name and value, so a web address in the value stays whole.
        const qsizetype colon = line.indexOf(u':');
        QVERIFY2(colon > 0, qPrintable(line));
        field = line.first(colon);
        paragraphs.last().insert(field, line.sliced(colon + 1).trimmed());
    }
    // The line break at the end of the file gives an empty last line, which opens a paragraph that
    // is never filled.
    if (paragraphs.last().isEmpty())
        paragraphs.removeLast();
    // Needed before at(1) below, which must not be called with fewer than two paragraphs.
    QVERIFY(paragraphs.size() >= 2);
    QCOMPARE(paragraphs.first().value(QStringLiteral("Format")),
        QStringLiteral("https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"));
    QCOMPARE(paragraphs.first().value(QStringLiteral("Upstream-Name")), QStringLiteral("Vardel"));
    const QHash<QString, QString> &files = paragraphs.at(1);
    QCOMPARE(files.value(QStringLiteral("Files")), QStringLiteral("*"));
    QVERIFY(files.value(QStringLiteral("Copyright")).contains(QStringLiteral("Equipo Vardel")));
    // The licence the metainfo states, with its text.
    QFile metainfo(installed(QStringLiteral("share/metainfo/org.example.vardel.metainfo.xml")));
    QVERIFY(metainfo.open(QIODevice::ReadOnly));
    const QString stated
        = QRegularExpression(QStringLiteral("<project_license>([^<]+)</project_license>"))
              .match(QString::fromUtf8(metainfo.readAll()))
              .captured(1);
    // The first line is the licence's short name and the others its text: "License: X" followed by
    // " All rights reserved." gives those two elements.
    const QStringList licence = files.value(QStringLiteral("License")).split(u'\n');
    QCOMPARE(licence.first(), stated);
    // A name alone is not enough; the text has to follow it.
    QVERIFY(licence.size() > 1);
    QVERIFY(licence.contains(QStringLiteral("All rights reserved.")));
}

// Looks in the main page for the section on a shared database and for the commands and words its
// steps must mention. Their order is not checked.
void TestInstall::theManualPageSaysHowToSetUpASharedDatabase()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    const ProgramRun man = runProgram(QStringLiteral("man"),
        { QStringLiteral("--local-file"), installed(QStringLiteral("share/man/man1/vardel.1.gz")) },
        environment);
    QCOMPARE(man.exitCode, 0);
    // Found only as a line of its own at the left margin, so a mention in the running text does
    // not count.
    const qsizetype section = man.out.indexOf(QStringLiteral("\nBASE DE DATOS COMPARTIDA\n"));
    QVERIFY2(section >= 0, qPrintable(man.out));
    // Words, however the page's lines break them.
    const QString steps = man.out.mid(section).simplified();
    for (const char *step : { "CREATE DATABASE", "vardel init", "CREATE ROLE", "vardel grant",
             "Conectar a", "pg_dump", "pg_restore", "Actualizar", "contraseña" })
        QVERIFY2(steps.contains(QString::fromUtf8(step)), step);
}

// The test itself needs no windows: the shell runs as a process of its own, and QImage works
// without a GUI application.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
