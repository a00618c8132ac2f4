// Files large enough to exhaust the memory of a shell that holds every line, or a cell, whole:
// the shell runs under a limit of its address space half a gibibyte above what it maps for a
// file of two lines, and its previews list every line, or refuse the cell at once, within it.
//
// AddressSanitizer maps terabytes of shadow memory, so there the shell runs without the limit:
// the long-cell cases still check their refusal, and the long listings, which only the limit
// makes a test, are skipped.

#include "ImportTerms.h"
#include "Sanitizers.h"
#include "ShellCommand.h"
#include "TabularMessages.h"
#include "TestDatabase.h"
#include "ZipMaker.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace VardelTest;

namespace {

// What the shell may map beyond what it maps for a small file.
constexpr qint64 headroom = 512LL * 1024 * 1024;
// Enough lines that a shell holding each line's preview passes the limit several times over.
constexpr int manyLines = 300'000;
constexpr int manyCompanies = 400'000; // a load holds less of each line
// A cell of millions of characters: one such line padded into a table of a few hundred lines is
// gigabytes of text.
constexpr int hugeCell = 5'000'000;
constexpr int fewLines = 200;

enum class Input {
    RepeatedRules, // a CSV file of rules, every line the same rule
    RepeatedRulesWorkbook, // the same as an XLSX workbook
    RepeatedCompanies, // a CSV file of companies, every line the same company
    HugeAccount, // a CSV file of rules, the first line's account a huge cell
    HugeSharedAccount, // an XLSX workbook whose every line's account is one huge shared string
    HugeCompanyName, // a CSV file of companies, the first line's name a huge cell
};

const QByteArray ruleHeader = "tipo,concepto,gasto,cuenta,contrapartida\r\n";
const QByteArray rule = "C,3,10,510506,250505\r\n";

// A workbook of rules through shared strings: the header, then `lines` rows of the same rule,
// whose account is the shared string `account`.
QByteArray rulesWorkbook(int lines, const QByteArray &account)
{
    const auto shared
        = [](int index) { return "<c t=\"s\"><v>" + QByteArray::number(index) + "</v></c>"; };
    QByteArray strings;
    for (const QByteArray &text :
        { QByteArray("tipo"), QByteArray("concepto"), QByteArray("gasto"), QByteArray("cuenta"),
            QByteArray("contrapartida"), QByteArray("C"), account, QByteArray("250505") })
        strings += "<si><t>" + text + "</t></si>";
    QByteArray sheet
        = "<row>" + shared(0) + shared(1) + shared(2) + shared(3) + shared(4) + "</row>";
    const QByteArray row = "<row>" + shared(5) + "<c><v>3</v></c><c><v>10</v></c>" + shared(6)
        + shared(7) + "</row>";
    sheet.reserve(sheet.size() + qsizetype(lines) * row.size());
    for (int line = 0; line < lines; ++line)
        sheet += row;
    return makeZip(workbookMembers(sheet, strings));
}

QByteArray contentOf(Input input)
{
    switch (input) {
    case Input::RepeatedRules:
        return ruleHeader + rule.repeated(manyLines);
    case Input::RepeatedRulesWorkbook:
        return rulesWorkbook(manyLines, "510506");
    case Input::RepeatedCompanies:
        return "empresa,nombre,nit,sigla\r\n"
            + ("9," + QByteArray(80, 'N') + ",900123456,SIGLA\r\n").repeated(manyCompanies);
    case Input::HugeAccount:
        return ruleHeader + "C,3,10," + QByteArray(hugeCell, '5') + ",250505\r\n"
            + rule.repeated(fewLines);
    case Input::HugeSharedAccount:
        return rulesWorkbook(fewLines, QByteArray(hugeCell, '5'));
    case Input::HugeCompanyName:
        return "empresa,nombre,nit,sigla\r\n9," + QByteArray(hugeCell, 'N') + ",900123456,SIGLA\r\n"
            + QByteArray("8,OTRA,900123457,OTRA\r\n").repeated(fewLines);
    }
    return {};
}

QStringList importOf(const QStringList &options)
{
    return QStringList { QStringLiteral("import"), QStringLiteral("@db"),
        QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--dry-run") }
    + options;
}

QStringList loadOf(const QStringList &options)
{
    return QStringList { QStringLiteral("load"), QStringLiteral("@db"), QStringLiteral("--master"),
        QStringLiteral("empresas"), QStringLiteral("--dry-run") }
    + options;
}

// What a listing said: how many of its lines start with a marker, and its last lines.
struct Listing {
    int marked = 0;
    QStringList last;
};

Listing listingOf(const QString &path, const QString &marker)
{
    Listing listing;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return listing;
    const QByteArray marking = marker.toUtf8();
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (line.startsWith(marking))
            ++listing.marked;
        listing.last << QString::fromUtf8(line).trimmed();
        if (listing.last.size() > 20)
            listing.last.removeFirst();
    }
    return listing;
}

} // namespace

Q_DECLARE_METATYPE(Input)

class TestLargeInput : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyLineIsListedWithinTheLimit_data();
    void everyLineIsListedWithinTheLimit();
    void aCellLongerThanAnyColumnIsRefusedAtOnce_data();
    void aCellLongerThanAnyColumnIsRefusedAtOnce();

private:
    ShellRun run(Input input, const QStringList &arguments);

    QTemporaryDir m_folder;
    std::unique_ptr<TestDatabase> m_database;
    qint64 m_baseline = 0; // what the shell maps for a small file
};

void TestLargeInput::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_database = std::make_unique<TestDatabase>(Backend::SQLite, Content::Demo);
    QVERIFY2(m_database->isValid(), qPrintable(m_database->errorString()));
    if (VARDEL_UNDER_ASAN)
        return;
    const QString small = m_folder.filePath(QStringLiteral("pequeno.csv"));
    QFile file(small);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(ruleHeader + rule + rule) > 0);
    file.close();
    m_baseline = shellAddressSpace(
        { QStringLiteral("import"), QStringLiteral("--db=") + databaseArgument(*m_database),
            QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--dry-run"), small },
        m_folder.path(), m_database.get());
    QVERIFY(m_baseline > 0);
}

ShellRun TestLargeInput::run(Input input, const QStringList &arguments)
{
    const QString file = m_folder.filePath(QStringLiteral("entrada"));
    {
        QFile written(file);
        const QByteArray content = contentOf(input);
        if (!written.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || written.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(file));
    }
    QStringList line = arguments;
    line.replaceInStrings(
        QStringLiteral("@db"), QStringLiteral("--db=") + databaseArgument(*m_database));
    line << file;
    ShellLimits limits;
    limits.outputFile = m_folder.filePath(QStringLiteral("salida"));
    if (!VARDEL_UNDER_ASAN)
        limits.addressSpace = m_baseline + headroom;
    return runShell(line, m_folder.path(), limits, m_database.get());
}

void TestLargeInput::everyLineIsListedWithinTheLimit_data()
{
    QTest::addColumn<Input>("input");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("marker"); // what starts each line's entry; empty: every line
    QTest::addColumn<int>("marked"); // how many lines of the listing start with it
    QTest::addColumn<QStringList>("ending"); // lines among the listing's last ones

    const QStringList refusedRules { ImportTerms::summary(1, 0, 0, manyLines - 1, 0),
        ImportTerms::nothingWritten.toString() };
    // A table: a title row, the lines, the counts and the apply's answer.
    const int tableLines = manyLines + 3;
    QTest::newRow("a dry run of repeated rules lists every line as a table")
        << Input::RepeatedRules << importOf({}) << QString() << tableLines << refusedRules;
    QTest::newRow("a dry run of repeated rules lists every line as JSON")
        << Input::RepeatedRules << importOf({ QStringLiteral("--format=json") })
        << QStringLiteral("            \"outcome\": ") << manyLines
        << QStringList { QStringLiteral("\"unlisted\": 0,"),
               QStringLiteral("\"refused\": %1,").arg(manyLines - 1) };
    QTest::newRow("a dry run of a workbook of repeated rules lists every line")
        << Input::RepeatedRulesWorkbook << importOf({}) << QString() << tableLines << refusedRules;
    QTest::newRow("a dry run of a load of repeated companies lists every line as JSON")
        << Input::RepeatedCompanies << loadOf({ QStringLiteral("--format=json") })
        << QStringLiteral("            \"status\": ") << manyCompanies
        << QStringList { QStringLiteral("\"unlisted\": 0,"), QStringLiteral("\"written\": false") };
}

void TestLargeInput::everyLineIsListedWithinTheLimit()
{
    QFETCH(Input, input);
    QFETCH(QStringList, arguments);
    QFETCH(QString, marker);
    QFETCH(int, marked);
    QFETCH(QStringList, ending);
    if (VARDEL_UNDER_ASAN)
        QSKIP("AddressSanitizer's shadow memory leaves no limit of the address space to test");

    const ShellRun result = run(input, arguments);
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 1); // the repeated lines are refused
    const Listing listing = listingOf(m_folder.filePath(QStringLiteral("salida")), marker);
    QCOMPARE(listing.marked, marked);
    for (const QString &expected : std::as_const(ending))
        QVERIFY2(listing.last.contains(expected), qPrintable(listing.last.join(u'\n')));
}

void TestLargeInput::aCellLongerThanAnyColumnIsRefusedAtOnce_data()
{
    QTest::addColumn<Input>("input");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    const QString account = TabularMessages::cellTooLong(2, 4, hugeCell, 60);
    QTest::newRow("an account of millions of digits refuses the file of rules")
        << Input::HugeAccount << importOf({}) << account;
    QTest::newRow("a shared string of millions of digits used by every line refuses the workbook")
        << Input::HugeSharedAccount << importOf({}) << account;
    QTest::newRow("a company name of millions of letters refuses the load")
        << Input::HugeCompanyName << loadOf({}) << TabularMessages::cellTooLong(2, 2, hugeCell, 80);
}

void TestLargeInput::aCellLongerThanAnyColumnIsRefusedAtOnce()
{
    QFETCH(Input, input);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    const ShellRun result = run(input, arguments);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QCOMPARE(result.exitCode, 1);
    QFile output(m_folder.filePath(QStringLiteral("salida")));
    QVERIFY(output.open(QIODevice::ReadOnly));
    QCOMPARE(output.size(), 0);
}

QTEST_GUILESS_MAIN(TestLargeInput)
#include "tst_largeinput.moc"
