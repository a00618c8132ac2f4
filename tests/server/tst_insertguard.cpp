// The database itself refuses an imputation rule that breaks the general-expense rule when it is
// inserted or when an edit moves it to another expense, item or letter, in the writing
// transaction, with the message the user reads before posting; legal rules and edits go through;
// a refusal is known by its code, whatever text the guard raises; a database made without a guard,
// or with one of an earlier version, receives the current one when next opened, and a role that
// may not create it is told who can.

#include "Exceptions.h"
#include "RaisedError.h"
#include "Schema.h"
#include "TestDatabase.h"
#include "TestRole.h"
#include "VNmIcimpDmr.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace VardelTest;

namespace {

// Compared whole with the message of a refusal, so the carriage return between the two sentences
// is part of the text. Only the checks on plain inserts look for it inside a longer text, since
// the engine may add words of its own around what a guard raises.
const QString generalTaken = QStringLiteral(
    "No puede ingresar un gasto general.\rYa existen otro gastos relacionados al mismo concepto.");
// The counterpart for a particular expense. Which of the two texts is expected depends on the kind
// of the expense being written, not on the rule already stored: expense 10 beside a general rule
// gives this one, expense 1 beside particular rules gives the other.
const QString particularTaken = QStringLiteral(
    "No puede ingresar un gasto particular.\rYa existe un gasto general relacionado al mismo concepto.");

// The position ties a column to its type in the next array and to its value in ruleInsert(), so
// the three lists change together. The company, item, expense and letter at positions 0, 1, 4 and
// 5 are the key.
const char *const ruleColumns[] = { "COD_EMPR", "COD_CONC", "COD_CUEN", "COD_CTRP", "COD_GAST",
    "TIP_CONC", "NIT_BENE", "OBS_ERVA", "ACT_USUA", "ACT_HORA", "ACT_ESTA", "CAS_CONT" };
// In step with the columns above, twelve entries each: position 6 is NIT_BENE as Float, position 9
// is ACT_HORA as DateTime and position 11 is CAS_CONT as Integer.
const FieldType ruleTypes[] = { FieldType::SmallInt, FieldType::SmallInt, FieldType::String,
    FieldType::String, FieldType::SmallInt, FieldType::String, FieldType::Float, FieldType::String,
    FieldType::String, FieldType::DateTime, FieldType::String, FieldType::Integer };

// An insert of a whole rule, flagged as the rule record flags its fields.
RowUpdate ruleInsert(int company, int item, int expense, const QString &letter,
    const QString &account = QStringLiteral("510506"), const QVariant &counterAccount = {})
{
    // In the order of ruleColumns. The empty QVariants, NIT_BENE and CAS_CONT here and the
    // counter-account when the caller gives none, are sent as nulls. User, time and state are
    // fixed, so two rules made here differ only by the arguments.
    const QVariantList values = { company, item, account, counterAccount, expense, letter,
        QVariant(), QString(), QStringLiteral("PRUEBA"),
        QDateTime(QDate(2024, 3, 1), QTime(10, 15)), QStringLiteral("A"), QVariant() };
    RowUpdate update;
    update.kind = UpdateKind::Insert;
    // The bound is the length of the three parallel lists written out. A column added to them
    // without raising it would be left out of the insert without a word, and a bound raised alone
    // would read past their end.
    for (int i = 0; i < 12; ++i) {
        UpdateField field;
        field.name = QString::fromLatin1(ruleColumns[i]);
        field.type = ruleTypes[i];
        field.flags = ProviderFlag::InUpdate | ProviderFlag::InWhere;
        // Positions of COD_EMPR, COD_CONC, COD_GAST and TIP_CONC in ruleColumns. Putting a column
        // in front of them would flag the wrong fields as the key.
        if (i == 0 || i == 1 || i == 4 || i == 5)
            field.flags |= ProviderFlag::InKey;
        field.newValue = values.at(i);
        // Null fields are marked as changed too, so the insert presents all twelve columns as
        // written.
        field.changed = true;
        update.fields << field;
    }
    return update;
}

// QVERIFY2 leaves only this helper: by default a statement that fails marks the test as failed,
// but the caller goes on with its next line. The helpers below that return a value throw instead,
// since they would have nothing true to return.
void run(Database &database, const QString &statement)
{
    QSqlQuery query(database.connection());
    QVERIFY2(query.exec(statement), qPrintable(statement + u'\n' + query.lastError().text()));
}

// Beside the demo's masters: a second general expense, a fourth particular one, one of no
// class, and a rule of that last one.
void addExpenses(Database &database)
{
    // With expense 2 a general rule can meet another general one under a different key: item 4
    // holds expense 1, so inserting 4/2 tests the expense rule and not the repeated key.
    run(database,
        QStringLiteral("INSERT INTO NM_GACON VALUES (1, 2, 'GASTOS GENERALES DE PLANTA', 'G')"));
    run(database, QStringLiteral("INSERT INTO NM_GACON VALUES (1, 40, 'GASTOS FINANCIEROS', 'P')"));
    // The class X is neither G nor P. The cases use it to show that such an expense blocks a
    // general one beside it, yet is itself let in beside a general one.
    run(database, QStringLiteral("INSERT INTO NM_GACON VALUES (1, 50, 'SIN CLASE', 'X')"));
    run(database,
        QStringLiteral(
            "INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_GAST, TIP_CONC, ACT_USUA, "
            "ACT_HORA, ACT_ESTA) VALUES (1, 7, '510506', 50, 'C', 'PRUEBA', "
            "'2024-02-01 08:00:00.000', 'A')"));
}

// The four conditions are the fields ruleInsert() flags as the key, so the answer is 1 when the
// rule is stored and 0 when it is not. Tests call it after a refusal as well, to see that the key
// they tried was not left behind.
int rulesWith(DataProvider *reader, int company, int item, int expense, const QString &letter)
{
    return int(
        reader
            ->execute(QStringLiteral(
                          "SELECT COD_EMPR FROM NM_ICIMP WHERE COD_EMPR = :E AND COD_CONC = :C AND "
                          "COD_GAST = :G AND TIP_CONC = :T"),
                { { QStringLiteral("E"), FieldType::SmallInt, company },
                    { QStringLiteral("C"), FieldType::SmallInt, item },
                    { QStringLiteral("G"), FieldType::SmallInt, expense },
                    { QStringLiteral("T"), FieldType::String, letter } })
            .rowCount());
}

// Counts the rules of every company and letter, so a row written under some other key than the one
// a test asks about still shows as a difference.
int allRules(DataProvider *reader)
{
    return int(reader->execute(QStringLiteral("SELECT COD_EMPR FROM NM_ICIMP"), {}).rowCount());
}

// The stored rule of company 1 with this key, as an update moving it to another item, expense
// and letter, flagged as the rule record flags its fields.
RowUpdate ruleMove(DataProvider *reader, const QList<int> &from, const QString &fromLetter,
    const QList<int> &to, const QString &toLetter)
{
    // All columns are read because the update must carry the old value of every field, not only
    // those of the three that move.
    const DataPacket packet = reader->execute(
        QStringLiteral(
            "SELECT * FROM NM_ICIMP WHERE COD_EMPR = 1 AND COD_CONC = :C AND COD_GAST = :G "
            "AND TIP_CONC = :T"),
        { { QStringLiteral("C"), FieldType::SmallInt, from.at(0) },
            { QStringLiteral("G"), FieldType::SmallInt, from.at(1) },
            { QStringLiteral("T"), FieldType::String, fromLetter } });
    // An update built from no row would make a later refusal or success meaningless, so a mistaken
    // key in a test case stops here, naming the key it looked for.
    if (packet.rowCount() != 1)
        throw Exception(QStringLiteral("no stored rule 1/%1/%2/%3")
                            .arg(from.at(0))
                            .arg(from.at(1))
                            .arg(fromLetter));
    // Only these three columns can differ from the stored row. The company is not among them, so a
    // move stays within company 1.
    const QHash<QString, QVariant> moved = { { QStringLiteral("COD_CONC"), to.at(0) },
        { QStringLiteral("COD_GAST"), to.at(1) }, { QStringLiteral("TIP_CONC"), toLetter } };
    RowUpdate update;
    update.kind = UpdateKind::Modify;
    for (qsizetype i = 0; i < packet.columns.size(); ++i) {
        UpdateField field;
        field.name = packet.columns.at(i).name;
        field.type = packet.columns.at(i).type;
        field.flags = ProviderFlag::InUpdate | ProviderFlag::InWhere;
        field.oldValue = packet.row(0).at(i);
        // A column that is not in the table of moves keeps its stored value as the new one. Moving
        // 1/30/C to 1/40/C gives COD_GAST the values 30 and 40, while COD_CONC has 1 on both
        // sides.
        field.newValue = moved.value(field.name, field.oldValue);
        // Decided by comparing the values, so a move to the same key gives an update in which no
        // field is changed. anEditOfOtherFieldsIsNotChecked() starts from such an update and then
        // changes one field by hand.
        field.changed = field.newValue != field.oldValue;
        update.fields << field;
    }
    return update;
}

// The same move as another tool would send it, in a transaction rolled back afterwards; the
// engine's text when it refuses, else empty.
QString plainMove(Database &database, const QList<int> &from, const QString &fromLetter,
    const QList<int> &to, const QString &toLetter)
{
    // The change is undone at the end whatever the outcome, so a test can send the same move
    // through the server afterwards and find the rule still under its first key.
    database.run(database.dialect().beginTransactionStatement());
    QSqlQuery query(database.connection());
    query.prepare(
        QStringLiteral("UPDATE NM_ICIMP SET COD_CONC = ?, COD_GAST = ?, TIP_CONC = ? "
                       "WHERE COD_EMPR = 1 AND COD_CONC = ? AND COD_GAST = ? AND TIP_CONC = ?"));
    // The placeholders are filled by position: first the new item, expense and letter, then the
    // old ones that pick the row. Swapping the two halves would look for a rule under the key it
    // is meant to receive.
    for (const QVariant &value : { QVariant(to.at(0)), QVariant(to.at(1)), QVariant(toLetter),
             QVariant(from.at(0)), QVariant(from.at(1)), QVariant(fromLetter) })
        query.addBindValue(value);
    const bool moved = query.exec();
    // A guard's refusal is known by its code; anything else is the engine's text.
    const QString code = moved ? QString() : database.dialect().guardCodeOf(query.lastError());
    // Three outcomes: empty when the statement ran, the engine's own words when the error carries
    // no guard code, and this program's message for the code when it does. A duplicate key or a
    // mistake in the SQL therefore can't pass for a guard's refusal.
    const QString refusal = moved ? QString()
        : code.isEmpty()          ? query.lastError().databaseText()
                                  : Schema::guardRefusal(code);
    // A refused statement counts as 1 so that its refusal is what comes back. A statement that ran
    // but matched no row gives 0, and the answer below is then a text no case expects; otherwise a
    // wrong key would look like an accepted move.
    const int affected = moved ? query.numRowsAffected() : 1;
    // The error and the number of rows have been read by now. The statement is released before the
    // transaction it ran in ends.
    query.finish();
    // Needed after a refusal too: PostgreSQL takes no further commands in a transaction where a
    // statement failed until it is rolled back.
    database.run(QStringLiteral("ROLLBACK"));
    return affected == 1 ? refusal : QStringLiteral("no row moved");
}

// Takes a guard away as if it had never been made. The next opening through VNmIcimpDmr makes it
// again, so whatever a test needs to do without guards has to come before that.
void dropGuard(TestDatabase &database, const QString &name)
{
    if (database.backend() == Backend::SQLite) {
        run(database.database(), QStringLiteral("DROP TRIGGER %1").arg(name));
    } else {
        // PostgreSQL names a trigger together with its table, so the table is looked up by the
        // guard's name. A name that is not in the list leaves it empty and the DROP then fails.
        QString table;
        for (const WriteGuard &guard : Schema::writeGuards())
            if (guard.name == name)
                table = guard.table;
        // The trigger goes first, because PostgreSQL refuses to drop a function that a trigger
        // still depends on. Dropping the function as well leaves nothing of the guard in the
        // database.
        run(database.database(), QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table));
        run(database.database(), QStringLiteral("DROP FUNCTION %1_FN()").arg(name));
    }
}

// "item/expense/letter/account/counter-account" of a rule of company 1; no counter-account: null.
RowUpdate ruleInsertOf(const QString &rule)
{
    // The last slash has to be there even without a counter-account: "8/10/P/510506/" splits into
    // five parts, the fifth empty and sent as null, while the same text without its last slash has
    // four and at(4) would be out of range.
    const QStringList parts = rule.split(u'/');
    return ruleInsert(1, parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2), parts.at(3),
        parts.at(4).isEmpty() ? QVariant() : QVariant(parts.at(4)));
}

// Masters of company 1 whose names a message can be checked against.
void seedNamedMasters(Database &database)
{
    // Code 1 is both a concept and a beneficiary, and code 8 a beneficiary only. A rule of letter
    // C and item 8 must therefore be named without a name, while one of letter P and item 8 is
    // named CESANTÍAS.
    run(database, QStringLiteral("INSERT INTO NM_CONCE VALUES (1, 1, 'SUELDO BÁSICO', 'D')"));
    run(database, QStringLiteral("INSERT INTO NM_BEPRO VALUES (1, 8, 'CESANTÍAS', 'P', NULL)"));
    run(database, QStringLiteral("INSERT INTO NM_BEPRO VALUES (1, 1, 'SENA', 'A', NULL)"));
    run(database, QStringLiteral("INSERT INTO NM_GACON VALUES (1, 10, 'ADMINISTRACIÓN', 'P')"));
    // Expense 30 is left out on purpose of the cases: the rule 99/30/O has an item, an expense and
    // accounts that no master here knows, and its message shows bare codes.
    run(database, QStringLiteral("INSERT INTO NM_GACON VALUES (1, 20, 'VENTAS', 'P')"));
    run(database, QStringLiteral("INSERT INTO NM_CTACO VALUES (1, '510506', 'SUELDOS')"));
    run(database, QStringLiteral("INSERT INTO NM_CTACO VALUES (1, '520506', 'SUELDOS VENTAS')"));
    run(database,
        QStringLiteral("INSERT INTO NM_CTACO VALUES (1, '250505', 'SALARIOS POR PAGAR')"));
}

// The guards as an earlier version made them: the same codes and conditions, raising `text`.
void remakeGuardsRaising(Database &database, const QString &text)
{
    // Each guard is taken by value, so the changed messages stay in this copy and
    // Schema::writeGuards() goes on giving the current ones to the checks that follow.
    for (WriteGuard guard : Schema::writeGuards()) {
        for (GuardRefusal &refusal : guard.refusals)
            refusal.message = text;
        // These are the statements the schema writer itself gives for a guard, run over guards
        // that already stand. Only the raised text differs, so a guard made here still refuses the
        // same writes with the same codes.
        for (const QString &statement :
            database.dialect().schemaWriter().guardStatements(guard, database.schema()))
            run(database, statement);
    }
}

// The statement gives a row when the stored guard matches the one passed in and none when it does
// not, so the answer is whether there is a first row. A failing query throws, as false would read
// as an outdated guard.
bool guardIsCurrent(Database &database, const WriteGuard &guard)
{
    QSqlQuery query(database.connection());
    if (!query.exec(
            database.dialect().schemaWriter().guardCurrentStatement(guard, database.schema())))
        throw Exception(query.lastError().text());
    return query.next();
}

// What the engine says of a plain insert of a rule of company 1 of the demo, as another program
// would send it; empty when it goes in.
QString plainInsertRefusal(Database &database, int item, int expense)
{
    // Runs outside any transaction of its own, so a rule that goes in stays in. The callers here
    // use item 1 with expense 1, which is expected to be refused.
    QSqlQuery query(database.connection());
    if (query.exec(
            QStringLiteral("INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_GAST, "
                           "TIP_CONC, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, %1, '510506', "
                           "%2, 'C', 'OTRO', '2024-01-15 08:30:00', 'A')")
                .arg(item)
                .arg(expense)))
        return {};
    // The raw text of the engine, not translated through the guard's code. This is what shows
    // which words the guard in the database holds, so callers search in it and do not compare it
    // whole.
    return query.lastError().databaseText();
}

// Tells only that a trigger of this name stands on the table, not what it does. An outdated guard
// exists as well; guardIsCurrent() tells the two apart.
bool guardExists(Database &database, const WriteGuard &guard)
{
    QSqlQuery query(database.connection());
    if (!query.exec(database.dialect().triggerExistsStatement(guard.name, guard.table)))
        throw Exception(query.lastError().text());
    return query.next();
}

// `column` of expense `expense` of `company` set to `value` as another tool would, after
// `before`, in a transaction rolled back afterwards: what the user reads when a guard refuses
// it, the engine's text when something else does, else empty.
QString plainExpenseChange(Database &database, int company, int expense, const QString &column,
    const QString &value, const QStringList &before = {})
{
    // The preparing statements run inside the same transaction, so the expenses and rules a case
    // adds vanish with the rollback. They pass through the guards themselves, so a case can only
    // prepare rules that the guards let in.
    database.run(database.dialect().beginTransactionStatement());
    for (const QString &statement : before)
        run(database, statement);
    QSqlQuery query(database.connection());
    // A column's name can't be bound as a value, so it is put into the text; the value, the
    // company and the expense are bound, in that order.
    query.prepare(QStringLiteral("UPDATE NM_GACON SET %1 = ? WHERE COD_EMPR = ? AND COD_GAST = ?")
                      .arg(column));
    for (const QVariant &value : { QVariant(value), QVariant(company), QVariant(expense) })
        query.addBindValue(value);
    const bool changed = query.exec();
    const QString code = changed ? QString() : database.dialect().guardCodeOf(query.lastError());
    const QString refusal = changed ? QString()
        : code.isEmpty()            ? query.lastError().databaseText()
                                    : Schema::guardRefusal(code);
    // As in plainMove(): a refusal counts as 1 to be returned as it is, and a change that met no
    // expense is reported in words no case expects instead of passing for an accepted one.
    const int affected = changed ? query.numRowsAffected() : 1;
    query.finish();
    database.run(QStringLiteral("ROLLBACK"));
    return affected == 1 ? refusal : QStringLiteral("no expense changed");
}

// Reads the first column of the first row. A statement that gives no row throws as a failing one
// does, so a missing counter is never taken for zero.
qint64 numberFrom(Database &database, const QString &statement)
{
    QSqlQuery query(database.connection());
    if (!query.exec(statement) || !query.next())
        throw Exception(statement + u'\n' + query.lastError().text());
    return query.value(0).toLongLong();
}

} // namespace

// Qt Test runs the private slots one by one and calls a slot named like the test with _data before
// it; the two names must match or the test runs without its rows. Each test makes its own
// database, so none depends on what another wrote.
class TestInsertGuard : public QObject {
    Q_OBJECT
private slots:
    void anInsertedRuleIsRefusedOrTakenAsTheExpenseRuleSays_data();
    void anInsertedRuleIsRefusedOrTakenAsTheExpenseRuleSays();
    void aRepeatedKeyIsRefusedNamingTheRuleThatHoldsIt_data();
    void aRepeatedKeyIsRefusedNamingTheRuleThatHoldsIt();
    // With no cases of its own, the test runs once for each backend, and the rows need nothing
    // beyond the backend's column.
    void theRulesOfOneChangeLogCountForEachOther_data() { addBackendRows(); }
    void theRulesOfOneChangeLogCountForEachOther();
    void anEditOfTheKeyIsRefusedOrTakenAsTheExpenseRuleSays_data();
    void anEditOfTheKeyIsRefusedOrTakenAsTheExpenseRuleSays();
    void anEditOfOtherFieldsIsNotChecked_data() { addBackendRows(); }
    void anEditOfOtherFieldsIsNotChecked();
    void aDatabaseMissingAGuardReceivesItWhenOpened_data();
    void aDatabaseMissingAGuardReceivesItWhenOpened();
    void aGuardIsKnownByItsCodeWhateverTextItRaises_data() { addBackendRows(); }
    void aGuardIsKnownByItsCodeWhateverTextItRaises();
    void aGuardOfAnEarlierVersionIsMadeAgainWhenOpened_data() { addBackendRows(); }
    void aGuardOfAnEarlierVersionIsMadeAgainWhenOpened();
    void aRoleWithDataRightsOnlyIsToldWhoCanBringTheDatabaseUpToDate_data();
    void aRoleWithDataRightsOnlyIsToldWhoCanBringTheDatabaseUpToDate();
    void aRefusalNamesTheStoredRulesItClashesWith_data();
    void aRefusalNamesTheStoredRulesItClashesWith();
    void aPlainChangeOfAnExpensesKindIsRefusedWhenItBreaksARule_data();
    void aPlainChangeOfAnExpensesKindIsRefusedWhenItBreaksARule();
    void aDatabaseWithAnEarlierGuardReceivesTheCurrentOneWhenOpened_data() { addBackendRows(); }
    void aDatabaseWithAnEarlierGuardReceivesTheCurrentOneWhenOpened();
    void aLongWriteReadsTheRulesAndTheHistoryByTheirKeys_data();
    void aLongWriteReadsTheRulesAndTheHistoryByTheirKeys();
    void everyConditionOfTheSqliteGuardsSearchesAnIndex();
};

// A case is the key of one rule to insert and the refusal expected. Item and letter together say
// which rules count: item 1 has particular rules under C and a general one under A, so the same
// code gives opposite answers by letter.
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
        // Starts a row with the backend and returns it, so each case goes on with its own values.
        // They must follow in the order of the columns added above, since the row is filled by
        // position.
        auto row = [backend](const char *caseName) -> QTestData & {
            return QTest::newRow(rowName(caseName, backend).constData()) << backend;
        };
        row("a general expense beside particular ones is refused")
            << 1 << 1 << 1 << "C" << generalTaken;
        row("a general expense beside another general one is refused")
            << 1 << 4 << 2 << "C" << generalTaken;
        row("a general expense beside one of no class is refused")
            << 1 << 7 << 1 << "C" << generalTaken;
        // The key 1/4/1/C is already stored, so two refusals would fit. The expected one is the
        // expense rule's, which fixes the order: the guard answers before the repeated key does.
        row("a general expense repeating a whole key is refused as a general expense")
            << 1 << 4 << 1 << "C" << generalTaken;
        row("a particular expense beside a general one is refused")
            << 1 << 4 << 10 << "C" << particularTaken;
        row("a particular expense beside a general parafiscal one is refused")
            << 1 << 1 << 10 << "A" << particularTaken;
        row("a particular expense beside particular ones goes in")
            << 1 << 1 << 40 << "C" << QString();
        row("a particular expense beside one of no class goes in")
            << 1 << 7 << 10 << "C" << QString();
        // Item 2 has rules, but none under letter O, and a rule of another letter does not count
        // as beside this one.
        row("a general expense for an item code with rules of other letters only goes in")
            << 1 << 2 << 1 << "O" << QString();
        row("a general expense of a company without rules goes in")
            << 3 << 4 << 1 << "C" << QString();
        // Expense 50 is of class X, so it is neither a general one that needs the item for itself
        // nor a particular one that a general rule shuts out.
        row("an expense of no class beside a general one goes in")
            << 1 << 4 << 50 << "C" << QString();
        row("an expense missing from the master beside a general one goes in")
            << 1 << 4 << 99 << "C" << QString();
        // Particular beside particular is allowed, so here only the repeated key stands in the
        // way. The accounts in the message are those of the stored rule.
        row("a particular expense repeating a whole key is refused as a duplicate key")
            << 1 << 1 << 10 << "C"
            << QStringLiteral(
                   "Ya existe una regla del concepto 1 (SUELDO BÁSICO) con el gasto 10 (GASTOS DE ADMINISTRACIÓN): "
                   "cuenta contable 510506 (SUELDOS - ADMINISTRACIÓN), cuenta contrapartida 250505 (SALARIOS "
                   "POR PAGAR). Cambie el código o el gasto, o corrija la regla que ya existe.");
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
    // Added before the server is opened and before the rules are counted, so the rule of item 7 is
    // part of the count the test compares with.
    addExpenses(database.database());
    VNmIcimpDmr server(database.settings());
    DataProvider *rules = server.provider(QStringLiteral("DtsPNmIcimp"));
    DataProvider *reader = server.provider(QStringLiteral("DtsPTemporal"));
    const int before = allRules(reader);
    // A refused key may have been stored all along: 1/4/1/C counts 1 before and must still count
    // 1, while 1/4/2/C counts 0 and must stay at 0.
    const int sameKeyBefore = rulesWith(reader, company, item, expense, letter);

    QCOMPARE(
        errorOf([&] { rules->applyUpdates({}, { ruleInsert(company, item, expense, letter) }); }),
        refusal);

    // An empty refusal means that the insert went in: exactly one rule more in the whole table,
    // and exactly one with this key. After a refusal both counts are as before.
    QCOMPARE(allRules(reader), refusal.isEmpty() ? before + 1 : before);
    QCOMPARE(
        rulesWith(reader, company, item, expense, letter), refusal.isEmpty() ? 1 : sameKeyBefore);
}

void TestInsertGuard::aRepeatedKeyIsRefusedNamingTheRuleThatHoldsIt_data()
{
    addBackendColumn();
    QTest::addColumn<QStringList>("stored"); // as ruleInsertOf reads them
    QTest::addColumn<QStringList>("inserted"); // one change log
    QTest::addColumn<QString>(
        "moved"); // "item/expense/letter>item/expense/letter", else the inserts
    QTest::addColumn<QString>("message");
    // Starts with a space because it is joined straight to the sentence that names the stored
    // rule.
    const QString advice
        = QStringLiteral(" Cambie el código o el gasto, o corrija la regla que ya existe.");
    for (Backend backend : availableBackends()) {
        auto row = [backend](const char *caseName) -> QTestData & {
            return QTest::newRow(rowName(caseName, backend).constData()) << backend;
        };
        // The new rule brings account 520506 and no counter-account, yet the message must give
        // 510506 and 250505. Differing accounts are what show that the stored rule is described
        // and not the refused one.
        row("a concept's rule is named with its concept, expense and both accounts")
            << QStringList { "1/10/C/510506/250505" } << QStringList { "1/10/C/520506/" }
            << QString()
            << QStringLiteral(
                   "Ya existe una regla del concepto 1 (SUELDO BÁSICO) con el gasto 10 (ADMINISTRACIÓN): "
                   "cuenta contable 510506 (SUELDOS), cuenta contrapartida 250505 (SALARIOS POR PAGAR).")
                + advice;
        row("a provision's rule is named with its beneficiary and without a counter-account")
            << QStringList { "8/10/P/510506/" } << QStringList { "8/10/P/510506/250505" }
            << QString()
            << QStringLiteral(
                   "Ya existe una regla de la provisión 8 (CESANTÍAS) con el gasto 10 (ADMINISTRACIÓN): "
                   "cuenta contable 510506 (SUELDOS), sin cuenta contrapartida.")
                + advice;
        row("a beneficiary's name is not taken for a concept of the same code")
            << QStringList { "8/20/C/520506/250505" } << QStringList { "8/20/C/520506/250505" }
            << QString()
            << QStringLiteral(
                   "Ya existe una regla del concepto 8 con el gasto 20 (VENTAS): cuenta contable 520506 "
                   "(SUELDOS VENTAS), cuenta contrapartida 250505 (SALARIOS POR PAGAR).")
                + advice;
        row("codes missing from the masters are named without names")
            << QStringList { "99/30/O/999999/888888" } << QStringList { "99/30/O/510506/" }
            << QString()
            << QStringLiteral(
                   "Ya existe una regla del otro concepto 99 con el gasto 30: cuenta contable 999999, "
                   "cuenta contrapartida 888888.")
                + advice;
        // Nothing is stored beforehand, so the rule named in the message exists only inside the
        // transaction being refused. Afterwards the table must be empty again, the log's first
        // rule included.
        row("a key repeated within one change log is named as the log's first rule has it")
            << QStringList() << QStringList { "1/10/C/510506/250505", "1/10/C/520506/" }
            << QString()
            << QStringLiteral(
                   "Ya existe una regla del concepto 1 (SUELDO BÁSICO) con el gasto 10 (ADMINISTRACIÓN): "
                   "cuenta contable 510506 (SUELDOS), cuenta contrapartida 250505 (SALARIOS POR PAGAR).")
                + advice;
        row("an edit moving a rule onto another's key names the rule that holds it")
            << QStringList { "1/10/C/510506/250505", "1/20/C/520506/" } << QStringList()
            << QStringLiteral("1/20/C>1/10/C")
            << QStringLiteral(
                   "Ya existe una regla del concepto 1 (SUELDO BÁSICO) con el gasto 10 (ADMINISTRACIÓN): "
                   "cuenta contable 510506 (SUELDOS), cuenta contrapartida 250505 (SALARIOS POR PAGAR).")
                + advice;
    }
}

void TestInsertGuard::aRepeatedKeyIsRefusedNamingTheRuleThatHoldsIt()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, inserted);
    QFETCH(QString, moved);
    QFETCH(QString, message);
    seedNamedMasters(database.database());
    VNmIcimpDmr server(database.settings());
    DataProvider *rules = server.provider(QStringLiteral("DtsPNmIcimp"));
    DataProvider *reader = server.provider(QStringLiteral("DtsPTemporal"));
    // Each stored rule is applied in a call of its own, apart from the log under test, so the
    // refusal of that log can't take them back.
    for (const QString &rule : stored)
        rules->applyUpdates({}, { ruleInsertOf(rule) });
    QList<RowUpdate> log;
    for (const QString &rule : inserted)
        log << ruleInsertOf(rule);
    // "1/20/C>1/10/C" is cut at the sign into the key the rule has and the key it gets, each then
    // cut into item, expense and letter. ruleMove() reads the stored rule, so this has to come
    // after the stored ones are applied.
    if (!moved.isEmpty()) {
        const QStringList from = moved.section(u'>', 0, 0).split(u'/');
        const QStringList to = moved.section(u'>', 1, 1).split(u'/');
        log << ruleMove(reader, { from.at(0).toInt(), from.at(1).toInt() }, from.at(2),
            { to.at(0).toInt(), to.at(1).toInt() }, to.at(2));
    }
    // The whole content is kept, not a count, so an edit that changed a rule in place would be
    // noticed too. The ordering makes the two readings comparable, as rows come in no promised
    // order without it.
    const QList<QVariantList> before
        = reader->execute(QStringLiteral("SELECT * FROM NM_ICIMP ORDER BY COD_CONC, COD_GAST"), {})
              .rowLists();

    QCOMPARE(errorOf([&] { rules->applyUpdates({}, log); }), message);
    QCOMPARE(
        reader->execute(QStringLiteral("SELECT * FROM NM_ICIMP ORDER BY COD_CONC, COD_GAST"), {})
            .rowLists(),
        before);
}

// Sends the same two rules of item 9 in both orders. The second one is refused because of the
// first, although that is not committed, so the message follows the second: general after
// particular gives generalTaken, the reverse particularTaken.
void TestInsertGuard::theRulesOfOneChangeLogCountForEachOther()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    VNmIcimpDmr server(database.settings());
    DataProvider *rules = server.provider(QStringLiteral("DtsPNmIcimp"));
    DataProvider *reader = server.provider(QStringLiteral("DtsPTemporal"));
    const int before = allRules(reader);

    QCOMPARE(errorOf([&] {
        rules->applyUpdates({},
            { ruleInsert(1, 9, 10, QStringLiteral("C")),
                ruleInsert(1, 9, 1, QStringLiteral("C")) });
    }),
        generalTaken);
    // The first rule of the log was legal by itself. The count shows that it went back with the
    // refused one, which also leaves item 9 empty for the second half of the test.
    QCOMPARE(allRules(reader), before);
    QCOMPARE(errorOf([&] {
        rules->applyUpdates({},
            { ruleInsert(1, 9, 1, QStringLiteral("C")),
                ruleInsert(1, 9, 10, QStringLiteral("C")) });
    }),
        particularTaken);
    QCOMPARE(allRules(reader), before);
}

// Each case moves one of two stored rules: 1/30/C, which has the rules of expenses 10 and 20
// beside it, or 4/1/C, which is alone in its item. No target key is already taken, so a repeated
// key is never the cause of a refusal.
void TestInsertGuard::anEditOfTheKeyIsRefusedOrTakenAsTheExpenseRuleSays_data()
{
    addBackendColumn();
    QTest::addColumn<QList<int>>("from"); // item, expense of a stored rule of company 1
    QTest::addColumn<QString>("fromLetter");
    QTest::addColumn<QList<int>>("to");
    QTest::addColumn<QString>("toLetter");
    QTest::addColumn<QString>("refusal"); // empty: the edit goes in

    // The demo's rules as above.
    for (Backend backend : availableBackends()) {
        auto row = [backend](const char *caseName) -> QTestData & {
            return QTest::newRow(rowName(caseName, backend).constData()) << backend;
        };
        const QList<int> concept1Of30 = { 1, 30 };
        const QList<int> concept4Of1 = { 4, 1 };
        row("a particular rule moved to the general expense beside the item's others is refused")
            << concept1Of30 << "C" << QList<int> { 1, 1 } << "C" << generalTaken;
        row("a particular rule moved onto an item with a general rule is refused")
            << concept1Of30 << "C" << QList<int> { 4, 30 } << "C" << particularTaken;
        row("a particular rule moved onto a letter with a general rule is refused")
            << concept1Of30 << "C" << QList<int> { 1, 30 } << "A" << particularTaken;
        row("a general rule moved onto an item with rules is refused")
            << concept4Of1 << "C" << QList<int> { 1, 1 } << "C" << generalTaken;
        row("a particular rule moved to another particular expense goes in")
            << concept1Of30 << "C" << QList<int> { 1, 40 } << "C" << QString();
        // The rule being moved must not count against itself. If it did, 4/1 would still be found
        // beside 4/2 and the only rule of an item could not change its expense.
        row("an item's only rule moved to another general expense goes in")
            << concept4Of1 << "C" << QList<int> { 4, 2 } << "C" << QString();
        row("an item's only general rule turned particular goes in")
            << concept4Of1 << "C" << QList<int> { 4, 10 } << "C" << QString();
        row("a general rule moved onto an item without rules goes in")
            << concept4Of1 << "C" << QList<int> { 9, 1 } << "C" << QString();
    }
}

void TestInsertGuard::anEditOfTheKeyIsRefusedOrTakenAsTheExpenseRuleSays()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    QFETCH(QList<int>, from);
    QFETCH(QString, fromLetter);
    QFETCH(QList<int>, to);
    QFETCH(QString, toLetter);
    QFETCH(QString, refusal);
    addExpenses(database.database());
    VNmIcimpDmr server(database.settings());
    DataProvider *rules = server.provider(QStringLiteral("DtsPNmIcimp"));
    DataProvider *reader = server.provider(QStringLiteral("DtsPTemporal"));

    // Another tool's plain statement meets the same guard.
    QCOMPARE(plainMove(database.database(), from, fromLetter, to, toLetter), refusal);

    // Built after the plain move was rolled back, since ruleMove() looks for the rule under its
    // old key and throws when it is not there.
    const RowUpdate move = ruleMove(reader, from, fromLetter, to, toLetter);
    QCOMPARE(errorOf([&] { rules->applyUpdates({}, { move }); }), refusal);
    // The two counts together show one rule in one place: 1 and 0 after an accepted move, 0 and 1
    // after a refused one. A copy left under the old key or a rule lost on the way would break one
    // of them.
    QCOMPARE(rulesWith(reader, 1, to.at(0), to.at(1), toLetter), refusal.isEmpty() ? 1 : 0);
    QCOMPARE(rulesWith(reader, 1, from.at(0), from.at(1), fromLetter), refusal.isEmpty() ? 0 : 1);
}

void TestInsertGuard::anEditOfOtherFieldsIsNotChecked()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    // Concept 1 is given a general rule beside its particular ones while the guards are away, as
    // an older version could leave it: its rules can still be corrected one field at a time.
    for (const WriteGuard &guard : Schema::writeGuards())
        dropGuard(database, guard.name);
    run(database.database(),
        QStringLiteral("INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_GAST, TIP_CONC, "
                       "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, 1, '510506', 1, 'C', 'PRUEBA', "
                       "'2024-02-01 08:00:00.000', 'A')"));
    // Opening through the server makes the dropped guards again, so the general rule had to be
    // inserted before this. The guards come back although the stored rules already break the
    // expense rule.
    VNmIcimpDmr server(database.settings());
    DataProvider *rules = server.provider(QStringLiteral("DtsPNmIcimp"));
    DataProvider *reader = server.provider(QStringLiteral("DtsPTemporal"));
    for (const WriteGuard &guard : Schema::writeGuards())
        QVERIFY2(guardExists(database.database(), guard), qPrintable(guard.name));

    // Source and target are the same, so no field is marked as changed yet. The loop then changes
    // OBS_ERVA alone, and the key goes to the server with equal old and new values.
    RowUpdate remark
        = ruleMove(reader, { 1, 30 }, QStringLiteral("C"), { 1, 30 }, QStringLiteral("C"));
    for (UpdateField &field : remark.fields)
        if (field.name == u"OBS_ERVA") {
            field.newValue = QStringLiteral("CORREGIDA");
            field.changed = true;
        }
    QCOMPARE(errorOf([&] { rules->applyUpdates({}, { remark }); }), QString());
    // A key written again with the values it had is no move either.
    QCOMPARE(plainMove(database.database(), { 1, 30 }, QStringLiteral("C"), { 1, 30 },
                 QStringLiteral("C")),
        QString());
    // Moving the general rule away mends the item.
    QCOMPARE(errorOf([&] {
        rules->applyUpdates(
            {}, { ruleMove(reader, { 1, 1 }, QStringLiteral("C"), { 9, 1 }, QStringLiteral("C")) });
    }),
        QString());
    // Item 9 has no other rules, so the general one is legal there, and item 1 is left with its
    // particular rules alone.
    QCOMPARE(rulesWith(reader, 1, 9, 1, QStringLiteral("C")), 1);
}

void TestInsertGuard::aDatabaseMissingAGuardReceivesItWhenOpened_data()
{
    addBackendColumn();
    QTest::addColumn<QStringList>("dropped");
    // The cases rely on the order of this list: the first guard is the one for inserts, the second
    // the one for edits. Each of the later two cases drops just one of them and leaves the rest
    // standing.
    const QList<WriteGuard> guards = Schema::writeGuards();
    QStringList all;
    for (const WriteGuard &guard : guards)
        all << guard.name;
    for (Backend backend : availableBackends()) {
        QTest::newRow(rowName("a database without any guard", backend).constData())
            << backend << all;
        // As every database made before edits were guarded.
        QTest::newRow(rowName("a database with the insert guard only", backend).constData())
            << backend << QStringList { guards.at(1).name };
        QTest::newRow(rowName("a database with the update guard only", backend).constData())
            << backend << QStringList { guards.at(0).name };
    }
}

void TestInsertGuard::aDatabaseMissingAGuardReceivesItWhenOpened()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    QFETCH(QStringList, dropped);
    for (const QString &name : dropped)
        dropGuard(database, name);
    // Checked before opening, so that the guards found later are known to have been made by the
    // opening and not to have survived the drop.
    for (const WriteGuard &guard : Schema::writeGuards())
        QCOMPARE(guardExists(database.database(), guard), !dropped.contains(guard.name));

    // The first opening makes the missing guards and the second finds them in place. Both stay
    // open, and writes are then refused through either one.
    VNmIcimpDmr first(database.settings());
    VNmIcimpDmr second(database.settings()); // opened again: the guards are there already
    for (const WriteGuard &guard : Schema::writeGuards())
        QVERIFY2(guardExists(database.database(), guard), qPrintable(guard.name));
    DataProvider *rules = second.provider(QStringLiteral("DtsPNmIcimp"));
    DataProvider *reader = second.provider(QStringLiteral("DtsPTemporal"));
    QCOMPARE(
        errorOf([&] { rules->applyUpdates({}, { ruleInsert(1, 1, 1, QStringLiteral("C")) }); }),
        generalTaken);
    // Sent through the first server, the one that made the guards, while the others go through the
    // second: a particular expense beside the general rule of item 4.
    QCOMPARE(errorOf([&] {
        first.provider(QStringLiteral("DtsPNmIcimp"))
            ->applyUpdates({}, { ruleInsert(1, 4, 10, QStringLiteral("C")) });
    }),
        particularTaken);
    QCOMPARE(errorOf([&] {
        rules->applyUpdates({},
            { ruleMove(reader, { 1, 30 }, QStringLiteral("C"), { 1, 1 }, QStringLiteral("C")) });
    }),
        generalTaken);
}

// A message of the rules changed after a database was made: the user still reads this version's
// words, whatever its guard raises.
void TestInsertGuard::aGuardIsKnownByItsCodeWhateverTextItRaises()
{
    // The server is opened before the guards are changed. The other way round, opening would
    // replace the changed guards with current ones and the test would no longer meet an unfamiliar
    // text.
    VARDEL_TEST_DATABASE(database, Content::Demo);
    VNmIcimpDmr server(database.settings());
    const QString earlier = QStringLiteral("Texto de una versión anterior");
    remakeGuardsRaising(database.database(), earlier);
    // Shows that the database now raises the other text. Without this check the messages below
    // could come from guards that were never changed.
    QCOMPARE(plainInsertRefusal(database.database(), 1, 1).contains(earlier), true);

    DataProvider *rules = server.provider(QStringLiteral("DtsPNmIcimp"));
    QCOMPARE(
        errorOf([&] { rules->applyUpdates({}, { ruleInsert(1, 1, 1, QStringLiteral("C")) }); }),
        generalTaken);
    QCOMPARE(
        errorOf([&] { rules->applyUpdates({}, { ruleInsert(1, 4, 10, QStringLiteral("C")) }); }),
        particularTaken);
}

// The reverse order of the test before: here the guards are changed first and the opening must
// replace them. Each must be outdated before it and current after it.
void TestInsertGuard::aGuardOfAnEarlierVersionIsMadeAgainWhenOpened()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    remakeGuardsRaising(database.database(), QStringLiteral("Texto de una versión anterior"));
    for (const WriteGuard &guard : Schema::writeGuards())
        QVERIFY2(!guardIsCurrent(database.database(), guard), qPrintable(guard.name));

    VNmIcimpDmr server(database.settings());
    for (const WriteGuard &guard : Schema::writeGuards())
        QVERIFY2(guardIsCurrent(database.database(), guard), qPrintable(guard.name));
    // Another program's plain statement reads this version's words too.
    QCOMPARE(plainInsertRefusal(database.database(), 1, 1).contains(generalTaken), true);
    // The message through the server would be right even with the old text, as the code decides
    // it. It is checked to show that the guard made again still refuses, besides reading as the
    // current one.
    QCOMPARE(errorOf([&] {
        server.provider(QStringLiteral("DtsPNmIcimp"))
            ->applyUpdates({}, { ruleInsert(1, 1, 1, QStringLiteral("C")) });
    }),
        generalTaken);
}

// The rows have no backend column, since the test runs on PostgreSQL only, where a role can have
// the right to write rows without owning the tables.
void TestInsertGuard::aRoleWithDataRightsOnlyIsToldWhoCanBringTheDatabaseUpToDate_data()
{
    QTest::addColumn<QStringList>("droppedGuards");
    QTest::addColumn<QStringList>("droppedTables");
    const QList<WriteGuard> guards = Schema::writeGuards();
    QTest::newRow("a database made before edits were guarded")
        << QStringList { guards.at(1).name } << QStringList();
    QTest::newRow("a database without any guard")
        << QStringList { guards.at(0).name, guards.at(1).name } << QStringList();
    QTest::newRow("a database without a table")
        << QStringList() << QStringList { QStringLiteral("GN_NOTAS") };
}

void TestInsertGuard::aRoleWithDataRightsOnlyIsToldWhoCanBringTheDatabaseUpToDate()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    QFETCH(QStringList, droppedGuards);
    QFETCH(QStringList, droppedTables);
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::Demo);
    for (const QString &name : droppedGuards)
        dropGuard(database, name);
    for (const QString &table : droppedTables)
        run(database.database(), QStringLiteral("DROP TABLE %1").arg(table));
    // Made after the drops, so the role is given its rights on the database as the test leaves it.
    TestRole role(database, QStringLiteral("vardel_datos"), RoleRights::Data,
        QStringLiteral("Datos-Solo-17"));
    // Making a guard on PostgreSQL takes a function and then a trigger. A function left by an
    // attempt that stopped halfway would not show among the triggers, so the functions are counted
    // too. The pattern is in lower case because PostgreSQL stores unquoted names that way.
    const auto functionsOfGuards = [&database] {
        QSqlQuery query(database.database().connection());
        if (!query.exec(QStringLiteral(
                "SELECT COUNT(*) FROM pg_proc WHERE proname LIKE 'nm_icimp_gastos%'"))
            || !query.next())
            throw Exception(query.lastError().text());
        return query.value(0).toInt();
    };
    const int functionsBefore = functionsOfGuards();

    // Only the constructor runs here, so the refusal comes from the opening itself, before any
    // rule is read or written.
    const QString refusal = errorOf([&] { VNmIcimpDmr server(role.settings()); });

    const ConnectionSettings settings = database.settings();
    // The message lists the missing tables first and the guards after them, in the order they were
    // dropped. The database and server come from the owner's settings and the role's name from the
    // role.
    QCOMPARE(refusal,
        QStringLiteral(
            "No se puede abrir la base de datos \"%1\" del servidor \"%2\" con el rol \"%3\": le faltan "
            "objetos de esta versión (%4) y solo su propietario puede crearlos, abriéndola una vez con "
            "vardel y el rol propietario (--db postgresql://PROPIETARIO@SERVIDOR/BASE), lo que la pone "
            "al día para todos.")
            .arg(settings.database, settings.server, role.name(),
                (droppedTables + droppedGuards).join(QStringLiteral(", "))));
    // Nothing was created.
    for (const WriteGuard &guard : Schema::writeGuards())
        QCOMPARE(guardExists(database.database(), guard), !droppedGuards.contains(guard.name));
    QCOMPARE(functionsOfGuards(), functionsBefore);
    // A table that is not there has no columns, so an empty list shows that the dropped one was
    // not made again.
    for (const QString &table : droppedTables)
        QVERIFY2(database.database().columnsOf(table).isEmpty(), qPrintable(table));

    // As the message says: opened once with the owner's role, it is up to date for the role too.
    QCOMPARE(errorOf([&] { VNmIcimpDmr owner(settings); }), QString());
    for (const WriteGuard &guard : Schema::writeGuards())
        QVERIFY2(guardExists(database.database(), guard), qPrintable(guard.name));
    // The same role that was refused now opens the database and reads rules, with nothing changed
    // about its rights. QVERIFY inside the lambda leaves only the lambda, but still marks the test
    // as failed.
    QCOMPARE(errorOf([&] {
        VNmIcimpDmr server(role.settings());
        QVERIFY(server.provider(QStringLiteral("DtsPNmIcimp"))->execute({}, {}).rowCount() > 0);
    }),
        QString());
}

// Besides the message, a refusal carries details listing the stored rules it clashes with. The
// heading is singular for one rule and plural for several, and the rules are expected by rising
// expense: 10, 20, 30.
void TestInsertGuard::aRefusalNamesTheStoredRulesItClashesWith_data()
{
    addBackendColumn();
    QTest::addColumn<QList<int>>("from"); // empty: an insert; else the stored rule moved
    QTest::addColumn<QList<int>>("to"); // item and expense written, letter C, company 1
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("details");
    const QString concept1 = QStringLiteral("- Regla del concepto 1 (SUELDO BÁSICO) con el gasto ");
    const QString ofExpense10 = QStringLiteral(
        "10 (GASTOS DE ADMINISTRACIÓN): cuenta contable 510506, cuenta contrapartida 250505.");
    for (Backend backend : availableBackends()) {
        auto row = [backend](const char *caseName) -> QTestData & {
            return QTest::newRow(rowName(caseName, backend).constData()) << backend;
        };
        row("an inserted general expense names every rule of the item")
            << QList<int>() << QList<int> { 1, 1 } << generalTaken
            << QStringLiteral("Reglas con las que choca:\n") + concept1 + ofExpense10 + u'\n'
                + concept1
                + QStringLiteral("20 (GASTOS DE VENTAS): cuenta contable 520506, cuenta "
                                 "contrapartida 250505.\n")
                + concept1
                + QStringLiteral("30 (COSTOS DE PRODUCCIÓN): cuenta contable 720506, cuenta "
                                 "contrapartida 250505.");
        row("an inserted particular expense names the general rule of the item")
            << QList<int>() << QList<int> { 4, 10 } << particularTaken
            << QStringLiteral(
                   "Regla con la que choca:\n- Regla del concepto 4 (AUXILIO DE TRANSPORTE) "
                   "con el gasto 1 (GASTOS GENERALES DE PERSONAL): cuenta contable "
                   "510527, cuenta contrapartida 250505.");
        // Here the empty refusal does not mean that the insert goes in, as it does in the other
        // data functions. It only leaves the message out of the comparison.
        row("a repeated key names the rule that holds it")
            << QList<int>() << QList<int> { 1, 10 } << QString()
            << QStringLiteral("Regla con la que choca:\n") + concept1 + ofExpense10;
        // Item 1 has three rules and 1/30 is the one moved, so only those of expenses 10 and 20
        // are named, against three for the inserted rule above.
        row("a rule moved to a general expense names the item's other rules, not itself")
            << QList<int> { 1, 30 } << QList<int> { 1, 1 } << generalTaken
            << QStringLiteral("Reglas con las que choca:\n") + concept1 + ofExpense10 + u'\n'
                + concept1
                + QStringLiteral("20 (GASTOS DE VENTAS): cuenta contable 520506, cuenta "
                                 "contrapartida 250505.");
    }
}

void TestInsertGuard::aRefusalNamesTheStoredRulesItClashesWith()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    QFETCH(QList<int>, from);
    QFETCH(QList<int>, to);
    QFETCH(QString, refusal);
    QFETCH(QString, details);
    VNmIcimpDmr server(database.settings());
    DataProvider *rules = server.provider(QStringLiteral("DtsPNmIcimp"));
    DataProvider *reader = server.provider(QStringLiteral("DtsPTemporal"));
    const int before = allRules(reader);
    const RowUpdate update = from.isEmpty()
        ? ruleInsert(1, to.at(0), to.at(1), QStringLiteral("C"))
        : ruleMove(reader, from, QStringLiteral("C"), to, QStringLiteral("C"));

    QString message;
    QString shownDetails;
    // Caught by hand because the details are needed along with the message.
    try {
        rules->applyUpdates({}, { update });
    } catch (const Exception &error) {
        message = error.message();
        shownDetails = error.details();
    }
    // The repeated key's own message is checked beside the other refusals above.
    if (!refusal.isEmpty())
        QCOMPARE(message, refusal);
    // Keeps the case without an expected message honest: if nothing were thrown, both texts would
    // be empty and this would fail.
    QVERIFY(!message.isEmpty());
    QCOMPARE(shownDetails, details);
    QCOMPARE(allRules(reader), before);
    if (!from.isEmpty())
        QCOMPARE(rulesWith(reader, 1, from.at(0), from.at(1), QStringLiteral("C")), 1);
}

void TestInsertGuard::aPlainChangeOfAnExpensesKindIsRefusedWhenItBreaksARule_data()
{
    addBackendColumn();
    QTest::addColumn<int>("company");
    QTest::addColumn<int>("expense");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("before"); // run first, in the same transaction
    QTest::addColumn<QString>("refusal"); // empty: the change goes through
    // The demo's company 1: expense 1 general, 10 to 30 particular; concept 1 has rules of
    // expenses 10, 20 and 30, concept 4 one of expense 1 alone. Company 3 has no rules.
    const QString newExpense
        = QStringLiteral("INSERT INTO NM_GACON VALUES (1, %1, 'GASTO NUEVO', '%2')");
    // The first placeholder is the item and the second the expense; newExpense takes the code and
    // then the kind. The cases fill both before the change, which then runs in the same
    // transaction.
    const QString newRule = QStringLiteral(
        "INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_GAST, TIP_CONC, ACT_USUA, "
        "ACT_HORA, ACT_ESTA) VALUES (1, %1, '510506', %2, 'C', 'PRUEBA', "
        "'2024-02-01 08:00:00.000', 'A')");
    // Taken from the schema and not written out, so these cases check when the refusal comes and
    // leave its wording to the schema.
    const QString kindRefusal = Schema::expenseKindRefusal();
    for (Backend backend : availableBackends()) {
        auto row = [backend](const char *caseName) -> QTestData & {
            return QTest::newRow(rowName(caseName, backend).constData()) << backend;
        };
        // Item 1 has rules of expenses 10, 20 and 30. Turning 10 into a general one would leave it
        // beside two particular ones without any rule being written, which the guards on the rules
        // alone would not see.
        row("a particular expense made general beside the other rules of an item is refused")
            << 1 << 10 << "TIP_GAST"
            << "G" << QStringList() << kindRefusal;
        // Item 7 has only the new rule of expense 40, so once the expense is general it is still
        // alone in its item.
        row("a particular expense whose rule stands alone in its item made general changes")
            << 1 << 40 << "TIP_GAST"
            << "G" << QStringList { newExpense.arg(40).arg('P'), newRule.arg(7).arg(40) }
            << QString();
        // Item 4 holds the general expense 1, and the rule of expense 50 can be added because
        // class X is let in beside it. The item already mixed a general expense with another, and
        // the change of 50 to G goes through.
        row("an expense made general in an item that has a general expense already changes")
            << 1 << 50 << "TIP_GAST"
            << "G" << QStringList { newExpense.arg(50).arg('X'), newRule.arg(4).arg(50) }
            << QString();
        row("the general expense that rules use made particular changes its kind")
            << 1 << 1 << "TIP_GAST"
            << "P" << QStringList() << QString();
        row("an expense whose code only another company's rules use changes its kind")
            << 3 << 10 << "TIP_GAST"
            << "G" << QStringList() << QString();
        // P is written over P. The statement does touch the column, so this shows that a change of
        // value is what counts, not the column being named.
        row("an expense that rules use keeps its kind written again")
            << 1 << 10 << "TIP_GAST"
            << "P" << QStringList() << QString();
        row("an expense that rules use changes its name")
            << 1 << 10 << "NOM_GAST"
            << "ADMINISTRACIÓN Y FINANZAS" << QStringList() << QString();
    }
}

void TestInsertGuard::aPlainChangeOfAnExpensesKindIsRefusedWhenItBreaksARule()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    QFETCH(int, company);
    QFETCH(int, expense);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QStringList, before);
    QFETCH(QString, refusal);
    QCOMPARE(
        plainExpenseChange(database.database(), company, expense, column, value, before), refusal);
}

void TestInsertGuard::aDatabaseWithAnEarlierGuardReceivesTheCurrentOneWhenOpened()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    Database &admin = database.database();
    // Guards of an earlier version, which let every write through.
    for (const WriteGuard &guard : Schema::writeGuards()) {
        // SQLite's trigger is dropped and made again under its name. On PostgreSQL only the
        // function's body is replaced and the trigger stays tied to it. Either way a guard of the
        // right name stands there, so an opening that looked at names alone would leave it.
        if (backend == Backend::SQLite) {
            run(admin, QStringLiteral("DROP TRIGGER %1").arg(guard.name));
            run(admin,
                QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 FOR EACH ROW BEGIN SELECT 1; "
                               "END")
                    .arg(guard.name, guard.table));
        } else {
            run(admin,
                QStringLiteral("CREATE OR REPLACE FUNCTION %1_FN() RETURNS trigger LANGUAGE "
                               "plpgsql AS $$ BEGIN RETURN NEW; END $$")
                    .arg(guard.name));
        }
        QVERIFY2(!guardIsCurrent(admin, guard), qPrintable(guard.name));
    }

    VNmIcimpDmr server(database.settings());
    for (const WriteGuard &guard : Schema::writeGuards())
        QVERIFY2(guardIsCurrent(admin, guard), qPrintable(guard.name));
    QCOMPARE(errorOf([&] {
        server.provider(QStringLiteral("DtsPNmIcimp"))
            ->applyUpdates({}, { ruleInsert(1, 1, 1, QStringLiteral("C")) });
    }),
        generalTaken);
    // Item 1 has rules of expenses 20 and 30 beside 10, so the guard on the expenses must refuse
    // as well, not only the one on inserted rules.
    QCOMPARE(plainExpenseChange(admin, 1, 10, QStringLiteral("TIP_GAST"), QStringLiteral("G")),
        Schema::expenseKindRefusal());
}

void TestInsertGuard::aLongWriteReadsTheRulesAndTheHistoryByTheirKeys_data()
{
    QTest::addColumn<bool>("earlierFunctions");
    QTest::newRow("a database made by this version") << false;
    QTest::newRow("a database whose functions were made without index plans") << true;
}

// Checks through PostgreSQL's own counters that an import does not read whole tables for each
// rule, which would make it slower with every row already written.
void TestInsertGuard::aLongWriteReadsTheRulesAndTheHistoryByTheirKeys()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    QFETCH(bool, earlierFunctions);
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::EmptySchema);
    Database &admin = database.database();
    run(admin,
        QStringLiteral("INSERT INTO NM_GACON VALUES (1, 1, 'GENERAL', 'G'), (1, 10, "
                       "'ADMINISTRACIÓN', 'P'), (1, 20, 'VENTAS', 'P')"));
    // The statistics of a company about to get its first rules: the planner takes the rules and
    // the history for empty, which a plan kept for the whole session would go on believing.
    run(admin, QStringLiteral("ANALYZE"));
    // Takes from each function its own setting of enable_seqscan, the one that keeps its plans on
    // the indexes. The counters below must come out the same for such a database once it is opened
    // again.
    if (earlierFunctions) {
        QStringList functions
            = { QStringLiteral("NM_ICIMP_HIST_FN"), QStringLiteral("NM_ICIMP_HIST_SELLO_FN") };
        for (const WriteGuard &guard : Schema::writeGuards())
            functions << guard.name + QStringLiteral("_FN");
        for (const QString &function : functions)
            run(admin, QStringLiteral("ALTER FUNCTION %1() RESET enable_seqscan").arg(function));
    }
    // The rules, the history, and the rows the history keeps aside until the commit.
    const QStringList tables = { QStringLiteral("nm_icimp"), QStringLiteral("nm_icimp_hist"),
        QStringLiteral("nm_icimp_hist_pend"), QStringLiteral("nm_icimp_hist_tran") };
    // A session reports its counts with a delay. Forcing them out first makes sure that what the
    // preparation read is reported before the reset and does not turn up afterwards among the
    // import's.
    run(admin, QStringLiteral("SELECT pg_stat_force_next_flush()"));
    for (const QString &table : tables)
        run(admin,
            QStringLiteral("SELECT pg_stat_reset_single_table_counters('%1'::regclass)")
                .arg(table));

    // One transaction of a new session, as an import writes: particular rules two by item, and
    // items with a general rule alone.
    const std::unique_ptr<Database> writer = database.openAnother();
    // One session and one transaction, so plans made while the tables were empty would serve all
    // hundred inserts. With separate sessions each would plan afresh and the test would show
    // nothing.
    writer->run(QStringLiteral("BEGIN"));
    const auto insert = [&writer](int item, int expense) {
        writer->run(QStringLiteral("INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_GAST, "
                                   "TIP_CONC, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, %1, "
                                   "'510506', %2, 'C', 'PRUEBA', '2024-02-01 08:00:00.000', 'A')")
                        .arg(item)
                        .arg(expense));
    };
    // The second rule of each item finds the first beside it, so the guard has rows to search: 40
    // items with two rules give 80.
    for (int item = 1; item <= 40; ++item) {
        insert(item, 10);
        insert(item, 20);
    }
    // Twenty more items with the general expense alone, which brings the total to the 100 rules
    // counted at the end.
    for (int item = 41; item <= 60; ++item)
        insert(item, 1);
    writer->run(QStringLiteral("COMMIT"));
    // Run by the writing session, as the counts to be reported are its own. Without it the
    // readings below could come before they arrive.
    writer->run(QStringLiteral("SELECT pg_stat_force_next_flush()"));

    for (const QString &table : tables) {
        // The table fills %1 here and the counter's name fills %2 at each use, because arg()
        // replaces the lowest number still left in the text.
        const QString counters
            = QStringLiteral("SELECT %2 FROM pg_stat_user_tables WHERE relid = '%1'::regclass")
                  .arg(table);
        QCOMPARE(numberFrom(admin, counters.arg(QStringLiteral("seq_scan"))), 0);
        // A table whose counts never arrived would also show zero sequential scans. At least one
        // index scan proves that the table was read and that the report came in.
        QVERIFY2(
            numberFrom(admin, counters.arg(QStringLiteral("idx_scan"))) > 0, qPrintable(table));
    }
    // Left for last because counting all the rules may itself read the table from end to end and
    // so raise the counter checked above.
    QCOMPARE(numberFrom(admin, QStringLiteral("SELECT COUNT(*) FROM NM_ICIMP")), 100);
}

void TestInsertGuard::everyConditionOfTheSqliteGuardsSearchesAnIndex()
{
    // PostgreSQL's plans are seen at work above; SQLite's are those of the conditions alone.
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    Database &admin = database.database();
    // Gives the planner statistics of the demo's tables, so its choice rests on their content.
    run(admin, QStringLiteral("ANALYZE"));
    // Finds the columns of the row being written. NEW and OLD have a meaning only inside a
    // trigger, so NEW.COD_CONC becomes the placeholder :NEW_COD_CONC and the condition can be
    // planned as a statement of its own.
    static const QRegularExpression rowValue(QStringLiteral("\\b(NEW|OLD)\\.(\\w+)"));
    for (const WriteGuard &guard : Schema::writeGuards())
        for (const GuardRefusal &refusal : guard.refusals) {
            QString condition = refusal.condition;
            condition.replace(rowValue, QStringLiteral(":\\1_\\2"));
            QSqlQuery query(admin.connection());
            QVERIFY(
                query.prepare(QStringLiteral("EXPLAIN QUERY PLAN SELECT 1 WHERE ") + condition));
            // Any value: the plan is the same for all.
            for (const QRegularExpressionMatch &value : rowValue.globalMatch(refusal.condition))
                query.bindValue(
                    QStringLiteral(":%1_%2").arg(value.captured(1), value.captured(2)), 1);
            QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
            QStringList scans;
            while (query.next()) {
                // The fourth column of SQLite's query plan is the text of the step, such as SEARCH
                // with the index it uses or SCAN with the table it walks through.
                const QString step = query.value(3).toString();
                // A SELECT without a table gives the step SCAN CONSTANT ROW, which reads nothing
                // and is expected here. Any other step that starts with SCAN goes through a table
                // or an index from end to end and is collected.
                if (step.startsWith(QLatin1String("SCAN ")) && step != u"SCAN CONSTANT ROW")
                    scans << step;
            }
            // The steps are gathered first, so a failure names the guard and every scan in the
            // condition, not just the first one met.
            QVERIFY2(scans.isEmpty(),
                qPrintable(guard.name + QStringLiteral(": ") + scans.join(QStringLiteral("; "))));
        }
}

QTEST_MAIN(TestInsertGuard)
#include "tst_insertguard.moc"
