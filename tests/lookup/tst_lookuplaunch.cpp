/*
 * Checks the lookup dialog from its construction to the moment it closes: layout and stored
 * settings, the statements a launch runs, the optional criteria step, and how each way of ending
 * decides the result. Layout tests build a bare TCaptura and need no database. The launch tests
 * configure a Fixture and call runLookup, which blocks in the dialog and hands control to a
 * callback once it waits for the user. A launch opens CdsTmp first with a condition that yields no
 * rows, then with the plain statement. Since CdsTmp is closed when the launch returns, rows must
 * be read inside the callback.
 */
#include "LookupFixture.h"

#include "FormatSettings.h"
#include "QbeCriteriaDialog.h"
#include "TDataSource.h"
#include "TVNavegador.h"
#include "TVSDBQbe.h"
#include "TVardelDBgrid.h"
#include "TVsCmbCodigo.h"
#include "Ugnnorma.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

using namespace VardelTest;
using namespace LookupTest;

namespace {

// Counts straight from the table, bypassing the dialog and the server, to have an independent
// figure. Returns -1 if the query gives no row.
int accountsOf(Database &database, int company)
{
    QSqlQuery query(database.connection());
    query.exec(QStringLiteral("SELECT COUNT(*) FROM NM_CTACO WHERE COD_EMPR = %1").arg(company));
    return query.next() ? query.value(0).toInt() : -1;
}

} // namespace

// Slots run in the order declared, each after its _data partner where it has one. Some tests
// change process-wide state, such as the short date format, and must put it back themselves.
class TestLookupLaunch : public QObject {
    Q_OBJECT
private slots:
    void theDialogIsLaidOutAsStored_data();
    void theDialogIsLaidOutAsStored();
    void theDialogKeepsItsStoredSettings();
    void aDialogWhoseWidgetsWaitHasThemAsStoredWhenNeeded_data();
    void aDialogWhoseWidgetsWaitHasThemAsStoredWhenNeeded();
    void theLabelsReadInSpanish_data();
    void theLabelsReadInSpanish();
    void theDialogRendersTidily();
    void theEmptyRunFollowsTheWhereScan_data();
    void theEmptyRunFollowsTheWhereScan();
    void theCompanyInTheStatementSelectsTheRows_data();
    void theCompanyInTheStatementSelectsTheRows();
    void aBlankShortDateFormatBecomesDayMonthYearForTheProcess_data();
    void aBlankShortDateFormatBecomesDayMonthYearForTheProcess();
    void aButtonWithTagOneOpensTheCriteriaFirst_data() { addBackendRows(); }
    void aButtonWithTagOneOpensTheCriteriaFirst();
    void theWayTheDialogEndsDecidesTheResult_data();
    void theWayTheDialogEndsDecidesTheResult();
    void aTaxNumberColumnIsANumberFromTheEmptyRunOn_data();
    void aTaxNumberColumnIsANumberFromTheEmptyRunOn();
    void aStatementTheServerRefusesNeverShowsTheDialog();
    void eachLaunchStartsFromClearedWorkingLists();
};

// Positions are relative to the parent widget. The four buttons are therefore measured inside
// Panel2, and ImgVardel inside sistemas, not from the dialog's corner.
void TestLookupLaunch::theDialogIsLaidOutAsStored_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("the field chooser sits under its label")
        << "CmbCampos" << QRect(13, 23, 190, 21);
    // The box starts where the chooser ends (13 + 190 = 203) and ends with the grid (203 + 356 =
    // 559 = 13 + 546).
    QTest::newRow("the search box spans the grid's width")
        << "edtBusqueda" << QRect(203, 23, 356, 21);
    QTest::newRow("the value box sits beside it") << "edtValor" << QRect(560, 23, 121, 21);
    QTest::newRow("the value button closes the top row")
        << "SpeedButton1" << QRect(681, 19, 28, 28);
    QTest::newRow("the grid fills the left") << "DBGrid1" << QRect(13, 50, 546, 327);
    // Right-aligned with the grid: 291 + 268 = 559.
    QTest::newRow("the navigator sits under the grid's right end")
        << "VNavegador1" << QRect(291, 378, 268, 28);
    QTest::newRow("the button panel is on the right") << "Panel2" << QRect(565, 50, 145, 148);
    QTest::newRow("Accept is the first button") << "BitBtnAceptar" << QRect(26, 13, 92, 29);
    QTest::newRow("Cancel is the second") << "BitBtn2" << QRect(26, 44, 92, 29);
    QTest::newRow("the query button is the third") << "VSDBQbe1" << QRect(26, 76, 92, 29);
    QTest::newRow("Help is the last") << "BitBtn3" << QRect(26, 107, 92, 29);
    QTest::newRow("the version panel is under the buttons")
        << "sistemas" << QRect(565, 199, 145, 117);
    QTest::newRow("the logo fills the version panel's top") << "ImgVardel" << QRect(3, 15, 138, 48);
}

// Widgets are found by object name, so renaming one breaks its row. The dialog is neither launched
// nor shown; the geometry must already hold after construction.
void TestLookupLaunch::theDialogIsLaidOutAsStored()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    TCaptura dialog;
    auto *widget = dialog.findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), geometry);
    QCOMPARE(dialog.size(), QSize(721, 409));
}

// The two ways that make a dialog built with WhenNeeded create its widgets: asking for one through
// an accessor, or showing the dialog.
void TestLookupLaunch::aDialogWhoseWidgetsWaitHasThemAsStoredWhenNeeded_data()
{
    QTest::addColumn<bool>("byShowing"); // else by an accessor
    QTest::newRow("asked for one of them") << false;
    QTest::newRow("shown") << true;
}

// Widgets created late must end up exactly as those created at once, so the figures repeat the
// ones in the layout and settings tests.
void TestLookupLaunch::aDialogWhoseWidgetsWaitHasThemAsStoredWhenNeeded()
{
    QFETCH(bool, byShowing);
    Application();
    // Shown without a launch, the dialog says that its query has no dataset.
    ShownErrors shown;
    TCaptura dialog(nullptr, TCaptura::Widgets::WhenNeeded);
    // The dialog's own name is set from the start, before any child exists.
    QCOMPARE(dialog.objectName(), QStringLiteral("Captura"));
    // Shows that creation really was put off; without this check the rest would pass for a dialog
    // built in full.
    QCOMPARE(dialog.findChild<QWidget *>(QStringLiteral("DBGrid1")), nullptr);
    if (byShowing) {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    } else {
        // Asking for one widget creates the others too: the grid looked up below was not the one
        // requested.
        QVERIFY(dialog.edtBusqueda());
    }
    auto *grid = dialog.findChild<QWidget *>(QStringLiteral("DBGrid1"));
    QVERIFY(grid);
    QCOMPARE(grid->geometry(), QRect(13, 50, 546, 327));
    QCOMPARE(dialog.size(), QSize(721, 409));
    QCOMPARE(dialog.font().pixelSize(), 11);
    // An accessor creates the widgets without showing the dialog, so they are visible only in the
    // row that called show.
    QCOMPARE(grid->isVisible(), byShowing);
    QCOMPARE(dialog.BitBtnAceptar()->isVisible(), byShowing);
}

// The accent in one label and its absence in another are both expected; making the spelling
// uniform would fail a row.
void TestLookupLaunch::theLabelsReadInSpanish_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("the field chooser's label") << "Label1" << QStringLiteral("Campo");
    QTest::newRow("the search box's label, with its accent")
        << "Label2" << QStringLiteral("Búsqueda Incremental");
    QTest::newRow("the value box's label, as the suite writes it")
        << "Label3" << QStringLiteral("Busqueda por Valor");
}

void TestLookupLaunch::theLabelsReadInSpanish()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    TCaptura dialog;
    auto *label = dialog.findChild<QLabel *>(name);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
}

// Covers the properties a launch relies on but does not have to set: buttons, colours, the links
// between grid, navigator and dataset, and the tab order.
void TestLookupLaunch::theDialogKeepsItsStoredSettings()
{
    TCaptura dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("Captura"));
    // Without a system menu or a close button in the title bar, the user leaves through the
    // dialog's own buttons and keys.
    QVERIFY(!(dialog.windowFlags() & Qt::WindowSystemMenuHint));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(dialog.font().pixelSize(), 11);

    QCOMPARE(dialog.BitBtnAceptar()->text(), QStringLiteral("Aceptar"));
    QVERIFY(dialog.BitBtnAceptar()->isDefault());
    QCOMPARE(dialog.BitBtn2()->text(), QStringLiteral("Cancelar"));
    QCOMPARE(dialog.BitBtn3()->text(), QStringLiteral("Ayuda"));
    // The five trailing blanks belong to the caption and are compared too.
    QCOMPARE(dialog.VSDBQbe1()->text(), QStringLiteral("Query     "));
    QCOMPARE(dialog.VSDBQbe1()->toolTip(), QStringLiteral("Query By Example"));
    QVERIFY(dialog.VSDBQbe1()->isFlat());
    QVERIFY(!dialog.VSDBQbe1()->permiteFiltro());
    QVERIFY(dialog.VSDBQbe1()->refrescar());
    QVERIFY(dialog.VSDBQbe1()->sqlUpperCase());
    QCOMPARE(dialog.ImgVardel()->toolTip(), QStringLiteral("Acerca de Vardel"));
    QCOMPARE(dialog.LblVersion()->alignment(), Qt::AlignCenter);
    QCOMPARE(dialog.LblVersion()->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    QCOMPARE(dialog.CmbCampos()->maxVisibleItems(), 15);

    TVardelDBgrid *grid = dialog.DBGrid1();
    QVERIFY(grid->isReadOnly());
    QVERIFY(!grid->horizontalHeader()->isHidden());
    QVERIFY(!grid->verticalHeader()->isHidden());
    QVERIFY(grid->tabKeyNavigation());
    QCOMPARE(grid->colorFilaA(), QColor(Qt::white));
    // This colour and the focus colour come from the palette, so they are compared with the
    // dialog's palette rather than with fixed values that would depend on the desktop theme.
    QCOMPARE(grid->colorFilaB(), dialog.palette().color(QPalette::ToolTipBase));
    QCOMPARE(grid->colorFoco(), dialog.palette().color(QPalette::Highlight));
    // Grid and navigator share Datos1, which points to CdsTmp. That is why moving in either one
    // changes the record that Accept takes.
    QCOMPARE(grid->dataSource(), dialog.Datos1());
    QCOMPARE(dialog.Datos1()->dataSet(), dialog.CdsTmp());

    TVNavegador *navigator = dialog.VNavegador1();
    // Movement buttons and nothing else: the list is for choosing, so there is no way to insert,
    // delete or post from it.
    QCOMPARE(navigator->visibleButtons(),
        TVNavegador::First | TVNavegador::Prior | TVNavegador::Next | TVNavegador::Last);
    QVERIFY(navigator->isFlat());
    QCOMPARE(navigator->dataSource(), dialog.Datos1());

    // Before a launch the dataset has a provider name but no server, statement or fields.
    SClientDataSet *temporary = dialog.CdsTmp();
    QCOMPARE(temporary->providerName(), QStringLiteral("DtsPTemporal"));
    QCOMPARE(temporary->company(), 0);
    QVERIFY(!temporary->sAuditFields());
    QVERIFY(!temporary->remoteServer());
    QVERIFY(temporary->commandText().isEmpty());
    QCOMPARE(temporary->fieldCount(), 0);

    // Tab order: the button panel, the chooser, the two boxes, the grid.
    QList<QWidget *> order;
    // The focus chain is a ring, so the walk ends on coming back to Accept. It also passes labels,
    // panels and the dialog itself, which the TabFocus test leaves out.
    QWidget *widget = dialog.BitBtnAceptar();
    do {
        if (widget->focusPolicy() & Qt::TabFocus)
            order << widget;
        widget = widget->nextInFocusChain();
    } while (widget != dialog.BitBtnAceptar());
    // The query button, the navigator and the value button are absent, so they must not take focus
    // by Tab.
    const QList<QWidget *> expected { dialog.BitBtnAceptar(), dialog.BitBtn2(), dialog.BitBtn3(),
        dialog.CmbCampos(), dialog.edtBusqueda(), dialog.edtValor(), grid };
    // Names are compared instead of pointers so that a failure prints a readable order; a widget
    // without a name is shown by its class.
    QStringList names;
    for (const QWidget *each : order)
        names << (each->objectName().isEmpty()
                ? QString::fromLatin1(each->metaObject()->className())
                : each->objectName());
    QStringList expectedNames;
    for (const QWidget *each : expected)
        expectedNames << each->objectName();
    QCOMPARE(names.join(u','), expectedNames.join(u','));
}

// By default just the size is checked; the picture is saved for a person to look at when the
// environment variable names a folder.
void TestLookupLaunch::theDialogRendersTidily()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    Fixture fixture(database);
    fixture.accountLookup(1);
    QImage image;
    // The grab has to happen while the dialog is up. The callback leaves it open, so runLookup
    // cancels it and the result is of no interest.
    fixture.runLookup([&](TCaptura &dialog) { image = dialog.grab().toImage(); });
    // A grabbed image is measured in device pixels, so this equals the dialog's size at a pixel
    // ratio of 1.
    QCOMPARE(image.size(), QSize(721, 409));
    const QString folder = qEnvironmentVariable("VARDEL_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QVERIFY(image.save(QDir(folder).filePath(QStringLiteral("lookup.png"))));
}

// The choice between AND and WHERE rests on finding the letters "where" anywhere in the statement,
// in any case, even inside "elsewhere" or a nested query. Those two statements end in HAVING, so
// the added AND extends that condition and the SQL stays valid.
void TestLookupLaunch::theEmptyRunFollowsTheWhereScan_data()
{
    // Must come before the other columns, because each row streams its backend first.
    addBackendColumn();
    QTest::addColumn<QStringList>("statement");
    QTest::addColumn<QString>("clause");
    QTest::addColumn<int>("queryTag");
    QTest::addColumn<int>("rows");
    struct Case {
        const char *name;
        QStringList statement;
        const char *clause;
        int rows;
    };
    // The demo has four companies; its charts hold 24 accounts each, the fourth's one group more.
    const QList<Case> cases {
        { "a lower-case where joins with AND",
            { "select cod_cuen, nom_cuen", "from nm_ctaco", "where cod_empr = 1" }, " AND 1=0",
            24 },
        { "an upper-case WHERE joins with AND",
            { "SELECT COD_CUEN, NOM_CUEN", "FROM NM_CTACO", "WHERE COD_EMPR = 2" }, " AND 1=0",
            24 },
        { "a mixed-case Where joins with AND",
            { "select cod_cuen, nom_cuen from nm_ctaco Where cod_empr = 3" }, " AND 1=0", 24 },
        { "the letters inside a longer word join with AND",
            { "select cod_empr as elsewhere", "from nm_ctaco", "group by cod_empr",
                "having count(*) > 0" },
            " AND 1=0", 4 },
        { "a where inside a nested statement joins with AND",
            { "select x.cod_empr from (select cod_empr from nm_ctaco where cod_cuen = '510506') x",
                "group by x.cod_empr having count(*) > 0" },
            " AND 1=0", 4 },
        { "a statement without the letters gets its own WHERE",
            { "select cod_cuen, nom_cuen", "from nm_ctaco" }, " WHERE 1=0", 97 },
    };
    // Every case runs on every available backend. The expected tag follows from the clause's
    // second character: " AND 1=0" has an A and gives 1, " WHERE 1=0" has a W and gives 0. The
    // unfiltered case lists all companies: 3 x 24 + 25 = 97 rows.
    for (const Backend backend : availableBackends())
        for (const Case &item : cases)
            QTest::newRow(rowName(item.name, backend))
                << backend << item.statement << QString::fromLatin1(item.clause)
                << (item.clause[1] == 'A' ? 1 : 0) << item.rows;
}

// Follows a launch through its two openings: the statement plus a false condition, which yields
// the columns without rows, and then the statement as it stands.
void TestLookupLaunch::theEmptyRunFollowsTheWhereScan()
{
    QFETCH(QStringList, statement);
    QFETCH(QString, clause);
    QFETCH(int, queryTag);
    QFETCH(int, rows);
    VARDEL_TEST_DATABASE(database, Content::Demo);
    Fixture fixture(database);
    fixture.accountLookup(1);
    fixture.button.setSql(statement);
    // Some of the statements do not select cod_cuen, so the variable accountLookup set is dropped.
    fixture.button.setVariables({});

    // The statements CdsTmp opened with, in order.
    QStringList opened;
    SClientDataSet *temporary = fixture.dialog.CdsTmp();
    QObject listening; // gone before the locals its connections write
    // The state can change more than once under one statement, so a text equal to the last one
    // noted is skipped. The list thus holds changes of statement, not single signals.
    connect(temporary, &DataSet::stateChanged, &listening, [&] {
        if (temporary->isActive()
            && (opened.isEmpty() || opened.last() != temporary->commandText()))
            opened << temporary->commandText();
    });
    int rowsShown = -1;
    fixture.runLookup([&](TCaptura &dialog) { rowsShown = dialog.CdsTmp()->recordCount(); });

    QCOMPARE(fixture.dialog.VSDBQbe1()->tag(), queryTag);
    QCOMPARE(opened.size(), 2);
    // The lines are joined with CR LF, and one more follows the last line. The added clause
    // therefore starts a line of its own: "where cod_empr = 1", a line break, then " AND 1=0".
    const QString text = statement.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    QCOMPARE(opened.at(0), text + clause);
    QCOMPARE(opened.at(1), text);
    QCOMPARE(rowsShown, rows);
    // The launch closes the dataset before returning, though its command text stays readable.
    QVERIFY(!temporary->isActive());
}

// Companies 0 and -2 are ordinary values in the statement that match no account; they must give an
// empty list, not an error.
void TestLookupLaunch::theCompanyInTheStatementSelectsTheRows_data()
{
    addBackendColumn();
    QTest::addColumn<int>("company");
    QTest::addColumn<bool>("rows");
    for (const Backend backend : availableBackends()) {
        QTest::newRow(rowName("company 1 lists its accounts", backend)) << backend << 1 << true;
        QTest::newRow(rowName("company 3 lists its own accounts", backend)) << backend << 3 << true;
        QTest::newRow(rowName("company 0 lists nothing", backend)) << backend << 0 << false;
        QTest::newRow(rowName("a negative company lists nothing", backend))
            << backend << -2 << false;
    }
}

// The company comes from the button's statement alone, and whether any rows came back decides if
// Accept is enabled.
void TestLookupLaunch::theCompanyInTheStatementSelectsTheRows()
{
    QFETCH(int, company);
    QFETCH(bool, rows);
    VARDEL_TEST_DATABASE(database, Content::Demo);
    Fixture fixture(database);
    fixture.accountLookup(company);
    int shown = -1;
    bool acceptEnabled = false;
    fixture.runLookup([&](TCaptura &dialog) {
        shown = dialog.CdsTmp()->recordCount();
        acceptEnabled = dialog.BitBtnAceptar()->isEnabled();
    });
    // Sections count from 0, so 2 picks the third line, the WHERE that accountLookup wrote. This
    // works after the lookup because closing keeps the command text.
    QCOMPARE(fixture.dialog.CdsTmp()->commandText().section(QStringLiteral("\r\n"), 2, 2),
        QStringLiteral("where cod_empr = ") + QString::number(company));
    QCOMPARE(shown, rows ? accountsOf(fixture.database(), company) : 0);
    // Guards the comparison above: with rows expected, two equal counts of 0 or -1 would otherwise
    // pass.
    QVERIFY(!rows || shown > 0);
    QCOMPARE(acceptEnabled, rows);
    QCOMPARE(fixture.dialog.VSDBQbe1()->tag(), 1);
}

// Only a blank format is replaced; a format that says something, even in another order, is left
// alone.
void TestLookupLaunch::aBlankShortDateFormatBecomesDayMonthYearForTheProcess_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("an empty format becomes day/month/year")
        << QString() << QStringLiteral("dd/MM/yyyy");
    QTest::newRow("a format of blanks becomes day/month/year")
        << QStringLiteral("   ") << QStringLiteral("dd/MM/yyyy");
    QTest::newRow("a format of its own stays")
        << QStringLiteral("yyyy-MM-dd") << QStringLiteral("yyyy-MM-dd");
}

// The launch changes the format for the whole process and does not put it back, so it is read both
// during and after the lookup.
void TestLookupLaunch::aBlankShortDateFormatBecomesDayMonthYearForTheProcess()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    // Saved before the test sets its own, for the tests that run later in the same process.
    const QString processFormat = ShortDateFormat();
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    Fixture fixture(database);
    fixture.accountLookup(1);
    SetShortDateFormat(before);
    QString duringLookup;
    fixture.runLookup([&](TCaptura &) { duringLookup = ShortDateFormat(); });
    const QString afterLookup = ShortDateFormat();
    // Restored ahead of the comparisons, because a failing QCOMPARE returns at once and would
    // leave the changed format behind.
    SetShortDateFormat(processFormat);
    QCOMPARE(duringLookup, after);
    QCOMPARE(afterLookup, after);
    // The query button must use the same format as the process, so that dates in criteria are
    // written alike.
    QCOMPARE(fixture.dialog.VSDBQbe1()->formatoFecha(), after);
    QVERIFY(fixture.dialog.VSDBQbe1()->usarFormatoFecha());
}

// With tag 1 the criteria dialog opens between the empty run and the full one, and the criteria
// then narrow the rows the lookup shows.
void TestLookupLaunch::aButtonWithTagOneOpensTheCriteriaFirst()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    Fixture fixture(database);
    fixture.accountLookup(1);
    fixture.button.setTag(1);
    TCaptura &dialog = fixture.dialog;

    int rowsWhileCriteria = -1;
    bool criteriaShown = false;
    QObject listening; // gone before the locals its connections write
    // Answers the criteria dialog from its own signal, since it blocks the launch. Left
    // unanswered, runLookup would close it after 20 seconds.
    connect(dialog.VSDBQbe1(), &TVSDBQbe::criteriaDialogShown, &listening,
        [&](QbeCriteriaDialog *criteria) {
            criteriaShown = true;
            // At this point just the empty run has been opened, so the count is 0; the full list
            // is not fetched before the criteria are known.
            rowsWhileCriteria = dialog.CdsTmp()->recordCount();
            QVERIFY(criteria->setCriterion(
                QStringLiteral("cod_cuen"), QbeOperator::StartsWith, QStringLiteral("2370")));
            criteria->accept();
        });
    QStringList codes;
    bool acceptEnabled = false;
    fixture.runLookup([&](TCaptura &shown) {
        acceptEnabled = shown.BitBtnAceptar()->isEnabled();
        // Reads the rows while the dialog waits, as the dataset is closed when runLookup returns.
        for (shown.CdsTmp()->first(); !shown.CdsTmp()->eof(); shown.CdsTmp()->next())
            codes << currentText(shown, QStringLiteral("cod_cuen"));
    });
    QVERIFY(criteriaShown);
    QCOMPARE(rowsWhileCriteria, 0);
    // The accounts of company 1 starting with 2370, in the order shown; an account such as 510530
    // must be filtered out.
    QCOMPARE(codes, QStringList({ "237005", "237010", "237030", "237045" }));
    QVERIFY(acceptEnabled);
    QVERIFY(!dialog.boAbrir());
}

// Endings that accept replace the values list with the chosen code; the others must leave
// "anterior" in it.
void TestLookupLaunch::theWayTheDialogEndsDecidesTheResult_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("valores");
    const QStringList chosen { QStringLiteral("510530") };
    const QStringList untouched { QStringLiteral("anterior") };
    QTest::newRow("the Accept button accepts") << "accept" << true << chosen;
    QTest::newRow("the Enter key accepts") << "enter" << true << chosen;
    QTest::newRow("a double click accepts though the dialog ends with Cancel")
        << "double click" << true << chosen;
    QTest::newRow("the Cancel button keeps the values list") << "cancel" << false << untouched;
    QTest::newRow("the Esc key keeps the values list") << "escape" << false << untouched;
}

// The value MostrarCaptura returns and the dialog's own result code are checked apart, because
// they differ for a double click.
void TestLookupLaunch::theWayTheDialogEndsDecidesTheResult()
{
    QFETCH(QString, ending);
    QFETCH(bool, result);
    QFETCH(QStringList, valores);
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    Fixture fixture(database);
    fixture.accountLookup(1);
    fixture.button.setValores({ QStringLiteral("anterior") });
    // Stays at -1 if finished does not come, which matches neither Accepted nor Rejected.
    int modalResult = -1;
    QObject listening; // gone before the locals its connections write
    connect(&fixture.dialog, &QDialog::finished, &listening, [&](int code) { modalResult = code; });

    const bool accepted = fixture.runLookup([&](TCaptura &dialog) {
        QVERIFY(dialog.CdsTmp()->locate(QStringLiteral("cod_cuen"), QStringLiteral("510530")));
        if (ending == QLatin1String("accept")) {
            dialog.BitBtnAceptar()->click();
        } else if (ending == QLatin1String("enter")) {
            dialog.edtBusqueda()->setFocus();
            // The key goes to the search box, not to a button; Accept is the dialog's default
            // button.
            QTest::keyClick(dialog.edtBusqueda(), Qt::Key_Return);
        } else if (ending == QLatin1String("double click")) {
            TVardelDBgrid *grid = dialog.DBGrid1();
            // Record numbers start at 1 and model rows at 0, so record 5 is row 4.
            const QModelIndex cell = grid->model()->index(dialog.CdsTmp()->recNo() - 1, 0);
            // An item view receives its mouse events on the viewport, and visualRect gives
            // coordinates within it.
            QTest::mouseDClick(
                grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        } else if (ending == QLatin1String("cancel")) {
            dialog.BitBtn2()->click();
        } else {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        }
        // The ending itself must have closed the dialog. Otherwise runLookup would cancel it after
        // the callback and hide that nothing happened.
        QVERIFY(!dialog.isVisible());
    });
    QCOMPARE(accepted, result);
    QCOMPARE(fixture.button.valores(), valores);
    // The global flag is what marks a double click as an acceptance, since the result code alone
    // would read as a cancel.
    QCOMPARE(gBoDobleClic, ending == QLatin1String("double click"));
    // Accepted is expected for the button and the Enter key. For a double click result is true,
    // yet the code must be Rejected.
    QCOMPARE(modalResult,
        int(result && ending != QLatin1String("double click") ? QDialog::Accepted
                                                              : QDialog::Rejected));
}

// A plain column has its type even without rows. For an expression that is expected while empty on
// PostgreSQL alone; elsewhere the type is checked once there are rows.
void TestLookupLaunch::aTaxNumberColumnIsANumberFromTheEmptyRunOn_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("typedWhileEmpty"); // a column is; an expression has no row to say
    for (Backend backend : availableBackends()) {
        QTest::newRow(rowName("a column under an alias", backend).constData())
            << backend << QStringLiteral("nit_prov as nit") << true;
        QTest::newRow(rowName("an expression over the column", backend).constData())
            << backend << QStringLiteral("nit_prov + 0 as nit") << (backend == Backend::PostgreSQL);
    }
}

// The column must be numeric as soon as it is known, so the type is read twice: while the criteria
// dialog stands over the empty run, and again with the rows loaded.
void TestLookupLaunch::aTaxNumberColumnIsANumberFromTheEmptyRunOn()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    QFETCH(QString, column);
    QFETCH(bool, typedWhileEmpty);
    Fixture fixture(database);
    fixture.button.setSql({ QStringLiteral("select cod_prov, nom_prov, ") + column,
        QStringLiteral("from nm_bepro"), QStringLiteral("where cod_empr = 1 and ind_prov = 'A'") });
    fixture.button.setVariables({ QStringLiteral("cod_prov") });
    fixture.button.setDestino({ QStringLiteral("cod_conc") });
    fixture.button.setTitulos(
        { QStringLiteral("Código"), QStringLiteral("Nombre"), QStringLiteral("Nit") });
    // Makes the criteria dialog open, which gives the test a moment at which the empty run is
    // still the open one.
    fixture.button.setTag(1);
    TCaptura &dialog = fixture.dialog;

    // Starts without a value, so a handler that did not run is told apart from any real field
    // type.
    std::optional<FieldType> typeWhileEmpty;
    QObject listening; // gone before the locals its connections write
    connect(dialog.VSDBQbe1(), &TVSDBQbe::criteriaDialogShown, &listening,
        [&](QbeCriteriaDialog *criteria) {
            typeWhileEmpty = dialog.CdsTmp()->fieldByName(QStringLiteral("nit"))->dataType();
            // Accepted without criteria, so the full statement runs unrestricted.
            criteria->accept();
        });
    std::optional<FieldType> typeWithRows;
    QString shown;
    QVariant alignment;
    fixture.runLookup([&](TCaptura &lookup) {
        typeWithRows = lookup.CdsTmp()->fieldByName(QStringLiteral("nit"))->dataType();
        // Column 2 is the third one selected, the tax number.
        const QModelIndex first = lookup.DBGrid1()->model()->index(0, 2);
        shown = first.data().toString();
        alignment = first.data(Qt::TextAlignmentRole);
    });
    // Checked before the value is used, as reading an empty optional is undefined.
    QVERIFY(typeWhileEmpty.has_value());
    if (typedWhileEmpty)
        QCOMPARE(*typeWhileEmpty, FieldType::Float);
    QVERIFY(typeWithRows.has_value());
    QCOMPARE(*typeWithRows, FieldType::Float);
    // The role also carries vertical alignment; the mask keeps the horizontal part for the
    // comparison.
    QCOMPARE(alignment.value<Qt::Alignment>() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // The float must appear as plain digits, without decimals, exponent or thousands separators.
    QCOMPARE(shown, QStringLiteral("899999034"));
}

// The failure of the statement must reach the caller of MostrarCaptura as an exception, before any
// dialog is up.
void TestLookupLaunch::aStatementTheServerRefusesNeverShowsTheDialog()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    Fixture fixture(database);
    fixture.accountLookup(1);
    fixture.button.setSql({ QStringLiteral("select cod_cuen from nm_no_existe"),
        QStringLiteral("where cod_empr = 1") });
    bool shown = false;
    QObject listening; // gone before the locals its connections write
    // Any dialog run and then closed would emit finished, so this flag staying false means that it
    // did not get that far.
    connect(&fixture.dialog, &QDialog::finished, &listening, [&] { shown = true; });
    // Calls the dialog directly instead of through runLookup, which waits for a dialog to act on
    // and would warn that none came.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, fixture.dialog.MostrarCaptura(&fixture.button));
    QVERIFY(!shown);
    QVERIFY(!fixture.dialog.isVisible());
}

// One dialog serves two launches with different definitions; nothing of the first may show in the
// second.
void TestLookupLaunch::eachLaunchStartsFromClearedWorkingLists()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    Fixture fixture(database);
    fixture.accountLookup(1);
    // Accepts the first row, so that the dialog's values list is not empty when the second launch
    // begins.
    fixture.runLookup([](TCaptura &dialog) { dialog.BitBtnAceptar()->click(); });
    QCOMPARE(fixture.dialog.valores().size(), 1);

    fixture.expenseLookup(1);
    // Two destinations against one variable give the lists different lengths, so a line left over
    // from the first launch or a mix-up between them would show.
    fixture.button.setDestino({ QStringLiteral("cod_gast"), QStringLiteral("otro") });
    QStringList variablesShown;
    QStringList destinoShown;
    QStringList valoresShown;
    QString caption;
    // The lists are copied while the dialog waits, before accepting has rewritten them; the names
    // are therefore still in lower case as the button gave them.
    fixture.runLookup([&](TCaptura &dialog) {
        variablesShown = dialog.variables();
        destinoShown = dialog.destino();
        valoresShown = dialog.valores();
        caption = dialog.windowTitle();
    });
    QCOMPARE(variablesShown, QStringList({ "cod_gast" }));
    QCOMPARE(destinoShown, QStringList({ "cod_gast", "otro" }));
    QCOMPARE(valoresShown, QStringList());
    QCOMPARE(caption, QStringLiteral(" Lista de Gastos"));
    // The globals still refer to the latest launch after it has ended: its button and its column
    // titles.
    QCOMPARE(gBtnActual.data(), &fixture.button);
    QCOMPARE(gSlTitulos, fixture.button.titulos());
    QVERIFY(!fixture.dialog.CdsTmp()->isActive());
}

// Provides a main with a QApplication for the dialogs; the moc output is included below because
// the test class is declared in this source file.
QTEST_MAIN(TestLookupLaunch)
#include "tst_lookuplaunch.moc"
