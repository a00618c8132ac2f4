// The history of the rules on the screen: Herramientas opens a rule's history or the company's,
// the company's filters narrow it, its grid leads to a deleted rule's history, and restoring a
// version posts it through the screen's own checks and stamp, writing nothing when they refuse
// (told in the tools' words) or when the version is the rule as stored.

#include "ScreenSession.h"

#include "FindingTerms.h"
#include "HistoryFixture.h"
#include "HistoryListing.h"
#include "HistoryTerms.h"
#include "RuleHistory.h"
#include "RuleHistoryDialog.h"
#include "RuleMessages.h"
#include "SDCOMConnection.h"
#include "TVNavegador.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>

#include <functional>

using namespace VardelTest;
using HistoryTest::row;
using ScreenTest::ScreenSession;

namespace {

// Company 1's demo rule C 2/10 (account 510515) changed by hand to `account` and back.
QStringList changedAccount(const char *account)
{
    // Both updates share the key, so they reach the same rule. The second puts 510515 back, so the
    // rule ends as it began and only its history has grown, by one change to `account` and one
    // away from it.
    const QString rule = QStringLiteral(
        " WHERE COD_EMPR = 1 AND TIP_CONC = 'C' AND COD_CONC = 2 AND COD_GAST = 10");
    return { QStringLiteral("UPDATE NM_ICIMP SET COD_CUEN = '%1'").arg(QLatin1String(account))
            + rule,
        QStringLiteral("UPDATE NM_ICIMP SET COD_CUEN = '510515'") + rule };
}

// Company 1's demo rule C 2/10 left without counter-account by hand, and given it back.
QStringList emptiedCounterAccount()
{
    // The first update leaves a history row with COD_CTRP and a null new value, the version
    // aRefusedVersionWritesNothing tries to restore. The second gives 250505 back, so the stored
    // rule itself is complete when the restore is refused.
    const QString rule = QStringLiteral(
        " WHERE COD_EMPR = 1 AND TIP_CONC = 'C' AND COD_CONC = 2 AND COD_GAST = 10");
    return { QStringLiteral("UPDATE NM_ICIMP SET COD_CTRP = NULL") + rule,
        QStringLiteral("UPDATE NM_ICIMP SET COD_CTRP = '250505'") + rule };
}

// Company 1's demo rule P 4/10 (510539, 253005) deleted by hand.
const QString deletedProvision
    = QStringLiteral("DELETE FROM NM_ICIMP WHERE COD_EMPR = 1 AND TIP_CONC = 'P' AND COD_CONC = 4");

// A rule of company 1 with a general expense, created and deleted before the particular rules of
// its item were made: the database refuses to make that history now, so it is stored as the
// triggers had stored it.
QStringList deletedGeneralExpense()
{
    // Two events of two rows each: the rows of an event share time, user and operation. The
    // creation 'A' carries new values and no old ones, the deletion 'E' old ones and no new. The
    // version that was deleted is thus account 510506 with counter-account 250505.
    return {
        row(90001, "2024-03-01 10:00:00.000", "ANA", "A", "C", 1, 1, "COD_CUEN", nullptr, "510506"),
        row(90002, "2024-03-01 10:00:00.000", "ANA", "A", "C", 1, 1, "COD_CTRP", nullptr, "250505"),
        row(90003, "2024-03-15 09:00:00.000", "ANA", "E", "C", 1, 1, "COD_CUEN", "510506", nullptr),
        row(90004, "2024-03-15 09:00:00.000", "ANA", "E", "C", 1, 1, "COD_CTRP", "250505", nullptr),
    };
}

// Runs the statements in the order given, straight on the database and so past the screen's checks
// and stamps. The tests locate their rule after this call, because it makes the screen load the
// company again.
void prepare(ScreenSession &session, const QStringList &statements)
{
    Database &database = session.database().database();
    for (const QString &statement : statements)
        RuleSetTest::run(database, statement);
    // The screen reads the rules again, as on opening the company.
    session.switchCompany(1);
}

// The history row of company 1 `condition` names (the last one when many do).
qint64 entryWhere(ScreenSession &session, const QString &condition)
{
    QSqlQuery query(session.database().database().connection());
    // `condition` goes into the SQL as it is, after an AND, so one with an OR needs its own
    // parentheses. MAX gives a row even when nothing matches, with a null that becomes 0; -1 means
    // the query failed.
    if (!query.exec(QStringLiteral("SELECT MAX(SEC_HIST) FROM NM_ICIMP_HIST WHERE COD_EMPR = 1 "
                                   "AND %1")
                        .arg(condition))
        || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

// The stored rule of company 1, as "account|counter-account|remark|operation|user|time", or
// "none".
QString storedRule(ScreenSession &session, const char *letter, int item, int expense)
{
    QSqlQuery query(session.database().database().connection());
    // The callers take the joined values by position: mid(0, 3) is the account, the
    // counter-account and the remark, and mid(3, 2) the operation and the user. With the time at
    // the end, comparing the whole text also shows a rule that was stamped again with the same
    // values.
    query.prepare(QStringLiteral("SELECT COD_CUEN, COD_CTRP, COALESCE(OBS_ERVA, ''), ACT_ESTA, "
                                 "ACT_USUA, ACT_HORA FROM NM_ICIMP WHERE COD_EMPR = 1 AND "
                                 "TIP_CONC = ? AND COD_CONC = ? AND COD_GAST = ?"));
    query.addBindValue(QLatin1String(letter));
    query.addBindValue(item);
    query.addBindValue(expense);
    if (!query.exec() || !query.next())
        return QStringLiteral("none");
    QStringList values;
    for (int column = 0; column < 6; ++column)
        values << query.value(column).toString();
    return values.join(u'|');
}

// Runs Herramientas > `action` as the user does (on the current rule) and `shown` on the
// dialog once it is up; the dialog is closed after, unless `shown` closed it.
void openHistory(ScreenSession &session, const char *action,
    const std::function<void(RuleHistoryDialog &)> &shown)
{
    bool done = false;
    // The action waits inside the modal dialog, so the dialog can only be reached from its own
    // event loop. The timer fires there and finds it as the active modal widget.
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<RuleHistoryDialog *>(QApplication::activeModalWidget());
        if (done || !dialog)
            return;
        // Set before the call, because `shown` may open message boxes or file dialogs whose loops
        // let the timer fire again; otherwise it could be run a second time.
        done = true;
        shown(*dialog);
        // A restore may have closed the dialog already. A check that fails in `shown` only returns
        // from it, so the dialog is still closed here and the test does not hang.
        if (dialog->isVisible())
            dialog->reject();
    });
    watcher.start();
    auto *item = session.form().findChild<QAction *>(QString::fromLatin1(action));
    // A failed QVERIFY returns from this helper alone: the failure is recorded and the calling
    // test goes on.
    QVERIFY(item);
    item->trigger();
    // Without this, an action that opened no dialog would pass unnoticed, since none of the checks
    // in `shown` would have run.
    QVERIFY(done);
}

// Qt's click() does nothing on a disabled button. When the button opens a modal dialog, this
// returns only after that dialog is closed, so callers arrange its answer beforehand.
void click(RuleHistoryDialog &dialog, const char *button)
{
    auto *found = dialog.findChild<QPushButton *>(QString::fromLatin1(button));
    QVERIFY(found);
    found->click();
}

// Two lists of entries are compared by their sequences in order, so a missing, extra or misplaced
// row makes them differ.
QList<qint64> sequencesOf(const QList<HistoryEntry> &entries)
{
    QList<qint64> sequences;
    for (const HistoryEntry &entry : entries)
        sequences << entry.sequence;
    return sequences;
}

// The key of a rule within company 1, in the order storedRule() takes it. It is known to Qt's
// metatypes below so that a test row can carry it. `letter` is not copied, which the string
// literals of the cases allow.
struct RuleOnScreen {
    const char *letter;
    int item;
    int expense;
};

} // namespace

Q_DECLARE_METATYPE(RuleOnScreen)

class TestRuleHistoryDialog : public QObject {
    Q_OBJECT

private slots:
    // The _data functions written out here run their test once per backend row. The two that are
    // only declared build a table that crosses their own cases with the backends.
    void theToolsMenuOffersBothHistories_data() { addBackendRows(); }
    void theToolsMenuOffersBothHistories();
    void aRestoredVersionIsPostedAsAnEdit_data() { addBackendRows(); }
    void aRestoredVersionIsPostedAsAnEdit();
    void aDeletedRuleIsCreatedAgainFromTheCompanysHistory_data() { addBackendRows(); }
    void aDeletedRuleIsCreatedAgainFromTheCompanysHistory();
    void aRefusedVersionWritesNothing_data();
    void aRefusedVersionWritesNothing();
    void theFiltersNarrowTheGridAndTheCsvHoldsIt_data() { addBackendRows(); }
    void theFiltersNarrowTheGridAndTheCsvHoldsIt();
    void aLongHistoryShowsItsNewestRowsAndExportsThemAll_data() { addBackendRows(); }
    void aLongHistoryShowsItsNewestRowsAndExportsThemAll();
    void aRulesHistoryShowsNoCaptionOfTheCompanysFilters_data() { addBackendRows(); }
    void aRulesHistoryShowsNoCaptionOfTheCompanysFilters();
    void timesReadAsTheScreenShowsThem_data() { addBackendRows(); }
    void timesReadAsTheScreenShowsThem();
    void aRestoreAsksFirstAndSaysWhatItDid_data();
    void aRestoreAsksFirstAndSaysWhatItDid();
    void eachWriteOfTheScreenSaysWhereItCameFrom_data() { addBackendRows(); }
    void eachWriteOfTheScreenSaysWhereItCameFrom();
};

void TestRuleHistoryDialog::theToolsMenuOffersBothHistories()
{
    SCREEN_SESSION(session, 1);
    prepare(session, changedAccount("510506"));
    auto *tools = session.form().MMnFrm()->findChild<QMenu *>(QStringLiteral("Herramientas1"));
    QVERIFY(tools);
    QStringList items;
    // The ampersand marks the menu's shortcut letter and can stand anywhere in the caption, so it
    // is taken out before comparing.
    for (QAction *action : tools->actions())
        items << action->text().remove(u'&');
    QVERIFY(items.contains(QStringLiteral("Historial de la regla")));
    QVERIFY(items.contains(QStringLiteral("Historial de la empresa")));

    QVERIFY(session.rules().locate(QStringLiteral("cod_conc;cod_gast"), QVariantList { 2, 10 }));
    const QString role
        = backend == Backend::SQLite ? QString() : session.database().settings().user;
    openHistory(session, "HistorialRegla1", [&role](RuleHistoryDialog &dialog) {
        QVERIFY(dialog.isShowingRule());
        const QList<HistoryEntry> entries = dialog.shownEntries();
        QVERIFY(!entries.isEmpty());
        // The entries run from the oldest to the newest: the first belongs to the rule's creation,
        // and the last row of the grid is the second update of changedAccount().
        QCOMPARE(entries.first().operation, QStringLiteral("A"));
        auto *grid = dialog.findChild<QTableWidget *>(QStringLiteral("GrdHistorial"));
        QCOMPARE(grid->rowCount(), entries.size());
        const int last = grid->rowCount() - 1;
        // Changed by hand: the role is the one the test connects as; SQLite has no roles.
        QCOMPARE(grid->item(last, 3)->text(), role);
        // Written by another program than this one.
        QCOMPARE(grid->item(last, 4)->text(), QStringLiteral("otro programa"));
        QCOMPARE(grid->item(last, 5)->text(), QStringLiteral("Modificación"));
        QCOMPARE(grid->item(last, 9)->text(), QStringLiteral("Cuenta"));
        // That last update went from 510506 back to 510515, so column 10 has the old value and
        // column 11 the new one, each with the account's name beside its code.
        QCOMPARE(grid->item(last, 10)->text(), QStringLiteral("510506 - SUELDOS - ADMINISTRACIÓN"));
        QCOMPARE(grid->item(last, 11)->text(),
            QStringLiteral("510515 - HORAS EXTRAS Y RECARGOS - ADMINISTRACIÓN"));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("BtnRestaurar"))->text(),
            HistoryTerms::restoreCaption.toString());
    });
    // The same dialog class serves both actions; isShowingRule() tells which of the two histories
    // it holds.
    openHistory(session, "HistorialEmpresa1",
        [](RuleHistoryDialog &dialog) { QVERIFY(!dialog.isShowingRule()); });
    QCOMPARE(session.shownErrors(), QStringList());
}

void TestRuleHistoryDialog::aRestoredVersionIsPostedAsAnEdit()
{
    SCREEN_SESSION(session, 1);
    prepare(session, changedAccount("510506"));
    // Only the first of the two updates wrote 510506 as its new value. The version chosen is the
    // rule as that row left it, and the stored rule has 510515 again, so the restore has something
    // to change.
    const qint64 entry = entryWhere(session, QStringLiteral("VAL_NUEV = '510506'"));
    QVERIFY(session.rules().locate(QStringLiteral("cod_conc;cod_gast"), QVariantList { 2, 10 }));

    // Must exist before the button is clicked, since the click waits for the question to be
    // answered.
    const QuestionAnswerer answerer(QStringLiteral("Sí"));
    openHistory(session, "HistorialRegla1", [&](RuleHistoryDialog &dialog) {
        QVERIFY(dialog.chooseEntry(entry));
        click(dialog, "BtnRestaurar");
        // A restore that was done closes the dialog. One that is refused or answered with No
        // leaves it open, as the tests further down check.
        QVERIFY(!dialog.isVisible());
    });

    QCOMPARE(session.shownErrors(), QStringList());
    const QStringList stored = storedRule(session, "C", 2, 10).split(u'|');
    // The sixth value, the time of the write, is left out because it depends on the moment of the
    // run. M and PRUEBA are the stamp of an edit made on the screen.
    QCOMPARE(stored.mid(0, 5),
        QStringList({ QStringLiteral("510506"), QStringLiteral("250505"), QString(),
            QStringLiteral("M"), QStringLiteral("PRUEBA") }));
    QCOMPARE(session.rules().state(), DataSet::State::Browse);
    QCOMPARE(session.field("cod_cuen")->asString(), QStringLiteral("510506"));
    // The database's history has the restore as the user's edit of the account alone.
    QSqlQuery written(session.database().database().connection());
    // The updates by hand were not made as PRUEBA, so the filter leaves the restore's own rows.
    // One is expected: the counter-account and the remark are equal in both versions and leave no
    // trace.
    QVERIFY(written.exec(QStringLiteral(
        "SELECT OPE_HIST, CAM_HIST, VAL_ANTE, VAL_NUEV FROM NM_ICIMP_HIST WHERE USU_HIST = "
        "'PRUEBA' AND OPE_HIST = 'M' ORDER BY SEC_HIST")));
    QStringList rows;
    while (written.next())
        rows << QStringList { written.value(0).toString(), written.value(1).toString(),
            written.value(2).toString(), written.value(3).toString() }
                    .join(u' ');
    QCOMPARE(rows, QStringList { QStringLiteral("M COD_CUEN 510515 510506") });
}

void TestRuleHistoryDialog::aDeletedRuleIsCreatedAgainFromTheCompanysHistory()
{
    SCREEN_SESSION(session, 1);
    // Read before the deletion, since the rule created again is compared with it.
    const QString before = storedRule(session, "P", 4, 10);
    prepare(session, { deletedProvision });
    QCOMPARE(storedRule(session, "P", 4, 10), QStringLiteral("none"));
    // A deletion can leave one row per field, so several may match and entryWhere() takes the last
    // of them.
    const qint64 deletion
        = entryWhere(session, QStringLiteral("OPE_HIST = 'E' AND TIP_CONC = 'P' AND COD_CONC = 4"));

    const QuestionAnswerer answerer(QStringLiteral("Sí"));
    openHistory(session, "HistorialEmpresa1", [&](RuleHistoryDialog &dialog) {
        QVERIFY(dialog.chooseEntry(deletion));
        // The deleted rule is no longer on the screen, so it cannot be the current rule and its
        // history is reached from the company's. The button turns this same dialog to the rule; no
        // second one opens.
        click(dialog, "BtnVerRegla");
        QVERIFY(dialog.isShowingRule());
        const QList<HistoryEntry> entries = dialog.shownEntries();
        QVERIFY(!entries.isEmpty());
        QCOMPARE(entries.first().operation, QStringLiteral("A"));
        QCOMPARE(entries.last().operation, QStringLiteral("E"));
        // The grid now holds the rule's rows in place of the company's, so the entry is chosen
        // again before it is restored.
        QVERIFY(dialog.chooseEntry(deletion));
        click(dialog, "BtnRestaurar");
        QVERIFY(!dialog.isVisible());
    });

    QCOMPARE(session.shownErrors(), QStringList());
    // The account, the counter-account and the remark come back as they were, but the stamp does
    // not: the rule counts as created, 'A', by the user who restored it.
    QCOMPARE(storedRule(session, "P", 4, 10).split(u'|').mid(0, 3), before.split(u'|').mid(0, 3));
    QCOMPARE(storedRule(session, "P", 4, 10).split(u'|').mid(3, 2),
        QStringList({ QStringLiteral("A"), QStringLiteral("PRUEBA") }));
    // Pages count from 0. The test began without choosing a tab, so it is the restore that brings
    // the screen to the page of the P rule.
    QCOMPARE(session.form().PgCtrlTipo()->activePageIndex(), 2);
}

void TestRuleHistoryDialog::aRefusedVersionWritesNothing_data()
{
    addBackendColumn();
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<RuleOnScreen>("rule");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("refusal");
    // One version that must not be written. `entry` is a condition for entryWhere(), and `refusal`
    // is the whole text the screen has to show, not a part of it.
    struct Case {
        const char *name;
        QStringList history;
        RuleOnScreen rule;
        const char *entry; // which row of the history is restored
        QString refusal;
    };
    // The updates by hand get past the screen's checks, which is how 519999 came to be in the
    // history at all. In the last case no check refuses: its empty history leaves the demo data as
    // it is, the version equals the stored rule, and the message says so together with the fault
    // that rule keeps.
    const QList<Case> cases = {
        { "a version whose account left the chart", changedAccount("519999"), { "C", 2, 10 },
            "VAL_NUEV = '519999'", RuleMessages::accountMissing.toString() },
        { "a deleted general expense beside the item's particular ones", deletedGeneralExpense(),
            { "C", 1, 1 }, "OPE_HIST = 'E' AND COD_CONC = 1 AND COD_GAST = 1",
            RuleMessages::generalExpenseTaken.toString() },
        { "a version without counter-account, told as empty", emptiedCounterAccount(),
            { "C", 2, 10 }, "CAM_HIST = 'COD_CTRP' AND VAL_NUEV IS NULL",
            FindingTerms::noCounterAccount.toString() },
        { "the first version of a rule without counter-account, which is the rule as stored", {},
            { "C", 6, 10 }, "OPE_HIST = 'A' AND TIP_CONC = 'C' AND COD_CONC = 6",
            HistoryTerms::sameVersion(
                { HistoryTerms::keptFault(FindingTerms::noCounterAccountCode.toString(),
                    FindingTerms::noCounterAccount.toString()) }) },
    };
    // Each case is repeated for each backend, so the four cases make eight rows when two backends
    // are available.
    for (Backend backend : availableBackends())
        for (const Case &c : cases)
            QTest::newRow(rowName(c.name, backend))
                << backend << c.history << c.rule << QString::fromLatin1(c.entry) << c.refusal;
}

void TestRuleHistoryDialog::aRefusedVersionWritesNothing()
{
    QFETCH(QStringList, history);
    QFETCH(RuleOnScreen, rule);
    QFETCH(QString, entry);
    QFETCH(QString, refusal);
    SCREEN_SESSION(session, 1);
    prepare(session, history);
    // Found after prepare(), which stores the history the condition refers to.
    const qint64 restored = entryWhere(session, entry);
    const QString before = storedRule(session, rule.letter, rule.item, rule.expense);
    QSqlQuery count(session.database().database().connection());
    // Counts the rules and their history in one row, kept as "rules/history", so an unwanted write
    // to either table shows. It is first read after prepare() has added its own rows.
    const QString countRows = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM NM_ICIMP), (SELECT COUNT(*) FROM NM_ICIMP_HIST)");
    QVERIFY(count.exec(countRows) && count.next());
    const QString rows = count.value(0).toString() + u'/' + count.value(1).toString();

    const QuestionAnswerer answerer(QStringLiteral("Sí"));
    openHistory(session, "HistorialEmpresa1", [&](RuleHistoryDialog &dialog) {
        QVERIFY(dialog.chooseEntry(restored));
        click(dialog, "BtnRestaurar");
        // The user reads the refusal and may choose another version.
        QVERIFY(dialog.isVisible());
    });

    // The list must hold this one message and nothing else, so a refusal told twice, or told with
    // a second error, fails too.
    QCOMPARE(session.shownErrors(), QStringList { refusal });
    QCOMPARE(storedRule(session, rule.letter, rule.item, rule.expense), before);
    QVERIFY(count.exec(countRows) && count.next());
    QCOMPARE(count.value(0).toString() + u'/' + count.value(1).toString(), rows);
    // The version was put into the screen's data set before it was refused. Browse state with no
    // changes shows that it was taken back; left in the data set, it could go out with the next
    // post.
    QCOMPARE(session.rules().state(), DataSet::State::Browse);
    QCOMPARE(session.rules().changeCount(), 0);
}

void TestRuleHistoryDialog::theFiltersNarrowTheGridAndTheCsvHoldsIt()
{
    SCREEN_SESSION(session, 1);
    // The two updates touch the account of a C rule, which the filters have to leave out. The
    // deletion of the P rule gives the row that has to stay.
    prepare(session, changedAccount("510506") + QStringList { deletedProvision });
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("historial.csv"));
    HistoryFilter filter;
    filter.itemType = QStringLiteral("P");
    filter.field = QStringLiteral("COD_CTRP");
    // The expected rows come from RuleHistory, asked with the same two conditions the combo boxes
    // set below, so the dialog is compared with the source and not with a fixed list.
    const QList<HistoryEntry> expected
        = RuleHistory(session.form().DCOMCnction()->provider(QStringLiteral("DtsPGeneral")))
              .ofCompany(1, filter);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(expected.last().operation, QStringLiteral("E"));

    openHistory(session, "HistorialEmpresa1", [&](RuleHistoryDialog &dialog) {
        auto *type = dialog.findChild<QComboBox *>(QStringLiteral("CmbTipo"));
        // findData() looks for the code behind the caption, so the choice does not depend on the
        // wording or the order of the items.
        type->setCurrentIndex(type->findData(QStringLiteral("P")));
        auto *field = dialog.findChild<QComboBox *>(QStringLiteral("CmbCampo"));
        field->setCurrentIndex(field->findData(QStringLiteral("COD_CTRP")));
        click(dialog, "BtnConsultar");
        QCOMPARE(sequencesOf(dialog.shownEntries()), sequencesOf(expected));
        // Arranged before the export button is clicked, because the click does not return until
        // the file dialog is closed.
        ScreenTest::whenModalShown([&](QWidget *modal) {
            auto *files = qobject_cast<QFileDialog *>(modal);
            QVERIFY(files);
            QCOMPARE(files->objectName(), QStringLiteral("DlgExportarCsv"));
            files->selectFile(file);
            // Called by name because accept() is protected in QFileDialog.
            QMetaObject::invokeMethod(files, "accept");
        });
        click(dialog, "BtnExportarCsv");
    });
    QCOMPARE(session.shownErrors(), QStringList());
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The bytes `vardel history --format csv` prints for the same rows.
    QCOMPARE(written.readAll(), HistoryListing::csv(expected).toUtf8());
}

// More writes of one rule than the grid holds: both grids show the newest and say how many
// there are, the CSV holds them all, and the newest version is built from the whole life.
void TestRuleHistoryDialog::aLongHistoryShowsItsNewestRowsAndExportsThemAll()
{
    SCREEN_SESSION(session, 1);
    // Taken from the dialog's own limit, so the history stays five writes longer than the grid if
    // that limit changes.
    constexpr int writes = RuleHistoryDialog::shownRows + 5;
    // Numbered on from the last row, as the triggers number them: the server seals no row past
    // a gap.
    QSqlQuery last(session.database().database().connection());
    QVERIFY(last.exec(QStringLiteral("SELECT MAX(SEC_HIST) FROM NM_ICIMP_HIST")) && last.next());
    // If the last row is 40, the first write is 41 and the last one is 40 + writes, with no number
    // left out between them.
    const int first = last.value(0).toInt() + 1;
    // Ends the read before prepare() writes to the same table.
    last.finish();
    QStringList remarks;
    // Write n sets the remark to "NOTA n". All of them have the same time, so the sequence alone
    // tells which is the newest. The text qPrintable() gives lasts until the end of the statement,
    // which is as long as row() needs it.
    for (int write = 1; write <= writes; ++write)
        remarks << row(first + write - 1, "2024-03-01 10:00:00.000", "ANA", "M", "C", 2, 10,
            "OBS_ERVA", nullptr, qPrintable(QStringLiteral("NOTA %1").arg(write)));
    prepare(session, remarks);
    RuleHistory history(session.form().DCOMCnction()->provider(QStringLiteral("DtsPGeneral")));
    const QList<HistoryEntry> company = history.ofCompany(1);
    const qsizetype ofRule = history.ofRule({ 1, QStringLiteral("C"), 2, 10 }).size();
    // The rows of the rule's creation come on top of the writes, so its history is longer than
    // `writes`; the company's also has the rows of its other rules.
    QVERIFY(ofRule > writes);
    const qint64 newest = first + writes - 1;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("historial.csv"));

    const QuestionAnswerer answerer(QStringLiteral("Sí"));
    openHistory(session, "HistorialEmpresa1", [&](RuleHistoryDialog &dialog) {
        const QList<HistoryEntry> shown = dialog.shownEntries();
        QCOMPARE(shown.size(), qsizetype(RuleHistoryDialog::shownRows));
        QCOMPARE(shown.constLast().sequence, newest);
        // The rows shown must be the tail of the whole list: with 1200 entries and 1000 shown,
        // those from index 200 on.
        QCOMPARE(sequencesOf(shown), sequencesOf(company.mid(company.size() - shown.size())));
        QCOMPARE(dialog.totalEntries(), qint64(company.size()));
        auto *rows = dialog.findChild<QLabel *>(QStringLiteral("LblFilas"));
        QVERIFY(rows && rows->isVisibleTo(&dialog));
        // The company's history adds the advice to narrow it with the filters. The rule's history,
        // checked below, has the first sentence alone.
        QCOMPARE(rows->text(),
            HistoryTerms::newestShown(RuleHistoryDialog::shownRows, company.size()) + u' '
                + HistoryTerms::narrowToSeeEarlier.toString());
        ScreenTest::whenModalShown([&](QWidget *modal) {
            auto *files = qobject_cast<QFileDialog *>(modal);
            QVERIFY(files);
            files->selectFile(file);
            QMetaObject::invokeMethod(files, "accept");
        });
        click(dialog, "BtnExportarCsv");

        // The export comes before this step: it is the company's rows that the CSV has to hold,
        // and from here on the dialog shows one rule.
        QVERIFY(dialog.chooseEntry(newest));
        click(dialog, "BtnVerRegla");
        QVERIFY(dialog.isShowingRule());
        QCOMPARE(dialog.shownEntries().size(), qsizetype(RuleHistoryDialog::shownRows));
        QCOMPARE(dialog.totalEntries(), qint64(ofRule));
        // The dialog is still the same one, so `rows` points at the same label with a new text.
        QCOMPARE(rows->text(), HistoryTerms::newestShown(RuleHistoryDialog::shownRows, ofRule));
        // The remarks were added to the history alone and the stored rule has none, so restoring
        // the newest version has a remark to write.
        QVERIFY(dialog.chooseEntry(newest));
        click(dialog, "BtnRestaurar");
        QVERIFY(!dialog.isVisible());
    });

    QCOMPARE(session.shownErrors(), QStringList());
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // `company` was read before the restore added rows of its own, and the file was written before
    // it too, so the two hold the same entries.
    QCOMPARE(written.readAll(), HistoryListing::csv(company).toUtf8());
    // The demo rule's account and counter-account, from its creation a thousand writes before.
    QCOMPARE(storedRule(session, "C", 2, 10).split(u'|').mid(0, 3),
        QStringList({ QStringLiteral("510515"), QStringLiteral("250505"),
            QStringLiteral("NOTA %1").arg(writes) }));
}

void TestRuleHistoryDialog::aRulesHistoryShowsNoCaptionOfTheCompanysFilters()
{
    SCREEN_SESSION(session, 1);
    QVERIFY(session.rules().locate(QStringLiteral("cod_conc;cod_gast"), QVariantList { 2, 10 }));
    // Counts a label as a caption when its text ends in a colon. isVisibleTo() asks whether the
    // label would show whenever the dialog does, so it depends on the label's own state and that
    // of the widgets between them.
    const auto shownCaptions = [](RuleHistoryDialog &dialog) {
        QStringList captions;
        for (QLabel *label : dialog.findChildren<QLabel *>())
            if (label->isVisibleTo(&dialog) && label->text().endsWith(u':'))
                captions << label->text();
        return captions;
    };
    // Filled while each dialog is up and compared afterwards, once both are closed.
    QStringList ofRule;
    QStringList ofCompany;
    openHistory(session, "HistorialRegla1",
        [&](RuleHistoryDialog &dialog) { ofRule = shownCaptions(dialog); });
    openHistory(session, "HistorialEmpresa1",
        [&](RuleHistoryDialog &dialog) { ofCompany = shownCaptions(dialog); });
    QCOMPARE(ofRule, QStringList());
    QCOMPARE(ofCompany, QStringList({ "Usuario:", "Tipo:", "Campo:" }));
}

void TestRuleHistoryDialog::timesReadAsTheScreenShowsThem()
{
    SCREEN_SESSION(session, 1);
    // The day and the month differ and the hour is past noon: 2024-03-07 14:05:09.000 has to read
    // 07/03/2024 14:05:09, which shows the day first, the 24-hour clock and no milliseconds.
    prepare(session,
        { row(90001, "2024-03-07 14:05:09.000", "ANA", "M", "C", 2, 10, "OBS_ERVA", nullptr,
            "NOTA") });
    QStringList times;
    openHistory(session, "HistorialEmpresa1", [&](RuleHistoryDialog &dialog) {
        QVERIFY(dialog.chooseEntry(90001));
        auto *grid = dialog.findChild<QTableWidget *>(QStringLiteral("GrdHistorial"));
        // chooseEntry() makes the entry's row the current one, so currentRow() leads to its time
        // wherever the row lies.
        times << grid->horizontalHeaderItem(1)->text() << grid->item(grid->currentRow(), 1)->text();
    });
    QCOMPARE(times, QStringList({ "Fecha", "07/03/2024 14:05:09" }));
}

void TestRuleHistoryDialog::aRestoreAsksFirstAndSaysWhatItDid_data()
{
    // Only the answer is a column. What should follow from it, the texts, the dialog's state and
    // the account, is worked out in the test.
    addBackendColumn();
    QTest::addColumn<QString>("answer");
    for (Backend backend : availableBackends()) {
        QTest::newRow(rowName("Sí restores and says so", backend)) << backend << "Sí";
        QTest::newRow(rowName("No restores nothing and stays", backend)) << backend << "No";
    }
}

void TestRuleHistoryDialog::aRestoreAsksFirstAndSaysWhatItDid()
{
    QFETCH(QString, answer);
    SCREEN_SESSION(session, 1);
    prepare(session, changedAccount("510506"));
    const qint64 entry = entryWhere(session, QStringLiteral("VAL_NUEV = '510506'"));
    QVERIFY(session.rules().locate(QStringLiteral("cod_conc;cod_gast"), QVariantList { 2, 10 }));
    // The update ran just now, so its time cannot be written in the test. It is read back in the
    // form the dialect gives, yyyy-MM-dd with milliseconds, and turned into the form the messages
    // use.
    QString when;
    {
        // The inner block ends the query before the restore writes to the database.
        QSqlQuery query(session.database().database().connection());
        QVERIFY(query.exec(QStringLiteral("SELECT %1 FROM NM_ICIMP_HIST WHERE SEC_HIST = %2")
                               .arg(session.database().database().dialect().historyTimeText(
                                   QStringLiteral("FEC_HIST")))
                               .arg(entry))
            && query.next());
        when = QDateTime::fromString(query.value(0).toString(), "yyyy-MM-dd HH:mm:ss.zzz")
                   .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    const QString before = storedRule(session, "C", 2, 10);

    const QuestionAnswerer answerer(answer);
    // Noted inside the callback, because openHistory() closes a dialog that is still open and its
    // state would be lost afterwards.
    bool open = false;
    openHistory(session, "HistorialRegla1", [&](RuleHistoryDialog &dialog) {
        QVERIFY(dialog.chooseEntry(entry));
        click(dialog, "BtnRestaurar");
        open = dialog.isVisible();
    });

    const bool yes = answer == u"Sí";
    // The answerer notes the closing message as well as the question, so Sí leaves two texts in
    // this order and No leaves the question alone.
    QStringList said { QStringLiteral(
        "¿Restaurar la regla del concepto 2 con el gasto 10 a su versión del %1?")
                           .arg(when) };
    if (yes)
        said << QStringLiteral(
            "La regla del concepto 2 con el gasto 10 volvió a su versión del %1.")
                    .arg(when);
    QCOMPARE(answerer.asked(), said);
    QCOMPARE(open, !yes);
    QCOMPARE(session.shownErrors(), QStringList());
    // Takes just the first value, the account: 510506 after Sí, and after No the 510515 the rule
    // had before.
    QCOMPARE(storedRule(session, "C", 2, 10).section(u'|', 0, 0),
        yes ? QStringLiteral("510506") : before.section(u'|', 0, 0));
}

void TestRuleHistoryDialog::eachWriteOfTheScreenSaysWhereItCameFrom()
{
    SCREEN_SESSION(session, 1);
    prepare(session, changedAccount("510506"));
    // This version has account 510506 and no remark. After the post below the rule has 510515 and
    // a remark, so the restore changes two fields and leaves two rows.
    const qint64 entry = entryWhere(session, QStringLiteral("VAL_NUEV = '510506'"));
    QVERIFY(session.rules().locate(QStringLiteral("cod_conc;cod_gast"), QVariantList { 2, 10 }));
    // A remark typed and posted on the screen, then a version put back.
    session.rules().edit();
    session.field("obs_erva")->setAsString(QStringLiteral("REVISADA"));
    // Posted with the navigator's button, as the user does, and before the history is opened, so
    // the restore finds no edit under way.
    session.form().VNvgdrFrm()->btnClick(TVNavegador::Post);
    const QuestionAnswerer answerer(QStringLiteral("Sí"));
    openHistory(session, "HistorialRegla1", [&](RuleHistoryDialog &dialog) {
        QVERIFY(dialog.chooseEntry(entry));
        click(dialog, "BtnRestaurar");
    });
    QStringList origins;
    // Opened a second time because the restore closed the first dialog; this one is filled with
    // the rows written since.
    openHistory(session, "HistorialRegla1", [&](RuleHistoryDialog &dialog) {
        auto *grid = dialog.findChild<QTableWidget *>(QStringLiteral("GrdHistorial"));
        // Joins the operation, the field and the origin, columns 5, 9 and 4, into one line per
        // row, as in "Modificación Cuenta restauración". The rows stay in the order they were
        // written, so the comparison checks that order too.
        for (int row = 0; row < grid->rowCount(); ++row)
            origins << grid->item(row, 5)->text() + u' ' + grid->item(row, 9)->text() + u' '
                    + grid->item(row, 4)->text();
    });
    QCOMPARE(session.shownErrors(), QStringList());
    // The demo's creation, the changes by hand, the post and the restore, which clears the
    // remark the version did not have.
    QCOMPARE(origins,
        QStringList({ "Creación Empresa carga", "Creación Concepto carga", "Creación Cuenta carga",
            "Creación Contrapartida carga", "Creación Gasto carga", "Creación Tipo carga",
            "Modificación Cuenta otro programa", "Modificación Cuenta otro programa",
            "Modificación Observaciones pantalla", "Modificación Cuenta restauración",
            "Modificación Observaciones restauración" }));
}

QTEST_MAIN(TestRuleHistoryDialog)
#include "tst_rulehistorydialog.moc"
