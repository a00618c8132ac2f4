/*
 * Stores rows in NM_ICIMP with plain SQL, past the rules module, and then drives that module's
 * dataset over them on the available backends. storeForeignRule fixes the expense at 10 and the
 * letter at C, so item, NIT and time stamp are what the test rows vary. The tests open the rules
 * through a Session, edit or delete there, and read the table back with storedRules, which does
 * not go through the dataset. Messages are compared as whole strings, so a new wording has to be
 * changed here too.
 */
#include "RecordRulesFixture.h"
#include "ShownErrors.h"

#include <QSqlRecord>

using namespace RulesTest;
using namespace VardelTest;

// Rules another tool wrote, in a layout of its own: they open without an error, show what they
// hold, and can be edited and deleted like any other; a change by someone else is still found.
class TestForeignRules : public QObject {
    Q_OBJECT
private slots:
    void aRuleAnotherToolWroteCanBeEditedAndDeleted_data();
    void aRuleAnotherToolWroteCanBeEditedAndDeleted();
    void aRuleChangedMeanwhileIsStillAConflict_data() { addBackendRows(); }
    void aRuleChangedMeanwhileIsStillAConflict();
    void valuesThatCannotBeShownAreToldOncePerOpening_data();
    void valuesThatCannotBeShownAreToldOncePerOpening();
};

namespace {

const QString conflict = QStringLiteral(
    "El registro fue modificado o eliminado por otro usuario. Vuelva a leerlo e intente de nuevo.");

// A rule of company 1, expense 10, with the item, beneficiary NIT and time stamp written as the
// SQL expressions given.
void storeForeignRule(
    Database &database, const QString &item, const QString &nit, const QString &stamp)
{
    // The three values go into the statement as SQL text and are not bound, so that
    // CURRENT_TIMESTAMP is worked out by the database and NULL stays a null; a text value must
    // bring its own quotes. One arg() call with three values replaces %1, %2 and %3 in a single
    // pass.
    run(database,
        QStringLiteral(
            "INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_CTRP, COD_GAST, TIP_CONC, "
            "NIT_BENE, OBS_ERVA, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, %1, '510506', "
            "'250505', 10, 'C', %2, 'DE OTRA HERRAMIENTA', 'OTRA', %3, 'A')")
            .arg(item, nit, stamp));
}

int storedRules(Database &database, const QString &condition)
{
    // A failed query throws instead of returning 0, because 0 is the very count that the deletion
    // check expects.
    QSqlQuery query(database.connection());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM NM_ICIMP WHERE ") + condition)
        || !query.next())
        throw Exception(query.lastError().text());
    return query.value(0).toInt();
}

} // namespace

void TestForeignRules::aRuleAnotherToolWroteCanBeEditedAndDeleted_data()
{
    // The backend column has to be added first: each row streams the backend before its other
    // values, and Qt Test matches values to columns by position.
    addBackendColumn();
    QTest::addColumn<QString>("item"); // as SQL
    QTest::addColumn<QString>("nit"); // as SQL
    QTest::addColumn<QString>("stamp"); // as SQL
    QTest::addColumn<QString>("nitShown");
    QTest::addColumn<QString>("itemName");
    QTest::addColumn<QString>("editRefusal"); // what posting an edit says; empty: it is posted
    const QString basic = QStringLiteral("SUELDO BÁSICO");
    for (Backend backend : availableBackends()) {
        auto row = [backend](const char *name, const char *item, const char *nit,
                       const char *stamp) -> QTestData & {
            return QTest::newRow(rowName(name, backend).constData())
                << backend << QString::fromLatin1(item) << QString::fromLatin1(nit)
                << QString::fromLatin1(stamp);
        };
        row("a time stamp of the database's clock", "1", "899999034", "CURRENT_TIMESTAMP")
            << QStringLiteral("899999034") << basic << QString();
        row("a time stamp with microseconds", "1", "NULL", "'2024-02-01 08:00:00.123456'")
            << QString() << basic << QString();
        row("a time stamp with a T", "1", "NULL", "'2024-02-01T08:00:00'")
            << QString() << basic << QString();
        row("a time stamp without seconds", "1", "NULL", "'2024-02-01 08:00'")
            << QString() << basic << QString();
        // PostgreSQL's columns hold no text for a number nor an item beyond a small integer.
        if (backend != Backend::SQLite)
            continue;
        row("a beneficiary NIT written as text", "1", "'900123456-7'", "'2024-02-01 08:00:00.000'")
            << QStringLiteral("900123456-7") << basic << QString();
        // 70000 is above 32767, the largest small integer. The item has no name and the edit is
        // refused at post, yet the same row must go on to be deleted.
        row("an item code beyond the small integers", "70000", "NULL", "'2024-02-01 08:00:00.000'")
            << QString() << QString()
            << QStringLiteral("Concepto No Existe en Maestro de Conceptos");
    }
}

void TestForeignRules::aRuleAnotherToolWroteCanBeEditedAndDeleted()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(QString, item);
    QFETCH(QString, nit);
    QFETCH(QString, stamp);
    QFETCH(QString, nitShown);
    QFETCH(QString, itemName);
    QFETCH(QString, editRefusal);
    seedMasters(database.database());
    storeForeignRule(database.database(), item, nit, stamp);
    Session session(database);
    DataSet *rules = session.rules.QryNmIcimp;
    // The Session has already opened the rules; closing them lets the opening be repeated inside
    // errorOf, whose text is empty when nothing went wrong.
    rules->close();
    QCOMPARE(errorOf([&] { rules->open(); }), QString());
    QCOMPARE(rules->recordCount(), 1);
    QCOMPARE(session.field("nit_bene")->displayText(), nitShown);
    QCOMPARE(session.field("DtfNmConcepto")->asString(), itemName);
    QCOMPARE(session.field("DtfNmbGasto")->asString(), QStringLiteral("ADMINISTRACIÓN"));

    rules->edit();
    session.field("obs_erva")->setAsString(QStringLiteral("EDITADA"));
    QCOMPARE(errorOf([&] { rules->post(); }), editRefusal);
    if (editRefusal.isEmpty()) {
        QCOMPARE(errorOf([&] { rules->applyUpdates(); }), QString());
        // The row was stored with ACT_ESTA 'A', so finding 'M' shows that the edit was written as
        // a modification, beyond the new remark.
        QCOMPARE(storedRules(database.database(),
                     QStringLiteral("OBS_ERVA = 'EDITADA' AND ACT_ESTA = 'M'")),
            1);
        // Edited, it is found again by what it now holds.
        rules->edit();
        session.field("obs_erva")->setAsString(QStringLiteral("EDITADA DOS VECES"));
        rules->post();
        QCOMPARE(errorOf([&] { rules->applyUpdates(); }), QString());
        QCOMPARE(
            storedRules(database.database(), QStringLiteral("OBS_ERVA = 'EDITADA DOS VECES'")), 1);
    } else {
        // A refused post leaves the dataset editing, so the change is dropped before the deletion
        // that follows.
        rules->cancel();
    }

    rules->deleteRecord();
    QCOMPARE(errorOf([&] { rules->applyUpdates(); }), QString());
    // The condition 1 = 1 matches each row, so the table itself must be empty: the deletion
    // removes the row and does not just mark it.
    QCOMPARE(storedRules(database.database(), QStringLiteral("1 = 1")), 0);
}

void TestForeignRules::aRuleChangedMeanwhileIsStillAConflict()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedMasters(database.database());
    storeForeignRule(database.database(), QStringLiteral("1"), QStringLiteral("NULL"),
        QStringLiteral("CURRENT_TIMESTAMP"));
    {
        // The block ends this Session, with its failed edit still in it, before the second one
        // reads the table.
        Session session(database);
        DataSet *rules = session.rules.QryNmIcimp;
        // This must run after the Session has read the rule and before the edit is applied; any
        // earlier, the Session would read the new remark and there would be no conflict.
        run(database.database(), QStringLiteral("UPDATE NM_ICIMP SET OBS_ERVA = 'OTRO USUARIO'"));
        rules->edit();
        session.field("obs_erva")->setAsString(QStringLiteral("EDITADA"));
        QCOMPARE(errorOf([&] { rules->postAndApply(); }), conflict);
        QCOMPARE(storedRules(database.database(), QStringLiteral("OBS_ERVA = 'OTRO USUARIO'")), 1);
    }
    Session session(database);
    // The second Session has read the row by now, so its deletion finds no row; that counts as a
    // conflict, not as work already done.
    run(database.database(), QStringLiteral("DELETE FROM NM_ICIMP"));
    session.rules.QryNmIcimp->deleteRecord();
    QCOMPARE(errorOf([&] { session.rules.QryNmIcimp->applyUpdates(); }), conflict);
}

void TestForeignRules::valuesThatCannotBeShownAreToldOncePerOpening_data()
{
    addBackendColumn();
    QTest::addColumn<QStringList>("rules"); // item, NIT and time stamp as SQL, split by '|'
    QTest::addColumn<QString>("message"); // empty: none
    const QString shownAsStored = QStringLiteral(": se muestran vacíos o como están guardados.");
    for (Backend backend : availableBackends()) {
        auto row = [backend](const char *name, const QStringList &rules) -> QTestData & {
            return QTest::newRow(rowName(name, backend).constData()) << backend << rules;
        };
        row("rules in layouts the screen reads say nothing",
            { "1|899999034|CURRENT_TIMESTAMP", "2|NULL|'2024-02-01 08:00:00.123456'",
                "3|NULL|'2024-02-01T08:00'" })
            << QString();
        if (backend == Backend::PostgreSQL) {
            // A single rule is named by concept, expense and letter. Expense 10 and letter C are
            // the fixed values of storeForeignRule, and 1 is the item given here.
            row("a time stamp at infinity names its rule", { "1|NULL|'infinity'" })
                << QStringLiteral(
                       "Hay 1 regla con valores que no se pueden mostrar en el campo Fecha (concepto 1, "
                       "gasto 10, tipo C)")
                    + shownAsStored;
            row("three beneficiary NITs that are no number are counted",
                { "1|'NaN'|CURRENT_TIMESTAMP", "2|'Infinity'|CURRENT_TIMESTAMP",
                    "3|'-Infinity'|CURRENT_TIMESTAMP", "4|899999034|CURRENT_TIMESTAMP" })
                << QStringLiteral(
                       "Hay 3 reglas con valores que no se pueden mostrar en el campo Beneficiario")
                    + shownAsStored;
            // The count is of rules, not of values: rule 3 has both a bad NIT and a bad time
            // stamp, so four values in three rules give 3.
            row("values in two fields are told in one message",
                { "1|'NaN'|CURRENT_TIMESTAMP", "2|NULL|'-infinity'", "3|'NaN'|'infinity'" })
                << QStringLiteral(
                       "Hay 3 reglas con valores que no se pueden mostrar en los campos Beneficiario y "
                       "Fecha")
                    + shownAsStored;
            continue;
        }
        // SQLite's columns take any value, as another tool may have written them.
        row("a time stamp no layout reads names its rule", { "1|NULL|'el martes pasado'" })
            << QStringLiteral(
                   "Hay 1 regla con valores que no se pueden mostrar en el campo Fecha (concepto 1, "
                   "gasto 10, tipo C)")
                + shownAsStored;
        row("three beneficiary NITs written as text are counted",
            { "1|'900123456-7'|CURRENT_TIMESTAMP", "2|'N/A'|CURRENT_TIMESTAMP",
                "3|'sin nit'|CURRENT_TIMESTAMP", "4|899999034|CURRENT_TIMESTAMP" })
            << QStringLiteral(
                   "Hay 3 reglas con valores que no se pueden mostrar en el campo Beneficiario")
                + shownAsStored;
        row("an item code beyond the small integers names its rule",
            { "70000|NULL|CURRENT_TIMESTAMP" })
            << QStringLiteral(
                   "Hay 1 regla con valores que no se pueden mostrar en el campo Concepto (concepto "
                   "70000, gasto 10, tipo C)")
                + shownAsStored;
        // Five values in three rules: the NIT of the first, the item and stamp of the second, the
        // NIT and stamp of the third. The message lists the fields as Concepto, Beneficiario,
        // Fecha, not in the order in which the rules bring them up.
        row("values in three fields are told in one message",
            { "1|'N/A'|CURRENT_TIMESTAMP", "70000|NULL|'ayer'", "3|'N/A'|'2024-13-45'" })
            << QStringLiteral(
                   "Hay 3 reglas con valores que no se pueden mostrar en los campos Concepto, "
                   "Beneficiario y Fecha")
                + shownAsStored;
    }
}

void TestForeignRules::valuesThatCannotBeShownAreToldOncePerOpening()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(QStringList, rules);
    QFETCH(QString, message);
    seedMasters(database.database());
    for (const QString &rule : std::as_const(rules)) {
        // The values are cut at '|', so none of them may contain one, and each rule must give all
        // three.
        const QStringList values = rule.split(u'|');
        storeForeignRule(database.database(), values.at(0), values.at(1), values.at(2));
    }
    // This has to exist before the Session: building the Session opens the rules, and that first
    // opening already tells its message.
    VardelTest::ShownErrors shown;
    Session session(database);
    DataSet *set = session.rules.QryNmIcimp;
    // No rule may be dropped for a value that cannot be shown.
    QCOMPARE(set->recordCount(), int(rules.size()));
    const QStringList once = message.isEmpty() ? QStringList() : QStringList { message };
    QCOMPARE(shown.all(), once);
    // Walking the rules tells nothing more; the next opening tells it again.
    for (set->first(); !set->eof(); set->next())
        QVERIFY(!session.field("DtfNmbGasto")->asString().isEmpty());
    QCOMPARE(shown.all(), once);
    set->close();
    set->open();
    QCOMPARE(shown.all(), once + once);
}

QTEST_GUILESS_MAIN(TestForeignRules)
#include "tst_foreignrules.moc"
