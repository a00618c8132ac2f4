// Herramientas > "Importar..." and "Copiar a otra empresa..." as the user runs them: the file
// or the choices, the preview, Aplicar, and what the screen shows afterwards.

#include "ScreenSession.h"

#include "ImportDialogTerms.h"
#include "ImportPreviewDialog.h"
#include "ImportTerms.h"
#include "RuleCopyDialog.h"
#include "RuleFile.h"
#include "RuleMessages.h"
#include "RuleSetFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>

#include <functional>

using namespace VardelTest;
using ScreenTest::ScreenSession;

namespace {

// Acts on the modal windows as they come up, one step each, in order: a step's action runs once
// its window is the active modal one; any window left once they are done is rejected. Actions may
// open further windows (Aplicar opens the apply's progress), so the next step is taken before the
// action runs.
class ModalScript {
public:
    // One scripted move: matches is asked on each tick whether the active modal window is the
    // awaited one, and action runs once, on the window that matched.
    struct Step {
        std::function<bool(QWidget *)> matches;
        std::function<void(QWidget *)> action;
    };

    // Polling starts here, so a script has to be built before the action that opens the first
    // window. The timer's lambda holds this, so the object must stay where it is until the windows
    // are closed.
    explicit ModalScript(QList<Step> steps)
        : m_steps(std::move(steps))
    {
        // A zero interval fires whenever the event loop has nothing else to do, and that includes
        // the nested loops modal dialogs run. That is how the script gets its turn while the test
        // itself is blocked inside trigger().
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            // A dialog can be the active modal one before it is on screen; its step waits for a
            // later tick.
            if (!modal || !modal->isVisible())
                return;
            if (m_next >= m_steps.size()) {
                // A window the steps did not expect fails the test instead of waiting forever.
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
                return;
            }
            // A window that does not match leaves the step pending, and the same question is put
            // again on the next tick.
            if (!m_steps.at(m_next).matches(modal))
                return;
            // The increment comes before the call because the action may run an event loop of its
            // own, in which this lambda is entered again: with m_next at 1, step 1 is taken,
            // m_next becomes 2, and a nested tick looks for step 2 instead of repeating step 1.
            // The reference stays valid because m_steps is not changed after construction.
            const Step &step = m_steps.at(m_next++);
            step.action(modal);
        });
        m_timer.start();
    }

    // How many steps ran; a test compares it with the steps it wrote.
    qsizetype done() const { return m_next; }

private:
    QList<Step> m_steps;
    // Index of the step awaited, and so also the number of steps already taken.
    qsizetype m_next = 0;
    // Declared last so that it is destroyed first: no tick can arrive once the steps are gone.
    QTimer m_timer;
};

// A step on the window `name` of class T, once no dialog of its own (a file dialog, a progress)
// is still there: while one closes, its owner is the active modal window for a moment before
// the owner goes on with what the closed dialog said.
template <class T> ModalScript::Step on(const char *name, std::function<void(T &)> action)
{
    // The name is kept as a bare pointer, so it must outlive the script; the callers pass string
    // literals.
    return { [name](QWidget *modal) {
                auto *widget = qobject_cast<T *>(modal);
                // The cast accepts subclasses too, so a step written for QDialog finds an
                // ImportPreviewDialog by its object name. The child search goes through the whole
                // tree, and file dialogs, progress dialogs and message boxes are all QDialogs, so
                // one that still exists under the window holds the step back.
                return widget && widget->objectName() == QLatin1String(name)
                    && !widget->template findChild<QDialog *>();
            },
        [action](QWidget *modal) { action(*qobject_cast<T *>(modal)); } };
}

// Answers a file dialog as if the user had picked fileName.
ModalScript::Step chooseFile(const char *dialog, const QString &fileName)
{
    return on<QFileDialog>(dialog, [fileName](QFileDialog &files) {
        files.selectFile(fileName);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(&files, "accept");
    });
}

// Presses cancel on a progress dialog. The step needs the dialog to become the active modal
// window, since the script sees no others.
ModalScript::Step cancelProgress(const char *name)
{
    return on<QProgressDialog>(name, [](QProgressDialog &progress) { progress.cancel(); });
}

// Presses a button found by object name in a dialog of any class. If the button is missing,
// QVERIFY2 marks the test as failed but returns from this lambda alone, so the dialog stays open.
ModalScript::Step click(const char *dialog, const char *button)
{
    return on<QDialog>(dialog, [button](QDialog &window) {
        auto *pushed = window.findChild<QPushButton *>(QLatin1String(button));
        QVERIFY2(pushed, button);
        // Queued, so the click happens after the step has returned to the event loop. A direct
        // click would run whatever the button opens, nested loops included, inside the step's
        // action.
        QMetaObject::invokeMethod(pushed, &QPushButton::click, Qt::QueuedConnection);
    });
}

// The message that says what was written, kept and closed.
ModalScript::Step readWritten(QString &said)
{
    // The text is written through a reference, so the caller's string has to be declared before
    // the script and live as long as it does.
    return on<QMessageBox>("MsgGrabado", [&said](QMessageBox &box) {
        said = box.text();
        box.accept();
    });
}

// What the preview shows: each line's number, status and detail, and the counts.
struct PreviewSeen {
    // One entry per grid row, such as "2 Igual" or "4 Nueva", with the detail after the status
    // when there is one.
    QStringList lines;
    QString more; // the lines counted but not shown
    QString separator; // what the dialog says of the file's separator, when it says it
    QString counts;
    QString reason;
    bool applyEnabled = false;
};

// Copies what the preview shows into seen, then presses the button named by then. Tests that
// expect a disabled Aplicar, or want nothing written, pass BtnCancelar.
ModalScript::Step seePreview(PreviewSeen &seen, const char *then = "BtnAplicar")
{
    return on<ImportPreviewDialog>("DlgVistaPrevia", [&seen, then](ImportPreviewDialog &dialog) {
        auto *grid = dialog.findChild<QTableWidget *>(QStringLiteral("GrdVistaPrevia"));
        // Columns 0, 1 and 7 hold the line number, the status and the detail. An empty detail
        // leaves a trailing space, which trimmed() removes: "2 Igual " becomes "2 Igual". The
        // three texts go in with one arg() call, so a percent sign in a cell is not taken for a
        // placeholder.
        for (int row = 0; row < grid->rowCount(); ++row)
            seen.lines << QStringLiteral("%1 %2 %3")
                              .arg(grid->item(row, 0)->text(), grid->item(row, 1)->text(),
                                  grid->item(row, 7)->text())
                              .trimmed();
        auto *more = dialog.findChild<QLabel *>(QStringLiteral("LblMasLineas"));
        // A hidden label may still hold text; it is recorded as empty, so the tests compare what
        // the user can see.
        seen.more = more->isVisibleTo(&dialog) ? more->text() : QString();
        auto *separator = dialog.findChild<QLabel *>(QStringLiteral("LblSeparador"));
        seen.separator = separator->isVisibleTo(&dialog) ? separator->text() : QString();
        seen.counts = dialog.findChild<QLabel *>(QStringLiteral("LblConteo"))->text();
        seen.reason = dialog.findChild<QLabel *>(QStringLiteral("LblMotivo"))->text();
        auto *apply = dialog.findChild<QPushButton *>(QStringLiteral("BtnAplicar"));
        seen.applyEnabled = apply->isEnabled();
        auto *next = dialog.findChild<QPushButton *>(QLatin1String(then));
        // Falling back to Cancelar closes the preview, so a following readWritten step finds no
        // message and done() comes out one short.
        if (!next->isEnabled()) // a test that meant to apply fails, rather than waits
            next = dialog.findChild<QPushButton *>(QStringLiteral("BtnCancelar"));
        QMetaObject::invokeMethod(next, &QPushButton::click, Qt::QueuedConnection);
    });
}

// Writes the text as UTF-8 under a fixed name, so a second call with the same folder replaces the
// first file. Without QIODevice::Text the line ends reach the disk as the test wrote them. The
// file is closed on return, before the screen opens it; an empty name tells of a failure.
QString writeFile(const QTemporaryDir &folder, const QString &text)
{
    const QString fileName = folder.filePath(QStringLiteral("reglas.csv"));
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        return QString();
    return fileName;
}

// Reads the table itself and not the screen's dataset, so a test can tell what was written from
// what is shown. A rule reads like "C|3|10|510515|250505|PRUEBA": type, concept, expense, account,
// counter-account and ACT_USUA. The fixed order lets two snapshots be compared as lists.
QStringList storedRules(ScreenSession &session, int company)
{
    QSqlQuery query(session.database().database().connection());
    query.exec(QStringLiteral("SELECT TIP_CONC, COD_CONC, COD_GAST, COD_CUEN, COD_CTRP, "
                              "ACT_USUA FROM NM_ICIMP WHERE COD_EMPR = %1 ORDER BY TIP_CONC, "
                              "COD_CONC, COD_GAST")
                   .arg(company));
    QStringList rules;
    while (query.next()) {
        QStringList fields;
        // Six is the number of columns in the SELECT and has to follow it. A null column reads as
        // an empty string, and trimming drops the padding of fixed-width columns.
        for (int f = 0; f < 6; ++f)
            fields << query.value(f).toString().trimmed();
        rules << fields.join(u'|');
    }
    return rules;
}

// The keys of the concepts' rules the screen shows now.
QStringList shownKeys(ScreenSession &session)
{
    // Walking the dataset moves the screen's cursor and leaves it at the end, so anything that
    // depends on the current rule must be read before this call.
    QStringList keys;
    SClientDataSet &rules = session.rules();
    for (rules.first(); !rules.eof(); rules.next())
        keys << session.currentKey();
    return keys;
}

// Runs the menu action synchronously: the dialogs it opens live and die inside trigger(), with the
// ModalScript answering them. When the call returns, the script's results can be checked.
void trigger(ScreenSession &session, const char *action)
{
    QAction *item = session.form().findChild<QAction *>(QLatin1String(action));
    QVERIFY(item);
    item->trigger();
}

const QString header = QStringLiteral("tipo,concepto,gasto,cuenta,contrapartida\n");

} // namespace

// Qt Test runs a slot once for each row its _data slot adds, and pairs the two by name, so both
// must be renamed together. The semicolon and long-file tests have no _data slot and run once, on
// SQLite.
class TestImportAndCopy : public QObject {
    Q_OBJECT

private slots:
    void importPreviewsEveryLineAndAplicarWritesWhatTheGridThenShows_data() { addBackendRows(); }
    void importPreviewsEveryLineAndAplicarWritesWhatTheGridThenShows();
    void aChangedCellShowsWhatItHeldBesideWhatItWillHold_data() { addBackendRows(); }
    void aChangedCellShowsWhatItHeldBesideWhatItWillHold();
    void theCurrentRuleStaysCurrentAfterAnImport_data() { addBackendRows(); }
    void theCurrentRuleStaysCurrentAfterAnImport();
    void aRefusedLineDisablesAplicarAndWritesNothing_data() { addBackendRows(); }
    void aRefusedLineDisablesAplicarAndWritesNothing();
    void aSemicolonFileIsPreviewedAsACommaFileAndSaysSo();
    void aLongFileShowsItsFirstLinesAndCountsEveryLine();
    void aFileThatCannotBeReadIsShownAndWritesNothing_data() { addBackendRows(); }
    void aFileThatCannotBeReadIsShownAndWritesNothing();
    void aLineBreakInACellShowsOnTheRulesLine_data() { addBackendRows(); }
    void aLineBreakInACellShowsOnTheRulesLine();
    void cancellingWritesNothing_data();
    void cancellingWritesNothing();
    void copyTakesTheRemapEditedInTheDialog_data() { addBackendRows(); }
    void copyTakesTheRemapEditedInTheDialog();
    void aLoadedMapFillsTheRemapGrid_data() { addBackendRows(); }
    void aLoadedMapFillsTheRemapGrid();
    void replaceSaysHowManyGoAndRemovesThem_data();
    void replaceSaysHowManyGoAndRemovesThem();
};

// One line for each outcome that can be applied: equal, changed and new. The test follows them
// through the preview, the message, the table and the grid.
void TestImportAndCopy::importPreviewsEveryLineAndAplicarWritesWhatTheGridThenShows()
{
    SCREEN_SESSION(session, 1);
    QTemporaryDir folder;
    const QString file = writeFile(folder,
        header
            + QStringLiteral("C,20,1,250505,237005\n" // stored as it is
                             "C,21,1,250505,237030\n" // another counter-account
                             "C,3,10,510515,250505\n")); // a rule the item has not had
    const QString newKey = QStringLiteral("1/3/10/C");
    // Without this the check for the key after the import would also pass if the rule had been
    // there from the start. A key reads company/expense concept parts and type: "1/3/10/C" is
    // company 1, concept 3, expense 10, type C.
    QVERIFY(!shownKeys(session).contains(newKey));

    PreviewSeen seen;
    QString said;
    ModalScript script({ chooseFile("DlgImportar", file), seePreview(seen), readWritten(said) });
    trigger(session, "Importar1");

    QCOMPARE(script.done(), 3);
    QCOMPARE(seen.lines,
        QStringList({ QStringLiteral("2 Igual"),
            QStringLiteral("3 Cambiada ")
                + ImportTerms::change(u"contrapartida", "238030", "237030"),
            QStringLiteral("4 Nueva") }));
    QCOMPARE(seen.counts, ImportTerms::summary(1, 1, 1, 0, 0));
    QCOMPARE(seen.separator, QString()); // a comma file's is not worth a word
    QVERIFY(seen.applyEnabled);
    QCOMPARE(seen.reason, QString());
    // The arguments are rules added, changed and removed. The equal line is in none of them.
    QCOMPARE(said, ImportTerms::applied(1, 1, 0));
    const QStringList stored = storedRules(session, 1);
    // The last field shows that the row was written by this session: PRUEBA is the user the import
    // leaves in ACT_USUA.
    QVERIFY(stored.contains(QStringLiteral("C|3|10|510515|250505|PRUEBA")));
    QVERIFY(stored.contains(QStringLiteral("C|21|1|250505|237030|PRUEBA")));
    QVERIFY(shownKeys(session).contains(newKey));
    QCOMPARE(session.shownErrors(), QStringList());
}

// The preview is inspected directly instead of through seePreview, because the test needs the
// cells' data roles and colours, the filter box and the layout of the grid.
void TestImportAndCopy::aChangedCellShowsWhatItHeldBesideWhatItWillHold()
{
    SCREEN_SESSION(session, 1);
    QTemporaryDir folder;
    const QString file = writeFile(folder,
        header
            + QStringLiteral("C,20,1,250505,237005\n" // stored as it is
                             "C,21,1,250505,237030\n" // another counter-account
                             "C,6,10,510548,250505\n" // a counter-account where it had none
                             "C,3,10,510515,250505\n" // a rule the item has not had
                             "C,1,1,510506,250505\n")); // a general expense beside others
    QStringList cells;
    QStringList rowsShown;
    QStringList rowsOfChanges;
    QStringList cut;
    // Gives the file line numbers of the rows not hidden, so the same call can be compared before
    // and after the filter is switched on.
    const auto shownRows = [](QTableWidget *grid) {
        QStringList rows;
        for (int row = 0; row < grid->rowCount(); ++row)
            if (!grid->isRowHidden(row))
                rows << grid->item(row, 0)->text();
        return rows;
    };
    ModalScript script({ chooseFile("DlgImportar", file),
        on<ImportPreviewDialog>("DlgVistaPrevia", [&](ImportPreviewDialog &dialog) {
            auto *grid = dialog.findChild<QTableWidget *>(QStringLiteral("GrdVistaPrevia"));
            for (int row = 0; row < grid->rowCount(); ++row)
                for (int column : { 5, 6 }) {
                    const QTableWidgetItem *item = grid->item(row, column);
                    // The role holds a valid value just on cells whose content would change; the
                    // equal line and the new one yield an invalid QVariant and add nothing to the
                    // list.
                    const QVariant before = item->data(ImportPreviewDialog::previousValueRole);
                    if (before.isValid())
                        cells << QStringLiteral("%1 %2 %3 -> %4 %5")
                                     .arg(grid->item(row, 0)->text())
                                     .arg(column)
                                     .arg(before.toString(), item->text(),
                                         item->background().color()
                                                 == ImportPreviewDialog::changedBackground
                                             ? QStringLiteral("marked")
                                             : QStringLiteral("plain"));
                }
            rowsShown = shownRows(grid);
            auto *only = dialog.findChild<QCheckBox *>(QStringLiteral("ChkSoloCambios"));
            QCOMPARE(only->text(), QStringLiteral("Solo cambios y rechazos"));
            // click() toggles the box and runs its handlers before returning, so the rows can be
            // read again at once.
            only->click();
            rowsOfChanges = shownRows(grid);
            // The detail reads whole, in view, without a tooltip.
            const int detail = grid->columnCount() - 1;
            // The detail is the last column: its left edge plus its width must not pass the
            // viewport's width, or the user would have to scroll sideways.
            if (grid->columnViewportPosition(detail) + grid->columnWidth(detail)
                > grid->viewport()->width())
                cut << QStringLiteral("the detail runs out of view");
            const QFontMetrics metrics(grid->font());
            // Measures each detail as wrapped in the column's width less 8 pixels and compares the
            // height with the row's. The 10000 is just a height the text will not reach. Hidden
            // rows are left out.
            for (int row = 0; row < grid->rowCount(); ++row) {
                const QString text = grid->item(row, detail)->text();
                if (!grid->isRowHidden(row)
                    && metrics
                            .boundingRect(QRect(0, 0, grid->columnWidth(detail) - 8, 10000),
                                Qt::TextWordWrap, text)
                            .height()
                        > grid->rowHeight(row))
                    cut << text;
            }
            dialog.reject();
        }) });
    trigger(session, "Importar1");

    QCOMPARE(script.done(), 2);
    // Column 6 is the counter-account. Column 5, the account, is the same in the file and in the
    // table for both changed lines, so it adds no entry. A stored null shows as "(vacío)".
    QCOMPARE(cells,
        QStringList({ QStringLiteral("3 6 238030 -> 237030 marked"),
            QStringLiteral("4 6 (vacío) -> 250505 marked") }));
    QCOMPARE(rowsShown, QStringList({ "2", "3", "4", "5", "6" }));
    QCOMPARE(rowsOfChanges, QStringList({ "3", "4", "5", "6" }));
    QCOMPARE(cut, QStringList());
    QCOMPARE(session.shownErrors(), QStringList());
}

// The imported rule sorts ahead of the current one and so shifts its row number. A screen that
// went back to row 5 would land on another rule; the test therefore follows the key.
void TestImportAndCopy::theCurrentRuleStaysCurrentAfterAnImport()
{
    SCREEN_SESSION(session, 1);
    // The user is on the concepts' fifth rule; the file brings one that comes before it.
    QVERIFY(!shownKeys(session).contains(QStringLiteral("1/2/20/C")));
    session.goToRow(5);
    const QString current = session.currentKey();
    // Pins the fixture: concept 2 sorts before concept 4, so the new rule really does come ahead
    // of this one.
    QCOMPARE(current, QStringLiteral("1/4/1/C"));
    QTemporaryDir folder;
    const QString file = writeFile(folder, header + QStringLiteral("C,2,20,510506,250505\n"));

    PreviewSeen seen;
    QString said;
    ModalScript script({ chooseFile("DlgImportar", file), seePreview(seen), readWritten(said) });
    trigger(session, "Importar1");

    QCOMPARE(script.done(), 3);
    QCOMPARE(said, ImportTerms::applied(1, 0, 0));
    // The key and the row number are both read before shownKeys, which moves the cursor.
    QCOMPARE(session.currentKey(), current);
    // At its place among the rules read again, the imported one with them.
    const int place = session.rules().recNo();
    const QStringList keys = shownKeys(session);
    QVERIFY(keys.contains(QStringLiteral("1/2/20/C")));
    // recNo() counts from 1 and indexOf() from 0, hence the added one.
    QCOMPARE(keys.indexOf(current) + 1, place);
    QCOMPARE(session.shownErrors(), QStringList());
}

// The first line is good and the second names an account that does not exist. One refused line is
// enough to block the whole file, the good line included.
void TestImportAndCopy::aRefusedLineDisablesAplicarAndWritesNothing()
{
    SCREEN_SESSION(session, 1);
    QTemporaryDir folder;
    const QString file = writeFile(
        folder, header + QStringLiteral("C,3,10,510515,250505\nC,4,20,999999,250505\n"));
    const QStringList before = storedRules(session, 1);

    PreviewSeen seen;
    // Aplicar is expected to be disabled, so the script leaves by Cancelar and there is no message
    // step.
    ModalScript script({ chooseFile("DlgImportar", file), seePreview(seen, "BtnCancelar") });
    trigger(session, "Importar1");

    QCOMPARE(script.done(), 2);
    QCOMPARE(seen.lines.size(), 2);
    QVERIFY2(
        seen.lines.at(1).startsWith(QStringLiteral("3 Rechazada ")), qPrintable(seen.lines.at(1)));
    QVERIFY2(seen.lines.at(1).contains(RuleMessages::accountMissing), qPrintable(seen.lines.at(1)));
    QVERIFY(!seen.applyEnabled);
    QCOMPARE(seen.reason, ImportDialogTerms::cannotApply(1));
    QCOMPARE(seen.counts, ImportTerms::summary(1, 0, 0, 1, 0));
    QCOMPARE(storedRules(session, 1), before);
    QCOMPARE(session.shownErrors(), QStringList());
}

// As a spreadsheet set to Spanish saves it: semicolons, a byte-order mark, CR LF.
void TestImportAndCopy::aSemicolonFileIsPreviewedAsACommaFileAndSaysSo()
{
    // Built directly, without the macro the per-backend tests use, because this test has no data
    // rows to take a backend from.
    ScreenSession session(Backend::SQLite, 1);
    QVERIFY2(session.isValid(), qPrintable(session.errorString()));
    QTemporaryDir folder;
    // writeFile encodes the leading U+FEFF as the UTF-8 byte-order mark. If it were read as part
    // of the first heading, "tipo" would not be recognised.
    const QString file = writeFile(folder,
        QStringLiteral("\uFEFFtipo;concepto;gasto;cuenta;contrapartida\r\n"
                       "C;20;1;250505;237005\r\nC;3;10;510515;250505\r\n"));

    PreviewSeen seen;
    ModalScript script({ chooseFile("DlgImportar", file), seePreview(seen, "BtnCancelar") });
    trigger(session, "Importar1");

    QCOMPARE(script.done(), 2);
    QCOMPARE(seen.lines, QStringList({ QStringLiteral("2 Igual"), QStringLiteral("3 Nueva") }));
    QCOMPARE(seen.separator, QStringLiteral("Separador: punto y coma"));
    QCOMPARE(seen.counts, ImportTerms::summary(1, 0, 1, 0, 0));
    QVERIFY(seen.applyEnabled);
    QCOMPARE(session.shownErrors(), QStringList());
}

void TestImportAndCopy::aLongFileShowsItsFirstLinesAndCountsEveryLine()
{
    ScreenSession session(Backend::SQLite, 1);
    QVERIFY2(session.isValid(), qPrintable(session.errorString()));
    QTemporaryDir folder;
    // 250 lines more than the preview keeps, so the limit is passed whatever its value.
    const int lines = ImportPreview::heldLines + 250;
    const QString file
        = writeFile(folder, header + QStringLiteral("C,3,10,510515,250505\n").repeated(lines));

    PreviewSeen seen;
    ModalScript script({ chooseFile("DlgImportar", file), seePreview(seen, "BtnCancelar") });
    trigger(session, "Importar1");

    QCOMPARE(script.done(), 2);
    QCOMPARE(seen.lines.size(), ImportPreview::heldLines);
    QCOMPARE(seen.lines.first(), QStringLiteral("2 Nueva"));
    QCOMPARE(seen.lines.last(),
        QStringLiteral("%1 Rechazada ").arg(ImportPreview::heldLines + 1)
            + ImportTerms::repeatedLine(2));
    QCOMPARE(seen.more, ImportTerms::moreLines(250));
    // The counts cover the whole file, not just the rows held: one new line and all the others
    // refused, including the 250 that have no row.
    QCOMPARE(seen.counts, ImportTerms::summary(1, 0, 0, lines - 1, 0));
    QVERIFY(!seen.applyEnabled);
    QCOMPARE(session.shownErrors(), QStringList());
}

void TestImportAndCopy::aFileThatCannotBeReadIsShownAndWritesNothing()
{
    SCREEN_SESSION(session, 1);
    QTemporaryDir folder;
    // The header lacks the account and counter-account columns, so the file fails as a whole and
    // not line by line.
    const QString file = writeFile(folder, QStringLiteral("tipo,concepto,gasto\nC,3,10\n"));
    const QStringList before = storedRules(session, 1);
    QList<IncomingRule> rules;
    QString message;
    // The reader is called directly to learn its message, which the screen must then show word for
    // word.
    QVERIFY(!RuleFile::read(file, rules, message));

    // A single step, since no preview is expected after the file is chosen.
    ModalScript script({ chooseFile("DlgImportar", file) });
    trigger(session, "Importar1");

    QCOMPARE(script.done(), 1);
    QCOMPARE(session.shownErrors(), QStringList { message });
    QCOMPARE(storedRules(session, 1), before);
}

// A line break inside a cell would show a rule's line in two, half hidden: the grid shows it as
// "⏎", and the tooltip the cell as read.
void TestImportAndCopy::aLineBreakInACellShowsOnTheRulesLine()
{
    SCREEN_SESSION(session, 1);
    QTemporaryDir folder;
    // Quoted cells may hold line breaks: one has CR LF in the remarks, the other a bare LF in the
    // account. The file therefore has more physical lines than records.
    const QString file = writeFile(folder,
        QStringLiteral("tipo,concepto,gasto,cuenta,contrapartida,observaciones\n"
                       "C,20,1,250505,237005,\"UNO\r\nDOS\"\n"
                       "C,3,10,\"5105\n15\",250505,\n"));

    QStringList shown;
    QStringList tips;
    ModalScript script({ chooseFile("DlgImportar", file),
        on<ImportPreviewDialog>("DlgVistaPrevia", [&](ImportPreviewDialog &dialog) {
            auto *grid = dialog.findChild<QTableWidget *>(QStringLiteral("GrdVistaPrevia"));
            // Row 0, column 7 is the detail that tells of the changed remarks; row 1, column 5 is
            // the account as read.
            for (const auto &[row, column] : { std::pair(0, 7), std::pair(1, 5) }) {
                shown << grid->item(row, column)->text();
                tips << grid->item(row, column)->toolTip();
            }
            dialog.reject();
        }) });
    trigger(session, "Importar1");

    QCOMPARE(script.done(), 2);
    QCOMPARE(shown.size(), 2);
    // CR LF gives one symbol, not two.
    QVERIFY2(shown.at(0).endsWith(QStringLiteral(" -> UNO⏎DOS")), qPrintable(shown.at(0)));
    QCOMPARE(shown.at(1), QStringLiteral("5105⏎15"));
    QCOMPARE(tips.at(1), QStringLiteral("5105\n15"));
    QCOMPARE(session.shownErrors(), QStringList());
}

// Doubles each backend: the flag tells at which of the two progress dialogs the user cancels.
void TestImportAndCopy::cancellingWritesNothing_data()
{
    addBackendColumn();
    QTest::addColumn<bool>("duringTheApply"); // else during the check
    for (const Backend backend : availableBackends()) {
        QTest::addRow("cancelling the check on %s", qPrintable(backendName(backend)))
            << backend << false;
        QTest::addRow("cancelling the apply on %s", qPrintable(backendName(backend)))
            << backend << true;
    }
}

void TestImportAndCopy::cancellingWritesNothing()
{
    SCREEN_SESSION(session, 1);
    QFETCH(bool, duringTheApply);
    QTemporaryDir folder;
    // One new rule and one changed one, so a partial write of either kind would show up against
    // the snapshot.
    const QString file = writeFile(
        folder, header + QStringLiteral("C,3,10,510515,250505\nC,21,1,250505,237030\n"));
    const QStringList before = storedRules(session, 1);

    QString reasonAfterCancel;
    QList<ModalScript::Step> steps { chooseFile("DlgImportar", file) };
    // Cancelling the apply returns to the preview, which is still open and gives the reason; it
    // needs a step of its own to be closed. That step waits until the progress dialog is gone.
    if (duringTheApply)
        steps << click("DlgVistaPrevia", "BtnAplicar") << cancelProgress("PrgAplicar")
              << on<ImportPreviewDialog>("DlgVistaPrevia", [&](ImportPreviewDialog &dialog) {
                     reasonAfterCancel
                         = dialog.findChild<QLabel *>(QStringLiteral("LblMotivo"))->text();
                     dialog.reject();
                 });
    else
        steps << cancelProgress("PrgRevisionLineas");
    // The script takes a copy, so steps.size() still gives the expected count, which differs
    // between the two cases.
    ModalScript script(steps);
    trigger(session, "Importar1");

    QCOMPARE(script.done(), steps.size());
    if (duringTheApply)
        QCOMPARE(reasonAfterCancel, ImportDialogTerms::applyCancelled.toString());
    QCOMPARE(storedRules(session, 1), before);
    QCOMPARE(session.shownErrors(), QStringList());
}

namespace {

// Company 3 (the demo's company without rules) lacks account 510548 of company 1's rules; it
// has 519548 of the same name and 519549 of another.
void renameAnAccountOfTheThirdCompany(ScreenSession &session)
{
    Database &database = session.database().database();
    for (const QString &statement : {
             QStringLiteral("DELETE FROM NM_CTACO WHERE COD_EMPR = 3 AND COD_CUEN = '510548'"),
             QStringLiteral(
                 "INSERT INTO NM_CTACO VALUES (3, '519548', 'BONIFICACIONES - ADMINISTRACIÓN')"),
             QStringLiteral("INSERT INTO NM_CTACO VALUES (3, '519549', 'OTRAS BONIFICACIONES')"),
         })
        RuleSetTest::run(database, statement);
}

// The demo's first company has one rule without a counter-account, which a post refuses: with
// one, every rule of it can be copied.
void completeTheFirstCompanysRules(ScreenSession &session)
{
    RuleSetTest::run(session.database().database(),
        QStringLiteral("UPDATE NM_ICIMP SET COD_CTRP = '250505' WHERE COD_EMPR = 1 AND "
                       "COD_CTRP IS NULL"));
}

// Picks the target company, lets the test make its own choices, then asks for the preview. The
// company is looked up by its number, so its position in the list does not matter.
ModalScript::Step chooseCopy(int target, const std::function<void(RuleCopyDialog &)> &choices)
{
    return on<RuleCopyDialog>("DlgCopiarEmpresa", [target, choices](RuleCopyDialog &dialog) {
        auto *companies = dialog.findChild<QComboBox *>(QStringLiteral("CmbEmpresaDestino"));
        companies->setCurrentIndex(companies->findData(target));
        // Runs after the company is set, because the missing codes and the number of rules to be
        // replaced depend on the target.
        choices(dialog);
        QMetaObject::invokeMethod(dialog.findChild<QPushButton *>(QStringLiteral("BtnVistaPrevia")),
            &QPushButton::click, Qt::QueuedConnection);
    });
}

// Reads the grid of one master, such as GrdCorrespondencias_cuenta, as one string per row. A grid
// that does not exist gives an empty list, the same as one without rows.
QStringList remapRows(RuleCopyDialog &dialog, const char *master)
{
    auto *grid = dialog.findChild<QTableWidget *>(
        QStringLiteral("GrdCorrespondencias_") + QLatin1String(master));
    QStringList rows;
    for (int row = 0; grid && row < grid->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < grid->columnCount(); ++column)
            cells << grid->item(row, column)->text();
        rows << cells.join(u'|');
    }
    return rows;
}

} // namespace

void TestImportAndCopy::copyTakesTheRemapEditedInTheDialog()
{
    SCREEN_SESSION(session, 1);
    renameAnAccountOfTheThirdCompany(session);
    completeTheFirstCompanysRules(session);
    // Each source rule should arrive in company 3, which starts with none, so this one number
    // serves for the preview, the message and the table.
    const qsizetype copied = storedRules(session, 1).size();

    QStringList offered;
    QString source;
    QString missingText;
    PreviewSeen seen;
    QString said;
    ModalScript script({
        chooseCopy(3,
            [&](RuleCopyDialog &dialog) {
                // The source company is not offered as its own target.
                QCOMPARE(
                    dialog.findChild<QComboBox *>(QStringLiteral("CmbEmpresaDestino"))->findData(1),
                    -1);
                offered = remapRows(dialog, "cuenta");
                source = dialog.findChild<QLabel *>(QStringLiteral("LblOrigen"))->text();
                missingText = dialog.findChild<QLabel *>(QStringLiteral("LblFaltantes"))->text();
                // Column 2 is the editable target code. Replacing the proposed 519548 with 519549
                // shows that the copy uses what is in the cell and not the proposal.
                dialog.findChild<QTableWidget *>(QStringLiteral("GrdCorrespondencias_cuenta"))
                    ->item(0, 2)
                    ->setText(QStringLiteral("519549"));
            }),
        seePreview(seen),
        readWritten(said),
    });
    trigger(session, "CopiarEmpresa1");

    QCOMPARE(script.done(), 3);
    // The cells are source code, its name, target code and the proposal, found here by the equal
    // account name.
    QCOMPARE(offered,
        QStringList({ QStringLiteral("510548|BONIFICACIONES - ADMINISTRACIÓN|519548|"
                                     "519548 - BONIFICACIONES - ADMINISTRACIÓN") }));
    QCOMPARE(missingText, ImportDialogTerms::missingCount(1));
    // The source company by its name, as the company selector shows it.
    QCOMPARE(source,
        QStringLiteral("Copiar las reglas de la empresa 1 - INDUSTRIAS ANDINAS DEL VALLE S.A.S. a "
                       "la empresa:"));
    QCOMPARE(seen.lines.filter(QStringLiteral("Rechazada")), QStringList());
    QCOMPARE(seen.counts, ImportTerms::summary(int(copied), 0, 0, 0, 1));
    QVERIFY(seen.applyEnabled);
    QCOMPARE(said,
        ImportDialogTerms::copiedTo(QStringLiteral("3 - SERVICIOS TÉCNICOS DEL CARIBE S.A."),
            ImportTerms::applied(int(copied), 0, 0)));
    const QStringList target = storedRules(session, 3);
    QCOMPARE(target.size(), copied);
    // Company 1 holds this rule with account 510548; the counter-account 250505 was filled in by
    // completeTheFirstCompanysRules. After the remap the account is 519549.
    QVERIFY2(target.contains(QStringLiteral("C|6|10|519549|250505|PRUEBA")),
        qPrintable(target.join(u'\n')));
    QCOMPARE(session.shownErrors(), QStringList());
}

void TestImportAndCopy::aLoadedMapFillsTheRemapGrid()
{
    SCREEN_SESSION(session, 1);
    renameAnAccountOfTheThirdCompany(session);
    QTemporaryDir folder;
    const QString map = writeFile(folder,
        QStringLiteral("maestro,codigo_origen,codigo_destino\ncuenta,510548,519549\n"
                       "gasto,30,10\n"));

    QStringList filled;
    PreviewSeen seen;
    // The copy dialog appears in two steps with the file dialog between them: the first presses
    // the load button, the second reads the grid once the file dialog has gone.
    ModalScript script({
        on<RuleCopyDialog>("DlgCopiarEmpresa",
            [](RuleCopyDialog &dialog) {
                auto *companies
                    = dialog.findChild<QComboBox *>(QStringLiteral("CmbEmpresaDestino"));
                companies->setCurrentIndex(companies->findData(3));
                QMetaObject::invokeMethod(
                    dialog.findChild<QPushButton *>(QStringLiteral("BtnCargarCorrespondencias")),
                    &QPushButton::click, Qt::QueuedConnection);
            }),
        chooseFile("DlgCargarCorrespondencias", map),
        on<RuleCopyDialog>("DlgCopiarEmpresa",
            [&](RuleCopyDialog &dialog) {
                filled = remapRows(dialog, "cuenta");
                dialog.reject();
            }),
    });
    trigger(session, "CopiarEmpresa1");

    QCOMPARE(script.done(), 3);
    QCOMPARE(session.shownErrors(), QStringList());
    // The expense of the map is not missing in the target: the grid has no row for it.
    QCOMPARE(filled,
        QStringList({ QStringLiteral("510548|BONIFICACIONES - ADMINISTRACIÓN|519549|"
                                     "519548 - BONIFICACIONES - ADMINISTRACIÓN") }));
    QCOMPARE(storedRules(session, 3), QStringList());
    QCOMPARE(session.shownErrors(), QStringList());
}

// Runs the replacement with every type ticked and with one alone; the second case shows that the
// types left out are not touched.
void TestImportAndCopy::replaceSaysHowManyGoAndRemovesThem_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("letters"); // the types copied
    for (const Backend backend : availableBackends()) {
        QTest::addRow("every type on %s", qPrintable(backendName(backend)))
            << backend << QStringLiteral("CAPO");
        QTest::addRow("the provisions alone on %s", qPrintable(backendName(backend)))
            << backend << QStringLiteral("P");
    }
}

void TestImportAndCopy::replaceSaysHowManyGoAndRemovesThem()
{
    SCREEN_SESSION(session, 1);
    QFETCH(QString, letters);
    completeTheFirstCompanysRules(session);
    // Company 2 has the rules of company 1: every one of the copied types goes, then comes back.
    const QStringList before = storedRules(session, 2);
    // The first character of a stored rule is its type, so this counts the target's rules whose
    // type is among the letters copied.
    int going = 0;
    for (const QString &rule : before)
        going += letters.contains(rule.at(0)) ? 1 : 0;
    // With nothing to remove the later checks would hold without proving anything.
    QVERIFY(going > 0);

    QString replaceText;
    PreviewSeen seen;
    QString said;
    ModalScript script({
        chooseCopy(2,
            [&](RuleCopyDialog &dialog) {
                // Both states are set explicitly, so the result does not depend on which boxes the
                // dialog ticks at first.
                for (const ItemType &type : ItemTypes::all)
                    dialog.findChild<QCheckBox *>(QStringLiteral("ChkTipo") + type.letterText())
                        ->setChecked(letters.contains(type.letterText()));
                dialog.findChild<QCheckBox *>(QStringLiteral("ChkReemplazar"))->setChecked(true);
                // Read after the types and the replace box are set, since the number it gives
                // depends on both.
                replaceText = dialog.findChild<QLabel *>(QStringLiteral("LblReemplazo"))->text();
            }),
        seePreview(seen),
        readWritten(said),
    });
    trigger(session, "CopiarEmpresa1");

    QCOMPARE(script.done(), 3);
    QCOMPARE(replaceText, ImportTerms::replacing(going));
    // Rules that will be removed first are previewed as new, not as equal or changed, and the
    // number to be removed follows on a second line.
    QCOMPARE(seen.counts,
        ImportTerms::summary(going, 0, 0, 0, 0) + u'\n' + ImportTerms::replacing(going));
    QCOMPARE(said,
        ImportDialogTerms::copiedTo(QStringLiteral("2 - COMERCIALIZADORA LOS CEDROS LTDA."),
            ImportTerms::applied(going, 0, going)));
    QStringList after = storedRules(session, 2);
    QCOMPARE(after.size(), before.size());
    // Works in both directions: copied types now carry this session's user, and rules of the other
    // types must still have the one they had.
    for (const QString &rule : after)
        QCOMPARE(rule.endsWith(QStringLiteral("|PRUEBA")), letters.contains(rule.at(0)));
    QCOMPARE(session.shownErrors(), QStringList());
}

// QTEST_MAIN supplies main() and the application object the dialogs need. The .moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestImportAndCopy)
#include "tst_importandcopy.moc"
