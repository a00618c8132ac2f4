#include "Database.h"
#include "Exceptions.h"
#include "Schema.h"
#include "TestDatabase.h"
#include "VNmIcimpDmr.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace VardelTest;

Q_DECLARE_METATYPE(QList<ParamValue>)

namespace {

void run(Database &database, const QString &statement)
{
    QSqlQuery query(database.connection());
    if (!query.exec(statement))
        throw Exception(statement + QStringLiteral(": ") + query.lastError().text());
}

// One row in each master; the company has no logo, so its answer holds a null.
void seedMasters(Database &database)
{
    run(database,
        QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, INI_EMPR) VALUES (1, "
                       "'ANDINAS', 900123456, 'ANDES')"));
    run(database, QStringLiteral("INSERT INTO NM_CONCE VALUES (1, 1, 'SUELDO BÁSICO', 'D')"));
    run(database, QStringLiteral("INSERT INTO NM_BEPRO VALUES (1, 7, 'SENA', 'A', NULL)"));
    run(database, QStringLiteral("INSERT INTO NM_GACON VALUES (1, 10, 'ADMINISTRACIÓN', 'P')"));
    run(database, QStringLiteral("INSERT INTO NM_CTACO VALUES (1, '510506', 'SUELDOS')"));
}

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
    QCOMPARE(again.columns.size(), read.columns.size());
    for (qsizetype i = 0; i < read.columns.size(); ++i) {
        QCOMPARE(again.columns.at(i).name, read.columns.at(i).name);
        QCOMPARE(again.columns.at(i).type, read.columns.at(i).type);
        QCOMPARE(again.columns.at(i).size, read.columns.at(i).size);
    }
    QCOMPARE(again.cells.size(), read.cells.size());
    for (qsizetype i = 0; i < read.cells.size(); ++i) {
        QCOMPARE(again.cells.at(i).typeId(), read.cells.at(i).typeId());
        QCOMPARE(again.cells.at(i).isNull(), read.cells.at(i).isNull());
        QCOMPARE(again.cells.at(i), read.cells.at(i));
    }
}

} // namespace

class TestMasterAnswers : public QObject {
    Q_OBJECT
private slots:
    void aLookupByKeyIsAnsweredAgainWithoutTheDatabase_data();
    void aLookupByKeyIsAnsweredAgainWithoutTheDatabase();
    void aDatabaseMadeBeforeTheChangeSignalsReceivesThemOnOpen();
};

void TestMasterAnswers::aLookupByKeyIsAnsweredAgainWithoutTheDatabase_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QList<ParamValue>>("params");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("kept");
    const QString accountLookup = QStringLiteral("SELECT COD_CUEN, NOM_CUEN\r\nFROM NM_CTACO\r\n"
                                                 "WHERE COD_EMPR = :P_COD_EMPR\r\n"
                                                 "  AND COD_CUEN = :P_COD_CUEN\r\n");
    for (Backend backend : availableBackends()) {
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
        row("a code no master row has is kept as the empty answer")
            << "DtsPNmConce" << QString()
            << QList<ParamValue> { small("CODEMPR", 1), small("CODCONC", 99) } << 0 << true;
        row("the lookup dialog's list of accounts goes to the database each time")
            << "DtsPTemporal"
            << QStringLiteral(
                   "SELECT COD_CUEN, NOM_CUEN FROM NM_CTACO WHERE COD_EMPR = :P_COD_EMPR")
            << QList<ParamValue> { small("P_COD_EMPR", 1) } << 1 << false;
        row("the rules go to the database each time")
            << "DtsPNmIcimp" << QString() << QList<ParamValue> {} << 0 << false;
    }
}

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
    const quint64 before = server.database().statementsRun();
    const DataPacket again = server.provider(provider)->execute(statement, params);
    QCOMPARE(server.database().statementsRun() - before, quint64(kept ? 0 : 1));
    compareExactly(again, read);
}

void TestMasterAnswers::aDatabaseMadeBeforeTheChangeSignalsReceivesThemOnOpen()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::EmptySchema);
    const SqlDialect &dialect = database.database().dialect();
    const auto exists = [&](const QString &table) {
        QSqlQuery query(database.database().connection());
        return query.exec(dialect.triggerExistsStatement(dialect.changeSignalName(table), table))
            && query.next();
    };
    for (const QString &table : Schema::watchedMasters()) {
        QVERIFY2(exists(table), qPrintable(table));
        run(database.database(),
            QStringLiteral("DROP TRIGGER %1 ON %2").arg(dialect.changeSignalName(table), table));
    }

    VNmIcimpDmr server(database.settings());
    for (const QString &table : Schema::watchedMasters())
        QVERIFY2(exists(table), qPrintable(table));
}

QTEST_MAIN(TestMasterAnswers)
#include "tst_masteranswers.moc"
