/*
 * Checks that a VNmIcimpDmr server answers lookups in the master tables from what it has already
 * read, and that such answers match the database's own. The first two tests seed the masters on a
 * connection of their own, then open the server and ask its providers. They measure traffic as the
 * difference of statementsRun() around one execute, so anything run in between would spoil the
 * count. Answers are compared with compareExactly, and refusals become text in an Outcome to be
 * compared likewise. The last test drops the change triggers on PostgreSQL and expects a newly
 * opened server to restore them.
 */
#include "Database.h"
#include "Exceptions.h"
#include "Schema.h"
#include "SqlProvider.h"
#include "TestDatabase.h"
#include "VNmIcimpDmr.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace VardelTest;

// Lets a parameter list be a test data column, which QFETCH takes back by this exact type.
Q_DECLARE_METATYPE(QList<ParamValue>)

namespace {

// Raises on failure with the statement and the driver's text, so a seed that breaks cannot pass
// for an empty master and callers need no check of their own.
void run(Database &database, const QString &statement)
{
    QSqlQuery query(database.connection());
    if (!query.exec(statement))
        throw Exception(statement + QStringLiteral(": ") + query.lastError().text());
}

// One row in each master; the company has no logo, so its answer holds a null.
void seedMasters(Database &database)
{
    // Names its columns, so those left out take null. The inserts below name none and lean on the
    // column order of the schema, so they must change with it.
    run(database,
        QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, INI_EMPR) VALUES (1, "
                       "'ANDINAS', 900123456, 'ANDES')"));
    run(database, QStringLiteral("INSERT INTO NM_CONCE VALUES (1, 1, 'SUELDO BÁSICO', 'D')"));
    run(database, QStringLiteral("INSERT INTO NM_BEPRO VALUES (1, 7, 'SENA', 'A', NULL)"));
    run(database, QStringLiteral("INSERT INTO NM_GACON VALUES (1, 10, 'ADMINISTRACIÓN', 'P')"));
    run(database, QStringLiteral("INSERT INTO NM_CTACO VALUES (1, '510506', 'SUELDOS')"));
}

// The value stays an int whatever its range: nothing here narrows it to the 16 bits that the
// declared type promises.
ParamValue small(const char *name, int value)
{
    return { QString::fromLatin1(name), FieldType::SmallInt, value };
}

ParamValue text(const char *name, const QString &value)
{
    return { QString::fromLatin1(name), FieldType::String, value };
}

// Column by column and cell by cell, with the type each value came in and its nulls.
void compareExactly(const DataPacket &again, const DataPacket &read)
{
    // QCOMPARE leaves the function at the first mismatch, so the sizes are checked before each
    // loop: with fewer columns or cells in `again`, at(i) would run past its end.
    QCOMPARE(again.columns.size(), read.columns.size());
    for (qsizetype i = 0; i < read.columns.size(); ++i) {
        QCOMPARE(again.columns.at(i).name, read.columns.at(i).name);
        QCOMPARE(again.columns.at(i).type, read.columns.at(i).type);
        QCOMPARE(again.columns.at(i).size, read.columns.at(i).size);
    }
    QCOMPARE(again.cells.size(), read.cells.size());
    for (qsizetype i = 0; i < read.cells.size(); ++i) {
        // Type and null are compared apart from the value because QVariant equality is looser: an
        // int 1 equals a 64-bit 1, and a null string equals an empty one.
        QCOMPARE(again.cells.at(i).typeId(), read.cells.at(i).typeId());
        QCOMPARE(again.cells.at(i).isNull(), read.cells.at(i).isNull());
        QCOMPARE(again.cells.at(i), read.cells.at(i));
    }
}

// Masters as another tool may have left them: names may be null, codes differ only in case.
void seedMastersAsLeft(Database &database)
{
    // Dropping a table takes its triggers along, so the table made in its place starts without
    // any.
    run(database, QStringLiteral("DROP TABLE NM_CTACO"));
    // NOM_CUEN may be null here, which the row for account 2370 needs.
    run(database,
        QStringLiteral("CREATE TABLE NM_CTACO (COD_EMPR SMALLINT NOT NULL, COD_CUEN VARCHAR(16) "
                       "NOT NULL, NOM_CUEN VARCHAR(60), PRIMARY KEY (COD_EMPR, COD_CUEN))"));
    run(database, QStringLiteral("DROP TABLE NM_BEPRO"));
    // The indicator is part of the primary key, so code 7 can stand twice, as 'A' and as 'P', and
    // a lookup by code alone would find two rows.
    run(database,
        QStringLiteral("CREATE TABLE NM_BEPRO (COD_EMPR SMALLINT NOT NULL, COD_PROV SMALLINT NOT "
                       "NULL, NOM_PROV VARCHAR(40), IND_PROV VARCHAR(1) NOT NULL, NIT_PROV DOUBLE "
                       "PRECISION, PRIMARY KEY (COD_EMPR, COD_PROV, IND_PROV))"));
    // The rows come in near pairs that a careless key would mix up: A100 and a100, account 510506
    // in companies 1 and 2 under different names, and beneficiary 7 under two indicators.
    const char *const rows[] = {
        "INSERT INTO NM_CTACO VALUES (1, '510506', 'SUELDOS')",
        "INSERT INTO NM_CTACO VALUES (1, 'A100', 'CAJA')",
        "INSERT INTO NM_CTACO VALUES (1, 'a100', 'caja menor')",
        "INSERT INTO NM_CTACO VALUES (1, '2370', NULL)",
        "INSERT INTO NM_CTACO VALUES (1, '', 'SIN CÓDIGO')",
        "INSERT INTO NM_CTACO VALUES (2, '510506', 'SUELDOS CEDROS')",
        "INSERT INTO NM_CONCE VALUES (1, 1, 'SUELDO BÁSICO', 'D')",
        "INSERT INTO NM_CONCE VALUES (1, 8, 'COMISIONES', 'D')",
        "INSERT INTO NM_BEPRO VALUES (1, 7, 'SENA', 'A', NULL)",
        "INSERT INTO NM_BEPRO VALUES (1, 7, 'SENA PROVISIÓN', 'P', NULL)",
        "INSERT INTO NM_BEPRO VALUES (1, 8, NULL, 'a', NULL)",
        "INSERT INTO NM_GACON VALUES (1, 10, 'ADMINISTRACIÓN', 'P')",
        "INSERT INTO NM_GACON VALUES (1, 20, 'VENTAS', 'P')",
    };
    // The literals hold accented letters as UTF-8 bytes; read as Latin-1, as the parameter names
    // are, they would be stored garbled.
    for (const char *row : rows)
        run(database, QString::fromUtf8(row));
}

// For cases where the declared type and the value disagree or the value is null, such as a
// SmallInt of 70000.
ParamValue typed(const char *name, FieldType type, const QVariant &value)
{
    return { QString::fromLatin1(name), type, value };
}

// What a provider answers, or the message it raises.
struct Outcome {
    DataPacket packet;
    // Empty when the provider answered. Otherwise the packet is a default one, so two refusals
    // have equal packets and differ only in this text.
    QString error;
};

// Catches Exception and what derives from it; anything else still ends the test.
Outcome outcomeOf(DataProvider &provider, const QString &statement, const QList<ParamValue> &params)
{
    try {
        return { provider.execute(statement, params), QString() };
    } catch (const Exception &error) {
        return { DataPacket(), error.message() };
    }
}

} // namespace

// The two tests with a _data function run once for each of its rows, which carry their backend.
// The last has none, as it is fixed to PostgreSQL.
class TestMasterAnswers : public QObject {
    Q_OBJECT
private slots:
    void aLookupByKeyIsAnsweredAgainWithoutTheDatabase_data();
    void aLookupByKeyIsAnsweredAgainWithoutTheDatabase();
    void anAnswerFromTheWholeMasterIsTheDatabasesAnswer_data();
    void anAnswerFromTheWholeMasterIsTheDatabasesAnswer();
    void aDatabaseMadeBeforeTheChangeSignalsReceivesThemOnOpen();
};

void TestMasterAnswers::aLookupByKeyIsAnsweredAgainWithoutTheDatabase_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QList<ParamValue>>("params");
    QTest::addColumn<int>("rows");
    // True when the second, identical read must run no statement, false when it must run exactly
    // one.
    QTest::addColumn<bool>("kept");
    // The line ends and indentation belong to the case: the other test sends the same lookup laid
    // out differently, and both must be recognised as a lookup by key.
    const QString accountLookup = QStringLiteral("SELECT COD_CUEN, NOM_CUEN\r\nFROM NM_CTACO\r\n"
                                                 "WHERE COD_EMPR = :P_COD_EMPR\r\n"
                                                 "  AND COD_CUEN = :P_COD_CUEN\r\n");
    for (Backend backend : availableBackends()) {
        // The backend is already streamed in, so what a row adds must follow the order of the
        // remaining addColumn calls.
        auto row = [backend](const char *name) -> QTestData & {
            return QTest::newRow(rowName(name, backend).constData()) << backend;
        };
        row("the company of the listing's header, its missing logo a null, is kept")
            << "DtsPRptGnEmpre" << QString() << QList<ParamValue> { small("P_COD_EMPR", 1) } << 1
            << true;
        row("an account by company and code, as the rules send it, is kept")
            << "DtsPNmIccco" << accountLookup
            << QList<ParamValue> { small("P_COD_EMPR", 1), text("P_COD_CUEN", "510506") } << 1
            << true;
        row("an expense by its code is kept")
            << "DtsPNmIcgco" << QString()
            << QList<ParamValue> { small("CODEMPR", 1), small("CODGAST", 10) } << 1 << true;
        row("a beneficiary by code and indicator is kept")
            << "DtsPNmBepro" << QString()
            << QList<ParamValue> { small("CODEMPR", 1), small("CODPROV", 7), text("INDPROV", "A") }
            << 1 << true;
        // The seed holds concept 1 only, so 99 finds nothing, and that absence must be remembered
        // too: zero rows, and no statement the second time.
        row("a code no master row has is kept as the empty answer")
            << "DtsPNmConce" << QString()
            << QList<ParamValue> { small("CODEMPR", 1), small("CODCONC", 99) } << 0 << true;
        // Filters by company alone, so it is no lookup of one key, though this seed gives it a
        // single row.
        row("the lookup dialog's list of accounts goes to the database each time")
            << "DtsPTemporal"
            << QStringLiteral(
                   "SELECT COD_CUEN, NOM_CUEN FROM NM_CTACO WHERE COD_EMPR = :P_COD_EMPR")
            << QList<ParamValue> { small("P_COD_EMPR", 1) } << 1 << false;
        row("the rules go to the database each time")
            << "DtsPNmIcimp" << QString() << QList<ParamValue> {} << 0 << false;
    }
}

// Asks the same question twice of one server. Only the second time is counted, since the first has
// to read the database anyway.
void TestMasterAnswers::aLookupByKeyIsAnsweredAgainWithoutTheDatabase()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(QString, provider);
    QFETCH(QString, statement);
    QFETCH(QList<ParamValue>, params);
    QFETCH(int, rows);
    QFETCH(bool, kept);
    seedMasters(database.database());
    VNmIcimpDmr server(database.settings());

    const DataPacket read = server.provider(provider)->execute(statement, params);
    QCOMPARE(read.rowCount(), rows);
    // Taken after the first read, which leaves out the statements of that read and of opening the
    // server.
    const quint64 before = server.database().statementsRun();
    const DataPacket again = server.provider(provider)->execute(statement, params);
    // The counter is a quint64 and QCOMPARE wants one type on both sides, hence the cast of the
    // expected 0 or 1.
    QCOMPARE(server.database().statementsRun() - before, quint64(kept ? 0 : 1));
    compareExactly(again, read);
}

// Each row first asks for `before`, which brings a master in, then for `params`. Zero statements
// means the second answer came from what the first left behind; one means it had to reach the
// database.
void TestMasterAnswers::anAnswerFromTheWholeMasterIsTheDatabasesAnswer_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QList<ParamValue>>("before"); // another key, asked first
    QTest::addColumn<QList<ParamValue>>("params");
    QTest::addColumn<int>("statements"); // reaching the database for `params`
    QTest::addColumn<int>("rows");
    const auto account = [](int company, const QString &code) {
        return QList<ParamValue> { small("P_COD_EMPR", company), text("P_COD_CUEN", code) };
    };
    // Takes a whole parameter, not a number, so that a row can send the code as another type, as
    // null or out of range.
    const auto payrollConcept = [](const ParamValue &code) {
        return QList<ParamValue> { small("CODEMPR", 1), code };
    };
    const auto beneficiary = [](int code, const QString &indicator) {
        return QList<ParamValue> { small("CODEMPR", 1), small("CODPROV", code),
            text("INDPROV", indicator) };
    };
    // These keys exist in the seed and differ from those asked next. An answer without a statement
    // therefore cannot be a mere repetition of the first one.
    const QList<ParamValue> firstAccount = account(1, QStringLiteral("510506"));
    const QList<ParamValue> firstConcept = payrollConcept(small("CODCONC", 8));
    const QList<ParamValue> firstBeneficiary = beneficiary(7, QStringLiteral("P"));
    for (Backend backend : availableBackends()) {
        auto row = [backend](const char *name) -> QTestData & {
            return QTest::newRow(rowName(name, backend).constData()) << backend;
        };
        // A100 was not asked before, so zero statements show that looking up 510506 brought in
        // more than its own row.
        row("an account of the master read")
            << "DtsPNmIccco" << firstAccount << account(1, QStringLiteral("A100")) << 0 << 1;
        row("an account differing only in case is another account")
            << "DtsPNmIccco" << firstAccount << account(1, QStringLiteral("a100")) << 0 << 1;
        row("an account with a trailing blank is none")
            << "DtsPNmIccco" << firstAccount << account(1, QStringLiteral("A100 ")) << 0 << 0;
        row("an account beginning another's code is none")
            << "DtsPNmIccco" << firstAccount << account(1, QStringLiteral("A1")) << 0 << 0;
        row("an account with a null name")
            << "DtsPNmIccco" << firstAccount << account(1, QStringLiteral("2370")) << 0 << 1;
        row("an account with an empty code")
            << "DtsPNmIccco" << firstAccount << account(1, QStringLiteral("")) << 0 << 1;
        row("an account no master row has is the empty answer")
            << "DtsPNmIccco" << firstAccount << account(1, QStringLiteral("999")) << 0 << 0;
        // The code equals the one asked first, but company 2 names it SUELDOS CEDROS. Leaving the
        // company out of what is kept would answer SUELDOS.
        row("an account of another company reads that company's master")
            << "DtsPNmIccco" << firstAccount << account(2, QStringLiteral("510506")) << 1 << 1;
        // How a number compares with a text column is the engine's affair, so the statement must
        // run, and the row count is left open with -1.
        row("an account code given as a number is compared by the database")
            << "DtsPNmIccco" << firstAccount
            << QList<ParamValue> { small("P_COD_EMPR", 1),
                   typed("P_COD_CUEN", FieldType::Integer, 510506) }
            << 1 << -1;
        row("a concept of the master read")
            << "DtsPNmConce" << firstConcept << payrollConcept(small("CODCONC", 1)) << 0 << 1;
        row("a concept given as a whole number wider than its column")
            << "DtsPNmConce" << firstConcept
            << payrollConcept(typed("CODCONC", FieldType::Integer, 1)) << 0 << 1;
        row("a concept code given as text is compared by the database")
            << "DtsPNmConce" << firstConcept << payrollConcept(text("CODCONC", QStringLiteral("1")))
            << 1 << -1;
        // In SQL nothing equals null, so the database finds no row either, and the answer can be
        // given without asking it.
        row("a null concept code is the empty answer")
            << "DtsPNmConce" << firstConcept
            << payrollConcept(typed("CODCONC", FieldType::SmallInt, QVariant())) << 0 << 0;
        // 70000 is beyond 32767, the largest small integer. The refusal must come before any
        // statement is counted, with the same message the direct provider gives.
        row("a concept code beyond a small integer is refused as the database refuses it")
            << "DtsPNmConce" << firstConcept
            << payrollConcept(typed("CODCONC", FieldType::SmallInt, 70000)) << 0 << -1;
        row("a concept no master row has is the empty answer")
            << "DtsPNmConce" << firstConcept << payrollConcept(small("CODCONC", 99)) << 0 << 0;
        row("a beneficiary by code and indicator")
            << "DtsPNmBepro" << firstBeneficiary << beneficiary(7, QStringLiteral("A")) << 0 << 1;
        // Codes 7 with 'A' and 8 with 'a' both exist, but 7 with 'a' does not, so both parts of
        // the key must match exactly.
        row("a beneficiary whose indicator differs only in case is none")
            << "DtsPNmBepro" << firstBeneficiary << beneficiary(7, QStringLiteral("a")) << 0 << 0;
        row("a beneficiary with a null name")
            << "DtsPNmBepro" << firstBeneficiary << beneficiary(8, QStringLiteral("a")) << 0 << 1;
        row("an expense of the master read")
            << "DtsPNmIcgco" << QList<ParamValue> { small("CODEMPR", 1), small("CODGAST", 20) }
            << QList<ParamValue> { small("CODEMPR", 1), small("CODGAST", 10) } << 0 << 1;
    }
}

// The answer is compared with the same statement run on the same connection by a provider that
// keeps nothing; rows -1 is a case the database may refuse, where both must tell the same.
void TestMasterAnswers::anAnswerFromTheWholeMasterIsTheDatabasesAnswer()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(QString, provider);
    QFETCH(QList<ParamValue>, before);
    QFETCH(QList<ParamValue>, params);
    QFETCH(int, statements);
    QFETCH(int, rows);
    seedMastersAsLeft(database.database());
    VNmIcimpDmr server(database.settings());
    // The cast is unchecked and is needed for ownStatement(), so a provider named in the rows must
    // really be an SqlProvider.
    SqlProvider *kept = static_cast<SqlProvider *>(server.provider(provider));
    const QString statement = provider == QLatin1String("DtsPNmIccco")
        ? QStringLiteral("SELECT COD_CUEN, NOM_CUEN FROM NM_CTACO\nWHERE COD_EMPR = :P_COD_EMPR "
                         "AND COD_CUEN = :P_COD_CUEN")
        : kept->ownStatement();

    // Must succeed, as the expected counts assume that this read has filled what the provider
    // keeps.
    QCOMPARE(outcomeOf(*kept, statement, before).error, QString());
    const quint64 first = server.database().statementsRun();
    const Outcome answered = outcomeOf(*kept, statement, params);
    QCOMPARE(server.database().statementsRun() - first, quint64(statements));
    // Shares the counted database, so it runs only after the difference above is taken.
    SqlProvider direct(server.database(), QStringLiteral("DtsPDirecto"), QString(), QString());
    const Outcome fromTheDatabase = outcomeOf(direct, statement, params);
    QCOMPARE(answered.error, fromTheDatabase.error);
    if (rows >= 0) {
        QCOMPARE(answered.error, QString());
        QCOMPARE(answered.packet.rowCount(), rows);
    }
    // Checked after a refusal as well, where both packets are default ones and so agree.
    compareExactly(answered.packet, fromTheDatabase.packet);
}

void TestMasterAnswers::aDatabaseMadeBeforeTheChangeSignalsReceivesThemOnOpen()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::EmptySchema);
    const SqlDialect &dialect = database.database().dialect();
    // False both for no trigger and for a statement that fails, so a wrong query shows up at the
    // first check, before anything is dropped.
    const auto exists = [&](const QString &table) {
        QSqlQuery query(database.database().connection());
        return query.exec(dialect.triggerExistsStatement(
                   dialect.schemaWriter().changeSignalName(table), table))
            && query.next();
    };
    for (const QString &table : Schema::watchedMasters()) {
        // Without this check, a wrong trigger name or a schema that never had the trigger would
        // let the test prove nothing.
        QVERIFY2(exists(table), qPrintable(table));
        run(database.database(),
            QStringLiteral("DROP TRIGGER %1 ON %2")
                .arg(dialect.schemaWriter().changeSignalName(table), table));
    }

    // Nothing else runs between the drops and the checks, so the triggers found afterwards come
    // from opening the server.
    VNmIcimpDmr server(database.settings());
    for (const QString &table : Schema::watchedMasters())
        QVERIFY2(exists(table), qPrintable(table));
}

QTEST_MAIN(TestMasterAnswers)
#include "tst_masteranswers.moc"
