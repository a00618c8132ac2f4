// The masters a new company starts with, loaded from a file's lines: every line checked before
// anything is written, a preview that says what each line does, and all or nothing.

#include "Database.h"
#include "Exceptions.h"
#include "MasterLoad.h"
#include "TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace VardelTest;

namespace {

// Lines of a file as cells, numbered from 2 (the header is line 1).
QList<MasterRow> rowsOf(const QList<QStringList> &lines)
{
    QList<MasterRow> rows;
    for (qsizetype i = 0; i < lines.size(); ++i)
        rows.append({ int(i) + 2, lines.at(i) });
    return rows;
}

// Runs one master's load from literal lines. Unless told otherwise the options are company 1, a
// real run rather than a dry one, and no progress callback. The result of `find` is dereferenced
// at once, so `master` must be a name that MasterTables knows.
MasterLoadResult load(Database &database, const char *master, const QStringList &header,
    const QList<QStringList> &lines, MasterLoadOptions options = { 1, false, {} })
{
    return MasterLoad(database, *MasterTables::find(QString::fromLatin1(master)))
        .run(header, rowsOf(lines), options);
}

// Every row of `table` for the columns named, in the order of `orderBy`, as text.
QStringList rowsIn(
    Database &database, const QString &columns, const QString &table, const QString &orderBy)
{
    // The three texts are pasted into the SQL as they are, which lets callers put a WHERE clause
    // after the name in `table`. It also means they may only be literals of this test.
    QSqlQuery query(database.connection());
    // A query that fails gives its error text as the only row, so the comparison in the calling
    // test fails and shows the reason.
    if (!query.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(columns, table, orderBy)))
        return { query.lastError().text() };
    QStringList rows;
    while (query.next()) {
        QStringList cells;
        // The number of cells comes from the commas in `columns`: "COD_EMPR, COD_CUEN, NOM_CUEN"
        // has two, so three cells, and "COUNT(*)" has none, so one. An expression with a comma of
        // its own would be counted as two columns. NULL is written as "-" to tell it from an empty
        // text.
        for (int c = 0; c < columns.count(u',') + 1; ++c)
            cells << (query.isNull(c) ? QStringLiteral("-") : query.value(c).toString());
        rows << cells.join(u'|');
    }
    return rows;
}

// Adds up the rows of the masters' tables, for comparing before and after a load that must write
// nothing. The sum shows rows added or removed but not rows updated in place, so a test that loads
// a changed row must read that row as well. A failed count gives -1.
qint64 allRows(Database &database)
{
    qint64 rows = 0;
    for (const MasterTable &master : MasterTables::all()) {
        QSqlQuery query(database.connection());
        if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(master.table))
            || !query.next())
            return -1;
        rows += query.value(0).toLongLong();
    }
    return rows;
}

// Gives each held line as its number and status key, such as "2 new", so one comparison checks the
// order, the numbering and the verdicts together.
QStringList statusesOf(const MasterLoadResult &result)
{
    QStringList statuses;
    for (const MasterLine &line : result.lines)
        statuses << QStringLiteral("%1 %2").arg(line.line).arg(
            MasterLoadTerms::statusKey(line.status));
    return statuses;
}

// The cells of the expense lines below follow this order: code, name, kind.
const QStringList expenseHeader
    = { QStringLiteral("gasto"), QStringLiteral("nombre"), QStringLiteral("tipo") };

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in `_data`. Tests with no cases of their own use `addBackendRows` there and so run once
// per backend; the others add the backend column themselves and cross their cases with the
// backends. Each test opens its own database from a named content, so none relies on what another
// wrote.
class TestMasterLoad : public QObject {
    Q_OBJECT
private slots:
    void aNewCompanyGetsEachMaster_data() { addBackendRows(); }
    void aNewCompanyGetsEachMaster();
    void storedRowsAreNewChangedOrTheSame_data() { addBackendRows(); }
    void storedRowsAreNewChangedOrTheSame();
    void aRefusedLineWritesNothing_data();
    void aRefusedLineWritesNothing();
    void aKindChangeIsRefusedOnlyWhereItBreaksTheRules_data();
    void aKindChangeIsRefusedOnlyWhereItBreaksTheRules();
    void aFileRefusedWholeWritesNothing_data();
    void aFileRefusedWholeWritesNothing();
    void aDryRunPreviewsAndWritesNothing_data() { addBackendRows(); }
    void aDryRunPreviewsAndWritesNothing();
    void aCancelledLoadWritesNothing_data();
    void aCancelledLoadWritesNothing();
    void aLongFileIsHeldInPartCountedAndWrittenWhole_data() { addBackendRows(); }
    void aLongFileIsHeldInPartCountedAndWrittenWhole();
    void rowsThatCannotBeReadToTheirEndWriteNothing_data() { addBackendRows(); }
    void manyNewRowsTravelTogetherAsWritten_data() { addBackendRows(); }
    void manyNewRowsTravelTogetherAsWritten();
    void rowsThatCannotBeReadToTheirEndWriteNothing();
};

// Starts from an empty schema and loads the company first, because the other masters are loaded
// for company 5 and a load for a company that does not exist is refused. Then it reads the tables
// back, since the result alone would not show what was stored.
void TestMasterLoad::aNewCompanyGetsEachMaster()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    Database &connection = database.database();
    // The company that the file of companies below creates; the loads after it need that row to be
    // there.
    const MasterLoadOptions company { 5, false, {} };

    // Columns in any order, names in any case, blanks around cells: as spreadsheets write them.
    const MasterLoadResult companies = load(connection, "empresas",
        { QStringLiteral("NIT"), QStringLiteral("empresa"), QStringLiteral("nombre"),
            QStringLiteral("sigla") },
        { { QStringLiteral("901555111"), QStringLiteral(" 5 "),
            QStringLiteral("PANADERÍA LA ESPIGA S.A.S."), QStringLiteral("ESPIGA") } },
        // The companies' codes are the file's: the company of the options is no default.
        { 7, false, {} });
    QCOMPARE(statusesOf(companies), QStringList { QStringLiteral("2 new") });
    QVERIFY(companies.written);
    // In each list the first entry is the header and the rest are data lines; the loop splits them
    // with `first()` and `mid(1)`. Every master has exactly two data lines, which is why one
    // expected status list serves them all.
    const QList<std::pair<const char *, QList<QStringList>>> masters = {
        { "cuentas",
            { { QStringLiteral("cuenta"), QStringLiteral("nombre") },
                { QStringLiteral("0510"), QStringLiteral("SUELDOS") },
                { QStringLiteral("250505"), QStringLiteral("SALARIOS POR PAGAR") } } },
        { "gastos",
            { expenseHeader,
                { QStringLiteral("1"), QStringLiteral("GENERAL"), QStringLiteral("G") },
                { QStringLiteral("10"), QStringLiteral("PANADERÍA"), QStringLiteral("P") } } },
        { "conceptos",
            { { QStringLiteral("concepto"), QStringLiteral("nombre"), QStringLiteral("tipo") },
                { QStringLiteral("1"), QStringLiteral("SUELDO BÁSICO"), QStringLiteral("D") },
                { QStringLiteral("20"), QStringLiteral("SALUD"), QStringLiteral("R") } } },
        { "beneficiarios",
            { { QStringLiteral("codigo"), QStringLiteral("indicador"), QStringLiteral("nombre"),
                  QStringLiteral("nit") },
                { QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("SENA"),
                    QStringLiteral("899999034") },
                { QStringLiteral("1"), QStringLiteral("P"), QStringLiteral("CESANTÍAS"),
                    QString() } } },
    };
    for (const auto &[master, lines] : masters) {
        const MasterLoadResult result
            = load(connection, master, lines.first(), lines.mid(1), company);
        // Checked before the statuses, because a file refused whole holds no lines and the
        // comparison below would then fail without saying why.
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(
            statusesOf(result), QStringList({ QStringLiteral("2 new"), QStringLiteral("3 new") }));
        QVERIFY(result.written);
    }

    // The cell " 5 " was stored as 5 and the columns found their places by header name, not by
    // position: the file had the tax number first.
    QCOMPARE(rowsIn(connection, QStringLiteral("COD_EMPR, NOM_EMPR, NIT_EMPR, INI_EMPR"),
                 QStringLiteral("GN_EMPRE"), QStringLiteral("COD_EMPR")),
        QStringList { QStringLiteral("5|PANADERÍA LA ESPIGA S.A.S.|901555111|ESPIGA") });
    // The account code is kept as text: "0510" comes back with its leading zero, which a number
    // would lose.
    QCOMPARE(rowsIn(connection, QStringLiteral("COD_EMPR, COD_CUEN, NOM_CUEN"),
                 QStringLiteral("NM_CTACO"), QStringLiteral("COD_CUEN")),
        QStringList(
            { QStringLiteral("5|0510|SUELDOS"), QStringLiteral("5|250505|SALARIOS POR PAGAR") }));
    QCOMPARE(rowsIn(connection, QStringLiteral("COD_EMPR, COD_GAST, NOM_GAST, TIP_GAST"),
                 QStringLiteral("NM_GACON"), QStringLiteral("COD_GAST")),
        QStringList({ QStringLiteral("5|1|GENERAL|G"), QStringLiteral("5|10|PANADERÍA|P") }));
    QCOMPARE(rowsIn(connection, QStringLiteral("COD_EMPR, COD_CONC, NOM_CONC, TIP_CONC"),
                 QStringLiteral("NM_CONCE"), QStringLiteral("COD_CONC")),
        QStringList({ QStringLiteral("5|1|SUELDO BÁSICO|D"), QStringLiteral("5|20|SALUD|R") }));
    // Both beneficiaries have code 1 and differ in the indicator, so the two together make the
    // key; with the code alone the second line would repeat the first. The empty tax number is
    // stored as NULL, shown here as "-".
    QCOMPARE(rowsIn(connection, QStringLiteral("COD_EMPR, COD_PROV, IND_PROV, NOM_PROV, NIT_PROV"),
                 QStringLiteral("NM_BEPRO"), QStringLiteral("IND_PROV")),
        QStringList(
            { QStringLiteral("5|1|A|SENA|899999034"), QStringLiteral("5|1|P|CESANTÍAS|-") }));
}

// Loads three expenses over the demo's, one for each outcome: expense 1 exactly as stored, expense
// 20 with a longer name, and expense 40, which company 1 does not have.
void TestMasterLoad::storedRowsAreNewChangedOrTheSame()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    Database &connection = database.database();

    const MasterLoadResult result = load(connection, "gastos", expenseHeader,
        { { QStringLiteral("1"), QStringLiteral("GASTOS GENERALES DE PERSONAL"),
              QStringLiteral("G") },
            { QStringLiteral("20"), QStringLiteral("GASTOS DE VENTAS Y MERCADEO"),
                QStringLiteral("P") },
            { QStringLiteral("40"), QStringLiteral("GASTOS DE DISTRIBUCIÓN"),
                QStringLiteral("P") } });

    QCOMPARE(statusesOf(result),
        QStringList(
            { QStringLiteral("2 same"), QStringLiteral("3 changed"), QStringLiteral("4 new") }));
    const MasterLine &changed = result.lines.at(1);
    // The key is made of the column's name in the file and the code, the same form that the
    // message for a repeated key uses.
    QCOMPARE(changed.key, QStringLiteral("gasto 20"));
    // Only fields that differ are listed. The kind was in the file too, but it is P on both sides
    // and so gives no change.
    QCOMPARE(changed.changes.size(), 1);
    QCOMPARE(changed.changes.first().field, QStringLiteral("nombre"));
    QCOMPARE(changed.changes.first().before, QStringLiteral("GASTOS DE VENTAS"));
    QCOMPARE(changed.changes.first().after, QStringLiteral("GASTOS DE VENTAS Y MERCADEO"));
    // The rules that use the expense show its name: the preview says how many will.
    QSqlQuery query(connection.connection());
    // The expected count is read from the rules table instead of being written here, so the demo
    // may gain or lose rules. It must not come down to exactly one, as the message then takes its
    // singular form.
    QVERIFY(query.exec(
        QStringLiteral("SELECT COUNT(*) FROM NM_ICIMP WHERE COD_EMPR = 1 AND COD_GAST = 20")));
    QVERIFY(query.next());
    QCOMPARE(changed.message,
        QStringLiteral("%1 reglas lo usan y verán el cambio").arg(query.value(0).toInt()));
    QVERIFY(result.written);
    // Expenses 10 and 30 were not in the file and are still there: a load adds and updates but
    // does not delete what the file leaves out.
    QCOMPARE(rowsIn(connection, QStringLiteral("COD_GAST, NOM_GAST, TIP_GAST"),
                 QStringLiteral("NM_GACON WHERE COD_EMPR = 1"), QStringLiteral("COD_GAST")),
        QStringList({ QStringLiteral("1|GASTOS GENERALES DE PERSONAL|G"),
            QStringLiteral("10|GASTOS DE ADMINISTRACIÓN|P"),
            QStringLiteral("20|GASTOS DE VENTAS Y MERCADEO|P"),
            QStringLiteral("30|COSTOS DE PRODUCCIÓN|P"),
            QStringLiteral("40|GASTOS DE DISTRIBUCIÓN|P") }));
    // The other companies' expenses of the same codes are theirs.
    QCOMPARE(rowsIn(connection, QStringLiteral("NOM_GAST"),
                 QStringLiteral("NM_GACON WHERE COD_EMPR = 2 AND COD_GAST = 20"),
                 QStringLiteral("COD_GAST")),
        QStringList { QStringLiteral("GASTOS DE VENTAS") });
}

// In each case the first line is good and the last is the one refused; the test checks the first
// as new and the last against `message`, so a new case must keep that order and have at least two
// lines.
void TestMasterLoad::aRefusedLineWritesNothing_data()
{
    // This column has to be added before the others, because every row below streams the backend
    // first.
    addBackendColumn();
    QTest::addColumn<QString>("master");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QList<QStringList>>("lines");
    QTest::addColumn<QString>("message"); // of the last line
    const QStringList accountHeader = { QStringLiteral("cuenta"), QStringLiteral("nombre") };
    const QStringList conceptHeader
        = { QStringLiteral("concepto"), QStringLiteral("nombre"), QStringLiteral("tipo") };
    const QStringList beneficiaryHeader = { QStringLiteral("codigo"), QStringLiteral("indicador"),
        QStringLiteral("nombre"), QStringLiteral("nit") };
    // A line that would be written, before the one refused.
    const QStringList goodExpense
        = { QStringLiteral("50"), QStringLiteral("GASTOS VARIOS"), QStringLiteral("P") };
    // The cases are listed once in this form and then repeated for each backend at the end.
    struct Case {
        const char *name;
        QString master;
        QStringList header;
        QList<QStringList> lines;
        QString message;
    };
    // Some cases sit right on a boundary. 40000 is a whole number but above 32767; the name of 41
    // letters is one over the 40 that fit. In "GASTOS € Ω" the euro sign is in Windows-1252, so
    // the message must name Ω. A lower-case "g" is refused, although header names may be in any
    // case. A repeated key is refused even when both lines are identical, and two faults of one
    // line are joined with "; " in the order of the columns.
    const QList<Case> cases = {
        { "a code that is no number", QStringLiteral("gastos"), expenseHeader,
            { goodExpense, { QStringLiteral("1O"), QStringLiteral("OTROS"), QStringLiteral("P") } },
            QStringLiteral("«1O» no es un código en «gasto»: se espera un número entero de -32768 "
                           "a 32767") },
        { "a code past 16 bits", QStringLiteral("gastos"), expenseHeader,
            { goodExpense,
                { QStringLiteral("40000"), QStringLiteral("OTROS"), QStringLiteral("P") } },
            QStringLiteral("«40000» no es un código en «gasto»: se espera un número entero de "
                           "-32768 a 32767") },
        { "a required name left empty", QStringLiteral("gastos"), expenseHeader,
            { goodExpense, { QStringLiteral("60"), QString(), QStringLiteral("P") } },
            QStringLiteral("«nombre» está vacío y es obligatorio") },
        { "a name longer than its column", QStringLiteral("gastos"), expenseHeader,
            { goodExpense, { QStringLiteral("60"), QString(41, u'X'), QStringLiteral("P") } },
            QStringLiteral("«nombre» tiene 41 caracteres y caben 40") },
        { "a name outside the code page", QStringLiteral("gastos"), expenseHeader,
            { goodExpense,
                { QStringLiteral("60"), QStringLiteral("GASTOS € Ω"), QStringLiteral("P") } },
            QStringLiteral("«nombre» tiene el carácter «Ω», que no es de la página de códigos "
                           "Windows-1252") },
        { "an expense kind other than G or P", QStringLiteral("gastos"), expenseHeader,
            { goodExpense, { QStringLiteral("60"), QStringLiteral("OTROS"), QStringLiteral("g") } },
            QStringLiteral("«g» no vale en «tipo»: debe ser G (general) o P (particular)") },
        { "a key twice in the file", QStringLiteral("gastos"), expenseHeader,
            { goodExpense,
                { QStringLiteral("50"), QStringLiteral("GASTOS VARIOS"), QStringLiteral("P") } },
            QStringLiteral("repite gasto 50 de la línea 2") },
        { "a kind that leaves a stored rule a general expense beside others",
            QStringLiteral("gastos"), expenseHeader,
            { goodExpense,
                { QStringLiteral("10"), QStringLiteral("GASTOS DE ADMINISTRACIÓN"),
                    QStringLiteral("G") } },
            QStringLiteral("el tipo no puede cambiar de P a G: la regla del concepto 1 con el "
                           "gasto 10 quedaría con un gasto general junto a otras reglas "
                           "(general-y-otros); cambie antes esas reglas") },
        { "an account code with a letter", QStringLiteral("cuentas"), accountHeader,
            { { QStringLiteral("5105"), QStringLiteral("GASTOS DE PERSONAL") },
                { QStringLiteral("5105A"), QStringLiteral("OTRA") } },
            QStringLiteral("«5105A» no es un código en «cuenta»: solo lleva dígitos") },
        { "a concept kind other than D or R", QStringLiteral("conceptos"), conceptHeader,
            { { QStringLiteral("30"), QStringLiteral("PRIMA"), QStringLiteral("D") },
                { QStringLiteral("31"), QStringLiteral("OTRO"), QStringLiteral("X") } },
            QStringLiteral("«X» no vale en «tipo»: debe ser D (devengo) o R (deducción)") },
        { "a beneficiary indicator other than A, P or O", QStringLiteral("beneficiarios"),
            beneficiaryHeader,
            { { QStringLiteral("9"), QStringLiteral("A"), QStringLiteral("ARL"), QString() },
                { QStringLiteral("9"), QStringLiteral("C"), QStringLiteral("OTRO"), QString() } },
            QStringLiteral("«C» no vale en «indicador»: debe ser A (parafiscal), P (provisión) u "
                           "O (otros)") },
        { "a tax number that is no number", QStringLiteral("beneficiarios"), beneficiaryHeader,
            { { QStringLiteral("9"), QStringLiteral("A"), QStringLiteral("ARL"), QString() },
                { QStringLiteral("10"), QStringLiteral("A"), QStringLiteral("EPS"),
                    QStringLiteral("800.123.456-7") } },
            QStringLiteral("«800.123.456-7» no es un número en «nit»") },
        { "two faults of one line", QStringLiteral("conceptos"), conceptHeader,
            { { QStringLiteral("30"), QStringLiteral("PRIMA"), QStringLiteral("D") },
                { QStringLiteral("x"), QString(), QStringLiteral("D") } },
            QStringLiteral("«x» no es un código en «concepto»: se espera un número entero de "
                           "-32768 a 32767; «nombre» está vacío y es obligatorio") },
    };
    for (Backend backend : availableBackends())
        for (const Case &row : cases)
            QTest::newRow(rowName(row.name, backend))
                << backend << row.master << row.header << row.lines << row.message;
}

void TestMasterLoad::aRefusedLineWritesNothing()
{
    QFETCH(QString, master);
    QFETCH(QStringList, header);
    QFETCH(QList<QStringList>, lines);
    QFETCH(QString, message);
    VARDEL_TEST_DATABASE(database, Content::Demo);
    // Taken after the demo is in place, so that any difference later comes from the load.
    const qint64 before = allRows(database.database());

    // The temporary byte array lives until the end of this whole statement, so the pointer taken
    // from it is valid for the length of the call.
    const MasterLoadResult result
        = load(database.database(), master.toLatin1().constData(), header, lines);

    // `error` is for faults of the file as a whole. A refused line leaves it empty and carries its
    // own message.
    QCOMPARE(result.error, QString());
    QCOMPARE(result.lines.size(), lines.size());
    // A status says what the line would do by itself: the good line is still new although the
    // refused one keeps it from being written.
    QCOMPARE(result.lines.first().status, LineStatus::New);
    QCOMPARE(result.lines.last().status, LineStatus::Refused);
    QCOMPARE(result.lines.last().line, int(lines.size()) + 1);
    QCOMPARE(result.lines.last().message, message);
    QVERIFY(result.isRefused());
    QVERIFY(!result.written);
    // The good line came first; if rows were written as they were checked, the count would now be
    // one higher.
    QCOMPARE(allRows(database.database()), before);
}

// Changing an expense between general and particular can break the rules already stored that use
// it. These cases separate a change that does no harm, one that creates the conflict and one where
// the conflict was there before.
void TestMasterLoad::aKindChangeIsRefusedOnlyWhereItBreaksTheRules_data()
{
    addBackendColumn();
    QTest::addColumn<int>("company");
    QTest::addColumn<QString>("before"); // run on the demo first
    QTest::addColumn<QStringList>("line");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("message");
    struct Case {
        const char *name;
        int company;
        const char *before;
        QStringList line;
        const char *status;
        const char *message;
    };
    // The SQL of the third case removes the rule of concept 1 for expense 10 in company 4, so one
    // rule is left that uses the expense and the message is in the singular. There the conflict
    // does not come from the change, and the line passes as changed where the second case is
    // refused.
    const QList<Case> cases = {
        { "a general expense made particular leaves every rule that uses it sound", 1, "",
            { QStringLiteral("1"), QStringLiteral("GASTOS GENERALES DE PERSONAL"),
                QStringLiteral("P") },
            "changed", "8 reglas lo usan y verán el cambio" },
        { "a particular expense made general beside the item's others is refused", 1, "",
            { QStringLiteral("20"), QStringLiteral("GASTOS DE VENTAS"), QStringLiteral("G") },
            "refused",
            "el tipo no puede cambiar de P a G: la regla del concepto 1 con el gasto 20 quedaría "
            "con un gasto general junto a otras reglas (general-y-otros); cambie antes esas "
            "reglas" },
        { "a kind whose item already had a general expense beside others is not blamed", 4,
            "DELETE FROM NM_ICIMP WHERE COD_EMPR = 4 AND COD_GAST = 10 AND COD_CONC = 1",
            { QStringLiteral("10"), QStringLiteral("GASTOS DE ADMINISTRACIÓN"),
                QStringLiteral("G") },
            "changed", "1 regla lo usa y verá el cambio" },
    };
    // The messages hold accented letters and must be decoded as UTF-8; the status keys are plain
    // ASCII, for which Latin-1 gives the same text.
    for (Backend backend : availableBackends())
        for (const Case &c : cases)
            QTest::newRow(rowName(c.name, backend).constData())
                << backend << c.company << QString::fromUtf8(c.before) << c.line
                << QString::fromLatin1(c.status) << QString::fromUtf8(c.message);
}

void TestMasterLoad::aKindChangeIsRefusedOnlyWhereItBreaksTheRules()
{
    QFETCH(int, company);
    QFETCH(QString, before);
    QFETCH(QStringList, line);
    QFETCH(QString, status);
    QFETCH(QString, message);
    VARDEL_TEST_DATABASE(database, Content::Demo);
    // The cases that use the demo as it is leave the SQL empty, and Qt reports running an empty
    // query as a failure.
    if (!before.isEmpty()) {
        QSqlQuery query(database.database().connection());
        QVERIFY2(query.exec(before), qPrintable(query.lastError().text()));
    }

    // A dry run is enough, because the verdict on the line is reached without writing. The company
    // is the case's own, since the rules differ between companies.
    const MasterLoadResult result
        = load(database.database(), "gastos", expenseHeader, { line }, { company, true, {} });

    QCOMPARE(result.error, QString());
    QCOMPARE(statusesOf(result), QStringList { QStringLiteral("2 ") + status });
    QCOMPARE(result.lines.first().message, message);
}

void TestMasterLoad::aFileRefusedWholeWritesNothing_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("master");
    QTest::addColumn<int>("company");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QString>("error");
    for (Backend backend : availableBackends()) {
        QTest::newRow(rowName("a column the master does not have", backend))
            << backend << QStringLiteral("gastos") << 1
            << QStringList { QStringLiteral("gasto"), QStringLiteral("nombre"),
                   QStringLiteral("clase") }
            << QStringLiteral("Línea 1: la columna «clase» no es de gastos; sus columnas son: "
                              "gasto, nombre, tipo.");
        QTest::newRow(rowName("a required column missing", backend))
            << backend << QStringLiteral("gastos") << 1
            << QStringList { QStringLiteral("gasto"), QStringLiteral("nombre") }
            << QStringLiteral("Línea 1: falta la columna «tipo», que es obligatoria; las columnas "
                              "de gastos son: gasto, nombre, tipo.");
        // "Nombre" and "nombre" count as the same column because header names are matched without
        // regard to case.
        QTest::newRow(rowName("a column twice", backend))
            << backend << QStringLiteral("gastos") << 1
            << QStringList { QStringLiteral("gasto"), QStringLiteral("Nombre"),
                   QStringLiteral("nombre") }
            << QStringLiteral("Línea 1: la columna «nombre» está más de una vez.");
        // The header is right here, so that the missing company is the only fault there is to
        // report.
        QTest::newRow(rowName("a company that does not exist", backend))
            << backend << QStringLiteral("gastos") << 9 << expenseHeader
            << QStringLiteral("La empresa 9 no existe: cargue primero las empresas.");
    }
}

void TestMasterLoad::aFileRefusedWholeWritesNothing()
{
    QFETCH(QString, master);
    QFETCH(int, company);
    QFETCH(QStringList, header);
    QFETCH(QString, error);
    VARDEL_TEST_DATABASE(database, Content::Demo);
    const qint64 before = allRows(database.database());

    // The line is a good one under the usual expense header, so nothing in it can be the reason
    // for the refusal.
    const MasterLoadResult result = load(database.database(), master.toLatin1().constData(), header,
        { { QStringLiteral("60"), QStringLiteral("OTROS"), QStringLiteral("P") } },
        { company, false, {} });

    QCOMPARE(result.error, error);
    // No line is reported on when the whole file is refused; the caller has only `error` to show.
    QCOMPARE(result.lines.size(), 0);
    QVERIFY(!result.written);
    QCOMPARE(allRows(database.database()), before);
}

// The file has a changed line and a new one because they need different proofs: the row count
// would show expense 60 if it were added, while the rename of expense 20 can only be seen by
// reading its name.
void TestMasterLoad::aDryRunPreviewsAndWritesNothing()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    const qint64 before = allRows(database.database());

    const MasterLoadResult result = load(database.database(), "gastos", expenseHeader,
        { { QStringLiteral("20"), QStringLiteral("VENTAS"), QStringLiteral("P") },
            { QStringLiteral("60"), QStringLiteral("OTROS"), QStringLiteral("P") } },
        { 1, true, {} });

    QCOMPARE(
        statusesOf(result), QStringList({ QStringLiteral("2 changed"), QStringLiteral("3 new") }));
    // A dry run of a good file is neither refused nor written, so a false `written` does not by
    // itself mean that something was wrong.
    QVERIFY(!result.isRefused());
    QVERIFY(!result.written);
    QCOMPARE(allRows(database.database()), before);
    QCOMPARE(rowsIn(database.database(), QStringLiteral("NOM_GAST"),
                 QStringLiteral("NM_GACON WHERE COD_EMPR = 1 AND COD_GAST = 20"),
                 QStringLiteral("COD_GAST")),
        QStringList { QStringLiteral("GASTOS DE VENTAS") });
}

void TestMasterLoad::aCancelledLoadWritesNothing_data()
{
    addBackendColumn();
    QTest::addColumn<int>("stopAt"); // of the four steps: two lines checked, two written
    for (Backend backend : availableBackends()) {
        // The callback returns `done < stopAt`, so with 1 it already says stop on the first step,
        // before the second line is checked.
        QTest::newRow(rowName("while checking", backend)) << backend << 1;
        QTest::newRow(rowName("after the first row is written", backend)) << backend << 3;
        // Stopping at step 4 of 4 comes when both rows are in, and they must still be taken back.
        QTest::newRow(rowName("after the last row is written", backend)) << backend << 4;
    }
}

void TestMasterLoad::aCancelledLoadWritesNothing()
{
    QFETCH(int, stopAt);
    VARDEL_TEST_DATABASE(database, Content::Demo);
    const qint64 before = allRows(database.database());
    QList<std::pair<int, int>> told;
    // Returning false asks the load to stop. With `stopAt` 3 it is told 1 and 2 and goes on, then
    // is told 3 and stops. The lambda holds references to `told` and `stopAt`, which outlive the
    // load.
    MasterLoadOptions options { 1, false, [&](int done, int total) {
                                   told.append({ done, total });
                                   return done < stopAt;
                               } };

    const MasterLoadResult result = load(database.database(), "gastos", expenseHeader,
        { { QStringLiteral("60"), QStringLiteral("OTROS"), QStringLiteral("P") },
            { QStringLiteral("70"), QStringLiteral("MÁS"), QStringLiteral("P") } },
        options);

    QVERIFY(result.cancelled);
    QVERIFY(!result.written);
    // A cancelled load gives no preview, not even for the lines already checked.
    QCOMPARE(result.lines.size(), 0);
    // Once it has answered false the callback is not called again, so the number of calls equals
    // the step at which it stopped.
    QCOMPARE(told.size(), stopAt);
    // The total is 4 from the start: each of the two lines counts once for the check and once for
    // the writing.
    QCOMPARE(told.last(), std::make_pair(stopAt, 4));
    QCOMPARE(allRows(database.database()), before);
}

// More lines than a result holds, read as they are checked: the first are held, every one is
// handed to the sink and counted, and every row is written.
void TestMasterLoad::aLongFileIsHeldInPartCountedAndWrittenWhole()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    // Made from the limit itself, so that the file stays longer than a result can hold if the
    // limit is changed.
    constexpr int lines = MasterLoadResult::heldLines + 50;
    // Expense 10 is stored as it is; the others are new.
    const auto rowOf = [](int line) {
        const int expense = line == 2 ? 10 : 1000 + line;
        return MasterRow { line,
            { QString::number(expense),
                expense == 10 ? QStringLiteral("GASTOS DE ADMINISTRACIÓN")
                              : QStringLiteral("GASTO %1").arg(expense),
                QStringLiteral("P") } };
    };
    // Counts how often the load asks for the rows: a source that is read as it goes may be run
    // only once.
    int asked = 0;
    QList<int> sunk;
    const MasterLoadResult result
        = MasterLoad(database.database(), *MasterTables::find(QStringLiteral("gastos")))
              .run(
                  expenseHeader,
                  [&](const std::function<bool(const MasterRow &)> &take, QString &) {
                      ++asked;
                      // The source hands over one row at a time and stops as soon as `take` says
                      // no. Returning true afterwards says that the reading itself had no fault,
                      // and leaves the error text alone.
                      for (int line = 2; line < lines + 2; ++line)
                          if (!take(rowOf(line)))
                              break;
                      return true;
                  },
                  lines, { 1, false, {} }, [&sunk](const MasterLine &line) { sunk << line.line; });

    QCOMPARE(asked, 1);
    QCOMPARE(result.error, QString());
    QCOMPARE(result.lineCount, lines);
    QCOMPARE(result.lines.size(), MasterLoadResult::heldLines);
    QCOMPARE(result.lines.last().line, MasterLoadResult::heldLines + 1);
    // The counts cover the whole file, not just the held lines: one line is the same and
    // `heldLines` + 49 are new, more than could be counted in `lines`.
    QCOMPARE(result.count(LineStatus::Same), 1);
    QCOMPARE(result.count(LineStatus::New), lines - 1);
    QCOMPARE(sunk.size(), lines);
    QCOMPARE(sunk.last(), lines + 1);
    QVERIFY(result.written);
    // Expense 10 is below 1000 and stays out of the count, which leaves the new ones. The "1"
    // orders by the first column, as `rowsIn` always adds an ORDER BY.
    QCOMPARE(
        rowsIn(database.database(), QStringLiteral("COUNT(*)"),
            QStringLiteral("NM_GACON WHERE COD_EMPR = 1 AND COD_GAST > 1000"), QStringLiteral("1")),
        QStringList { QString::number(lines - 1) });
}

// A file that stops being readable part-way (changed while it was loaded) is refused whole.
void TestMasterLoad::rowsThatCannotBeReadToTheirEndWriteNothing()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    const qint64 before = allRows(database.database());
    const QString unreadable = QStringLiteral("Línea 3: el texto no está en UTF-8.");
    const MasterLoadResult result
        = MasterLoad(database.database(), *MasterTables::find(QStringLiteral("gastos")))
              .run(expenseHeader,
                  [&](const std::function<bool(const MasterRow &)> &take, QString &error) {
                      // A good row is handed over before the fault, so there is something that
                      // could wrongly be written.
                      take({ 2,
                          { QStringLiteral("60"), QStringLiteral("OTROS"), QStringLiteral("P") } });
                      // A source reports a failed reading by setting the text and returning false;
                      // the load must pass that text on word for word.
                      error = unreadable;
                      return false;
                  },
                  2, { 1, false, {} }, {});

    QCOMPARE(result.error, unreadable);
    // An error of the whole file counts as refused too, even with no refused line to show for it.
    QVERIFY(result.isRefused());
    QVERIFY(!result.written);
    QCOMPARE(result.lines.size(), 0);
    QCOMPARE(allRows(database.database()), before);
}

// On a server across a network a company's new rows go a few thousand to a statement (on SQLite
// one each), and come back as the file has them.
void TestMasterLoad::manyNewRowsTravelTogetherAsWritten()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    // Builds new expenses from code 5001 on. Odd codes get a name with an apostrophe, double
    // quotes, an Ñ and a backslash, the characters most likely to be damaged where many rows share
    // one statement.
    const auto expenses = [](int count) {
        QList<QStringList> lines;
        for (int code = 5001; code <= 5000 + count; ++code)
            lines << QStringList { QString::number(code),
                code % 2 ? QStringLiteral("GASTO %1 O'NEILL \"Ñ\" \\").arg(code)
                         : QStringLiteral("GASTO %1").arg(code),
                QStringLiteral("P") };
        return lines;
    };
    Database &connection = database.database();
    // The counter belongs to the connection and keeps growing, so each load is measured as a
    // difference from the value just before it.
    quint64 before = connection.statementsRun();
    QVERIFY(load(connection, "gastos", expenseHeader, expenses(20), { 1, false, {} }).written);
    const quint64 forFew = connection.statementsRun() - before;
    before = connection.statementsRun();
    // Goes to company 2, where the same codes are still free. In company 1 the first twenty would
    // be found as stored, and the two loads would no longer be alike.
    QVERIFY(load(connection, "gastos", expenseHeader, expenses(2000), { 2, false, {} }).written);
    const quint64 forMany = connection.statementsRun() - before;
    // A hundred times the rows must take the same number of statements here. On the other backend
    // the number grows with the rows, so there is nothing to compare.
    if (database.backend() == Backend::PostgreSQL)
        QCOMPARE(forMany, forFew);

    QStringList expected;
    // Joined with the same separator as `rowsIn` uses, so that both lists hold rows in one form.
    for (const QStringList &line : expenses(2000))
        expected << line.join(u'|');
    // Both lists are sorted here by the same comparison, so the result does not depend on the
    // order in which a database returns its rows.
    std::sort(expected.begin(), expected.end());
    QStringList stored = rowsIn(connection, QStringLiteral("COD_GAST, NOM_GAST, TIP_GAST"),
        QStringLiteral("NM_GACON WHERE COD_EMPR = 2 AND COD_GAST > 5000"),
        QStringLiteral("COD_GAST"));
    std::sort(stored.begin(), stored.end());
    QCOMPARE(stored, expected);
}

// Gives the test a `main` without a graphical application, so it runs where there is no display.
// The class is declared in a source file, so the code moc generates for it has to be included
// after it.
QTEST_GUILESS_MAIN(TestMasterLoad)
#include "tst_masterload.moc"
