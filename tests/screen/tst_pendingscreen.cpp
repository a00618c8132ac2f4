// The screen with a company's approval on: a post of a changed account waits as a proposal, the
// grid keeps the account in force and marks the rule as pending beside it, the proposer cannot
// approve it in Herramientas > "Cambios pendientes…", another user can, and the rule changes.

#include "PendingChanges.h"
#include "PendingChangesDialog.h"
#include "PendingRuleMark.h"
#include "PendingTerms.h"
#include "ScreenSession.h"
#include "ShellCommand.h"
#include "TVardelDBgrid.h"
#include "TestRole.h"

#include <QAction>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace VardelTest;

namespace {

// Asks the database itself, over the connection it is given, so a test sees what NM_ICIMP holds
// and not what the screen's data set shows. A rule that is not there and a query that fails both
// give a null string, which then differs from the account the test expects.
QString storedAccount(Database &database, int item, int expense)
{
    QSqlQuery query(database.connection());
    query.exec(QStringLiteral("SELECT COD_CUEN FROM NM_ICIMP WHERE COD_EMPR = 1 AND TIP_CONC = "
                              "'C' AND COD_CONC = %1 AND COD_GAST = %2")
                   .arg(item)
                   .arg(expense));
    return query.next() ? query.value(0).toString().trimmed() : QString();
}

// Moves the screen's data set to rule 2/10 before reading the field, so a call also changes the
// current row. When the rule cannot be found, the placeholder text fails the comparison with a
// readable value, where reading on would give the account of some other row.
QString shownAccount(ScreenTest::ScreenSession &session)
{
    if (!session.rules().locate(QStringLiteral("cod_conc;cod_gast"), QVariantList { 2, 10 }))
        return QStringLiteral("(no está)");
    return session.field("cod_cuen")->asString().trimmed();
}

} // namespace

class TestPendingScreen : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls the function named after a test plus _data before it, and runs the test once
    // for each row added there.
    void aPostWaitsForAnotherUsersApproval_data() { addBackendRows(); }
    void aPostWaitsForAnotherUsersApproval();
    void withApprovalOffNothingIsMarked_data() { addBackendRows(); }
    void withApprovalOffNothingIsMarked();
};

void TestPendingScreen::aPostWaitsForAnotherUsersApproval()
{
    SCREEN_SESSION(session, 1);
    Database &owner = session.database().database();
    // Approval is switched on in the database once the form is already up, so the mark has to be
    // reloaded before its state is checked.
    PendingChanges(owner).setApprovalRequired(1, true);
    PendingRuleMark *mark = session.form().pendingMark();
    QVERIFY(mark);
    mark->reload();
    QVERIFY(!mark->isHidden());
    QVERIFY(mark->text().contains(PendingTerms::approvalLabel(true)));

    // Clerk PRUEBA changes the account on the screen.
    QVERIFY(session.rules().locate(QStringLiteral("cod_conc;cod_gast"), QVariantList { 2, 10 }));
    session.rules().edit();
    session.field("cod_cuen")->setAsString(QStringLiteral("510506"));
    session.rules().postAndApply();
    // Runs the events still queued after the post, so the errors and the mark are read once that
    // work is done.
    QCoreApplication::processEvents();
    QCOMPARE(session.shownErrors(), QStringList());
    // The post raised no error, yet the table and the screen both keep 510515: the new account
    // 510506 is so far only in the proposal.
    QCOMPARE(storedAccount(owner, 2, 10), QStringLiteral("510515"));
    QCOMPARE(shownAccount(session), QStringLiteral("510515"));
    QVERIFY(mark->currentIsPending());
    // Its row in the grid is marked, another rule's not.
    const int pendingRow = session.rules().currentRow();
    QVERIFY(mark->rowIsPending(pendingRow));
    // A row other than the pending one: row 1 when the pending rule is in row 0, otherwise row 0.
    // The tab therefore needs at least two rules.
    const int otherRow = pendingRow == 0 ? 1 : 0;
    QVERIFY(!mark->rowIsPending(otherRow));
    TDBGrid *grid = session.form().DBGFrm();
    // Picks a column other than the current one, so that the colour compared is that of an
    // ordinary cell and not of the focused one.
    const int unfocused = grid->currentIndex().column() == 0 ? 1 : 0;
    QCOMPARE(
        grid->cellColor(grid->model()->index(pendingRow, unfocused)), PendingRuleMark::rowColor());
    QCOMPARE(
        grid->cellColor(grid->model()->index(otherRow, unfocused)) == PendingRuleMark::rowColor(),
        false);
    QVERIFY2(mark->text().contains(PendingTerms::pendingMark.toString())
            && mark->text().contains(QStringLiteral("510515 -> 510506")),
        qPrintable(mark->text()));

    // The proposer cannot approve it.
    AppServer *server = session.form().DCOMCnction()->appServer();
    // Declared outside the block because the id outlives the proposer's dialog: the approval and
    // the check of the history use the same one.
    qint64 id = 0;
    {
        // Built on the screen's own server, so it acts as the user who made the proposal. The
        // refusal has to leave the proposal in the list.
        PendingChangesDialog dialog(server, 1);
        QCOMPARE(dialog.shown().size(), 1);
        id = dialog.shown().first().value(QStringLiteral("id")).toLongLong();
        QVERIFY(!dialog.approveChange(id));
        QCOMPARE(dialog.lastAnswer(), PendingTerms::ownProposal.toString());
        QCOMPARE(dialog.shown().size(), 1);
    }
    QCOMPARE(storedAccount(owner, 2, 10), QStringLiteral("510515"));

    // Another user does, on PostgreSQL with a role of their own.
    std::unique_ptr<TestRole> role;
    // Outside PostgreSQL the approver connects with the session's own settings, and the user code
    // set below makes it another user. The role is declared before the if so that it outlives the
    // approver's connection.
    ConnectionSettings other = session.database().settings();
    if (session.database().backend() == Backend::PostgreSQL) {
        role = std::make_unique<TestRole>(session.database(), QStringLiteral("nomina_otro"),
            RoleRights::EditLevel, QStringLiteral("clave-otro"));
        other = role->settings();
    }
    {
        // Declared before the dialog, which is given its address, so it is destroyed after the
        // dialog.
        VNmIcimpDmr approver(other);
        approver.database().setUserCode(QStringLiteral("OTRO"));
        PendingChangesDialog dialog(&approver, 1);
        QVERIFY2(dialog.approveChange(id), qPrintable(dialog.lastAnswer()));
        QCOMPARE(dialog.lastAnswer(), PendingTerms::approvedAndApplied(id));
        QCOMPARE(dialog.shown().size(), 0);
    }
    QCOMPARE(storedAccount(owner, 2, 10), QStringLiteral("510506"));

    // vardel history --rule names the proposer and the approver of the write.
    QTemporaryDir home;
    // C:2:10 is the rule's type, item and expense, the key storedAccount() asks for. The tool runs
    // on the session's database, so the id it prints must be that of the proposal approved above.
    const ShellRun history
        = runShell({ QStringLiteral("history"), QStringLiteral("--db"),
                       databaseArgument(session.database()), QStringLiteral("--company"),
                       QStringLiteral("1"), QStringLiteral("--rule"), QStringLiteral("C:2:10") },
            home.path(), &session.database());
    QCOMPARE(history.exitCode, 0);
    QVERIFY2(QString::fromUtf8(history.out)
                 .contains(PendingTerms::historyProposal(
                     id, QStringLiteral("PRUEBA"), QStringLiteral("OTRO"))),
        history.out.constData());

    // The screen reads the rules again after the tool.
    ScreenTest::whenModalShown([](QWidget *modal) {
        // The action below waits until the modal dialog is closed, so closing it is arranged
        // beforehand.
        if (auto *dialog = qobject_cast<PendingChangesDialog *>(modal))
            dialog->reject();
    });
    session.form().findChild<QAction *>(QStringLiteral("CambiosPendientes1"))->trigger();
    QCOMPARE(session.shownErrors(), QStringList());
    QCOMPARE(shownAccount(session), QStringLiteral("510506"));
    QVERIFY(!mark->currentIsPending());
}

void TestPendingScreen::withApprovalOffNothingIsMarked()
{
    SCREEN_SESSION(session, 1);
    PendingRuleMark *mark = session.form().pendingMark();
    QVERIFY(mark);
    // Approval is not switched on here, so the mark starts hidden and the same edit as in the
    // other test reaches the table at once.
    QVERIFY(mark->isHidden());
    QVERIFY(session.rules().locate(QStringLiteral("cod_conc;cod_gast"), QVariantList { 2, 10 }));
    session.rules().edit();
    session.field("cod_cuen")->setAsString(QStringLiteral("510506"));
    session.rules().postAndApply();
    QCoreApplication::processEvents();
    QCOMPARE(storedAccount(session.database().database(), 2, 10), QStringLiteral("510506"));
    QCOMPARE(shownAccount(session), QStringLiteral("510506"));
    QVERIFY(!mark->currentIsPending());
    QVERIFY(mark->isHidden());
}

QTEST_MAIN(TestPendingScreen)
#include "tst_pendingscreen.moc"
