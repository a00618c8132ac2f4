/*
 * Checks the maintenance form as the user meets it: what it opens on, its tabs, keyboard order,
 * notes, lookup definitions, grid widths, printing and layout. Each test builds a fresh session
 * for company 1, while the user code, the active type letter, the report module and the printer
 * settings are shared state that outlives a single control, so some tests change or restore them
 * on purpose. Tests that open a window register a callback before the click, act on the window
 * inside it, and compare the captured values afterwards. Tests that depend on focus or on measured
 * sizes show the form first and wait for it.
 */
#include "ScreenSession.h"

#include "BrowseStatement.h"
#include "PdfText.h"
#include "PrinterSettings.h"
#include "ReportPreview.h"
#include "TColumn.h"
#include "TDBEdit.h"
#include "TDBRadioGroup.h"
#include "TVNotas.h"
#include "TVPField.h"
#include "TVardelDBgrid.h"
#include "ViewActions.h"

#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

using namespace VardelTest;
using ScreenTest::ScreenSession;

// Qt Test runs each slot once for every row its _data partner adds. The partners written inline
// only add backend rows; the ones defined below bring columns of their own, and reportSenders_data
// combines both kinds.
class TestMaintenanceForm : public QObject {
    Q_OBJECT

private slots:
    void opensOnPayrollConceptsWithTheirNames_data() { addBackendRows(); }
    void opensOnPayrollConceptsWithTheirNames();
    void browseStatementIsHandedOverAsWritten_data() { addBackendRows(); }
    void browseStatementIsHandedOverAsWritten();
    void tabsCarryTheirCaptionsAndControls_data();
    void tabsCarryTheirCaptionsAndControls();
    void tabWalksTheEditAreaInItsStoredOrder_data() { addBackendRows(); }
    void tabWalksTheEditAreaInItsStoredOrder();
    void enterWalksTheFieldsAndLettersArriveUpperCased_data() { addBackendRows(); }
    void enterWalksTheFieldsAndLettersArriveUpperCased();
    void thirdPartyGroupIsNeverShown_data() { addBackendRows(); }
    void thirdPartyGroupIsNeverShown();
    void companyCodeCannotBeTyped_data() { addBackendRows(); }
    void companyCodeCannotBeTyped();
    void notesButtonsKeepTheUserOfTheirCreation_data() { addBackendRows(); }
    void notesButtonsKeepTheUserOfTheirCreation();
    void theToolbarNotesButtonKeepsNotesOnTheWholeRule_data() { addBackendRows(); }
    void theToolbarNotesButtonKeepsNotesOnTheWholeRule();
    void lookupButtonsCarryTheirDefinitions_data();
    void lookupButtonsCarryTheirDefinitions();
    void gridShowsTheNineColumnsInOrder_data() { addBackendRows(); }
    void gridShowsTheNineColumnsInOrder();
    void aMaximisedWindowReadsTheGridsTitlesAndNamesWhole_data() { addBackendRows(); }
    void aMaximisedWindowReadsTheGridsTitlesAndNamesWhole();
    void gridTitlesAndCellsShowWholeInTheirTooltips_data() { addBackendRows(); }
    void gridTitlesAndCellsShowWholeInTheirTooltips();
    void reportSenders_data();
    void reportSenders();
    void printingWithoutAPrinterLetsTheClerkChooseOne_data();
    void printingWithoutAPrinterLetsTheClerkChooseOne();
    void printerSetupAnswerIsIgnored_data() { addBackendRows(); }
    void printerSetupAnswerIsIgnored();
    void editAreaLaysOutWithoutClippingOrOverlap_data() { addBackendRows(); }
    void editAreaLaysOutWithoutClippingOrOverlap();
};

void TestMaintenanceForm::opensOnPayrollConceptsWithTheirNames()
{
    SCREEN_SESSION(session, 1);
    QCOMPARE(session.rules().filter(), QStringLiteral("tip_conc = 'C'"));
    QVERIFY(session.rules().isFiltered());
    QCOMPARE(gStTipoConc, QStringLiteral("C"));
    QCOMPARE(session.tabs().activePageIndex(), 0);
    QCOMPARE(session.tabs().currentWidget()->objectName(), QStringLiteral("TbShtConceptos"));
    // Nine letters C and a count of 9 have to agree with the filter above: a single rule of
    // another type in the grid would change the list.
    QCOMPARE(session.visibleLetters(), QStringList(9, QStringLiteral("C")));
    QCOMPARE(session.recordCountText(), QStringLiteral("9"));
    QCOMPARE(
        session.form().DBGFrm()->column(1)->titleCaption(), QStringLiteral("Nombre del Concepto"));
    QCOMPARE(session.form().NombProg(), QStringLiteral("VNmIcimp"));
    // The two blanks at the end are part of the comparison, so trimming the statement would fail
    // here.
    QVERIFY(session.form().browseStatement().endsWith(QStringLiteral("N.COD_CTRP = T.COD_CUEN  ")));

    // The rule the screen opens on is named like every other one.
    QCOMPARE(session.currentKey(), QStringLiteral("1/1/10/C"));
    QCOMPARE(session.field("DtfNmConcepto")->asString().trimmed(), QStringLiteral("SUELDO BÁSICO"));
    QCOMPARE(session.widget<TDBEdit>("DBEdtDtfNmConcepto")->text().trimmed(),
        QStringLiteral("SUELDO BÁSICO"));

    // The user code is changed after the form was built, and the form answers with the new one, so
    // it reads the global at the time of the call. The notes buttons behave the other way round
    // and keep the user they were created with.
    gStCodiUsua = QStringLiteral("OTRO");
    QCOMPARE(session.form().CodiUsua(), QStringLiteral("OTRO"));
}

// The comparison is exact, blanks and line ends included, so any reformatting of the statement on
// its way through the form shows up here.
void TestMaintenanceForm::browseStatementIsHandedOverAsWritten()
{
    SCREEN_SESSION(session, 1);
    QCOMPARE(session.form().browseStatement(), VardelTest::browseStatement);
}

// One row per tab, with the page index as the link to everything else. The accelerator follows
// from the ampersand in the caption: "P&arafiscales" underlines the first a and so answers to
// Alt+A, not Alt+P, which belongs to the provisions.
void TestMaintenanceForm::tabsCarryTheirCaptionsAndControls_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("accelerator");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("labelCaption");
    QTest::addColumn<QString>("codeEdit");
    QTest::addColumn<QString>("nameEdit");
    QTest::addColumn<QString>("lookup");
    QTest::addColumn<QString>("notes");

    QTest::newRow("payroll concepts answer to Alt+N")
        << 0 << "TbShtConceptos" << QStringLiteral("Conceptos &Nómina")
        << QKeySequence(QStringLiteral("Alt+N")) << "Lblcod_conc"
        << "Concepto"
        << "DBEcod_conc"
        << "DBEdtDtfNmConcepto"
        << "VPFldcod_conc"
        << "VNotas2";
    QTest::newRow("parafiscals answer to Alt+A")
        << 1 << "TbShtParaf" << QStringLiteral("P&arafiscales")
        << QKeySequence(QStringLiteral("Alt+A")) << "Lblcod_conc1"
        << QStringLiteral("Código Parafiscal") << "DBEdtcod_conc1"
        << "DBEdtDtfNmParaf"
        << "VPFldcod_para"
        << "VNotas3";
    QTest::newRow("provisions answer to Alt+P")
        << 2 << "TbShtProv" << QStringLiteral("&Provisión") << QKeySequence(QStringLiteral("Alt+P"))
        << "Lblcod_conc2" << QStringLiteral("Código Provisión") << "DBEdtcod_conc2"
        << "DBEdtDtfNmProvi"
        << "VPFldcod_prov"
        << "VNotas4";
    QTest::newRow("other items answer to Alt+O")
        << 3 << "TbShtOtro" << QStringLiteral("&Otros") << QKeySequence(QStringLiteral("Alt+O"))
        << "Label1" << QStringLiteral("Código") << "DBEdtcod_conc3"
        << "DBEdtDtfNmOtros"
        << "VPFldcod_otro"
        << "VNotas5";
}

void TestMaintenanceForm::tabsCarryTheirCaptionsAndControls()
{
    QFETCH(int, page);
    QFETCH(QString, sheet);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, accelerator);
    QFETCH(QString, label);
    QFETCH(QString, labelCaption);
    QFETCH(QString, codeEdit);
    QFETCH(QString, nameEdit);
    QFETCH(QString, lookup);
    QFETCH(QString, notes);

    ScreenSession session(Backend::SQLite, 1);
    QVERIFY2(session.isValid(), qPrintable(session.errorString()));
    TPageControl &tabs = session.tabs();
    QCOMPARE(tabs.count(), 4);
    QCOMPARE(tabs.widget(page)->objectName(), sheet);
    QCOMPARE(tabs.tabText(page), caption);
    // The key is derived from the caption itself, so a caption that lost or moved its ampersand
    // fails even where the visible words are right.
    QCOMPARE(QKeySequence::mnemonic(tabs.tabText(page)), accelerator);
    QVERIFY(tabs.hotTrack());

    // The searches below start from the sheet and not from the form, which proves that each
    // control sits on its own tab.
    QWidget *sheetWidget = tabs.widget(page);
    auto *labelWidget = sheetWidget->findChild<QLabel *>(label);
    QVERIFY(labelWidget);
    QCOMPARE(labelWidget->text(), labelCaption);
    QCOMPARE(labelWidget->pos(), QPoint(28, 2));
    auto *code = sheetWidget->findChild<TDBEdit *>(codeEdit);
    QVERIFY(code);
    QCOMPARE(labelWidget->buddy(), code);
    // All four tabs share one layout, relative to the sheet. Along the row the code edit covers x
    // 28 to 91, the notes button 93 to 114, the name 118 to 361 and the lookup 363 to 386, so the
    // controls follow each other without touching.
    QCOMPARE(code->geometry(), QRect(28, 17, 64, 22));
    // The code edits of all four tabs are bound to the same field; the tab decides which kind of
    // code it holds.
    QCOMPARE(code->dataField(), QStringLiteral("cod_conc"));
    auto *name = sheetWidget->findChild<TDBEdit *>(nameEdit);
    QVERIFY(name);
    QCOMPARE(name->geometry(), QRect(118, 17, 244, 22));
    QCOMPARE(name->dataField(), QStringLiteral("DtfNmConcepto"));
    QVERIFY(name->color() != code->color());
    QCOMPARE(sheetWidget->findChild<TVPField *>(lookup)->geometry(), QRect(363, 18, 24, 21));
    QCOMPARE(sheetWidget->findChild<TVNotas *>(notes)->geometry(), QRect(93, 17, 22, 23));

    // The accelerator switches to the tab, through both tab handlers.
    session.form().show();
    session.form().activateWindow();
    // Key presses reach an accelerator only in the active window, so the test waits for the window
    // system before it sends any.
    QVERIFY(QTest::qWaitForWindowActive(&session.form()));
    session.form().showEditArea();
    // The first tab is already active when the form opens. Moving to the last one makes the
    // accelerator do a real switch instead of passing without any effect.
    if (page == 0)
        tabs.setCurrentIndex(3);
    QTest::keySequence(&session.form(), accelerator);
    QCOMPARE(tabs.activePageIndex(), page);
    // The position in "CAPO" is the page index: page 0 gives C, page 1 gives A, page 2 gives P and
    // page 3 gives O. Reordering the tabs means reordering these letters too.
    QCOMPARE(gStTipoConc, QStringLiteral("CAPO").mid(page, 1));
}

void TestMaintenanceForm::tabWalksTheEditAreaInItsStoredOrder()
{
    SCREEN_SESSION(session, 1);
    session.form().show();
    session.form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&session.form()));
    session.form().showEditArea();
    // The walk needs a known start; nine steps from here give the ten names of the expected list.
    session.widget("DBEcod_gast")->setFocus();
    QStringList walked { QApplication::focusWidget()->objectName() };
    for (int step = 0; step < 9; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        // On the page control the focus rests in its inner tab bar, so the parent's name is
        // recorded. That is how PgCtrlTipo comes to stand in the expected list.
        walked.append(qobject_cast<QTabBar *>(focus) ? focus->parentWidget()->objectName()
                                                     : focus->objectName());
    }
    // The hidden pages and the hidden group are skipped.
    const QStringList expected { "DBEcod_gast", "DBEcod_cuen", "DBEditcod_ctrp", "DBEobs_erva",
        "DBEdtDtfNmbGasto", "DBEdtDtfNmbCuenta", "DBEdtDtfNmbContrapa", "PgCtrlTipo", "DBEcod_conc",
        "DBEdtDtfNmConcepto" };
    QCOMPARE(walked, expected);
}

// Enter acts as a field-to-field key here, and typing alone has to be enough to start the edit: no
// edit() is called before the state is checked.
void TestMaintenanceForm::enterWalksTheFieldsAndLettersArriveUpperCased()
{
    SCREEN_SESSION(session, 1);
    session.form().show();
    session.form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&session.form()));
    session.form().showEditArea();
    auto *expense = session.widget<TDBEdit>("DBEcod_gast");
    expense->setFocus();
    QTest::keyClick(expense, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("DBEcod_cuen"));
    // From the account, one Enter leads to the counter-account and the next to the remark. The
    // focus widget is asked for again each time because the previous key has moved it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    auto *remark = session.widget<TDBEdit>("DBEobs_erva");
    QCOMPARE(QApplication::focusWidget(), remark);
    // Selecting the old remark lets the first typed letter replace it; otherwise the new text
    // would be mixed with what was stored.
    remark->selectAll();
    QTest::keyClicks(remark, QStringLiteral("nota a"));
    // The ñ is sent as an event that carries its text, since keyClicks works with plain ASCII
    // characters. Together the three steps type "nota año", which has to arrive as "NOTA AÑO".
    QTest::sendKeyEvent(QTest::Click, remark, Qt::Key_unknown, QStringLiteral("ñ"), Qt::NoModifier);
    QTest::keyClick(remark, Qt::Key_O);
    QCOMPARE(session.rules().state(), DataSet::State::Edit);
    QCOMPARE(session.field("obs_erva")->asString().trimmed(), QStringLiteral("NOTA AÑO"));
}

void TestMaintenanceForm::thirdPartyGroupIsNeverShown()
{
    SCREEN_SESSION(session, 1);
    session.form().show();
    // A widget also counts as not visible while its parents are hidden. The edit area is therefore
    // shown first, so that the checks below speak of the group itself.
    session.form().showEditArea();
    auto *group = session.widget<QGroupBox>("GrpBoxConcepto");
    QVERIFY(group);
    QCOMPARE(group->title(), QStringLiteral("Información de Terceros"));
    QCOMPARE(group->geometry(), QRect(38, 270, 540, 66));
    auto *type = group->findChild<TDBRadioGroup *>(QStringLiteral("DBRadGrptip_conc"));
    // Captions and stored letters pair up by position, so both lists have to keep the same order:
    // "Particular" is the third caption and is stored as T, the third value.
    QCOMPARE(
        type->items(), QStringList({ "Salud", "Pensión", "Particular", "General", "Embargo" }));
    QCOMPARE(type->values(), QStringList({ "S", "P", "T", "G", "E" }));
    QCOMPARE(type->columns(), 5);
    QCOMPARE(type->dataField(), QStringLiteral("tip_conc"));
    QCOMPARE(group->findChild<TDBEdit *>(QStringLiteral("DBEnit_bene"))->dataField(),
        QStringLiteral("nit_bene"));

    // The parafiscal rules carry a beneficiary: still nothing of the group shows.
    session.tabs().setCurrentIndex(1);
    // This makes sure there is a beneficiary to show; without it the group could be hidden simply
    // for lack of data.
    QVERIFY(!session.field("nit_bene")->isNull());
    QVERIFY(!group->isVisible());
    // These are the remaining tabs, ending with a return to the first, so that leaving a tab is
    // covered as well as entering it.
    for (int page : { 2, 3, 0 }) {
        session.tabs().setCurrentIndex(page);
        QVERIFY(!group->isVisible());
    }
}

// The rule is tied to the data field and not to control names: whichever edit or grid column is
// bound to cod_empr must be read-only, in whatever case the field name is written.
void TestMaintenanceForm::companyCodeCannotBeTyped()
{
    SCREEN_SESSION(session, 1);
    const auto edits = session.form().findChildren<TDBEdit *>();
    for (TDBEdit *edit : edits) {
        if (edit->dataField().compare(QStringLiteral("cod_empr"), Qt::CaseInsensitive) == 0)
            QVERIFY2(edit->isReadOnly(), qPrintable(edit->objectName()));
    }
    for (TColumn *column : session.form().DBGFrm()->columns()) {
        if (column->fieldName().compare(QStringLiteral("cod_empr"), Qt::CaseInsensitive) == 0)
            QVERIFY(column->isReadOnly());
    }
}

void TestMaintenanceForm::notesButtonsKeepTheUserOfTheirCreation()
{
    SCREEN_SESSION(session, 1);
    // The session created the buttons while the user was PRUEBA. Changing the global afterwards
    // tells a copy taken at creation from a value read on demand.
    gStCodiUsua = QStringLiteral("DESPUES");
    struct Expected {
        const char *name;
        QString title;
        const char *field;
    };
    const QString screenTitle = QStringLiteral("Relación Cuentas - Concepto (Centro Costo)");
    // The first two buttons carry the screen's title and the other three a general one, whose
    // blank at the end counts in the comparison. VNotas2 to VNotas5 keep notes on the same field,
    // one button per tab.
    const Expected expected[] = {
        { "VNotas1", screenTitle, "cod_gast" },
        { "VNotas2", screenTitle, "cod_conc" },
        { "VNotas3", QStringLiteral("Notas Vardel "), "cod_conc" },
        { "VNotas4", QStringLiteral("Notas Vardel "), "cod_conc" },
        { "VNotas5", QStringLiteral("Notas Vardel "), "cod_conc" },
    };
    for (const Expected &button : expected) {
        auto *notes = session.widget<TVNotas>(button.name);
        QVERIFY2(notes, button.name);
        QCOMPARE(notes->codiUsua(), QStringLiteral("PRUEBA"));
        QCOMPARE(notes->tituloForma(), button.title);
        QCOMPARE(notes->campo(), QString::fromLatin1(button.field));
        QCOMPARE(notes->forma(), QStringLiteral("FrmNmIcimp"));
        // All buttons point at the rules data set itself, compared by address, so they follow the
        // current rule as it moves.
        QCOMPARE(notes->dataSet(), &session.rules());
        QCOMPARE(notes->toolTip(), QStringLiteral("Notas Vardel"));
        QVERIFY(notes->isFlat());
    }
    TVNotas *inherited = session.form().NotasVardel();
    QCOMPARE(inherited->tituloForma(), screenTitle);
    QCOMPARE(inherited->forma(), QStringLiteral("FrmNmIcimp"));
}

namespace {

// Holds copies of what the window showed, because the dialog is not available once the click is
// over. Rows stays at -1 when no window opened, which keeps that case apart from an empty list.
struct NotesWindowSeen {
    QString title;
    QString heading;
    int rows = -1;
};

// Clicks a notes button as the user does; the window that opens gets `note` added (when not
// empty) and is closed. What it showed is returned.
NotesWindowSeen clickNotes(TVNotas *button, const QString &note)
{
    NotesWindowSeen seen;
    // The connection is made before the click, as the signal comes while the click is still being
    // handled. It captures local variables by reference, so it must not outlive this call: the
    // single-shot flag drops it after its first use, and the next call on the same button starts
    // with its own.
    QObject::connect(
        button, &TVNotas::notesDialogShown, button,
        [&](QDialog *dialog) {
            seen.title = dialog->windowTitle();
            seen.heading = dialog->findChild<QLabel *>(QStringLiteral("LblNotas"))->text();
            if (!note.isEmpty()) {
                dialog->findChild<QPlainTextEdit *>(QStringLiteral("TxtNota"))->setPlainText(note);
                dialog->findChild<QPushButton *>(QStringLiteral("BtnAgregar"))->click();
            }
            // Counted after the addition, so a note just written is included: the first visit with
            // one note gives 1.
            seen.rows = dialog->findChild<QTableWidget *>(QStringLiteral("TblNotas"))->rowCount();
            // Adding has already stored the note, so leaving the window by rejecting it does not
            // lose it.
            dialog->reject();
        },
        Qt::SingleShotConnection);
    QTest::mouseClick(button, Qt::LeftButton);
    return seen;
}

} // namespace

void TestMaintenanceForm::theToolbarNotesButtonKeepsNotesOnTheWholeRule()
{
    SCREEN_SESSION(session, 1);
    session.form().show();
    TVNotas *formNotes = session.form().NotasVardel();
    QCOMPARE(session.currentKey(), QStringLiteral("1/1/10/C"));

    const NotesWindowSeen first
        = clickNotes(formNotes, QStringLiteral("Regla revisada con contabilidad"));
    QCOMPARE(session.shownErrors(), QStringList());
    QCOMPARE(first.title, QStringLiteral("Relación Cuentas - Concepto (Centro Costo)"));
    QCOMPARE(first.heading,
        QStringLiteral(
            "Notas del registro: Empresa 1, Concepto 1, Gasto 10, Tipo Contabilización C"));
    QCOMPARE(first.rows, 1);
    // The table is read directly, past the notes window, to see what was really stored and under
    // which key.
    QSqlQuery stored(session.database().database().connection());
    QVERIFY(stored.exec(
        QStringLiteral("SELECT FOR_NOTA, CAM_NOTA, LLA_NOTA, USU_NOTA, TEX_NOTA FROM GN_NOTAS")));
    QVERIFY(stored.next());
    QCOMPARE(stored.value(0).toString().trimmed(), QStringLiteral("FrmNmIcimp"));
    QCOMPARE(stored.value(1).toString().trimmed(), QStringLiteral("*"));
    // The stored key has the same four parts as currentKey(), joined by commas instead of slashes:
    // "1/1/10/C" becomes "1,1,10,C".
    QCOMPARE(stored.value(2).toString().trimmed(), QStringLiteral("1,1,10,C"));
    QCOMPARE(stored.value(3).toString().trimmed(), QStringLiteral("PRUEBA"));
    QCOMPARE(stored.value(4).toString(), QStringLiteral("Regla revisada con contabilidad"));
    // A second row would mean that one click wrote the note twice, or under another key as well.
    QVERIFY(!stored.next());

    // The note is the rule's, not its concept's: the concept's button beside the field does not
    // show it, and the next rule has none.
    QCOMPARE(clickNotes(session.widget<TVNotas>("VNotas2"), QString()).rows, 0);
    // Looking again at the same rule without adding anything gives 1: the note is found after the
    // window was closed, and opening it adds none.
    QCOMPARE(clickNotes(formNotes, QString()).rows, 1);
    session.rules().next();
    QVERIFY(session.currentKey() != QStringLiteral("1/1/10/C"));
    QCOMPARE(clickNotes(formNotes, QString()).rows, 0);
    QCOMPARE(session.shownErrors(), QStringList());
}

// The variables name the column taken from the chosen row and destino names the field it is
// written to. They are the same for the expense, the account and the payroll concept, and differ
// for the other four buttons.
void TestMaintenanceForm::lookupButtonsCarryTheirDefinitions_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QStringList>("destino");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QStringList>("titulos");

    const QStringList three { QStringLiteral("Código"), QStringLiteral("Nombre"),
        QStringLiteral("Tipo") };
    const QStringList two { QStringLiteral("Código"), QStringLiteral("Nombre") };
    QTest::newRow("expense") << "VPFldcod_gast" << QStringList { "cod_gast" }
                             << QStringList { "cod_gast" } << " Lista de Gastos" << three;
    QTest::newRow("account") << "VPFldcod_cuen" << QStringList { "cod_cuen" }
                             << QStringList { "cod_cuen" } << " Lista de Cuentas Contables" << two;
    // The counter-account lists the same accounts under the same title as the account button; only
    // the destination keeps the two apart. With cod_cuen there, a choice would overwrite the
    // rule's account.
    QTest::newRow("counter-account reads accounts and writes cod_ctrp")
        << "VPFldcod_ctrp" << QStringList { "cod_cuen" } << QStringList { "cod_ctrp" }
        << " Lista de Cuentas Contables" << two;
    QTest::newRow("payroll concept")
        << "VPFldcod_conc" << QStringList { "cod_conc" } << QStringList { "cod_conc" }
        << " Lista de Conceptos" << three;
    // Parafiscals, provisions and other items all take cod_prov from the list and put it into
    // cod_conc, the one field the four tabs share.
    QTest::newRow("parafiscal writes the beneficiary into cod_conc")
        << "VPFldcod_para" << QStringList { "cod_prov" } << QStringList { "cod_conc" }
        << " Lista de Parafiscales" << two;
    QTest::newRow("provision") << "VPFldcod_prov" << QStringList { "cod_prov" }
                               << QStringList { "cod_conc" } << " Lista de Provisiones" << two;
    QTest::newRow("other item") << "VPFldcod_otro" << QStringList { "cod_prov" }
                                << QStringList { "cod_conc" } << " Lista de Otros" << two;
}

void TestMaintenanceForm::lookupButtonsCarryTheirDefinitions()
{
    QFETCH(QString, button);
    QFETCH(QStringList, variables);
    QFETCH(QStringList, destino);
    QFETCH(QString, titulo);
    QFETCH(QStringList, titulos);

    ScreenSession session(Backend::SQLite, 1);
    QVERIFY2(session.isValid(), qPrintable(session.errorString()));
    auto *lookup = session.form().findChild<TVPField *>(button);
    QVERIFY(lookup);
    QCOMPARE(lookup->variables(), variables);
    QCOMPARE(lookup->destino(), destino);
    QCOMPARE(lookup->titulo(), titulo);
    QCOMPARE(lookup->titulos(), titulos);
    QCOMPARE(lookup->dataSet(), &session.rules());
    QCOMPARE(lookup->dataBaseName(), QStringLiteral("DBVardel"));
    QCOMPARE(lookup->tag(), 0);
    QCOMPARE(lookup->toolTip(), QStringLiteral("Lupa"));
    QVERIFY(lookup->isFlat());
    QCOMPARE(lookup->remoteServer(), session.form().DCOMCnction());
}

void TestMaintenanceForm::gridShowsTheNineColumnsInOrder()
{
    SCREEN_SESSION(session, 1);
    QStringList fields;
    QList<int> ownWidths;
    for (TColumn *column : session.form().DBGFrm()->columns()) {
        fields.append(column->fieldName());
        // A column without a stored width is noted as 0, so the test does not depend on the width
        // such a column gets by default. In the expected list these are cod_conc, DtfNmConcepto
        // and cod_gast.
        ownWidths.append(column->hasOwnWidth() ? column->width() : 0);
        QVERIFY(column->isVisible());
    }
    QCOMPARE(fields,
        QStringList({ "cod_conc", "DtfNmConcepto", "cod_cuen", "DtfNmbCuenta", "cod_ctrp",
            "DtfNmbContrapa", "cod_gast", "DtfNmbGasto", "obs_erva" }));
    QCOMPARE(ownWidths, QList<int>({ 0, 0, 64, 64, 64, 64, 0, 64, 64 }));
}

// Follows the column widths through three sizes of the window: as designed, maximised and back.
// Widening may only affect the shown widths; the stored ones have to survive, or the last
// comparison could not succeed.
void TestMaintenanceForm::aMaximisedWindowReadsTheGridsTitlesAndNamesWhole()
{
    SCREEN_SESSION(session, 1);
    session.form().show();
    // Before the window is exposed the grid has no final size, and the widths read below would
    // mean nothing.
    QVERIFY(QTest::qWaitForWindowExposed(&session.form()));
    TVardelDBgrid *grid = session.form().DBGFrm();
    QHeaderView *header = grid->horizontalHeader();
    // As designed, the stored widths.
    QList<int> designed;
    for (int column = 0; column < grid->fieldCount(); ++column)
        designed << grid->columnWidth(column);
    // Columns 2 to 5 are the account and the counter-account with their names, each stored as 64.
    QCOMPARE(designed.mid(2, 4), QList<int>({ 64, 64, 64, 64 }));

    // A maximised window of a common screen.
    session.form().resize(1920, 1040);
    QCoreApplication::processEvents();
    // Confirms that the window system really granted the size; on a smaller area the titles and
    // names might not fit for reasons of room alone.
    QVERIFY(grid->viewport()->width() > 1800);
    int used = 0;
    for (int column = 0; column < grid->fieldCount(); ++column) {
        const QString title = grid->column(column)->titleCaption();
        // No title is cut short ("Conce…", "Cuenta …", "Nombre …").
        QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column), qPrintable(title));
        // Spare room may widen a column but never take from it, so every width is held against its
        // designed one.
        QVERIFY2(grid->columnWidth(column) >= designed.at(column), qPrintable(title));
        used += grid->columnWidth(column);
    }
    // The names took the room first, as far as their text goes.
    for (const int name : { 1, 3, 5, 7 })
        QCOMPARE(grid->columnWidth(name), grid->column(name)->wholeWidth());
    // The widths add up to the visible area exactly: less would leave a bare strip on the right,
    // more would call for sideways scrolling.
    QCOMPARE(used, grid->viewport()->width());
    // The stored widths stay what they were.
    QCOMPARE(grid->column(3)->width(), 64);

    // Back at a small size the columns must return to the widths noted at the start, so widening
    // leaves no trace.
    session.form().resize(715, 491);
    QCoreApplication::processEvents();
    QList<int> again;
    for (int column = 0; column < grid->fieldCount(); ++column)
        again << grid->columnWidth(column);
    QCOMPARE(again, designed);
}

void TestMaintenanceForm::gridTitlesAndCellsShowWholeInTheirTooltips()
{
    SCREEN_SESSION(session, 1);
    session.form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&session.form()));
    TVardelDBgrid *grid = session.form().DBGFrm();
    QHeaderView *header = grid->horizontalHeader();
    QCOMPARE(header->defaultAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    const int row = grid->currentIndex().row();
    QVERIFY(row >= 0);
    for (int column = 0; column < grid->fieldCount(); ++column) {
        const QString title = grid->column(column)->titleCaption();
        // Columns further right may lie outside the visible area. Scrolling comes before any
        // position is taken, because the header and cell coordinates below are relative to the
        // viewport and shift with it.
        grid->scrollTo(grid->model()->index(row, column));
        // The middle of the title is the left edge of the section plus half its width: a section
        // that starts at 128 and is 64 wide is pointed at in x 160.
        const QPoint middle(
            header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
            header->height() / 2);
        QCOMPARE(tooltipAt(header->viewport(), middle), title);
        const QString text = grid->model()->index(row, column).data().toString();
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        QCOMPARE(tooltipAt(grid->viewport(), cell.center()), text);
        // The width stays the column's own.
        QCOMPARE(grid->columnWidth(column), grid->column(column)->width());
    }
}

// Every sender is tried on every backend. The same command may be reached by a tool button or a
// menu action, and the flag says whether it should open the preview or print at once.
void TestMaintenanceForm::reportSenders_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("previews");
    for (Backend backend : availableBackends()) {
        QTest::newRow(rowName("the preview button previews", backend))
            << backend << "spbPreview" << true;
        QTest::newRow(rowName("the preview command previews", backend))
            << backend << "Imprimir3" << true;
        QTest::newRow(rowName("the report button prints", backend))
            << backend << "spbReporte" << false;
        QTest::newRow(rowName("the print command prints", backend))
            << backend << "Imprimir1" << false;
        QTest::newRow(rowName("the page command prints", backend))
            << backend << "PrepararPgina1" << false;
    }
}

void TestMaintenanceForm::printingWithoutAPrinterLetsTheClerkChooseOne_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("chosen");
    QTest::newRow("Imprimir on the toolbar, a printer chosen") << "spbReporte" << true;
    QTest::newRow("Archivo > Imprimir, a printer chosen") << "Imprimir1" << true;
    QTest::newRow("Archivo > Preparar Página, a printer chosen") << "PrepararPgina1" << true;
    QTest::newRow("Imprimir, the choice cancelled") << "spbReporte" << false;
}

void TestMaintenanceForm::printingWithoutAPrinterLetsTheClerkChooseOne()
{
    QFETCH(QString, sender);
    QFETCH(bool, chosen);
    // With a default printer the dialog under test would not be needed, so the case is skipped
    // instead of sending pages to a real device.
    if (!QPrinterInfo::defaultPrinterName().isEmpty())
        QSKIP("This machine has a default printer: printing needs no choice.");
    ScreenSession session(Backend::SQLite, 1);
    QVERIFY2(session.isValid(), qPrintable(session.errorString()));
    DtmReporte->loadCompany(1);
    PrinterSettings &settings = PrinterSettings::instance();
    // Both must be empty at the start, since a printer or file name left in the shared settings
    // would answer the question before the clerk is asked.
    QCOMPARE(settings.printerName(), QString());
    QCOMPARE(settings.outputFileName(), QString());

    QTemporaryDir folder;
    const QString printed = folder.filePath(QStringLiteral("impreso.pdf"));
    QString title;
    QString dialogName;
    ScreenTest::whenModalShown([&](QWidget *modal) {
        auto *dialog = qobject_cast<QPrintDialog *>(modal);
        // Any other window is closed and leaves the title empty, so the click can end and the
        // checks below report the failure.
        if (!dialog) {
            if (modal)
                modal->close();
            return;
        }
        title = dialog->windowTitle();
        dialogName = dialog->objectName();
        if (!chosen) {
            dialog->reject();
            return;
        }
        // The clerk picks the printer that writes a file, and names the file.
        auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
        QVERIFY(file);
        file->setText(printed);
        dialog->printer()->setOutputFileName(printed);
        dialog->accept();
    });
    // The data gives only a name, which may belong to a tool button or to a menu action; the
    // button is tried first.
    if (auto *button = session.form().findChild<QToolButton *>(sender))
        button->click();
    else
        session.form().findChild<QAction *>(sender)->trigger();

    QCOMPARE(session.shownErrors(), QStringList());
    QCOMPARE(dialogName, QStringLiteral("PrintDialogImpresora"));
    QCOMPARE(title, QStringLiteral("Elegir impresora"));
    // The file is the proof in both directions: it exists when a printer was chosen and is absent
    // when the choice was cancelled.
    QCOMPARE(QFile::exists(printed), chosen);
    if (chosen)
        QVERIFY(VardelTest::pdfText(printed).contains(QStringLiteral("Cantidad de registros")));
    // The listing's own settings stay.
    QCOMPARE(settings.orientation(), QPageLayout::Portrait);
    QCOMPARE(settings.copies(), 1);
    QCOMPARE(settings.outputFileName(), QString());
}

void TestMaintenanceForm::reportSenders()
{
    QFETCH(QString, sender);
    QFETCH(bool, previews);
    SCREEN_SESSION(session, 1);
    // The listing follows the active tab: the provisions.
    session.tabs().setCurrentIndex(2);
    DtmReporte->loadCompany(1);
    // The user is on a rule in the middle of the tab, neither the first nor the last.
    session.goToRow(2);
    const QString usersRule = session.currentKey();
    // The data set counts from 1 and the grid from 0, so the second rule is record 2 and grid row
    // 1.
    const int usersGridRow = session.form().DBGFrm()->currentIndex().row();
    QCOMPARE(usersGridRow, 1);

    QTemporaryDir folder;
    const QString printed = folder.filePath(QStringLiteral("impreso.pdf"));
    // Naming an output file sends the print into the temporary folder, where its text can be read
    // back.
    PrinterSettings::instance().setOutputFileName(printed);
    int previewPages = -1;
    bool previewShown = false;
    if (previews) {
        ScreenTest::whenModalShown([&](QWidget *modal) {
            auto *preview = qobject_cast<ReportPreview *>(modal);
            previewShown = preview != nullptr;
            if (preview) {
                previewPages = preview->pageCount();
                // The preview writes to the same file as the direct print, so the checks on the
                // text serve both ways.
                preview->exportPdfTo(printed);
            }
            if (modal)
                modal->close();
        });
    }
    if (auto *button = session.form().findChild<QToolButton *>(sender))
        button->click();
    else
        session.form().findChild<QAction *>(sender)->trigger();
    // The settings are a shared instance. Clearing the name keeps it from reaching later rows and
    // tests, which expect none.
    PrinterSettings::instance().setOutputFileName(QString());

    QVERIFY(session.shownErrors().isEmpty());
    QCOMPARE(previewShown, previews);
    if (previews)
        QCOMPARE(previewPages, 1);
    const QString text = VardelTest::pdfText(printed);
    QVERIFY2(text.contains(QStringLiteral("Cantidad de registros: 4")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("INDUSTRIAS ANDINAS DEL VALLE")));
    // The listing walked every rule; the grid is back on the user's.
    QCOMPARE(session.currentKey(), usersRule);
    QCOMPARE(session.rules().recNo(), 2);
    QCOMPARE(session.form().DBGFrm()->currentIndex().row(), usersGridRow);
}

void TestMaintenanceForm::printerSetupAnswerIsIgnored()
{
    SCREEN_SESSION(session, 1);
    bool dialogShown = false;
    ScreenTest::whenModalShown([&](QWidget *modal) {
        dialogShown = modal != nullptr;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    });
    // The handler is called directly with the form as sender. Through the menu action of the same
    // name it prints, as the report test shows; with this sender a dialog has to appear, and
    // cancelling it must raise no error.
    session.form().PrepararPgina1Click(&session.form());
    QVERIFY(dialogShown);
    QVERIFY(session.shownErrors().isEmpty());
}

void TestMaintenanceForm::editAreaLaysOutWithoutClippingOrOverlap()
{
    SCREEN_SESSION(session, 1);
    session.form().show();
    session.form().showEditArea();
    QWidget *area = session.form().editArea();
    QVERIFY(area->isVisible());
    // The tabs start at y 1 and are 80 high, so they end where the panel begins, at 81: the two
    // meet without a gap or an overlap.
    QCOMPARE(session.widget("PgCtrlTipo")->geometry(), QRect(24, 1, 571, 80));
    QCOMPARE(session.widget("PnlPrincipal")->geometry(), QRect(24, 81, 571, 178));

    // Captions fit their labels and tabs; the controls of one panel or page never overlap.
    const auto labels = area->findChildren<QLabel *>();
    for (QLabel *label : labels)
        QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->objectName()));
    QTabBar *bar = session.tabs().tabBar();
    for (int page = 0; page < bar->count(); ++page)
        QVERIFY(bar->tabRect(page).width()
            >= bar->fontMetrics().horizontalAdvance(bar->tabText(page).remove(u'&')));
    // The edit's lowest pixel row on its page is 17 + 22 - 1 = 38. Within the 80 of the page
    // control that leaves at most 42 for the tab bar; a taller one would push the edit out of
    // sight.
    QVERIFY(bar->height() + session.widget<TDBEdit>("DBEcod_conc")->geometry().bottom() <= 80);

    QList<QWidget *> containers { session.widget("PnlPrincipal") };
    for (int page = 0; page < 4; ++page)
        containers.append(session.tabs().widget(page));
    for (QWidget *container : containers) {
        QList<QWidget *> controls;
        // Only direct children are gathered, because geometries can be compared only within one
        // parent. Labels are left out here, having been measured above.
        for (QObject *child : container->children())
            if (auto *control = qobject_cast<QWidget *>(child);
                control && !qobject_cast<QLabel *>(control))
                controls.append(control);
        for (int i = 0; i < controls.size(); ++i)
            for (int j = i + 1; j < controls.size(); ++j)
                QVERIFY2(!controls[i]->geometry().intersects(controls[j]->geometry()),
                    qPrintable(controls[i]->objectName() + u' ' + controls[j]->objectName()));
        for (QWidget *control : controls)
            QVERIFY2(
                container->rect().contains(control->geometry()), qPrintable(control->objectName()));
    }

    // For a look at the screen: VARDEL_SCREENSHOT_DIR names a folder that receives the tabs.
    const QString folder = qEnvironmentVariable("VARDEL_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QApplication::processEvents();
        for (int page = 0; page < 4; ++page) {
            session.tabs().setCurrentIndex(page);
            // The page number and the row's tag go into the file name, so page 2 gives a name
            // starting with "tab2-" and the backends do not overwrite each other's pictures.
            session.form().grab().save(QStringLiteral("%1/tab%2-%3.png")
                                           .arg(folder)
                                           .arg(page)
                                           .arg(QTest::currentDataTag()));
        }
        session.form().showGrid();
        session.form().grab().save(
            QStringLiteral("%1/grid-%2.png").arg(folder, QTest::currentDataTag()));
    }
}

QTEST_MAIN(TestMaintenanceForm)
#include "tst_maintenanceform.moc"
