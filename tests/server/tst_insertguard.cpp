// The database itself refuses an imputation rule that breaks the general-expense rule when it is
// inserted, in the inserting transaction, with the message the user reads before posting; legal
// rules and edits go through; a database made without the guard receives it when next opened.

#include "Exceptions.h"
#include "Schema.h"
#include "TestDatabase.h"
#include "VNmIcimpDmr.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace VardelTest;

namespace {

const QString generalTaken =
    QStringLiteral("No puede ingresar un gasto general.\rYa existen otro gastos relacionados al mismo concepto.");
const QString particularTaken =
    QStringLiteral("No puede ingresar un gasto particular.\rYa existe un gasto general relacionado al mismo concepto.");

const char *const ruleColumns[] = {"COD_EMPR", "COD_CONC", "COD_CUEN", "COD_CTRP", "COD_GAST", "TIP_CONC",
                                   "NIT_BENE", "OBS_ERVA", "ACT_USUA", "ACT_HORA", "ACT_ESTA", "CAS_CONT"};
const FieldType ruleTypes[] = {FieldType::SmallInt, FieldType::SmallInt, FieldType::String, FieldType::String,
                               FieldType::SmallInt, FieldType::String,   FieldType::Float,  FieldType::String,
                               FieldType::String,   FieldType::DateTime, FieldType::String, FieldType::Integer};

// An insert of a whole rule, flagged as the rule record flags its fields.
RowUpdate ruleInsert(int company, int item, int expense, const QString &letter)
{
    const QVariantList values = {company,       item,      QStringLiteral("510506"),
                                 QVariant(),    expense,   letter,
                                 QVariant(),    QString(), QStringLiteral("PRUEBA"),
                                 QDateTime(QDate(2024, 3, 1), QTime(10, 15)), QStringLiteral("A"), QVariant()};
    RowUpdate update;
    update.kind = UpdateKind::Insert;
    for (int i = 0; i < 12; ++i) {
        UpdateField field;
        field.name = QString::fromLatin1(ruleColumns[i]);
        field.type = ruleTypes[i];
        field.flags = ProviderFlag::InUpdate | ProviderFlag::InWhere;
        if (i == 0 || i == 1 || i == 4 || i == 5)
            field.flags |= ProviderFlag::InKey;
        field.newValue = values.at(i);
        field.changed = true;
        update.fields << field;
    }
    return update;
}

QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &error) {
        return error.message();
    }
    return {};
}

void run(Database &database, const QString &statement)
{
    QSqlQuery query(database.connection());
    QVERIFY2(query.exec(statement), qPrintable(statement + u'\n' + query.lastError().text()));
}

// Beside the demo's masters: a second general expense, a fourth particular one, one of no
// class, and a rule of that last one.
void addExpenses(Database &database)
{
    run(database, QStringLiteral("INSERT INTO NM_GACON VALUES (1, 2, 'GASTOS GENERALES DE PLANTA', 'G')"));
    run(database, QStringLiteral("INSERT INTO NM_GACON VALUES (1, 40, 'GASTOS FINANCIEROS', 'P')"));
    run(database, QStringLiteral("INSERT INTO NM_GACON VALUES (1, 50, 'SIN CLASE', 'X')"));
    run(database, QStringLiteral("INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_GAST, TIP_CONC, ACT_USUA, "
                                 "ACT_HORA, ACT_ESTA) VALUES (1, 7, '510506', 50, 'C', 'PRUEBA', "
                                 "'2024-02-01 08:00:00.000', 'A')"));
}

int rulesWith(DataProvider *reader, int company, int item, int expense, const QString &letter)
{
    return int(reader
                   ->execute(QStringLiteral("SELECT COD_EMPR FROM NM_ICIMP WHERE COD_EMPR = :E AND COD_CONC = :C AND "
                                            "COD_GAST = :G AND TIP_CONC = :T"),
                             {{QStringLiteral("E"), FieldType::SmallInt, company},
                              {QStringLiteral("C"), FieldType::SmallInt, item},
                              {QStringLiteral("G"), FieldType::SmallInt, expense},
                              {QStringLiteral("T"), FieldType::String, letter}})
                   .rowCount());
}

int allRules(DataProvider *reader)
{
    return int(reader->execute(QStringLiteral("SELECT COD_EMPR FROM NM_ICIMP"), {}).rowCount());
}

} // namespace

class TestInsertGuard : public QObject {
    Q_OBJECT
private slots:
    void anInsertedRuleIsRefusedOrTakenAsTheExpenseRuleSays_data();
    void anInsertedRuleIsRefusedOrTakenAsTheExpenseRuleSays();
    void theRulesOfOneChangeLogCountForEachOther_data() { addBackendRows(); }
    void theRulesOfOneChangeLogCountForEachOther();
    void anEditIsNotGuarded_data() { addBackendRows(); }
    void anEditIsNotGuarded();
    void aDatabaseWithoutTheGuardReceivesItWhenOpened_data() { addBackendRows(); }
    void aDatabaseWithoutTheGuardReceivesItWhenOpened();
};

void TestInsertGuard::anInsertedRuleIsRefusedOrTakenAsTheExpenseRuleSays_data()
{
    addBackendColumn();
    QTest::addColumn<int>("company");
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("expense");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("refusal"); // empty: the rule goes in

    // Company 1 of the demo: expense 1 general, 10 to 30 particular; concept 1 has rules of
    // expenses 10, 20 and 30, concept 4 of expense 1; parafiscal 1 of expense 1; other items 1
    // and 3 of expense 1; concept 7 of the expense of no class. Company 3 has no rules.
    for (Backend backend : availableBackends()) {
        auto row = [backend](const char *caseName) -> QTestData & {
            return QTest::newRow(rowName(caseName, backend).constData()) << backend;
        };
        row("a general expense beside particular ones is refused") << 1 << 1 << 1 << "C" << generalTaken;
        row("a general expense beside another general one is refused") << 1 << 4 << 2 << "C" << generalTaken;
        row("a general expense beside one of no class is refused") << 1 << 7 << 1 << "C" << generalTaken;
        row("a general expense repeating a whole key is refused as a general expense") << 1 << 4 << 1 << "C" << generalTaken;
        row("a particular expense beside a general one is refused") << 1 << 4 << 10 << "C" << particularTaken;
        row("a particular expense beside a general parafiscal one is refused") << 1 << 1 << 10 << "A" << particularTaken;
        row("a particular expense beside particular ones goes in") << 1 << 1 << 40 << "C" << QString();
        row("a particular expense beside one of no class goes in") << 1 << 7 << 10 << "C" << QString();
        row("a general expense for an item code with rules of other letters only goes in") << 1 << 2 << 1 << "O" << QString();
        row("a general expense of a company without rules goes in") << 3 << 4 << 1 << "C" << QString();
        row("an expense of no class beside a general one goes in") << 1 << 4 << 50 << "C" << QString();
        row("an expense missing from the master beside a general one goes in") << 1 << 4 << 99 << "C" << QString();
        row("a particular expense repeating a whole key is refused as a duplicate key")
            << 1 << 1 << 10 << "C"
            << QStringLiteral("Ya existe un registro en NM_ICIMP con COD_EMPR = 1, COD_CONC = 1, COD_GAST = 10, TIP_CONC = 'C'.");
    }
}

void TestInsertGuard::anInsertedRuleIsRefusedOrTakenAsTheExpenseRuleSays()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    QFETCH(int, company);
    QFETCH(int, item);
    QFETCH(int, expense);
    QFETCH(QString, letter);
    QFETCH(QString, refusal);
    addExpenses(database.database());
    VNmIcimpDmr server(database.settings());
    DataProvider *rules = server.provider(QStringLiteral("DtsPNmIcimp"));
    DataProvider *reader = server.provider(QStringLiteral("DtsPTemporal"));
    const int before = allRules(reader);
    const int sameKeyBefore = rulesWith(reader, company, item, expense, letter);

    QCOMPARE(errorOf([&] { rules->applyUpdates({}, {ruleInsert(company, item, expense, letter)}); }), refusal);

    QCOMPARE(allRules(reader), refusal.isEmpty() ? before + 1 : before);
    QCOMPARE(rulesWith(reader, company, item, expense, letter), refusal.isEmpty() ? 1 : sameKeyBefore);
}

void TestInsertGuard::theRulesOfOneChangeLogCountForEachOther()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    VNmIcimpDmr server(database.settings());
    DataProvider *rules = server.provider(QStringLiteral("DtsPNmIcimp"));
    DataProvider *reader = server.provider(QStringLiteral("DtsPTemporal"));
    const int before = allRules(reader);

    QCOMPARE(errorOf([&] {
                 rules->applyUpdates({}, {ruleInsert(1, 9, 10, QStringLiteral("C")), ruleInsert(1, 9, 1, QStringLiteral("C"))});
             }),
             generalTaken);
    QCOMPARE(allRules(reader), before);
    QCOMPARE(errorOf([&] {
                 rules->applyUpdates({}, {ruleInsert(1, 9, 1, QStringLiteral("C")), ruleInsert(1, 9, 10, QStringLiteral("C"))});
             }),
             particularTaken);
    QCOMPARE(allRules(reader), before);
}

void TestInsertGuard::anEditIsNotGuarded()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    VNmIcimpDmr server(database.settings());
    DataProvider *rules = server.provider(QStringLiteral("DtsPNmIcimp"));
    DataProvider *reader = server.provider(QStringLiteral("DtsPTemporal"));
    const DataPacket packet = reader->execute(
        QStringLiteral("SELECT * FROM NM_ICIMP WHERE COD_EMPR = 1 AND COD_CONC = 1 AND COD_GAST = 30 AND TIP_CONC = 'C'"), {});
    QCOMPARE(packet.rowCount(), 1);
    // Concept 1 keeps its rules of expenses 10 and 20; this one turns general.
    RowUpdate update;
    update.kind = UpdateKind::Modify;
    for (qsizetype i = 0; i < packet.columns.size(); ++i) {
        UpdateField field;
        field.name = packet.columns.at(i).name;
        field.type = packet.columns.at(i).type;
        field.flags = ProviderFlag::InUpdate | ProviderFlag::InWhere;
        field.oldValue = packet.row(0).at(i);
        field.changed = field.name == u"COD_GAST";
        field.newValue = field.changed ? QVariant(1) : field.oldValue;
        update.fields << field;
    }

    QCOMPARE(errorOf([&] { rules->applyUpdates({}, {update}); }), QString());
    QCOMPARE(rulesWith(reader, 1, 1, 1, QStringLiteral("C")), 1);
    QCOMPARE(rulesWith(reader, 1, 1, 30, QStringLiteral("C")), 0);
}

void TestInsertGuard::aDatabaseWithoutTheGuardReceivesItWhenOpened()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    if (database.backend() == Backend::SQLite) {
        run(database.database(), QStringLiteral("DROP TRIGGER NM_ICIMP_GASTOS"));
    } else {
        run(database.database(), QStringLiteral("DROP TRIGGER NM_ICIMP_GASTOS ON NM_ICIMP"));
        run(database.database(), QStringLiteral("DROP FUNCTION NM_ICIMP_GASTOS_FN()"));
    }
    {
        QSqlQuery query(database.database().connection());
        QVERIFY(query.exec(Schema::insertGuardExistsStatement(database.database().dialect())));
        QVERIFY2(!query.next(), "the guard is gone before the database is opened again");
    }

    VNmIcimpDmr first(database.settings());
    VNmIcimpDmr second(database.settings()); // opened again: the guard is there already
    DataProvider *rules = second.provider(QStringLiteral("DtsPNmIcimp"));
    QCOMPARE(errorOf([&] { rules->applyUpdates({}, {ruleInsert(1, 1, 1, QStringLiteral("C"))}); }), generalTaken);
    QCOMPARE(errorOf([&] { first.provider(QStringLiteral("DtsPNmIcimp"))->applyUpdates({}, {ruleInsert(1, 4, 10, QStringLiteral("C"))}); }),
             particularTaken);
}

QTEST_MAIN(TestInsertGuard)
#include "tst_insertguard.moc"
