// The screen's rules as of an instant and the simulation's comparison, driven offscreen over the
// demo: Herramientas > "Reglas a una fecha…" shows the rules before an account was changed, with
// the masters' names of now, and exports them; before the history it shows nothing and says so.
// The simulation's "Comparar con…" lists the two accounts the change moved, highlighted, saves
// the adjustment, and compares the run with a ledger file.

#include "ScreenSession.h"

#include "AsOfTerms.h"
#include "JournalAdjustment.h"
#include "JournalCompareDialog.h"
#include "Money.h"
#include "RuleSetFixture.h"
#include "RuleTools.h"
#include "RulesAsOfDialog.h"
#include "SDCOMConnection.h"
#include "ServerChainCheck.h"
#include "SimulationDialog.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>

using namespace VardelTest;
using ScreenTest::ScreenSession;

namespace {

// Lines the demo's company 1 posts: C 1/10 to 510506 and its counter-account, and C 1/20.
const QByteArray run = "tipo,concepto,gasto,valor\r\n"
                       "C,1,10,12500000.00\r\n"
                       "C,1,20,9800000.00\r\n";

// Gives an empty path when the file can't be opened or is written short. The file is closed, and
// so flushed, when `file` leaves scope, so a reader given the path finds the whole content.
QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &content)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

// The history's last write, to the millisecond.
QDateTime lastWrite(Database &database)
{
    // Ordering by the sequence instead of the time picks one definite last row even when several
    // writes share a millisecond. The text from the dialect must carry three decimals of a second,
    // or fromString returns an invalid instant.
    QSqlQuery query(database.connection());
    query.exec(QStringLiteral("SELECT %1 FROM NM_ICIMP_HIST ORDER BY SEC_HIST DESC LIMIT 1")
                   .arg(database.dialect().historyTimeText(QStringLiteral("FEC_HIST"))));
    query.next();
    return QDateTime::fromString(
        query.value(0).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// C 1/10 moved from 510506 to 520506; the instant before the change.
QDateTime changeAccount(Database &database)
{
    // Read from the history itself before the update, so the instant is on the clock that stamped
    // the rows and not on the test's own.
    const QDateTime before = lastWrite(database);
    // Keeps the update's history row out of the millisecond of `before`. With equal times, the
    // rules as of `before` could already include the change.
    QThread::msleep(20);
    // The name has to be qualified: plain `run` in this file is the amounts constant above.
    RuleSetTest::run(database,
        QStringLiteral("UPDATE NM_ICIMP SET COD_CUEN = '520506' WHERE COD_EMPR = 1 AND TIP_CONC = "
                       "'C' AND COD_CONC = 1 AND COD_GAST = 10"));
    return before;
}

// Joins the displayed text of a row's cells with '|', so a test can match a run of neighbouring
// columns, or one whole cell as "|520506|", in a single string.
QStringList rowsOf(const QTableView *grid)
{
    QStringList rows;
    const QAbstractItemModel *model = grid->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        rows << cells.join(u'|');
    }
    return rows;
}

} // namespace

// QtTest pairs a test with the slot of the same name plus _data and runs it once per row added
// there, here one per backend. The tests without such a slot run on SQLite alone.
class TestRulesAsOfDialog : public QObject {
    Q_OBJECT
private slots:
    void theToolsMenuOffersTheRulesAsOfAnInstant();
    void theRulesBeforeAChangeShowWithTodaysNames_data() { addBackendRows(); }
    void theRulesBeforeAChangeShowWithTodaysNames();
    void beforeTheHistoryNothingShows();
    void theComparisonHighlightsWhatMovedAndSavesTheAdjustment_data() { addBackendRows(); }
    void theComparisonHighlightsWhatMovedAndSavesTheAdjustment();
    void theSimulationComparesOnlyWithAChainCheck();
    void aLedgerFileIsComparedWithoutAnAdjustment();
};

void TestRulesAsOfDialog::theToolsMenuOffersTheRulesAsOfAnInstant()
{
    ScreenSession session(Backend::SQLite, 1);
    QVERIFY2(session.isValid(), qPrintable(session.errorString()));
    auto *action = session.form().findChild<QAction *>(QStringLiteral("ReglasFecha1"));
    QVERIFY(action);
    QCOMPARE(action->text(), AsOfTerms::menuItem.toString());
    // Finding the action under the form doesn't prove that the user can reach it, so the tools
    // menu must also list it.
    QVERIFY(session.form().tools()->menu()->actions().contains(action));
}

void TestRulesAsOfDialog::theRulesBeforeAChangeShowWithTodaysNames()
{
    QFETCH(Backend, backend);
    ScreenSession session(backend, 1);
    QVERIFY2(session.isValid(), qPrintable(session.errorString()));
    const QDateTime before = changeAccount(session.database().database());
    SDCOMConnection *connection = session.form().DCOMCnction();
    RulesAsOfDialog dialog(connection->provider(QStringLiteral("DtsPGeneral")), 1,
        serverChainCheck(connection->appServer()));
    // Called directly, without opening the dialog modally, so the grid can be read as soon as
    // showAt returns.
    dialog.showAt(before);
    const QStringList rows = rowsOf(dialog.findChild<QTableView *>(QStringLiteral("GrdReglas")));
    QCOMPARE(rows.size(), qsizetype(18));
    // The changed rule, C 1/10, is the first row. The table already holds 520506 for it, so
    // reading 510506 here shows that the account came from the history, with its name beside it.
    QVERIFY2(rows.constFirst().startsWith(
                 u"C|1|SUELDO BÁSICO|10|GASTOS DE ADMINISTRACIÓN|510506|SUELDOS - ADMINISTRACIÓN|"),
        qPrintable(rows.constFirst()));
    QCOMPARE(
        dialog.findChild<QLabel *>(QStringLiteral("LblReglas"))->text(), AsOfTerms::ruleCount(18));
    QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("BtnExportar"))->isEnabled());

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("reglas.csv"));
    // The export follows what is on screen: 510506 must reach the file although the rule now says
    // 520506. In the CSV, texts are quoted while the numeric codes 1 and 10 are bare.
    dialog.exportTo(TableFormat::Csv, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString exported = QString::fromUtf8(file.readAll());
    QVERIFY(
        exported.contains(u"\"C\",1,\"SUELDO BÁSICO\",10,\"GASTOS DE ADMINISTRACIÓN\",\"510506\""));

    // And now, the rule as changed.
    dialog.showAt(QDateTime::currentDateTime());
    // The same dialog is asked again, so this also checks that a second instant replaces the rows
    // of the first.
    QVERIFY(rowsOf(dialog.findChild<QTableView *>(QStringLiteral("GrdReglas")))
                .constFirst()
                .contains(u"|520506|"));
}

void TestRulesAsOfDialog::beforeTheHistoryNothingShows()
{
    ScreenSession session(Backend::SQLite, 1);
    QVERIFY2(session.isValid(), qPrintable(session.errorString()));
    SDCOMConnection *connection = session.form().DCOMCnction();
    RulesAsOfDialog dialog(connection->provider(QStringLiteral("DtsPGeneral")), 1,
        serverChainCheck(connection->appServer()));
    // Stays empty if showAt doesn't throw, and the check of the message below then fails, so a
    // missing refusal can't pass unnoticed.
    QString refusal;
    try {
        dialog.showAt(QDateTime(QDate(2000, 1, 1), QTime(12, 0)));
    } catch (const Exception &error) {
        refusal = error.message();
    }
    QVERIFY2(refusal.contains(u"La historia de las reglas empieza el"), qPrintable(refusal));
    // The reason is both thrown and left on the label, while the grid stays empty and there is
    // nothing to export.
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("LblReglas"))->text(), refusal);
    QCOMPARE(dialog.findChild<QTableView *>(QStringLiteral("GrdReglas"))->model()->rowCount(), 0);
    QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("BtnExportar"))->isEnabled());
}

void TestRulesAsOfDialog::theComparisonHighlightsWhatMovedAndSavesTheAdjustment()
{
    QFETCH(Backend, backend);
    ScreenSession session(backend, 1);
    QVERIFY2(session.isValid(), qPrintable(session.errorString()));
    // The change is made before the dialog exists, so the comparison sets the rules of `before`,
    // with 510506, against the current ones, with 520506.
    const QDateTime before = changeAccount(session.database().database());
    QTemporaryDir folder;
    const QString amounts = writeFile(folder, QStringLiteral("nomina.csv"), run);
    SDCOMConnection *connection = session.form().DCOMCnction();
    JournalCompareDialog dialog(connection->provider(QStringLiteral("DtsPGeneral")), 1, amounts,
        serverChainCheck(connection->appServer()));
    dialog.compareWithInstant(before);
    QVERIFY(dialog.result());
    // One moved posting makes two differences: 510506/10 loses 12,500,000.00 and 520506/10 gains
    // it.
    QCOMPARE(dialog.result()->differing(), qsizetype(2));

    const QTableView *grid = dialog.findChild<QTableView *>(QStringLiteral("GrdComparacion"));
    QStringList highlighted;
    QStringList plain;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        const QModelIndex index = grid->model()->index(row, 0);
        // Account and expense code together identify a line, since one account can appear under
        // several expenses: C 1/20 posts to 520506 under expense 20, which the change leaves
        // alone.
        const QString key
            = index.data().toString() + u'/' + grid->model()->index(row, 2).data().toString();
        // The highlight is recognised by its background. A cell with no colour for that role
        // yields an invalid QColor, which differs from the difference colour and so lands in
        // `plain`.
        if (index.data(Qt::BackgroundRole).value<QColor>()
            == JournalCompareDialog::differenceColour())
            highlighted << key;
        else
            plain << key;
    }
    // Sorted so the check depends on which lines are highlighted and not on the order of the grid.
    highlighted.sort();
    QCOMPARE(
        highlighted, QStringList({ QStringLiteral("510506/10"), QStringLiteral("520506/10") }));
    // The counter-account received the same amount under both sets of rules, so it is listed
    // without a highlight.
    QVERIFY(plain.contains(QStringLiteral("250505/10")));
    QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("BtnGuardarAjuste"))->isEnabled());

    const QString adjustment = folder.filePath(QStringLiteral("ajuste.csv"));
    dialog.saveAdjustment(TableFormat::Csv, adjustment);
    QFile file(adjustment);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines
        = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Two lines come before the entries, the first naming the change that caused the adjustment;
    // the remaining two are the entries.
    QCOMPARE(lines.size(), qsizetype(4));
    QVERIFY2(lines.at(0).contains(u"Modificación C 1/10 Cuenta"), qPrintable(lines.at(0)));
    // The last two cells are debit and credit. The salary was debited to 510506, so the adjustment
    // credits 12,500,000.00 there and debits the same to 520506, which moves the amount and keeps
    // the entry balanced.
    QCOMPARE(lines.at(2), QStringLiteral("1,\"\",,10,\"510506\",\"0.00\",\"12500000.00\""));
    QCOMPARE(lines.at(3), QStringLiteral("2,\"\",,10,\"520506\",\"12500000.00\",\"0.00\""));
}

void TestRulesAsOfDialog::theSimulationComparesOnlyWithAChainCheck()
{
    ScreenSession session(Backend::SQLite, 1);
    QVERIFY2(session.isValid(), qPrintable(session.errorString()));
    QTemporaryDir folder;
    const QString amounts = writeFile(folder, QStringLiteral("nomina.csv"), run);
    SDCOMConnection *connection = session.form().DCOMCnction();
    SimulationDialog dialog(connection->provider(QStringLiteral("DtsPGeneral")),
        connection->provider(QStringLiteral("DtsPRptGnEmpre")), 1);
    // The run is finished first, so the lack of results can't be what keeps the button disabled
    // below.
    QVERIFY(dialog.runFile(amounts));
    QPushButton *compare = dialog.findChild<QPushButton *>(QStringLiteral("BtnComparar"));
    QCOMPARE(compare->text(), AsOfTerms::compareCaption.toString());
    QVERIFY(!compare->isEnabled());
    // Setting the check after the run must enable the button at once, without another run.
    dialog.setChainCheck(serverChainCheck(connection->appServer()));
    QVERIFY(compare->isEnabled());
}

void TestRulesAsOfDialog::aLedgerFileIsComparedWithoutAnAdjustment()
{
    ScreenSession session(Backend::SQLite, 1);
    QVERIFY2(session.isValid(), qPrintable(session.errorString()));
    QTemporaryDir folder;
    const QString amounts = writeFile(folder, QStringLiteral("nomina.csv"), run);
    // What the ledger received: the run's lines, but the sales salaries a cent short.
    const QString ledger = writeFile(folder, QStringLiteral("mayor.csv"),
        "cuenta,debito,credito,gasto\n510506,12500000.00,0,10\n250505,0,12500000.00,10\n"
        "520506,9799999.99,0,20\n250505,0,9800000.00,20\n");
    SDCOMConnection *connection = session.form().DCOMCnction();
    JournalCompareDialog dialog(connection->provider(QStringLiteral("DtsPGeneral")), 1, amounts,
        serverChainCheck(connection->appServer()));
    dialog.compareWithLedger(ledger);
    QVERIFY(dialog.result());
    // Only 520506/20 differs, 9,799,999.99 against 9,800,000.00: a single cent counts as a
    // difference.
    QCOMPARE(dialog.result()->differing(), qsizetype(1));
    // The line that differs is on 520506, so finding 250505 in front shows that the result also
    // keeps lines that agree.
    QCOMPARE(dialog.result()->lines.constFirst().account, QStringLiteral("250505"));
    // A difference from a ledger file offers no adjustment to save, unlike one between two sets of
    // rules.
    QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("BtnGuardarAjuste"))->isEnabled());
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("LblVeredicto"))
                ->text()
                .contains(AsOfTerms::differ(1)));
}

QTEST_MAIN(TestRulesAsOfDialog)
#include "tst_rulesasofdialog.moc"
