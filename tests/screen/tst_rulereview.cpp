/*
 * Tests the rule review dialog by opening it from the menu of a live screen and comparing what it
 * shows and saves with findings computed straight from the rule check. A test plants faults in
 * company 1's data, reloads the screen and then hands `review` a callback. `review` triggers the
 * menu action, waits for the check to end, runs the callback on the open dialog and closes it.
 * Callbacks mostly copy texts into locals of the test, which are compared once the dialog is gone.
 * Grid rows and expected findings meet as strings joined with `|`, in the same order.
 */
#include "ScreenSession.h"

#include "FindingListing.h"
#include "NonRegularFiles.h"
#include "QtTexts.h"
#include "RuleReviewDialog.h"
#include "RuleSetCheck.h"
#include "RuleSetFixture.h"
#include "SDCOMConnection.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>

using namespace VardelTest;
using RuleSetTest::ruleInsert;
using ScreenTest::ScreenSession;

namespace {

// Company 1's demo rules with one more fault of every kind the demo lacks.
void addFaultsOfEveryKind(ScreenSession &session)
{
    Database &database = session.database().database();
    // The first four arguments of `ruleInsert` reappear as the screen's rule key: `ruleInsert(1,
    // 2, 99, "C", ...)` is looked up later as `1/2/99/C`. Changing them here means changing the
    // double-click cases too. The rule on 520518 has to stay ahead of the statement that makes
    // that expense general.
    const QStringList statements = {
        ruleInsert(1, 2, 99, "C", "510515", "250505"), // an expense missing from its master
        // An expense that became general after the rules were made: the database refuses
        // a general expense beside other rules now.
        ruleInsert(1, 5, 40, "C", "520518", "250505"),
        QStringLiteral("INSERT INTO NM_GACON VALUES (1, 40, 'SEDE', 'G')"),
        QStringLiteral("INSERT INTO NM_CTACO VALUES (1, '5105', 'GASTOS DE PERSONAL')"),
        ruleInsert(1, 22, 1, "C", "5105", "250505"), // a group account
        ruleInsert(1, 2, 1, "O", "237030", "237030"), // the same account twice
    };
    for (const QString &statement : statements)
        RuleSetTest::run(database, statement);
    // The screen reads the rules again, as on opening the company.
    session.switchCompany(1);
}

// Runs the check on the provider the form itself is connected to, so the expected findings come
// from the same data as the dialog's. The company is fixed at 1, so call it only while the session
// is on that company, and after the faults are in.
QList<Finding> engineFindings(ScreenSession &session)
{
    return RuleSetCheck(session.form().DCOMCnction()->provider(QStringLiteral("DtsPGeneral")))
        .run(1);
}

// The findings as the grid shows them: the listings' columns, the code with its label.
QStringList rowsOf(const QList<Finding> &findings)
{
    QStringList rows;
    for (const Finding &finding : findings) {
        // Only column 1 differs between listing and grid: the bare code `maestro` becomes `Código
        // sin maestro (maestro)`. The separator has to stay the same as in `gridRows`, or no row
        // would match.
        QStringList columns = FindingListing::columnsOf(finding);
        columns[1] = FindingTerms::codeWithLabel(finding.code);
        rows << columns.join(u'|');
    }
    return rows;
}

// Reads the cells in display order, so a comparison with `rowsOf` checks the order of the findings
// as well as their text. It relies on each cell holding an item.
QStringList gridRows(RuleReviewDialog &dialog)
{
    auto *grid = dialog.findChild<QTableWidget *>(QStringLiteral("GrdHallazgos"));
    QStringList rows;
    for (int row = 0; row < grid->rowCount(); ++row) {
        QStringList values;
        for (int column = 0; column < grid->columnCount(); ++column)
            values << grid->item(row, column)->text();
        rows << values.join(u'|');
    }
    return rows;
}

QString countsText(RuleReviewDialog &dialog)
{
    return dialog.findChild<QLabel *>(QStringLiteral("LblConteo"))->text();
}

// Opens Herramientas > "Revisión de reglas..." as the user does and runs `checked` on the dialog
// once its check is over, then closes it. `cancel` clicks the progress dialog's Cancelar.
void review(ScreenSession &session, const std::function<void(RuleReviewDialog &)> &checked,
    bool cancel = false)
{
    bool done = false;
    // The action's `trigger()` does not come back until the dialog closes, so the work is done
    // from a timer that ticks inside the modal event loops. With an interval of 0 it fires
    // whenever the loop has nothing else pending.
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // While the check runs, the progress dialog is the active modal widget. The tick then
        // either cancels it or just waits for the next one.
        if (auto *progress = qobject_cast<QProgressDialog *>(modal)) {
            if (cancel)
                progress->cancel();
            return;
        }
        auto *dialog = qobject_cast<RuleReviewDialog *>(modal);
        // A cancelled check also has to end with `isChecked()` true, otherwise the callback would
        // not run and the dialog would stay open.
        if (done || !dialog || !dialog->isChecked())
            return;
        // Set before the callback, so that a further tick while it runs or while the dialog closes
        // cannot run it a second time.
        done = true;
        checked(*dialog);
        dialog->reject();
    });
    watcher.start();
    QAction *item = session.form().findChild<QAction *>(QStringLiteral("RevisionReglas1"));
    QVERIFY(item);
    item->trigger();
    // Fails if the menu item returned without a finished review. Like any QVERIFY in a helper, it
    // returns from `review` alone and the calling test carries on, so callers start their locals
    // with values that would not pass.
    QVERIFY(done);
}

} // namespace

// Qt Test calls the slot ending in `_data` first to fill a table, then runs the test of the same
// name once per row. Each test builds its own session, so the faults planted by one do not reach
// the next.
class TestRuleReview : public QObject {
    Q_OBJECT

private slots:
    void theToolsMenuOpensTheReviewWithTheEnginesFindings_data() { addBackendRows(); }
    void theToolsMenuOpensTheReviewWithTheEnginesFindings();
    void theFiltersShowTheirFindingsAndTheCountsSayHowMany_data();
    void theFiltersShowTheirFindingsAndTheCountsSayHowMany();
    void aDoubleClickBringsTheScreenToTheRuleAndItsTab_data();
    void aDoubleClickBringsTheScreenToTheRuleAndItsTab();
    void savedCsvHasTheBytesOfTheShellsCsv_data() { addBackendRows(); }
    void savedCsvHasTheBytesOfTheShellsCsv();
    void findingsTheDiskCannotHoldAreShownAndKeepTheOldFile_data();
    void findingsTheDiskCannotHoldAreShownAndKeepTheOldFile();
    void aCancelledCheckShowsNoFindings_data() { addBackendRows(); }
    void aCancelledCheckShowsNoFindings();
    void eachCodeReadsWithItsLabelAndEveryMessageWhole_data() { addBackendRows(); }
    void eachCodeReadsWithItsLabelAndEveryMessageWhole();
};

void TestRuleReview::theToolsMenuOpensTheReviewWithTheEnginesFindings()
{
    SCREEN_SESSION(session, 1);
    addFaultsOfEveryKind(session);
    auto *tools = session.form().MMnFrm()->findChild<QMenu *>(QStringLiteral("Herramientas1"));
    QVERIFY(tools);
    // The `&` marks the keyboard mnemonic in a Qt menu text, so it is dropped before comparing.
    QCOMPARE(tools->title().remove(u'&'), QStringLiteral("Herramientas"));
    QCOMPARE(
        session.form().findChild<QAction *>(QStringLiteral("RevisionReglas1"))->text().remove(u'&'),
        QStringLiteral("Revisión de reglas..."));

    const QList<Finding> expected = engineFindings(session);
    // Proves that the planted data really yields these seven codes. Without it, a kind of finding
    // missing from both the engine and the grid would go unnoticed in the comparison below.
    for (const QStringView code : { FindingTerms::masterCode, FindingTerms::noCounterAccountCode,
             FindingTerms::generalBesideOthersCode, FindingTerms::groupAccountCode,
             FindingTerms::sameAccountCode, FindingTerms::noRuleCode,
             FindingTerms::expenseWithoutRuleCode })
        QVERIFY2(std::any_of(expected.cbegin(), expected.cend(),
                     [code](const Finding &finding) { return finding.code == code; }),
            qPrintable(code.toString()));
    QStringList shown;
    review(session, [&](RuleReviewDialog &dialog) { shown = gridRows(dialog); });
    QCOMPARE(shown, rowsOf(expected));
    QCOMPARE(session.shownErrors(), QStringList());
}

void TestRuleReview::theFiltersShowTheirFindingsAndTheCountsSayHowMany_data()
{
    addBackendColumn();
    QTest::addColumn<int>("severity"); // -1: every severity
    QTest::addColumn<QString>("letter"); // empty: every type
    const struct {
        const char *name;
        int severity;
        const char *letter;
    } cases[] = {
        { "no filter shows every finding", -1, "" },
        { "errors alone", int(Severity::Error), "" },
        { "warnings alone", int(Severity::Warning), "" },
        { "coverage alone", int(Severity::Coverage), "" },
        { "the provisions tab alone", -1, "P" },
        { "the errors of the concepts", int(Severity::Error), "C" },
    };
    // Crosses every case with every available backend: the six cases on two backends would give
    // twelve rows.
    for (const Backend backend : availableBackends())
        for (const auto &c : cases)
            QTest::addRow("%s on %s", c.name, qPrintable(backendName(backend)))
                << backend << c.severity << QString::fromLatin1(c.letter);
}

void TestRuleReview::theFiltersShowTheirFindingsAndTheCountsSayHowMany()
{
    SCREEN_SESSION(session, 1);
    QFETCH(int, severity);
    QFETCH(QString, letter);
    addFaultsOfEveryKind(session);
    const QList<Finding> all = engineFindings(session);
    QList<Finding> expected;
    // Filters the engine's list by the same two conditions as the combo boxes, keeping its order.
    // A negative severity or an empty letter switches that condition off, so -1 works only as long
    // as no Severity has a negative value.
    for (const Finding &finding : all)
        if ((severity < 0 || int(finding.severity) == severity)
            && (letter.isEmpty() || finding.itemType == letter))
            expected << finding;
    // An empty expectation would let a dialog that shows nothing pass.
    QVERIFY(!expected.isEmpty());

    QStringList shown;
    QString counts;
    review(session, [&](RuleReviewDialog &dialog) {
        auto *severities = dialog.findChild<QComboBox *>(QStringLiteral("CmbGravedad"));
        auto *types = dialog.findChild<QComboBox *>(QStringLiteral("CmbTipo"));
        // Entries are found by their data, not by text or position, and a combo box is left at its
        // initial entry when the case does not filter by it.
        if (severity >= 0)
            severities->setCurrentIndex(severities->findData(severity));
        if (!letter.isEmpty())
            types->setCurrentIndex(types->findData(letter));
        shown = gridRows(dialog);
        counts = countsText(dialog);
    });
    QCOMPARE(shown, rowsOf(expected));
    // The first number is the filtered count and the second the total. The summary by severity is
    // counted over all the findings, so it stays the same whatever the filter.
    QCOMPARE(counts,
        FindingTerms::reviewCounts(int(expected.size()), int(all.size()),
            FindingTerms::summary(RuleSetFindings::count(all, Severity::Error),
                RuleSetFindings::count(all, Severity::Warning),
                RuleSetFindings::count(all, Severity::Coverage))));
}

void TestRuleReview::aDoubleClickBringsTheScreenToTheRuleAndItsTab_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("key"); // the rule the screen shows after; empty: not checked
    const struct {
        const char *name;
        QStringView code;
        const char *letter;
        const char *key;
    } cases[] = {
        { "an error of a concept rule", FindingTerms::masterCode, "C", "1/2/99/C" },
        { "a warning on the others tab", FindingTerms::sameAccountCode, "O", "1/2/1/O" },
        { "an item without rules goes to its tab", FindingTerms::noRuleCode, "C", "" },
    };
    for (const Backend backend : availableBackends())
        for (const auto &c : cases)
            QTest::addRow("%s on %s", c.name, qPrintable(backendName(backend)))
                << backend << c.code.toString() << QString::fromLatin1(c.letter)
                << QString::fromLatin1(c.key);
}

void TestRuleReview::aDoubleClickBringsTheScreenToTheRuleAndItsTab()
{
    SCREEN_SESSION(session, 1);
    QFETCH(QString, code);
    QFETCH(QString, letter);
    QFETCH(QString, key);
    addFaultsOfEveryKind(session);
    // The screen is elsewhere to begin with: on the parafiscal tab's first rule.
    session.tabs().setActivePageIndex(letter == u"A" ? 0 : 1);
    review(session, [&](RuleReviewDialog &dialog) {
        auto *grid = dialog.findChild<QTableWidget *>(QStringLiteral("GrdHallazgos"));
        // Row n of the grid is taken to be entry n of `shownFindings()`, which is how the
        // finding's code and type lead to the cell to click.
        const QList<Finding> shown = dialog.shownFindings();
        for (int row = 0; row < shown.size(); ++row) {
            if (shown.at(row).code != code || shown.at(row).itemType != letter)
                continue;
            // The row must be in view first: the rectangle of a scrolled-out item lies outside the
            // viewport and the click would miss it.
            grid->scrollToItem(grid->item(row, 0));
            const QRect cell = grid->visualItemRect(grid->item(row, 0));
            // An item view reports a double click only on the index pressed just before, so a
            // plain click on the same cell goes first.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            return;
        }
        // Leaves only the callback. `review` still closes the dialog and the checks below still
        // run.
        QFAIL("no such finding");
    });
    QCOMPARE(session.tabs().activePageIndex(), ItemTypes::indexOf(*ItemTypes::find(letter)));
    // When the tab lists no rules, `value()` falls back to `letter` and this passes, as an item
    // without rules may need. Otherwise the first visible rule must be of the finding's type.
    QCOMPARE(session.visibleLetters().value(0, letter), letter);
    if (!key.isEmpty())
        QCOMPARE(session.currentKey(), key);
    QCOMPARE(session.shownErrors(), QStringList());
}

void TestRuleReview::savedCsvHasTheBytesOfTheShellsCsv()
{
    SCREEN_SESSION(session, 1);
    addFaultsOfEveryKind(session);
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("hallazgos.csv"));
    review(session, [&](RuleReviewDialog &dialog) {
        // Filters narrow the grid, never the file.
        auto *severities = dialog.findChild<QComboBox *>(QStringLiteral("CmbGravedad"));
        severities->setCurrentIndex(severities->findData(int(Severity::Warning)));
        // Armed before the click, because the click opens the modal file dialog and the answer has
        // to be given from inside it.
        ScreenTest::whenModalShown([&](QWidget *modal) {
            auto *files = qobject_cast<QFileDialog *>(modal);
            QVERIFY(files);
            QCOMPARE(files->objectName(), QStringLiteral("DlgGuardarCsv"));
            // `accept()` is protected in QFileDialog, so it is reached by name through the
            // meta-object.
            files->selectFile(fileName);
            QMetaObject::invokeMethod(files, "accept");
        });
        dialog.findChild<QPushButton *>(QStringLiteral("BtnGuardarCsv"))->click();
    });
    // Opened without the Text flag, so line endings are compared exactly as they were written.
    QFile saved(fileName);
    QVERIFY(saved.open(QIODevice::ReadOnly));

    // The bytes `vardel check --format csv` prints for the same company.
    QCOMPARE(saved.readAll(), FindingListing::csv(engineFindings(session)).toUtf8());
}

void TestRuleReview::findingsTheDiskCannotHoldAreShownAndKeepTheOldFile_data()
{
    QTest::addColumn<bool>("oldFile");
    QTest::newRow("saved onto an old file, which stays as it was") << true;
    QTest::newRow("saved where there was no file, which leaves none") << false;
}

void TestRuleReview::findingsTheDiskCannotHoldAreShownAndKeepTheOldFile()
{
    QFETCH(bool, oldFile);
    // Runs on SQLite alone, which is why its table has no backend column and the session is built
    // and checked here by hand.
    ScreenSession session(Backend::SQLite, 1);
    QVERIFY2(session.isValid(), qPrintable(session.errorString()));
    addFaultsOfEveryKind(session);
    QTemporaryDir folder;
    VARDEL_SMALL_DISK(disk, folder.path(), 64);
    const QString fileName = folder.filePath(QStringLiteral("hallazgos.csv"));
    const QByteArray old = "the findings saved last week\n";
    if (oldFile) {
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
    }
    // The disk is filled only after the old file is written, since that write must succeed. The
    // folder is listed after filling, so anything the filling leaves there counts as already
    // present.
    disk.fill();
    const QStringList before = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);

    // The file dialog asks whether to replace the old file, in Spanish as the shell shows it:
    // the user says yes.
    installSpanishQtTexts();
    // A failed check returns from the test early. The guard still removes the Spanish texts then,
    // so later tests are not affected.
    const auto english = qScopeGuard([] { removeSpanishQtTexts(); });
    // The answer is matched by the button's text, so the Spanish texts have to be installed before
    // the question appears. It must be asked once when the old file exists and not at all
    // otherwise.
    const QuestionAnswerer replace(QStringLiteral("Sí"));
    review(session, [&](RuleReviewDialog &dialog) {
        ScreenTest::whenModalShown([&](QWidget *modal) {
            auto *files = qobject_cast<QFileDialog *>(modal);
            QVERIFY(files);
            files->selectFile(fileName);
            QMetaObject::invokeMethod(files, "accept");
        });
        dialog.findChild<QPushButton *>(QStringLiteral("BtnGuardarCsv"))->click();
    });
    QCOMPARE(replace.asked().size(), oldFile ? 1 : 0);
    QCOMPARE(session.shownErrors().size(), 1);
    const QString &shown = session.shownErrors().constFirst();
    // The one error has to name the file and give the system's own reason, the text of ENOSPC, so
    // that the user knows what failed and why.
    QVERIFY2(shown.contains(QDir::toNativeSeparators(fileName))
            && shown.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))),
        qPrintable(shown));
    if (oldFile) {
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), old);
    } else {
        QVERIFY(!QFile::exists(fileName));
    }
    // Hidden files are listed too, so a temporary or half-written file left behind by the failed
    // save makes the lists differ.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), before);
}

void TestRuleReview::aCancelledCheckShowsNoFindings()
{
    SCREEN_SESSION(session, 1);
    addFaultsOfEveryKind(session);
    // These start with values the checks below reject, so the test cannot pass if the callback
    // never ran.
    QStringList shown { QStringLiteral("not looked at") };
    QString counts;
    bool saveEnabled = true;
    review(
        session,
        [&](RuleReviewDialog &dialog) {
            shown = gridRows(dialog);
            counts = countsText(dialog);
            saveEnabled
                = dialog.findChild<QPushButton *>(QStringLiteral("BtnGuardarCsv"))->isEnabled();
        },
        true);
    QCOMPARE(shown, QStringList());
    QCOMPARE(counts, FindingTerms::reviewCancelled.toString());
    QVERIFY(!saveEnabled);
}

void TestRuleReview::eachCodeReadsWithItsLabelAndEveryMessageWhole()
{
    SCREEN_SESSION(session, 1);
    addFaultsOfEveryKind(session);
    QStringList codes;
    QString hint;
    // Gathers every text that does not fit. Comparing the list with an empty one at the end makes
    // a failure show an offending text.
    QStringList cut;
    review(session, [&](RuleReviewDialog &dialog) {
        auto *grid = dialog.findChild<QTableWidget *>(QStringLiteral("GrdHallazgos"));
        for (int row = 0; row < grid->rowCount(); ++row)
            codes << grid->item(row, 1)->text();
        auto *below = dialog.findChild<QLabel *>(QStringLiteral("LblAyuda"));
        // A missing or hidden label gives an empty hint, which then fails the comparison instead
        // of crashing the callback.
        hint = below && below->isVisibleTo(&dialog) ? below->text() : QString();
        // At the width it opens with, no word of the other columns is cut.
        const int message = grid->columnCount() - 1;
        const QFontMetrics metrics(grid->font());
        // Cells may wrap between words, so only single words are measured. With the 6 pixels of
        // margin, a word 50 pixels wide needs a column of at least 56.
        for (int column = 0; column < message; ++column)
            for (int row = 0; row < grid->rowCount(); ++row)
                for (const QString &word : grid->item(row, column)->text().split(u' '))
                    if (metrics.horizontalAdvance(word) + 6 > grid->columnWidth(column))
                        cut << word;
        // On a screen of 1366 pixels it opens 1280 wide: each message's wrapped lines fit its cell.
        dialog.resize(1280, 560);
        // Lets the pending layout and resize events run, so that the widths and heights read below
        // belong to the new size.
        QCoreApplication::processEvents();
        for (int row = 0; row < grid->rowCount(); ++row) {
            const QString text = grid->item(row, message)->text();
            // Wraps the text at the column's width less 8 pixels, in a rectangle tall enough not
            // to matter, to find the height it needs. In a column of 308 pixels the text wraps at
            // 300, and if it then needs 48 pixels, a row of 40 counts as cut.
            const QRect needed = metrics.boundingRect(
                QRect(0, 0, grid->columnWidth(message) - 8, 10000), Qt::TextWordWrap, text);
            if (needed.height() > grid->rowHeight(row) || grid->columnWidth(message) < 300)
                cut << text;
        }
        // And it is in view, without scrolling sideways.
        if (grid->columnViewportPosition(message) + grid->columnWidth(message)
            > grid->viewport()->width())
            cut << QStringLiteral("the message's column runs out of view");
    });
    QVERIFY(codes.contains(QStringLiteral("Código sin maestro (maestro)")));
    QVERIFY(codes.contains(QStringLiteral("Sin contrapartida (contrapartida-vacia)")));
    QVERIFY(codes.contains(QStringLiteral("Gasto particular sin regla (gasto-sin-regla)")));
    // The `contains` checks above already rule out an empty list, so this loop has codes to look
    // at.
    for (const QString &code : std::as_const(codes))
        QVERIFY2(code.contains(u'('), qPrintable(code));
    QCOMPARE(hint, QStringLiteral("Doble clic en un hallazgo para ir a su regla en la pantalla."));
    QCOMPARE(cut, QStringList());
}

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included here, after the
// class.
QTEST_MAIN(TestRuleReview)
#include "tst_rulereview.moc"
