/*
 * Drives the posting simulation from the menu as a user would and checks what the dialog shows,
 * saves and previews. Most tests write a small amounts file, pass it through simulate(), and copy
 * the grids and labels out inside its callback, while the dialog is still open. The expected
 * values largely come from engineRun(), which runs the same engine without the screen, so those
 * comparisons catch the screen departing from the engine; a few fixed counts and totals pin the
 * figures themselves. Variables filled by a callback generally start at a value the test would
 * reject, so a callback that never ran can't pass.
 */
#include "ScreenSession.h"

#include "FindingTerms.h"
#include "Money.h"
#include "PostingSimulation.h"
#include "ReportPreview.h"
#include "SDCOMConnection.h"
#include "SimulationDialog.h"
#include "SimulationTables.h"
#include "SimulationTerms.h"

#include <QAction>
#include <QFileDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <functional>

using namespace VardelTest;
using ScreenTest::ScreenSession;

namespace {

// A small run of company 1: lines its demo rules post, a refund, and a line no rule covers.
const QByteArray smallRun = "tipo,concepto,gasto,valor\r\n"
                            "C,1,10,12500000.00\r\n"
                            "C,1,20,-50000.00\r\n"
                            "A,1,10,760000.00\r\n"
                            "C,99,10,15.00\r\n";

QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &content)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    // Opened without the Text flag, so the line ends given by the test reach the disk unchanged on
    // any platform.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

// A run of the engine without the screen. `result` has no value when the engine gives none, and
// the journal is kept apart because the engine hands its lines over one at a time.
struct EngineRun {
    std::optional<SimulationResult> result;
    QList<JournalLine> journal;
};

EngineRun engineRun(ScreenSession &session, const QString &path)
{
    EngineRun run;
    SimulationError error;
    // The lambda gathers the journal as the engine posts it. `error` is not passed on: a caller
    // learns of a failure from the empty `result`.
    run.result = PostingSimulation::run(
        session.form().DCOMCnction()->provider(QStringLiteral("DtsPGeneral")), 1, path,
        [&run](const JournalLine &line) { run.journal << line; }, {}, error);
    return run;
}

int rowsOf(SimulationDialog &dialog, const char *grid)
{
    return dialog.findChild<QTableView *>(QString::fromLatin1(grid))->model()->rowCount();
}

// Builds rows in the same form as tableRows(), cells joined with '|', so that what a grid displays
// and what the engine returned can be compared as lists. A change of separator has to be made in
// both.
QStringList gridRows(SimulationDialog &dialog, const char *grid)
{
    const QAbstractItemModel *model
        = dialog.findChild<QTableView *>(QString::fromLatin1(grid))->model();
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        rows << cells.join(u'|');
    }
    return rows;
}

template <class Row> QStringList tableRows(const QList<Row> &rows)
{
    QStringList texts;
    for (const Row &row : rows) {
        QStringList cells;
        // The Person reader gives the cells as the grids show them, with amounts such as
        // 12.500.000,00. Another reader could make equal rows compare as different.
        for (const QVariant &cell : SimulationTables::row(row, SimulationTables::Reader::Person))
            cells << cell.toString();
        texts << cells.join(u'|');
    }
    return texts;
}

// Opens Herramientas > "Simulación de contabilización..." as the user does, answers the file
// dialog with `path`, runs `shown` on the dialog once the run is over (or was refused), then
// closes it. `cancel` clicks the progress dialog's Cancelar.
void simulate(ScreenSession &session, const QString &path,
    const std::function<void(SimulationDialog &)> &shown, bool cancel = false)
{
    bool answered = false;
    bool done = false;
    QTimer watcher;
    // Triggering the menu item blocks inside modal event loops, and those loops still serve
    // timers. An interval of zero lets the watcher look at whichever modal is active whenever the
    // loop is idle.
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // While the progress dialog is up the run isn't over, so the watcher either cancels it or
        // waits for a later tick.
        if (auto *progress = qobject_cast<QProgressDialog *>(modal)) {
            if (cancel)
                progress->cancel();
            return;
        }
        if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            // The file dialog is answered once, though the timer may find it still open on later
            // ticks. The name check leaves other file dialogs, such as the one for saving, to the
            // test that opened them.
            if (answered || files->objectName() != u"DlgAbrirImportes")
                return;
            answered = true;
            files->selectFile(path);
            // QFileDialog::accept is protected, so it is invoked by name. Queuing it lets this
            // callback return before the dialog closes and the run begins.
            QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
            return;
        }
        auto *dialog = qobject_cast<SimulationDialog *>(modal);
        // The dialog can be the active modal before a file is chosen or while the run is still
        // working; its results are read only after both are past.
        if (done || !answered || !dialog || dialog->isRunning())
            return;
        // Set before `shown`, which may open modal dialogs with event loops of their own; a tick
        // arriving there must not call it a second time.
        done = true;
        shown(*dialog);
        // Closes the dialog, which lets the blocked trigger() below return.
        dialog->reject();
    });
    watcher.start();
    auto *item = session.form().findChild<QAction *>(QStringLiteral("SimulacionContabilizacion1"));
    QVERIFY(item);
    item->trigger();
    // Fails if the dialog never reached the callback. A failed QVERIFY returns from this function
    // alone, so the test that called it still goes on to its own checks.
    QVERIFY(done);
}

} // namespace

class TestSimulationDialog : public QObject {
    Q_OBJECT

private slots:
    void theToolsMenuShowsTheEnginesResultsOnTabs_data() { addBackendRows(); }
    void theToolsMenuShowsTheEnginesResultsOnTabs();
    void aBadAmountsFileShowsTheEnginesLineNumberedMessage_data();
    void aBadAmountsFileShowsTheEnginesLineNumberedMessage();
    void aSemicolonFileShowsTheCommaFilesResultsAndItsSeparator();
    void aCancelledRunShowsNothing_data() { addBackendRows(); }
    void aCancelledRunShowsNothing();
    void savedJournalHasTheBytesOfTheEnginesFile_data() { addBackendRows(); }
    void savedJournalHasTheBytesOfTheEnginesFile();
    void thePreviewShowsTheListing_data() { addBackendRows(); }
    void thePreviewShowsTheListing();
};

void TestSimulationDialog::theToolsMenuShowsTheEnginesResultsOnTabs()
{
    SCREEN_SESSION(session, 1);
    QCOMPARE(session.form()
                 .findChild<QAction *>(QStringLiteral("SimulacionContabilizacion1"))
                 ->text()
                 .remove(u'&'),
        QStringLiteral("Simulación de contabilización..."));
    QTemporaryDir folder;
    const QString path = writeFile(folder, "nomina.csv", smallRun);
    // Same file, session and company as the screen's run below, so the two results should match
    // cell for cell.
    const EngineRun expected = engineRun(session, path);
    QVERIFY(expected.result);
    QVERIFY(!expected.result->findings.isEmpty());

    QStringList tabs, accounts, expenses, journal, findings;
    QString balance;
    bool printable = false;
    simulate(session, path, [&](SimulationDialog &dialog) {
        auto *pages = dialog.findChild<QTabWidget *>(QStringLiteral("TabResultados"));
        for (int i = 0; i < pages->count(); ++i)
            tabs << pages->tabText(i);
        accounts = gridRows(dialog, "GrdCuentas");
        expenses = gridRows(dialog, "GrdGastos");
        journal = gridRows(dialog, "GrdAsiento");
        findings = gridRows(dialog, "GrdHallazgos");
        balance = dialog.findChild<QLabel *>(QStringLiteral("LblCuadre"))->text();
        printable = dialog.findChild<QPushButton *>(QStringLiteral("BtnImprimir"))->isEnabled();
    });
    QCOMPARE(tabs,
        QStringList({ SimulationTerms::accountsHeading.toString(),
            SimulationTerms::expensesHeading.toString(), SimulationTerms::journalHeading.toString(),
            SimulationTerms::findingsHeading.toString() }));
    QCOMPARE(accounts, tableRows(expected.result->accounts));
    QCOMPARE(expenses, tableRows(expected.result->expenses));
    QCOMPARE(journal, tableRows(expected.journal));
    QCOMPARE(findings, tableRows(expected.result->findings));
    QCOMPARE(journal.size(), 6); // three lines posted, each on both sides
    // The finding comes from C 99/10, which no rule covers; its 15.00 is in neither the journal
    // nor the totals.
    QCOMPARE(findings.size(), 1);
    // Amounts read as money, and each journal line names its account as the chart does.
    const QStringList first = journal.constFirst().split(u'|');
    // Columns 6 and 7 are debit and credit, the last two. Columns 4 and 5, used below, hold the
    // account and its name.
    QCOMPARE(first.mid(6), QStringList({ "12.500.000,00", "0,00" }));
    QString chartName;
    for (const AccountTotal &total : expected.result->accounts)
        if (total.account == first.at(4))
            chartName = total.name;
    QVERIFY(!chartName.isEmpty());
    QCOMPARE(first.at(5), chartName);
    // The refund adds to the total instead of reducing it, because it is posted as a positive
    // amount: 12,500,000 + 50,000 + 760,000 = 13,310,000.
    QVERIFY2(balance.contains(QStringLiteral("13.310.000,00")), qPrintable(balance));
    QVERIFY(balance.contains(Money::spanish(expected.result->totalCredit)));
    QVERIFY(balance.contains(
        (expected.result->balanced() ? SimulationTerms::balanced : SimulationTerms::unbalanced)
            .toString()));
    QVERIFY(printable);
    QCOMPARE(session.shownErrors(), QStringList());
}

void TestSimulationDialog::aBadAmountsFileShowsTheEnginesLineNumberedMessage_data()
{
    addBackendColumn();
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    const QString letters = ItemTypes::letterList();
    const struct {
        const char *name;
        const char *content;
        QString message;
    } cases[] = {
        { "an amount that is no number", "tipo,concepto,gasto,valor\nC,1,10,100.00\nC,1,10,abc\n",
            SimulationTerms::notAnAmount(3, "abc") },
        { "an amount of three decimals", "tipo,concepto,gasto,valor\nC,1,10,1.005\n",
            SimulationTerms::tooManyDecimals(2, "1.005") },
        { "an unknown item type",
            "tipo,concepto,gasto,valor\nC,1,10,1.00\nC,1,10,2.00\nX,1,10,1.00\n",
            SimulationTerms::unknownType(4, "X", letters) },
        { "a lone point before three digits between semicolons",
            "tipo;concepto;gasto;valor\r\nC;1;10;1,00\r\nC;1;10;760.000\r\n",
            SimulationTerms::ambiguousAmount(
                3, 4, "760.000", u"punto", SimulationTerms::semicolonAmounts) },
    };
    // Crosses the cases with the backends, and puts both names in the row so a failure tells which
    // pair broke.
    for (const Backend backend : availableBackends())
        for (const auto &c : cases)
            QTest::addRow("%s on %s", c.name, qPrintable(backendName(backend)))
                << backend << QByteArray(c.content) << c.message;
}

void TestSimulationDialog::aBadAmountsFileShowsTheEnginesLineNumberedMessage()
{
    SCREEN_SESSION(session, 1);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QTemporaryDir folder;
    const QString path = writeFile(folder, "nomina.csv", content);
    // Both start at values the checks reject, -1 rows and a button that can save.
    int journalRows = -1;
    bool savable = true;
    QString balance;
    simulate(session, path, [&](SimulationDialog &dialog) {
        journalRows = rowsOf(dialog, "GrdAsiento");
        savable = dialog.findChild<QPushButton *>(QStringLiteral("BtnGuardar"))->isEnabled();
        balance = dialog.findChild<QLabel *>(QStringLiteral("LblCuadre"))->text();
    });
    QCOMPARE(session.shownErrors(), QStringList({ message }));
    // Nothing of the lines before the refused one is shown.
    QCOMPARE(journalRows, 0);
    QVERIFY(!savable);
    // The label that otherwise tells whether the entry balances carries the refusal, so the reason
    // remains in the dialog after the error message is gone.
    QCOMPARE(balance, message);
}

// The small run as a spreadsheet set to Spanish saves it.
void TestSimulationDialog::aSemicolonFileShowsTheCommaFilesResultsAndItsSeparator()
{
    ScreenSession session(Backend::SQLite, 1);
    QVERIFY2(session.isValid(), qPrintable(session.errorString()));
    QTemporaryDir folder;
    // The same four amounts as smallRun, written in other ways: points for thousands with a
    // decimal comma, a space for thousands, and a whole number without decimals.
    const QString path = writeFile(folder, "nomina.csv",
        "tipo;concepto;gasto;valor\r\nC;1;10;12.500.000,00\r\nC;1;20;-50.000,00\r\n"
        "A;1;10;760 000\r\nC;99;10;15\r\n");
    // The expected journal comes from the comma file, so equality below means that each amount was
    // read to the same value from both spellings.
    const EngineRun expected = engineRun(session, writeFile(folder, "comas.csv", smallRun));
    QVERIFY(expected.result);

    QStringList journal;
    QString file;
    simulate(session, path, [&](SimulationDialog &dialog) {
        journal = gridRows(dialog, "GrdAsiento");
        file = dialog.findChild<QLabel *>(QStringLiteral("LblArchivo"))->text();
    });
    QCOMPARE(session.shownErrors(), QStringList());
    QCOMPARE(journal, tableRows(expected.journal));
    // The label gives the bare file name, without its folder, and the separator that was
    // recognised.
    QCOMPARE(file, QStringLiteral("nomina.csv (Separador: punto y coma)"));
}

void TestSimulationDialog::aCancelledRunShowsNothing()
{
    SCREEN_SESSION(session, 1);
    QTemporaryDir folder;
    const QString path = writeFile(folder, "nomina.csv", smallRun);
    // A placeholder: had this started empty, the comparison with an empty list would pass even if
    // the callback never ran.
    QStringList rows { QStringLiteral("not looked at") };
    QString balance;
    bool previewable = true;
    simulate(
        session, path,
        [&](SimulationDialog &dialog) {
            // Two grids are joined into one list, so a row left in either fails the check.
            rows = gridRows(dialog, "GrdAsiento") + gridRows(dialog, "GrdCuentas");
            balance = dialog.findChild<QLabel *>(QStringLiteral("LblCuadre"))->text();
            previewable
                = dialog.findChild<QPushButton *>(QStringLiteral("BtnVistaPrevia"))->isEnabled();
        },
        true);
    QCOMPARE(rows, QStringList());
    QCOMPARE(balance, SimulationTerms::cancelled.toString());
    QVERIFY(!previewable);
    // Cancelling is the user's choice and not a failure, so it is told on the label without an
    // error message.
    QCOMPARE(session.shownErrors(), QStringList());
}

void TestSimulationDialog::savedJournalHasTheBytesOfTheEnginesFile()
{
    SCREEN_SESSION(session, 1);
    QTemporaryDir folder;
    const QString path = writeFile(folder, "nomina.csv", smallRun);
    const QString saved = folder.filePath("asiento.csv");
    simulate(session, path, [&](SimulationDialog &dialog) {
        auto *pages = dialog.findChild<QTabWidget *>(QStringLiteral("TabResultados"));
        // Saving takes the table of the tab in front, so the journal's tab has to be brought
        // forward before the click.
        pages->setCurrentWidget(dialog.findChild<QWidget *>(QStringLiteral("TbShtAsiento")));
        // Arranged before the click, because click() doesn't return until the save dialog has been
        // answered.
        ScreenTest::whenModalShown([&](QWidget *modal) {
            auto *files = qobject_cast<QFileDialog *>(modal);
            QVERIFY(files);
            QCOMPARE(files->objectName(), QStringLiteral("DlgGuardarResultados"));
            files->selectFile(saved);
            QMetaObject::invokeMethod(files, "accept");
        });
        dialog.findChild<QPushButton *>(QStringLiteral("BtnGuardar"))->click();
    });
    QCOMPARE(session.shownErrors(), QStringList());
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));

    const EngineRun expected = engineRun(session, path);
    const QString engineFile = folder.filePath("engine.csv");
    QString error;
    // The reference file is written straight from the engine's own run, without the dialog.
    QVERIFY2(SimulationTables::save(TableFormat::Csv, engineFile, SimulationTables::Table::Journal,
                 expected.journal, *expected.result, error),
        qPrintable(error));
    QFile engine(engineFile);
    QVERIFY(engine.open(QIODevice::ReadOnly));
    // Compares raw bytes, so a difference in encoding, quoting, number format or line ends fails
    // as surely as a wrong amount.
    QCOMPARE(file.readAll(), engine.readAll());
}

void TestSimulationDialog::thePreviewShowsTheListing()
{
    SCREEN_SESSION(session, 1);
    QTemporaryDir folder;
    const QString path = writeFile(folder, "nomina.csv", smallRun);
    int pages = 0;
    QString title;
    simulate(session, path, [&](SimulationDialog &dialog) {
        // As with saving, the answer is arranged before the click that opens the preview. The page
        // count is read before the preview is rejected, while it is still open.
        ScreenTest::whenModalShown([&](QWidget *modal) {
            auto *preview = qobject_cast<ReportPreview *>(modal);
            QVERIFY(preview);
            pages = preview->pageCount();
            preview->reject();
        });
        dialog.findChild<QPushButton *>(QStringLiteral("BtnVistaPrevia"))->click();
    });
    // Starting from 0, this fails if the preview never appeared; the listing of so small a run
    // fits on one page.
    QCOMPARE(pages, 1);
    QCOMPARE(session.shownErrors(), QStringList());
}

QTEST_MAIN(TestSimulationDialog)
#include "tst_simulationdialog.moc"
