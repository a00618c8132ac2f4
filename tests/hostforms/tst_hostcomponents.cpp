/*
 * Exercises the host's form components against a demo database, from navigator, grid and query
 * entry to notes, program links and lookup button. Most database tests open a client dataset
 * through RulesFixture, attach a component to the dataset or its data source, and then act as a
 * user would, with clicks, keys and dialogs. Results are checked in up to three places: the
 * dataset's state, the messages shown, and the table itself, read by plain SQL past the component.
 * Dialogs are answered from signal handlers connected before the click, because the click returns
 * only when the dialog has closed. The link tests write small shell scripts and wait for the files
 * these leave.
 */
#include "DataSet.h"
#include "Exceptions.h"
#include "QbeCriteriaDialog.h"
#include "SDCOMConnection.h"
#include "ShownErrors.h"
#include "TDBEdit.h"
#include "TDataSource.h"
#include "TVInfoAyuda.h"
#include "TVNavegador.h"
#include "TVNotas.h"
#include "TVPField.h"
#include "TVSDBQbe.h"
#include "TVardelDBgrid.h"
#include "TVsCmbCodigo.h"
#include "TestDatabase.h"
#include "Ugnnorma.h"
#include "Usclientdataset.h"
#include "VNmIcimpDmr.h"
#include "ViewActions.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace VardelTest;

namespace {

// The server's rules through a connection of their own, as a maintenance form reads them.
struct RulesFixture {
    // Only sets things up and opens nothing, so a test can still change the statement or attach
    // components before calling open(). The database's settings go into the login globals first,
    // ahead of the connection that is to use them.
    explicit RulesFixture(const TestDatabase &database)
    {
        database.applyToLoginGlobals();
        connection.setObjectName(QStringLiteral("DCOMCnction"));
        connection.setServerGUID(VNmIcimpDmr::classId());
        connection.setServerName(VNmIcimpDmr::programId());
        rules.setObjectName(QStringLiteral("QryReglas"));
        rules.setRemoteServer(&connection);
        rules.setProviderName(QStringLiteral("DtsPNmIcimp"));
        rules.setSMainTable(QStringLiteral("NM_ICIMP"));
        rules.setCommandText(QStringLiteral(
            "SELECT * FROM NM_ICIMP WHERE COD_EMPR = 1 ORDER BY COD_CONC, COD_GAST, TIP_CONC"));
        source.setDataSet(&rules);
    }

    // Members are destroyed in reverse order, so the data source goes before the dataset it points
    // to, and the dataset before its connection. Keep that order when adding one.
    SDCOMConnection connection;
    SClientDataSet rules;
    TDataSource source;
};

// Returns the first column of the first row. A failed statement or an empty result gives -1, which
// no COUNT(*) can equal, so an SQL error cannot pass for a count of 0.
int scalar(Database &database, const QString &statement)
{
    QSqlQuery query(database.connection());
    if (!query.exec(statement) || !query.next())
        return -1;
    return query.value(0).toInt();
}

// Reads the remark straight from the table, for company 1 and type C only. A missing row gives a
// marker text, so it is not confused with a row whose remark is empty or null.
QString remarkOf(Database &database, int item, int expense)
{
    QSqlQuery query(database.connection());
    query.prepare(QStringLiteral("SELECT OBS_ERVA FROM NM_ICIMP WHERE COD_EMPR = 1 AND COD_CONC = "
                                 "? AND COD_GAST = ? AND TIP_CONC = 'C'"));
    query.addBindValue(item);
    query.addBindValue(expense);
    if (!query.exec() || !query.next())
        return QStringLiteral("<sin fila>");
    return query.value(0).toString();
}

// An executable shell script at `path` (folders made as needed) running `body`.
bool writeScript(const QString &path, const QByteArray &body)
{
    // mkpath also succeeds when the folder is already there, so several scripts can share one.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return false;
    script.write("#!/bin/sh\n" + body + "\n");
    // Closed before it is made runnable: the whole text has been written by then, and the system
    // would refuse to start a file that is still open for writing.
    script.close();
    return script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The programs folder the host configured, for the life of the object.
class ProgramsFolder {
public:
    explicit ProgramsFolder(const QString &folder) { gStDirProgramas = folder; }
    // A failing check leaves the test function early, and the destructor still clears the global
    // then. It clears rather than restores, so two of these must not be nested.
    ~ProgramsFolder() { gStDirProgramas.clear(); }
};

Field *field(DataSet &dataSet, const char *name)
{
    return dataSet.fieldByName(QString::fromLatin1(name));
}

} // namespace

// Qt Test calls a slot's _data partner first and then runs the slot once for each row it added.
// The slots whose partner calls addBackendRows() open the database without naming a backend; the
// other database tests name SQLite. A failing check ends only the current row, so whatever a test
// changes outside its own objects must be undone by a destructor or before the checks.
class TestHostComponents : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void theNavigatorPostsThroughTheProvider_data() { addBackendRows(); }
    void theNavigatorPostsThroughTheProvider();
    void aRefusedPostIsShownAndTheRecordStays_data() { addBackendRows(); }
    void aRefusedPostIsShownAndTheRecordStays();
    void aConflictingEditIsShownAndTheRecordAsItNowIs_data() { addBackendRows(); }
    void aConflictingEditIsShownAndTheRecordAsItNowIs();
    void deletingAsksFirst_data();
    void deletingAsksFirst();
    void theNavigatorShowsTheButtonsAndHintsAsked();
    void theNavigatorsKeysClickItsButtons_data();
    void theNavigatorsKeysClickItsButtons();

    void theCriteriaEntryRunsABoundQuery_data() { addBackendRows(); }
    void theCriteriaEntryRunsABoundQuery();
    void aValueThatDoesNotFitIsRefusedInTheEntry();
    void vqueryAppendsToTheBoundStatement();

    void notesAreStoredAndReadBack_data() { addBackendRows(); }
    void notesAreStoredAndReadBack();
    void theNotesWindowAddsANote();
    void recordNotesNeedTheRecordsWholeKey_data();
    void recordNotesNeedTheRecordsWholeKey();

    void aLinkStartsItsProgramWithTheKey();
    void aLinkStartsTheFoldersProgramWithoutPasswords();
    void onlyProgramsInTheFolderAreLinked();
    void aProgramThatCannotStartIsReported();
    void aLabelIsALinkOnlyWhenItsProgramCanRun_data();
    void aLabelIsALinkOnlyWhenItsProgramCanRun();

    void theCodeComboKeepsCodesBesideItems();
    void aClickOnATitleSortsTheRowsThenTheOtherWay_data() { addBackendRows(); }
    void aClickOnATitleSortsTheRowsThenTheOtherWay();
    void theLookupButtonFindsItsFormsConnection();

private:
    // Shared by the link tests and removed with the test object. The tests use different file
    // names in it, so one never finds the output another has left.
    QTemporaryDir m_scratch;
};

// Qt Test runs this before the other slots and runs none of them if it fails, so the link tests
// can count on a usable folder.
void TestHostComponents::initTestCase()
{
    QVERIFY(m_scratch.isValid());
}

void TestHostComponents::theNavigatorPostsThroughTheProvider()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    RulesFixture fixture(database);
    TVNavegador navigator;
    navigator.setDataSource(&fixture.source);
    fixture.rules.open();
    // Concept 2, expense 10, type C is the rule that remarkOf(…, 2, 10) reads later, so the edit
    // and the check concern the same row.
    QVERIFY(fixture.rules.locate(
        QStringLiteral("COD_CONC;COD_GAST;TIP_CONC"), QVariantList { 2, 10, QStringLiteral("C") }));

    // Edit has to come first: Post is enabled only while there is something to post, and the last
    // check of this test sees it disabled again.
    navigator.button(TVNavegador::Edit)->click();
    QCOMPARE(fixture.rules.state(), DataSet::State::Edit);
    QVERIFY(navigator.button(TVNavegador::Post)->isEnabled());
    field(fixture.rules, "OBS_ERVA")->setAsString(QStringLiteral("REVISADA POR AUDITORÍA"));
    navigator.button(TVNavegador::Post)->click();

    QCOMPARE(fixture.rules.state(), DataSet::State::Browse);
    // Browse state alone could mean that the change sits in the client's copy. No change left to
    // send, and the remark read back by SQL, show that it reached the table.
    QCOMPARE(fixture.rules.changeCount(), 0);
    QCOMPARE(remarkOf(database.database(), 2, 10), QStringLiteral("REVISADA POR AUDITORÍA"));
    QVERIFY(!navigator.button(TVNavegador::Post)->isEnabled());
}

void TestHostComponents::aRefusedPostIsShownAndTheRecordStays()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    RulesFixture fixture(database);
    ShownErrors shown;
    TVNavegador navigator;
    navigator.setDataSource(&fixture.source);
    fixture.rules.open();
    // Counted before the insert, so that a refused post can be shown to have added no row.
    const int before = scalar(database.database(), QStringLiteral("SELECT COUNT(*) FROM NM_ICIMP"));

    navigator.button(TVNavegador::Insert)->click();
    QCOMPARE(fixture.rules.state(), DataSet::State::Insert);
    // The key of an existing rule: company 1, concept 1, expense 10, type C.
    field(fixture.rules, "COD_EMPR")->setAsInteger(1);
    field(fixture.rules, "COD_CONC")->setAsInteger(1);
    field(fixture.rules, "COD_GAST")->setAsInteger(10);
    field(fixture.rules, "TIP_CONC")->setAsString(QStringLiteral("C"));
    // Differs on purpose from the account of the stored rule. The message expected below names
    // 510506, so it must come from the rule already in the table and not from what was typed.
    field(fixture.rules, "COD_CUEN")->setAsString(QStringLiteral("999999"));
    field(fixture.rules, "ACT_USUA")->setAsString(QStringLiteral("ANA"));
    field(fixture.rules, "ACT_HORA")->setAsDateTime(QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
    field(fixture.rules, "ACT_ESTA")->setAsString(QStringLiteral("A"));
    field(fixture.rules, "OBS_ERVA")->setAsString(QStringLiteral("DUPLICADA"));
    navigator.button(TVNavegador::Post)->click();

    QCOMPARE(shown.all().size(), 1);
    QCOMPARE(shown.all().first(),
        QStringLiteral(
            "Ya existe una regla del concepto 1 (SUELDO BÁSICO) con el gasto 10 (GASTOS DE "
            "ADMINISTRACIÓN): cuenta contable 510506 (SUELDOS - ADMINISTRACIÓN), cuenta "
            "contrapartida 250505 (SALARIOS POR PAGAR). Cambie el código o el gasto, o "
            "corrija la regla que ya existe."));
    // After the refusal the dataset is still inserting and still holds the typed values, so the
    // user corrects one field instead of typing the record again.
    QCOMPARE(fixture.rules.state(), DataSet::State::Insert);
    QCOMPARE(field(fixture.rules, "COD_CUEN")->asString().trimmed(), QStringLiteral("999999"));
    QCOMPARE(field(fixture.rules, "OBS_ERVA")->asString().trimmed(), QStringLiteral("DUPLICADA"));
    QCOMPARE(scalar(database.database(), QStringLiteral("SELECT COUNT(*) FROM NM_ICIMP")), before);

    // Corrected, the same record goes through.
    field(fixture.rules, "COD_GAST")->setAsInteger(40);
    navigator.button(TVNavegador::Post)->click();
    // Still the one message from the refusal: with expense 40 the key 1, 1, 40, C is free, and the
    // second post adds no message.
    QCOMPARE(shown.all().size(), 1);
    QCOMPARE(fixture.rules.state(), DataSet::State::Browse);
    QCOMPARE(remarkOf(database.database(), 1, 40), QStringLiteral("DUPLICADA"));
}

void TestHostComponents::aConflictingEditIsShownAndTheRecordAsItNowIs()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    RulesFixture fixture(database);
    ShownErrors shown;
    TVNavegador navigator;
    navigator.setDataSource(&fixture.source);
    fixture.rules.open();
    QVERIFY(fixture.rules.locate(
        QStringLiteral("COD_CONC;COD_GAST;TIP_CONC"), QVariantList { 2, 10, QStringLiteral("C") }));
    navigator.button(TVNavegador::Edit)->click();
    field(fixture.rules, "OBS_ERVA")->setAsString(QStringLiteral("MI CAMBIO"));

    // A second connection plays the other user. Its update has to fall between Edit and Post:
    // earlier, the dataset would have read the new remark; later, there would be nothing to
    // conflict with.
    std::unique_ptr<Database> other = database.openAnother();
    QSqlQuery meanwhile(other->connection());
    QVERIFY(meanwhile.exec(
        QStringLiteral("UPDATE NM_ICIMP SET OBS_ERVA = 'CAMBIO AJENO' WHERE COD_EMPR = 1 AND "
                       "COD_CONC = 2 AND COD_GAST = 10 AND TIP_CONC = 'C'")));
    navigator.button(TVNavegador::Post)->click();

    // What was typed cannot go over the other user's change: the record shows as it is now,
    // and the message says so.
    QCOMPARE(shown.all(),
        QStringList { QStringLiteral("Otro usuario modificó o eliminó este registro mientras "
                                     "usted lo editaba. Se muestra como está ahora; lo que "
                                     "escribió no se grabó.") });
    // Unlike a refused duplicate, which stays in Insert with its values, a conflict ends the edit.
    // The cursor stays on the same key, now showing the other user's remark.
    QCOMPARE(fixture.rules.state(), DataSet::State::Browse);
    QCOMPARE(field(fixture.rules, "COD_CONC")->asInteger(), 2);
    QCOMPARE(field(fixture.rules, "COD_GAST")->asInteger(), 10);
    QCOMPARE(
        field(fixture.rules, "OBS_ERVA")->asString().trimmed(), QStringLiteral("CAMBIO AJENO"));
    QCOMPARE(remarkOf(database.database(), 2, 10), QStringLiteral("CAMBIO AJENO"));
}

void TestHostComponents::deletingAsksFirst_data()
{
    QTest::addColumn<bool>("answer");
    // Counts the one rule picked out by its whole key, so it can only be 1 or 0.
    QTest::addColumn<int>("rulesLeft");
    QTest::newRow("answering no keeps the rule") << false << 1;
    QTest::newRow("answering yes removes it from the database") << true << 0;
}

void TestHostComponents::deletingAsksFirst()
{
    QFETCH(bool, answer);
    QFETCH(int, rulesLeft);
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    RulesFixture fixture(database);
    TVNavegador navigator;
    navigator.setDataSource(&fixture.source);
    QStringList questions;
    // Takes the place of a dialog: it gives the row's answer and keeps the question. Comparing the
    // whole list afterwards shows that it was asked exactly once.
    navigator.setConfirmation([&](const QString &question) {
        questions << question;
        return answer;
    });
    fixture.rules.open();
    QVERIFY(fixture.rules.locate(
        QStringLiteral("COD_CONC;COD_GAST;TIP_CONC"), QVariantList { 2, 10, QStringLiteral("C") }));
    // No Post follows: on a yes, the click itself has to take the rule out of the table, where the
    // count below looks for it.
    navigator.button(TVNavegador::Delete)->click();
    QCOMPARE(questions, QStringList { QStringLiteral("¿Eliminar el registro?") });
    QCOMPARE(scalar(database.database(),
                 QStringLiteral("SELECT COUNT(*) FROM NM_ICIMP WHERE COD_EMPR = 1 AND COD_CONC = 2 "
                                "AND COD_GAST = 10 AND TIP_CONC = 'C'")),
        rulesLeft);
}

void TestHostComponents::theNavigatorShowsTheButtonsAndHintsAsked()
{
    TVNavegador navigator;
    navigator.setVisibleButtons(
        TVNavegador::First | TVNavegador::Prior | TVNavegador::Next | TVNavegador::Last);
    // Hints go with buttons by position. The first text belongs to First; the empty second one
    // leaves Prior with its default hint.
    navigator.setHints({ QStringLiteral("Al principio"), QString() });
    navigator.setFlat(true);
    // isHidden() tells whether a widget was hidden explicitly. The navigator is never shown here,
    // so isVisible() would be false for the wanted buttons too.
    QVERIFY(!navigator.button(TVNavegador::First)->isHidden());
    QVERIFY(navigator.button(TVNavegador::Insert)->isHidden());
    QVERIFY(navigator.button(TVNavegador::Refresh)->isHidden());
    QCOMPARE(navigator.button(TVNavegador::First)->toolTip(), QStringLiteral("Al principio"));
    QCOMPARE(navigator.button(TVNavegador::Prior)->toolTip(),
        TVNavegador::defaultHint(TVNavegador::Prior));
    QVERIFY(navigator.button(TVNavegador::Next)->autoRaise());
    // Without a dataset nothing can be done.
    QVERIFY(!navigator.button(TVNavegador::Next)->isEnabled());
    // The four buttons asked for fill the four lowest bits, 1 + 2 + 4 + 8 = 15, and the property
    // reports that same mask as an integer.
    QCOMPARE(navigator.property("VisibleButtons").toInt(), 0xf);
}

void TestHostComponents::theNavigatorsKeysClickItsButtons_data()
{
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<int>("button"); // the navigator's button the key clicks
    QTest::addColumn<bool>("inField"); // the focus in an edit field, or else in the grid
    QTest::addColumn<bool>("editing"); // the remark typed before the key
    QTest::addColumn<bool>("clicks"); // the button is enabled, so the key clicks it
    QTest::addColumn<int>("state"); // the dataset's state after the key
    QTest::addColumn<int>("rulesGone"); // rules deleted by the key
    QTest::addColumn<bool>("stored"); // the typed remark reached the database

    // States are passed as plain integers to fit the int column. A row reads key, button, inField,
    // editing, clicks, state, rulesGone, stored. For Ctrl+S in a field: the remark is typed, Post
    // is enabled and clicked once, the dataset returns to Browse, no rule is gone and the remark
    // is in the table.
    const int browse = int(DataSet::State::Browse);
    const int insert = int(DataSet::State::Insert);
    const int edit = int(DataSet::State::Edit);
    QTest::newRow("Ins in the grid inserts a rule")
        << QKeySequence(Qt::Key_Insert) << int(TVNavegador::Insert) << false << false << true
        << insert << 0 << false;
    QTest::newRow("Ctrl+N in a field inserts a rule")
        << QKeySequence(Qt::CTRL | Qt::Key_N) << int(TVNavegador::Insert) << true << false << true
        << insert << 0 << false;
    QTest::newRow("F2 in the grid edits the rule")
        << QKeySequence(Qt::Key_F2) << int(TVNavegador::Edit) << false << false << true << edit << 0
        << false;
    QTest::newRow("Ctrl+S in a field posts what was typed")
        << QKeySequence(Qt::CTRL | Qt::Key_S) << int(TVNavegador::Post) << true << true << true
        << browse << 0 << true;
    QTest::newRow("Ctrl+Return in a field posts what was typed")
        << QKeySequence(Qt::CTRL | Qt::Key_Return) << int(TVNavegador::Post) << true << true << true
        << browse << 0 << true;
    QTest::newRow("Ctrl+Enter of the keypad in a field posts what was typed")
        << QKeySequence(Qt::CTRL | Qt::Key_Enter) << int(TVNavegador::Post) << true << true << true
        << browse << 0 << true;
    // The one row with a disabled button: nothing has been typed, so the key must produce no click
    // and leave the dataset browsing.
    QTest::newRow("Ctrl+S with nothing to post does nothing")
        << QKeySequence(Qt::CTRL | Qt::Key_S) << int(TVNavegador::Post) << false << false << false
        << browse << 0 << false;
    // The one row that removes a rule, and so the one where the remark of rule 2, 10 cannot be
    // read afterwards.
    QTest::newRow("Ctrl+Del in the grid deletes the rule")
        << QKeySequence(Qt::CTRL | Qt::Key_Delete) << int(TVNavegador::Delete) << false << false
        << true << browse << 1 << false;
    // Refreshing with a change pending must not lose it: the typed remark is expected in the
    // table, and the dataset back in Browse.
    QTest::newRow("F5 in a field posts what was typed and reads the rules again")
        << QKeySequence(Qt::Key_F5) << int(TVNavegador::Refresh) << true << true << true << browse
        << 0 << true;
}

void TestHostComponents::theNavigatorsKeysClickItsButtons()
{
    QFETCH(QKeySequence, key);
    QFETCH(int, button);
    QFETCH(bool, inField);
    QFETCH(bool, editing);
    QFETCH(bool, clicks);
    QFETCH(int, state);
    QFETCH(int, rulesGone);
    QFETCH(bool, stored);
    const auto which = TVNavegador::Button(button);
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    RulesFixture fixture(database);
    ShownErrors shown;
    const QString countRules = QStringLiteral("SELECT COUNT(*) FROM NM_ICIMP");
    const int rulesBefore = scalar(database.database(), countRules);
    // Kept for the rows that store nothing: there the table must still hold exactly this remark.
    const QString remarkBefore = remarkOf(database.database(), 2, 10);

    // Declared after the fixture, so the window and the widgets it owns are destroyed first, while
    // the data source they are attached to still exists.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *navigator = new TVNavegador(&window);
    navigator->setDataSource(&fixture.source);
    // Deleting asks first, so the Ctrl+Del row needs a yes that does not wait for a person.
    navigator->setConfirmation([](const QString &) { return true; });
    auto *grid = new TVardelDBgrid(&window);
    grid->addColumn(QStringLiteral("COD_CONC"));
    grid->addColumn(QStringLiteral("OBS_ERVA"));
    grid->setDataSource(&fixture.source);
    auto *remark = new TDBEdit(&window);
    remark->setDataSource(&fixture.source);
    remark->setDataField(QStringLiteral("OBS_ERVA"));
    layout->addWidget(navigator);
    layout->addWidget(grid);
    layout->addWidget(remark);
    fixture.rules.open();
    QVERIFY(fixture.rules.locate(
        QStringLiteral("COD_CONC;COD_GAST;TIP_CONC"), QVariantList { 2, 10, QStringLiteral("C") }));
    window.show();
    window.activateWindow();
    // Key handling depends on the active window and the focus, and the window system may grant
    // both late. The test waits for each before it sends a key.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The two widgets have different types, so one is cast to QWidget to give the conditional a
    // common type.
    QWidget *focus = inField ? static_cast<QWidget *>(remark) : grid;
    focus->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), focus);
    const QString typed = QStringLiteral("REVISADA CON EL TECLADO");
    // The change is made through the dataset and not by keystrokes, so the only key the window
    // receives is the one under test.
    if (editing) {
        fixture.rules.edit();
        field(fixture.rules, "OBS_ERVA")->setAsString(typed);
    }
    // Checked before the key is sent: this tells a shortcut that fails from a button that was not
    // in the expected state to begin with.
    QCOMPARE(navigator->button(which)->isEnabled(), clicks);
    QSignalSpy clicked(navigator, &TVNavegador::clicked);

    // Only the first combination of the sequence is sent below, so a row with a two-step sequence
    // would be tested by half.
    QCOMPARE(key.count(), 1);
    QTest::keyClick(focus, key[0].key(), key[0].keyboardModifiers());

    QCOMPARE(shown.all(), QStringList());
    // Counting the navigator's own signal shows that the key went through the button once, and not
    // through some other path or twice.
    QCOMPARE(clicked.size(), clicks ? 1 : 0);
    if (clicks)
        QCOMPARE(clicked.first().first().value<TVNavegador::Button>(), which);
    QCOMPARE(int(fixture.rules.state()), state);
    // Before minus after: 1 when the key deleted a rule, 0 otherwise. The insert rows also give 0,
    // as the new record has not been posted yet.
    QCOMPARE(rulesBefore - scalar(database.database(), countRules), rulesGone);
    if (rulesGone == 0)
        QCOMPARE(remarkOf(database.database(), 2, 10), stored ? typed : remarkBefore);
    // The button's tooltip says which keys click it.
    QVERIFY2(navigator->button(which)->toolTip().contains(key.toString(QKeySequence::NativeText)),
        qPrintable(navigator->button(which)->toolTip()));
    QVERIFY(navigator->keys(which).contains(key));
}

void TestHostComponents::theCriteriaEntryRunsABoundQuery()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    RulesFixture fixture(database);
    // Replaces the fixture's statement with one that has neither WHERE nor ORDER BY, so the clause
    // the entry adds stands at the end, where the last check looks for it.
    fixture.rules.setCommandText(QStringLiteral("SELECT * FROM NM_ICIMP"));
    fixture.rules.open();
    const int total = fixture.rules.recordCount();
    TVSDBQbe qbe;
    qbe.SetDataset(&fixture.rules);
    qbe.setExcluirCampos({ QStringLiteral("CAS_CONT") });
    // Without this check an empty field list would let the loop below pass without comparing
    // anything.
    QVERIFY(!qbe.queryFields().isEmpty());
    for (const QbeField &offered : qbe.queryFields())
        QVERIFY(offered.name.compare(QLatin1String("CAS_CONT"), Qt::CaseInsensitive) != 0);

    QString criterion;
    QString refused;
    // Runs inside qbe.click(), once the dialog is up. It holds criterion by reference, so each
    // click uses the value set just before it. The error text is taken after accept(); if the
    // dialog is still open then, reject() closes it so that click() can return.
    connect(&qbe, &TVSDBQbe::criteriaDialogShown, this, [&](QbeCriteriaDialog *dialog) {
        QVERIFY(dialog->setCriterion(QStringLiteral("COD_CUEN"), QbeOperator::Equal, criterion));
        dialog->accept();
        refused = dialog->errorText();
        if (dialog->isVisible())
            dialog->reject();
    });

    // Spliced into the statement, the quotes in this text would end the value and the rest would
    // run as SQL. Bound, it is one odd account code that matches nothing: no rows, and the table
    // keeps its full count.
    criterion = QStringLiteral("x' OR '1'='1'; DELETE FROM NM_ICIMP; --");
    qbe.click();
    QCOMPARE(refused, QString());
    QCOMPARE(fixture.rules.recordCount(), 0);
    QCOMPARE(scalar(database.database(), QStringLiteral("SELECT COUNT(*) FROM NM_ICIMP")), total);

    // The second query has to replace the first. Had both conditions stayed, no row could match,
    // and the statement would not end in a single WHERE with parameter 1.
    criterion = QStringLiteral("510506");
    qbe.click();
    QCOMPARE(fixture.rules.recordCount(),
        scalar(database.database(),
            QStringLiteral("SELECT COUNT(*) FROM NM_ICIMP WHERE COD_CUEN = '510506'")));
    // Rules out the case where the two counts agree only because both are 0.
    QVERIFY(fixture.rules.recordCount() > 0);
    QVERIFY(fixture.rules.commandText().endsWith(QLatin1String(" WHERE COD_CUEN = :QBE_1")));
}

void TestHostComponents::aValueThatDoesNotFitIsRefusedInTheEntry()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    RulesFixture fixture(database);
    fixture.rules.open();
    // Statement and row count are kept so that a refused value can be shown to have changed
    // neither.
    const QString statement = fixture.rules.commandText();
    const int before = fixture.rules.recordCount();
    TVSDBQbe qbe;
    qbe.SetDataset(&fixture.rules);
    qbe.setTag(1);
    QString refused;
    bool stayedOpen = false;
    connect(&qbe, &TVSDBQbe::criteriaDialogShown, this, [&](QbeCriteriaDialog *dialog) {
        // The text is handed over as it is; the refusal is looked for at accept(), which has to
        // leave the dialog open with a message. Both are recorded before reject(), because that
        // closes the dialog and lets click() return.
        dialog->setCriterion(QStringLiteral("COD_CONC"), QbeOperator::Equal, QStringLiteral("12a"));
        dialog->accept();
        refused = dialog->errorText();
        stayedOpen = dialog->isVisible();
        dialog->reject();
    });
    qbe.click();
    QVERIFY(stayedOpen);
    QCOMPARE(refused,
        QStringLiteral(
            "El valor \"12a\" no sirve para el campo COD_CONC: debe ser un número entero."));
    QCOMPARE(fixture.rules.commandText(), statement);
    QCOMPARE(fixture.rules.recordCount(), before);
}

void TestHostComponents::vqueryAppendsToTheBoundStatement()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    RulesFixture fixture(database);
    // Set before SetDataset(), so it is the base that Vquery() adds to. It already has a WHERE,
    // which is why the added text can start with AND.
    fixture.rules.setCommandText(QStringLiteral("select * from nm_icimp where cod_empr = 2"));
    TVSDBQbe qbe;
    qbe.SetDataset(&fixture.rules);
    qbe.Vquery(QStringLiteral(" AND 1=0"));
    // The test never calls open(): Vquery() has to leave the dataset open by itself.
    QVERIFY(fixture.rules.isActive());
    QCOMPARE(fixture.rules.recordCount(), 0);
    // Empty text brings back the bare base statement. The earlier AND 1=0 is gone, so each call
    // starts from the base and not from the previous result.
    qbe.Vquery(QString());
    QCOMPARE(
        fixture.rules.commandText(), QStringLiteral("select * from nm_icimp where cod_empr = 2"));
    QCOMPARE(fixture.rules.recordCount(),
        scalar(database.database(),
            QStringLiteral("SELECT COUNT(*) FROM NM_ICIMP WHERE COD_EMPR = 2")));
    // Initialising takes the statement as it stands now.
    fixture.rules.setCommandText(QStringLiteral("select * from nm_icimp where cod_empr = 3"));
    // Without this call the base would still be the statement for company 2. Company 3 is expected
    // to have no rules, so 0 rows show that the new statement was run.
    qbe.Inicializar(true);
    QCOMPARE(fixture.rules.recordCount(), 0);
}

void TestHostComponents::notesAreStoredAndReadBack()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    RulesFixture fixture(database);
    fixture.rules.open();
    QVERIFY(fixture.rules.locate(
        QStringLiteral("COD_CONC;COD_GAST;TIP_CONC"), QVariantList { 2, 10, QStringLiteral("C") }));
    // A note is filed under the form, the field and that field's value in the current record. Here
    // that is FrmNmIcimp, cod_conc and 2, the three values the SQL check below looks for.
    TVNotas notes;
    notes.setRemoteServer(&fixture.connection);
    notes.setDataSet(&fixture.rules);
    notes.setForma(QStringLiteral("FrmNmIcimp"));
    notes.setCampo(QStringLiteral("cod_conc"));
    notes.setCodiUsua(QStringLiteral("ANA"));
    QCOMPARE(notes.notas().size(), 0);

    // One second back, so a time stored without its fraction still passes: a note written at
    // 10:00:05.700 and kept as 10:00:05 is later than 10:00:04.700.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    notes.agregarNota(QStringLiteral("Revisar con contabilidad: cuenta 'nueva'"));
    const QList<Nota> kept = notes.notas();
    // Checked before first() is used, since that needs a list with at least one entry.
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().usuario, QStringLiteral("ANA"));
    QCOMPARE(kept.first().texto, QStringLiteral("Revisar con contabilidad: cuenta 'nueva'"));
    QVERIFY(kept.first().hora >= before);
    QCOMPARE(scalar(database.database(),
                 QStringLiteral("SELECT COUNT(*) FROM GN_NOTAS WHERE FOR_NOTA = 'FrmNmIcimp' AND "
                                "CAM_NOTA = 'cod_conc' AND LLA_NOTA = '2'")),
        1);

    // Another record's value has notes of its own.
    QVERIFY(fixture.rules.locate(QStringLiteral("COD_CONC;COD_GAST"), QVariantList { 4, 1 }));
    // The same component, not set up again, now finds nothing under concept 4: the value is taken
    // from the dataset's current record at each call.
    QCOMPARE(notes.notas().size(), 0);
}

void TestHostComponents::theNotesWindowAddsANote()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    RulesFixture fixture(database);
    fixture.rules.open();
    // Placed on a form, the button reaches the form's connection by itself.
    QWidget form;
    auto *formConnection = new SDCOMConnection(&form);
    formConnection->setObjectName(QStringLiteral("DCOMCnction"));
    formConnection->setServerGUID(VNmIcimpDmr::classId());
    auto *notes = new TVNotas(&form);
    notes->setDataSet(&fixture.rules);
    notes->setForma(QStringLiteral("FrmNmIcimp"));
    notes->setCampo(QStringLiteral("cod_gast"));
    notes->setCodiUsua(QStringLiteral("LUIS"));
    notes->setTituloForma(QStringLiteral("Notas Vardel "));
    // setRemoteServer() was never called, so the connection can only have been found on the form.
    QCOMPARE(notes->remoteServer(), formConnection);
    // The tooltip drops the trailing blank of the title, while the window title checked further
    // down keeps it.
    QCOMPARE(notes->toolTip(), QStringLiteral("Notas Vardel"));

    int rowsShown = -1;
    QString title;
    // The handler works the dialog by the object names of its parts, so renaming one of them
    // breaks this test. The rows are counted before the dialog closes, which shows that the list
    // is refreshed while it is open.
    connect(notes, &TVNotas::notesDialogShown, this, [&](QDialog *dialog) {
        title = dialog->windowTitle();
        dialog->findChild<QPlainTextEdit *>(QStringLiteral("TxtNota"))
            ->setPlainText(QStringLiteral("Gasto por confirmar"));
        dialog->findChild<QPushButton *>(QStringLiteral("BtnAgregar"))->click();
        rowsShown = dialog->findChild<QTableWidget *>(QStringLiteral("TblNotas"))->rowCount();
        dialog->reject();
    });
    notes->click();
    QCOMPARE(title, QStringLiteral("Notas Vardel "));
    QCOMPARE(rowsShown, 1);
    // Read again through the component after the dialog has gone, so the note was stored and not
    // just listed.
    QCOMPARE(notes->notas().first().texto, QStringLiteral("Gasto por confirmar"));
}

void TestHostComponents::recordNotesNeedTheRecordsWholeKey_data()
{
    QTest::addColumn<QStringList>("keyFields");
    QTest::addColumn<bool>("inserting");
    QTest::addColumn<QString>("key");
    // Holds the beginning of the message expected; empty means the note must be accepted.
    QTest::addColumn<QString>("error");
    // The order matters: the key text joins the values in this order, giving 1,1,10,C for company
    // 1, concept 1, expense 10, type C.
    const QStringList ruleKey { "COD_EMPR", "COD_CONC", "COD_GAST", "TIP_CONC" };
    QTest::newRow("a stored rule is known by its key values in field order")
        << ruleKey << false << "1,1,10,C" << QString();
    QTest::newRow("a dataset that marks no key field cannot take record notes")
        << QStringList() << false << QString()
        << "No se sabe qué campos identifican los registros de QryReglas";
    // The new record has no values yet, and the message names the first key field that is empty,
    // COD_EMPR.
    QTest::newRow("a new rule without its key yet cannot take record notes")
        << ruleKey << true << QString() << "El campo COD_EMPR del registro actual está vacío";
}

void TestHostComponents::recordNotesNeedTheRecordsWholeKey()
{
    QFETCH(QStringList, keyFields);
    QFETCH(bool, inserting);
    QFETCH(QString, key);
    QFETCH(QString, error);
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    RulesFixture fixture(database);
    fixture.rules.open();
    // The dataset learns its key only from these flags. With the empty list no field is marked,
    // which is the case of the second row.
    for (const QString &name : keyFields)
        fixture.rules.fieldByName(name)->setProviderFlags(
            ProviderFlag::InKey | ProviderFlag::InWhere);
    QVERIFY(fixture.rules.locate(
        QStringLiteral("COD_CONC;COD_GAST;TIP_CONC"), QVariantList { 1, 10, QStringLiteral("C") }));
    // After the locate, so that the blank new record is the current one and not the stored rule.
    if (inserting)
        fixture.rules.append();
    // setCampo() is left out on purpose: without a field the note belongs to the whole record, and
    // the check below finds it under the field name '*'.
    TVNotas notes;
    notes.setRemoteServer(&fixture.connection);
    notes.setDataSet(&fixture.rules);
    notes.setForma(QStringLiteral("FrmNmIcimp"));
    notes.setCodiUsua(QStringLiteral("ANA"));

    QString message;
    // Either call may raise, and the test accepts the error from whichever does. In the rows with
    // an error, no note may be stored.
    try {
        QCOMPARE(notes.llave(), key);
        notes.agregarNota(QStringLiteral("Sobre la regla entera"));
    } catch (const Exception &raised) {
        message = raised.message();
    }
    // Only the beginning of an expected message is compared. When none is expected the message
    // must be empty, so an unforeseen exception fails the row and prints its text.
    QVERIFY2(error.isEmpty() ? message.isEmpty() : message.startsWith(error), qPrintable(message));
    QCOMPARE(scalar(database.database(),
                 QStringLiteral("SELECT COUNT(*) FROM GN_NOTAS WHERE CAM_NOTA = '*'")),
        error.isEmpty() ? 1 : 0);
}

void TestHostComponents::aLinkStartsItsProgramWithTheKey()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    RulesFixture fixture(database);
    fixture.rules.open();
    QVERIFY(fixture.rules.locate(QStringLiteral("COD_CONC;COD_GAST"), QVariantList { 1, 10 }));

    // The blanks in the name check that the path reaches the system whole and is not split into a
    // program and arguments.
    const QString program = QStringLiteral("programa de prueba.sh");
    const QString output = m_scratch.filePath(QStringLiteral("argumentos.txt"));
    // The script writes to a temporary name and then renames the file. The test waits only for the
    // final name to exist, so it must not appear before its text is complete.
    QVERIFY(writeScript(m_scratch.filePath(program),
        "printf '%s\\n' \"$@\" > \"" + output.toUtf8() + ".tmp\" && mv \"" + output.toUtf8()
            + ".tmp\" \"" + output.toUtf8() + "\""));
    const ProgramsFolder folder(m_scratch.path());

    QWidget form;
    auto *accountEdit = new TDBEdit(&form);
    accountEdit->setDataSource(&fixture.source);
    accountEdit->setDataField(QStringLiteral("cod_cuen"));
    auto *account = new QLabel(QStringLiteral("Cuenta"), &form);
    // Nothing else here ties this label to a field: through its buddy it leads to the edit, whose
    // data field supplies cod_cuen=510506.
    account->setBuddy(accountEdit);
    auto *counterAccount = new QLabel(QStringLiteral("Contrapartida"), &form);
    auto *expense = new QLabel(QStringLiteral("Gasto"), &form);
    TVInfoAyuda links(&form);
    links.setDataSet(&fixture.rules);
    // The 2 is the last index of the three labels, not their number. There are only two paths, so
    // the expense label gets no program.
    links.AsignarEventosMouseDown({ account, counterAccount, expense }, 2, { program, program });
    // Gives the counter account's label a key whose name and source differ: the program receives
    // cod_cuen, but the value comes from cod_ctrp, hence cod_cuen=250505.
    links.CrearLlavesInformacion(
        QStringLiteral("cod_cuen"), QStringLiteral("cod_ctrp"), counterAccount);

    QCOMPARE(links.programa(expense), QString());
    QCOMPARE(links.programa(account), program);
    QCOMPARE(links.argumentos(account), QStringList { QStringLiteral("cod_cuen=510506") });
    QCOMPARE(links.argumentos(counterAccount), QStringList { QStringLiteral("cod_cuen=250505") });

    form.show();
    QTest::mouseClick(counterAccount, Qt::LeftButton);
    // The program runs as a process of its own and may finish after the click returns, so its
    // output is waited for.
    QTRY_VERIFY(QFile::exists(output));
    QFile written(output);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The script prints one argument to a line, so an extra argument, or one split at a blank,
    // would show up as a further line.
    QCOMPARE(written.readAll(), QByteArray("cod_cuen=250505\n"));
}

void TestHostComponents::aLinkStartsTheFoldersProgramWithoutPasswords()
{
    const QString programs = m_scratch.filePath(QStringLiteral("programas"));
    const QString current = m_scratch.filePath(QStringLiteral("carpeta actual"));
    const QString program = QStringLiteral("Nomina/Maestros/Conceptos de Nomina");
    const QString output = m_scratch.filePath(QStringLiteral("quien.txt"));
    // The common tail of both scripts: output goes to a temporary name and is then renamed, so the
    // file that is waited for is complete when it appears.
    const QByteArray report = " > \"" + output.toUtf8() + ".tmp\" && mv \"" + output.toUtf8()
        + ".tmp\" \"" + output.toUtf8() + "\"";
    // The same name under the current folder must never be the one that runs.
    QVERIFY(writeScript(current + u'/' + program, "echo impostor" + report));
    // grep prints the two variables if the program has inherited them. Finding neither, it ends
    // with a failure status; without the "|| true" the rename after it would be skipped and the
    // test would wait in vain.
    QVERIFY(writeScript(programs + u'/' + program,
        "{ echo programas; env | grep -e '^PGPASSWORD=' -e '^VARDEL_PASSWORD=' || true; }"
            + report));
    const ProgramsFolder folder(programs);
    const QString previousFolder = QDir::currentPath();
    // Makes the other script reachable by the same relative name, so a start that looked in the
    // current folder would write "impostor".
    QVERIFY(QDir::setCurrent(current));
    // Both variables are set in the test's own process while the click is handled, so a program
    // that was given this environment unchanged would report them.
    qputenv("PGPASSWORD", "Pg-Clave-De-Prueba");
    qputenv("VARDEL_PASSWORD", "Clave-De-Prueba");

    QWidget form;
    auto *label = new QLabel(QStringLiteral("Concepto"), &form);
    TVInfoAyuda links(&form);
    links.AsignarEventosMouseDown({ label }, 0, { program });
    form.show();
    QTest::mouseClick(label, Qt::LeftButton);
    // Put back before the checks, as a failing check returns at once and would leave later tests
    // with these variables and another current folder.
    qunsetenv("PGPASSWORD");
    qunsetenv("VARDEL_PASSWORD");
    QDir::setCurrent(previousFolder);

    QTRY_VERIFY(QFile::exists(output));
    QFile written(output);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // A single line, so the right script ran and saw neither variable.
    QCOMPARE(written.readAll(), QByteArray("programas\n"));
}

void TestHostComponents::onlyProgramsInTheFolderAreLinked()
{
    QWidget form;
    QList<QLabel *> labels;
    for (int i = 0; i < 5; ++i)
        labels << new QLabel(QStringLiteral("Etiqueta %1").arg(i), &form);
    // One path inside the folder, then an absolute one, one that climbs out at once, one that goes
    // down a level and climbs three, and an empty one. Only the first may become a link.
    const QVariantList paths { QStringLiteral("VNmConce"), QStringLiteral("/bin/sh"),
        QStringLiteral("../VNmBepro"), QStringLiteral("Nomina/../../../bin/sh"), QString() };
    TVInfoAyuda links(&form);
    const auto linked = [&] {
        QStringList programs;
        // as_const keeps the loop from detaching the shared list, which the lambda only reads.
        for (QLabel *label : std::as_const(labels))
            programs << links.programa(label);
        return programs;
    };

    // Without a programs folder nothing is offered.
    links.AsignarEventosMouseDown(labels, 4, paths);
    // Five empty strings, one for each label.
    QCOMPARE(linked(), QStringList(5));

    const ProgramsFolder folder(m_scratch.path());
    QVERIFY(writeScript(m_scratch.filePath(QStringLiteral("VNmConce")), "exit 0"));
    // Armed again now that the folder is configured and the program exists; the labels and paths
    // are those of the first call.
    links.AsignarEventosMouseDown(labels, 4, paths);
    QCOMPARE(linked(), (QStringList { QStringLiteral("VNmConce"), "", "", "", "" }));
    QCOMPARE(labels.at(0)->cursor().shape(), Qt::PointingHandCursor);
    // The plain arrow matters as much as the missing program: a label that cannot start anything
    // must not look like a link.
    QCOMPARE(labels.at(1)->cursor().shape(), Qt::ArrowCursor);
}

void TestHostComponents::aProgramThatCannotStartIsReported()
{
    ShownErrors shown;
    QWidget form;
    auto *label = new QLabel(QStringLiteral("Concepto"), &form);
    TVInfoAyuda links(&form);
    const ProgramsFolder folder(m_scratch.path());
    const QString missing = m_scratch.filePath(QStringLiteral("desinstalado/VNmConce"));
    // The program has to exist while the label is armed, or the label would stay plain and the
    // click would never try to start anything.
    QVERIFY(writeScript(missing, "exit 0"));
    links.AsignarEventosMouseDown({ label }, 0, { QStringLiteral("desinstalado/VNmConce") });
    QCOMPARE(links.programa(label), QStringLiteral("desinstalado/VNmConce"));
    // Removed after the labels were armed, as an update of the programs would.
    QVERIFY(QFile::remove(missing));
    form.show();
    QTest::mouseClick(label, Qt::LeftButton);
    // Exactly one message, beginning with the full path of the file. What follows the path is left
    // open.
    QCOMPARE(shown.all().size(), 1);
    QVERIFY2(shown.all().first().startsWith(
                 QStringLiteral("No se pudo abrir el programa \"%1\"").arg(missing)),
        qPrintable(shown.all().first()));
}

void TestHostComponents::aClickOnATitleSortsTheRowsThenTheOtherWay()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    RulesFixture fixture(database);
    ShownErrors shown;
    TVardelDBgrid grid;
    grid.addColumn(QStringLiteral("COD_CONC"));
    grid.addColumn(QStringLiteral("COD_CUEN"));
    grid.addColumn(QStringLiteral("OBS_ERVA"));
    grid.setDataSource(&fixture.source);
    fixture.rules.open();
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QHeaderView *header = grid.horizontalHeader();
    QVERIFY(!header->isSortIndicatorShown());
    // Moves off the first row, so that keeping the current record can be told from jumping to the
    // top after a sort.
    fixture.rules.last();
    const auto currentKey = [&] {
        return QStringList { field(fixture.rules, "COD_CONC")->asString(),
            field(fixture.rules, "COD_GAST")->asString(),
            field(fixture.rules, "TIP_CONC")->asString() };
    };
    // The key identifies the record whatever row it lands on; the row number is expected to change
    // with the sort.
    const QStringList userRule = currentKey();

    // Account codes are digits: their text order is the order a user expects.
    QStringList accounts = columnTexts(grid.model(), 1);
    QVERIFY(accounts.size() > 2);
    std::stable_sort(accounts.begin(), accounts.end());
    // If the rows arrived already sorted, the first click would seem to work even if it did
    // nothing.
    QVERIFY2(columnTexts(grid.model(), 1) != accounts,
        "the demo's rules must not arrive in account order");
    clickTitle(header, 1);
    QCOMPARE(columnTexts(grid.model(), 1), accounts);
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), 1);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(currentKey(), userRule);
    // Dataset and grid each have a current row, and both must have moved to where the record is
    // now.
    QCOMPARE(grid.currentIndex().row(), fixture.rules.currentRow());

    clickTitle(header, 1);
    // Reversing is enough as the descending expectation: only this column's texts are compared, so
    // the order among rows with the same account does not show.
    std::reverse(accounts.begin(), accounts.end());
    QCOMPARE(columnTexts(grid.model(), 1), accounts);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(currentKey(), userRule);

    // Another title sorts by its column, ascending, numbers by value.
    clickTitle(header, 0);
    // Compared as numbers because text order differs: as text 10 comes before 2, by value after
    // it.
    QList<int> items;
    for (const QString &text : columnTexts(grid.model(), 0))
        items.append(text.toInt());
    QVERIFY(std::is_sorted(items.begin(), items.end()));
    QCOMPARE(header->sortIndicatorSection(), 0);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);

    // A pending change the rules refuse stays pending, and so does the order.
    fixture.rules.setBeforePost(
        [](DataSet *) { throw Exception(QStringLiteral("Falta la cuenta")); });
    // Leaves a change that the hook above will refuse. The click on the title has to post it
    // before sorting, so the exception stops the sort.
    fixture.rules.edit();
    field(fixture.rules, "OBS_ERVA")->setAsString(QStringLiteral("PENDIENTE"));
    // Taken with the change already pending, so any difference after the click comes from the
    // click itself.
    const QStringList sortedItems = columnTexts(grid.model(), 0);
    clickTitle(header, 2);
    QCOMPARE(shown.all(), QStringList { QStringLiteral("Falta la cuenta") });
    QCOMPARE(fixture.rules.state(), DataSet::State::Edit);
    // Sort field, row order and indicator are checked separately, so the title cannot announce an
    // order the rows do not have.
    QCOMPARE(fixture.rules.sortField(), QStringLiteral("COD_CONC"));
    QCOMPARE(columnTexts(grid.model(), 0), sortedItems);
    QCOMPARE(header->sortIndicatorSection(), 0);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

void TestHostComponents::aLabelIsALinkOnlyWhenItsProgramCanRun_data()
{
    QTest::addColumn<bool>("folderSet"); // a programs folder is configured
    QTest::addColumn<QString>("path"); // the program path the label is given
    QTest::addColumn<QString>(
        "installed"); // what the folder holds there: program, file, folder or nothing
    QTest::addColumn<QString>("reason"); // what the tooltip says instead of a link; empty: a link
    QTest::newRow("an executable program is a link") << true << "Nomina/VNmConce"
                                                     << "program"
                                                     << "";
    QTest::newRow("a program not installed leaves a plain label naming it")
        << true << "Nomina/VNmConce"
        << "nothing"
        << "no está instalado: no existe";
    QTest::newRow("a file that cannot run leaves a plain label naming it")
        << true << "Nomina/VNmConce"
        << "file"
        << "no es un archivo ejecutable";
    QTest::newRow("a folder of the program's name leaves a plain label naming it")
        << true << "Nomina/VNmConce"
        << "folder"
        << "no es un archivo ejecutable";
    // A path that leaves the folder has a reason of its own, even though nothing is installed
    // there either.
    QTest::newRow("a path leaving the folder leaves a plain label naming it")
        << true << "../VNmConce"
        << "nothing"
        << "no está en la carpeta de programas";
    // The program is there and can run, so the missing folder setting is the only thing that can
    // keep the label plain.
    QTest::newRow("without a programs folder the label stays plain, naming the program")
        << false << "Nomina/VNmConce"
        << "program"
        << "no hay una carpeta de programas";
}

void TestHostComponents::aLabelIsALinkOnlyWhenItsProgramCanRun()
{
    QFETCH(bool, folderSet);
    QFETCH(QString, path);
    QFETCH(QString, installed);
    QFETCH(QString, reason);
    // A folder of its own for each row: in the shared one, a program installed by one row would
    // still be there for the next.
    const QTemporaryDir programs;
    QVERIFY(programs.isValid());
    const QString marker = programs.filePath(QStringLiteral("corrio.txt"));
    // For the path that starts with ".." this points outside the temporary folder, but that row
    // installs nothing, so nothing is written there.
    const QString program = programs.filePath(path);
    if (installed == u"program") {
        QVERIFY(writeScript(program, "touch \"" + marker.toUtf8() + "\""));
    } else if (installed == u"file") {
        QVERIFY(writeScript(program, "touch \"" + marker.toUtf8() + "\""));
        // The same script without its execute permission, so this row differs from the working one
        // in nothing else.
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner));
    } else if (installed == u"folder") {
        QVERIFY(QDir().mkpath(program));
    }
    const ProgramsFolder folder(folderSet ? programs.path() : QString());
    ShownErrors shown;

    QWidget form;
    auto *label = new QLabel(QStringLiteral("Concepto"), &form);
    const QString own = QStringLiteral("Código del concepto de nómina");
    // The label's own text, which has to come back at the end once the label is no longer tied to
    // a program.
    label->setToolTip(own);
    TVInfoAyuda links(&form);
    links.AsignarEventosMouseDown({ label }, 0, { path });
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // Holds for links and plain labels alike: the tooltip names the program as it was given.
    QVERIFY2(label->toolTip().contains(path), qPrintable(label->toolTip()));
    if (reason.isEmpty()) {
        QCOMPARE(links.programa(label), path);
        QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(label, Qt::LeftButton);
        // The marker is written by a separate process, so its appearance is waited for.
        QTRY_VERIFY(QFile::exists(marker));
    } else {
        QCOMPARE(links.programa(label), QString());
        QCOMPARE(label->cursor().shape(), Qt::ArrowCursor);
        QVERIFY2(label->toolTip().contains(reason), qPrintable(label->toolTip()));
        // The full path is required only where something that cannot run stands in the configured
        // folder, that is in the file and folder rows. The other plain rows are held to their
        // reason alone.
        if (folderSet && installed != u"nothing")
            QVERIFY2(label->toolTip().contains(program), qPrintable(label->toolTip()));
        // A click on a plain label starts nothing and has nothing to report.
        QTest::mouseClick(label, Qt::LeftButton);
        QCOMPARE(shown.all(), QStringList());
        QVERIFY(!QFile::exists(marker));
    }
    QCOMPARE(shown.all(), QStringList());

    // Armed again without a path, the label is plain with its own tooltip back.
    links.AsignarEventosMouseDown({ label }, 0, {});
    QCOMPARE(links.programa(label), QString());
    QCOMPARE(label->cursor().shape(), Qt::ArrowCursor);
    // An exact comparison, so nothing that the first arming put in the tooltip may remain.
    QCOMPARE(label->toolTip(), own);
}

void TestHostComponents::theCodeComboKeepsCodesBesideItems()
{
    TVsCmbCodigo combo;
    combo.addCodigo(QStringLiteral("Código"), QStringLiteral("COD_CUEN"));
    combo.addCodigo(QStringLiteral("Nombre"), QStringLiteral("NOM_CUEN"));
    // An item without a code takes a place in the list but none in codigos(), which returns two
    // codes for three items.
    combo.addItem(QStringLiteral("Sin código"));
    QCOMPARE(
        combo.codigos(), (QStringList { QStringLiteral("COD_CUEN"), QStringLiteral("NOM_CUEN") }));
    combo.setCurrentIndex(1);
    QCOMPARE(combo.codigo(), QStringLiteral("NOM_CUEN"));
    combo.setCurrentIndex(2);
    // The third item is selected but has no code, and the answer is an empty string and not the
    // code of a neighbour.
    QCOMPARE(combo.codigo(), QString());
    combo.setCodigo(QStringLiteral("COD_CUEN"));
    QCOMPARE(combo.currentIndex(), 0);
    combo.setCodigo(QStringLiteral("OTRO"));
    // An unknown code clears the selection and does not keep the previous item, so codigo() cannot
    // go on reporting COD_CUEN.
    QCOMPARE(combo.currentIndex(), -1);
    QCOMPARE(combo.codigo(), QString());
}

void TestHostComponents::theLookupButtonFindsItsFormsConnection()
{
    QWidget form;
    auto *connection = new SDCOMConnection(&form);
    connection->setObjectName(QStringLiteral("DCOMCnction"));
    // The button sits on a panel inside the form, so the search cannot stop at its direct parent,
    // which holds no connection.
    auto *panel = new QWidget(&form);
    auto *button = new TVPField(panel);
    QCOMPARE(button->remoteServer(), connection);
    SDCOMConnection own;
    // A connection set explicitly wins over the one found on the form, which is still there.
    button->setRemoteServer(&own);
    QCOMPARE(button->remoteServer(), &own);
    QVERIFY(button->isFlat());
    QCOMPARE(button->toolTip(), QStringLiteral("Lupa"));
    QVERIFY(!button->icon().isNull());
    QCOMPARE(button->tag(), 0);
}

// Creates the application object the widgets need and runs the slots. The moc include after it is
// required because a class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestHostComponents)
#include "tst_hostcomponents.moc"
