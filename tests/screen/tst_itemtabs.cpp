/*
 * Exercises the item-type tabs of a payroll rules screen with Qt Test, from the bare page control
 * up to the whole form. The first two tests check the signals a page switch raises, while the
 * others open a ScreenSession, switch tabs and compare the filter, the visible rows, the record
 * count, the column title and the remembered row. A page index ties it together: it picks the tab,
 * the entry of demoTabs and the bookmark read through currentRec(). The letter in view is also
 * read from the global gStTipoConc, which has to follow each switch.
 */
#include "ScreenSession.h"

#include "Database.h"
#include "ItemType.h"
#include "TColumn.h"
#include "TVNavegador.h"
#include "TVardelDBgrid.h"
#include "ViewActions.h"

#include <QHeaderView>
#include <QLabel>
#include <QTabBar>
#include <QToolButton>

using namespace VardelTest;
using ScreenTest::ScreenSession;

namespace {

// What a tab must show of company 1's demo rules.
struct TabView {
    // The value of tip_conc that the tab's filter lets through.
    QString letter;
    // Expected caption of grid column 1, which changes with the tab.
    QString title;
    // Number of rows the tab shows before a test adds or removes rules.
    int count;
};

// Indexed by page number, so the order must be that of the tabs: demoTabs[2] describes page 2,
// letter P with 4 rows. A change to company 1's demo rules needs the counts here to change with
// it.
const TabView demoTabs[] = {
    { QStringLiteral("C"), QStringLiteral("Nombre Concepto"), 9 },
    { QStringLiteral("A"), QStringLiteral("Nombre Parafiscal"), 3 },
    { QStringLiteral("P"), QStringLiteral("Nombre Provisión"), 4 },
    { QStringLiteral("O"), QStringLiteral("Nombre Otros"), 2 },
};

// Writes a rule straight into the table, past the form and its data set, so that it can carry a
// letter no tab stands for. The row belongs to company 1, and an open data set has to be closed
// and opened again before it can show the row.
void addRuleOfLetter(Database &database, const QString &letter)
{
    const auto statement = database.prepare(QStringLiteral(
        "INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_GAST, TIP_CONC, ACT_USUA, ACT_HORA, ACT_ESTA) "
        "VALUES (1, 1, '510506', 10, :L, 'ADMIN', :H, 'A')"));
    database.execute(*statement,
        { { QStringLiteral("L"), FieldType::String, letter },
            { QStringLiteral("H"), FieldType::DateTime,
                QDateTime(QDate(2024, 2, 1), QTime(9, 0)) } });
    statement->finish();
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot named like another plus "_data"
// runs before it and supplies its rows. A new test that reads a backend therefore needs such a
// partner.
class TestItemTabs : public QObject {
    Q_OBJECT

private slots:
    void pageControlAnnouncesEverySwitchInTwoSteps_data();
    void pageControlAnnouncesEverySwitchInTwoSteps();
    void pageControlKeepsThePageWhenTheSwitchIsRefused();

    void everyTabShowsItsRulesCountAndTitle_data();
    void everyTabShowsItsRulesCountAndTitle();
    void lettersOutsideTheFourTabsAreNeverShown_data();
    void lettersOutsideTheFourTabsAreNeverShown();
    void switchingBackAndForthKeepsEveryTabOnItsRow_data() { addBackendRows(); }
    void switchingBackAndForthKeepsEveryTabOnItsRow();
    void unpostedInsertIsLostOnLeavingTheTab_data() { addBackendRows(); }
    void unpostedInsertIsLostOnLeavingTheTab();
    void editIsThrownAwayAndTheTabComesBackOnItsRule_data() { addBackendRows(); }
    void editIsThrownAwayAndTheTabComesBackOnItsRule();
    void emptyTabKeepsItsOlderPosition_data() { addBackendRows(); }
    void emptyTabKeepsItsOlderPosition();
    void insertedRuleTakesTheLetterOfItsTab_data() { addBackendRows(); }
    // Has no data partner and so runs once, on the single backend its body names.
    void hostSelectsATabByItsLetter();
    void sortedRowsStayAcrossTabsUntilTheRulesAreReopened_data() { addBackendRows(); }
    void sortedRowsStayAcrossTabsUntilTheRulesAreReopened();
    void insertedRuleTakesTheLetterOfItsTab();
    void theListShowsAndSwitchesTheItemTypeInView_data();
    void theListShowsAndSwitchesTheItemTypeInView();
};

void TestItemTabs::pageControlAnnouncesEverySwitchInTwoSteps_data()
{
    // The column's name and type must match the QFETCH in the test.
    QTest::addColumn<QString>("how");
    QTest::newRow("a click on the tab") << "click";
    QTest::newRow("Ctrl+Tab") << "keys";
    QTest::newRow("the tab's accelerator") << "accelerator";
    QTest::newRow("setCurrentIndex") << "program";
}

void TestItemTabs::pageControlAnnouncesEverySwitchInTwoSteps()
{
    QFETCH(QString, how);
    QWidget window;
    TPageControl pages(&window);
    QStringList heard;
    // Each handler notes the page that is active at the moment of the signal. This is what tells
    // the two steps apart: the first must still see the old page, the second already the new one.
    connect(&pages, &TPageControl::changing, &pages,
        [&](bool &) { heard << QStringLiteral("changing %1").arg(pages.activePageIndex()); });
    connect(&pages, &TPageControl::change, &pages,
        [&] { heard << QStringLiteral("change %1").arg(pages.activePageIndex()); });
    // The ampersands make Alt+U and Alt+D the tabs' accelerators; the accelerator case relies on
    // the second.
    pages.addTab(new QWidget, QStringLiteral("&Uno"));
    pages.addTab(new QWidget, QStringLiteral("&Dos"));
    QCOMPARE(pages.activePageIndex(), 0);
    // Adding pages must announce nothing, otherwise the list compared at the end would hold more
    // than the one switch.
    QVERIFY(heard.isEmpty());

    window.show();
    window.activateWindow();
    // Keyboard shortcuts only reach an active window, so the test waits for it before sending
    // input.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    if (how == u"click") {
        // tabRect() is in the tab bar's coordinates, so the click goes to the bar and not to the
        // page control.
        QTest::mouseClick(pages.tabBar(), Qt::LeftButton, {}, pages.tabBar()->tabRect(1).center());
    } else if (how == u"keys") {
        pages.setFocus();
        QTest::keyClick(&pages, Qt::Key_Tab, Qt::ControlModifier);
    } else if (how == u"accelerator") {
        QTest::keySequence(&window, QKeySequence(QStringLiteral("Alt+D")));
    } else {
        pages.setCurrentIndex(1);
    }
    // The whole list is compared, so a signal sent twice, left out or sent in the wrong order
    // fails, whichever way the switch was made.
    QCOMPARE(heard, QStringList({ "changing 0", "change 1" }));
    QCOMPARE(pages.activePageIndex(), 1);
}

void TestItemTabs::pageControlKeepsThePageWhenTheSwitchIsRefused()
{
    TPageControl pages;
    pages.addTab(new QWidget, QStringLiteral("Uno"));
    pages.addTab(new QWidget, QStringLiteral("Dos"));
    int changes = 0;
    // The handler answers through the reference. The sender can read the refusal because a direct
    // connection runs the handler before the emit returns.
    connect(
        &pages, &TPageControl::changing, &pages, [](bool &allowChange) { allowChange = false; });
    connect(&pages, &TPageControl::change, &pages, [&] { ++changes; });
    pages.setCurrentIndex(1);
    QCOMPARE(pages.currentIndex(), 0);
    QCOMPARE(pages.activePageIndex(), 0);
    // A refused switch must stop after the first step, with no second signal.
    QCOMPARE(changes, 0);
}

void TestItemTabs::everyTabShowsItsRulesCountAndTitle_data()
{
    // Values are streamed in column order, so the backend column has to be added before the page.
    addBackendColumn();
    QTest::addColumn<int>("page");
    for (Backend backend : availableBackends()) {
        QTest::newRow(rowName("payroll concepts", backend)) << backend << 0;
        QTest::newRow(rowName("parafiscals", backend)) << backend << 1;
        QTest::newRow(rowName("provisions", backend)) << backend << 2;
        QTest::newRow(rowName("other items", backend)) << backend << 3;
    }
}

void TestItemTabs::everyTabShowsItsRulesCountAndTitle()
{
    QFETCH(int, page);
    SCREEN_SESSION(session, 1);
    // Arrive from another tab, so that both handlers run.
    session.tabs().setCurrentIndex(page == 0 ? 3 : 0);
    // Page 0 is reached from page 3 and the others from page 0. Setting the index that is already
    // current would be no switch at all.
    session.tabs().setCurrentIndex(page);

    const TabView &expected = demoTabs[page];
    QCOMPARE(gStTipoConc, expected.letter);
    QCOMPARE(session.rules().filter(), QStringLiteral("tip_conc = '%1'").arg(expected.letter));
    // QStringList(count, letter) holds the letter count times, for page 1 "A", "A", "A". One
    // comparison thus checks the number of rows and that no other letter slipped in.
    QCOMPARE(session.visibleLetters(), QStringList(expected.count, expected.letter));
    QCOMPARE(session.recordCountText(), QString::number(expected.count));
    QCOMPARE(session.form().DBGFrm()->column(1)->titleCaption(), expected.title);
    // The title is read again through the model, since the header could lag behind the column
    // object.
    QCOMPARE(
        session.form().DBGFrm()->model()->headerData(1, Qt::Horizontal).toString(), expected.title);
    // Controls left disabled after the switch would keep the grid from following the data set.
    QVERIFY(!session.rules().controlsDisabled());
    QVERIFY(!session.field("DtfNmConcepto")->asString().trimmed().isEmpty());
}

void TestItemTabs::lettersOutsideTheFourTabsAreNeverShown_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("letter");
    for (Backend backend : availableBackends()) {
        QTest::newRow(rowName("an unknown capital", backend)) << backend << "X";
        // Catches a filter that ignores case: the "c" rule would then turn the 9 rows of page 0
        // into 10.
        QTest::newRow(rowName("a lower-case known letter", backend)) << backend << "c";
    }
}

void TestItemTabs::lettersOutsideTheFourTabsAreNeverShown()
{
    QFETCH(QString, letter);
    QFETCH(Backend, backend);
    ScreenSession session(backend, 1);
    QVERIFY2(session.isValid(), qPrintable(session.errorString()));
    addRuleOfLetter(session.database().database(), letter);
    // The rule was added behind the data set, so the rows must be read again before the filter can
    // be tested against it.
    session.rules().close();
    session.rules().open();

    // Page 0 comes last because the session starts there; this way it too is reached by a real
    // switch.
    for (int page : { 1, 2, 3, 0 }) {
        session.tabs().setCurrentIndex(page);
        QCOMPARE(
            session.visibleLetters(), QStringList(demoTabs[page].count, demoTabs[page].letter));
        QCOMPARE(session.recordCountText(), QString::number(demoTabs[page].count));
    }
}

void TestItemTabs::switchingBackAndForthKeepsEveryTabOnItsRow()
{
    SCREEN_SESSION(session, 1);
    // One-based row for each page, within the tab's count (9, 3, 4, 2). None is 1, so a tab that
    // merely falls back to its first row fails.
    const int rows[] = { 4, 2, 3, 2 };
    QStringList chosen;
    for (int page = 0; page < 4; ++page) {
        session.tabs().setCurrentIndex(page);
        session.goToRow(rows[page]);
        chosen.append(session.currentKey());
    }
    for (int round = 0; round < 2; ++round) {
        // Goes forwards and backwards, to neighbours and past them. The second round starts on
        // page 0, where the first ended, so that step checks that selecting the current tab moves
        // nothing.
        for (int page : { 0, 2, 1, 3, 1, 0 }) {
            session.tabs().setCurrentIndex(page);
            QCOMPARE(session.currentKey(), chosen[page]);
            QCOMPARE(session.rules().recNo(), rows[page]);
            // recNo() counts from 1 and grid rows from 0, so record 4 is grid row 3.
            QCOMPARE(session.form().DBGFrm()->currentIndex().row(), rows[page] - 1);
            QCOMPARE(session.recordCountText(), QString::number(demoTabs[page].count));
            QCOMPARE(session.form().DBGFrm()->column(1)->titleCaption(), demoTabs[page].title);
        }
    }
}

void TestItemTabs::sortedRowsStayAcrossTabsUntilTheRulesAreReopened()
{
    SCREEN_SESSION(session, 1);
    session.form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&session.form()));
    TVardelDBgrid *grid = session.form().DBGFrm();
    QHeaderView *header = grid->horizontalHeader();
    const int account = 2; // cod_cuen: digits, whose text order is the user's
    session.tabs().setCurrentIndex(1);
    // Taken before any sorting; the last check compares the reopened rows with it.
    const QStringList arrivedA = columnTexts(grid->model(), account);
    session.tabs().setCurrentIndex(0);
    QStringList descendingC = columnTexts(grid->model(), account);
    std::stable_sort(descendingC.begin(), descendingC.end(), std::greater<>());
    QStringList descendingA = arrivedA;
    std::stable_sort(descendingA.begin(), descendingA.end(), std::greater<>());

    clickTitle(header, account);
    // The second click on the same title turns the order to descending, which the indicator check
    // below confirms.
    clickTitle(header, account);
    QCOMPARE(columnTexts(grid->model(), account), descendingC);
    session.goToRow(3);
    const QString onC = session.currentKey();

    session.tabs().setCurrentIndex(1);
    // No title was clicked on this tab: the order chosen on page 0 has to hold here as well.
    QCOMPARE(columnTexts(grid->model(), account), descendingA);
    QCOMPARE(header->sortIndicatorSection(), account);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    session.goToRow(2);
    const QString onA = session.currentKey();

    // Each tab comes back sorted, on the row it was left on.
    session.tabs().setCurrentIndex(0);
    QCOMPARE(columnTexts(grid->model(), account), descendingC);
    QCOMPARE(session.currentKey(), onC);
    QCOMPARE(session.rules().recNo(), 3);
    QCOMPARE(grid->currentIndex().row(), 2);
    session.tabs().setCurrentIndex(1);
    QCOMPARE(session.currentKey(), onA);
    QCOMPARE(session.rules().recNo(), 2);

    // Reopened, the rules come in the order they are read.
    QToolButton *refresh = session.form().VNvgdrFrm()->button(TVNavegador::Refresh);
    QVERIFY(refresh->isEnabled());
    refresh->click();
    QCOMPARE(columnTexts(grid->model(), account), arrivedA);
    QVERIFY(!header->isSortIndicatorShown());
}

void TestItemTabs::unpostedInsertIsLostOnLeavingTheTab()
{
    SCREEN_SESSION(session, 1);
    session.tabs().setCurrentIndex(2);
    session.goToRow(3);
    session.rules().insert();
    session.field("cod_conc")->setAsInteger(9);
    session.field("cod_gast")->setAsInteger(10);
    session.field("cod_cuen")->setAsString(QStringLiteral("510530"));

    // The user answers that the typed rule is not to be kept.
    const QuestionAnswerer answerer(QStringLiteral("No"));
    // The question comes up during this call, so the answerer has to exist beforehand.
    session.tabs().setCurrentIndex(3);
    QCOMPARE(answerer.asked(), QStringList { QStringLiteral("¿Desea guardar los cambios?") });
    QCOMPARE(session.rules().state(), DataSet::State::Browse);
    // The row the tab stood on was discarded with the insert, so no position is stored for page 2.
    QVERIFY(session.form().currentRec(2).isNull());
    session.tabs().setCurrentIndex(2);
    // Without a stored position the tab opens on its first row, not on row 3 where the insert
    // began.
    QCOMPARE(session.rules().recNo(), 1);
    QCOMPARE(session.recordCountText(), QStringLiteral("4"));
    QCOMPARE(session.rules().changeCount(), 0);
    QVERIFY(session.shownErrors().isEmpty());
}

void TestItemTabs::editIsThrownAwayAndTheTabComesBackOnItsRule()
{
    SCREEN_SESSION(session, 1);
    session.goToRow(3);
    const QString rule = session.currentKey();
    const QString remark = session.field("obs_erva")->asString();
    session.rules().edit();
    session.field("obs_erva")->setAsString(QStringLiteral("CAMBIO SIN GUARDAR"));

    // The user answers that the change is not to be kept.
    const QuestionAnswerer answerer(QStringLiteral("No"));
    session.tabs().setCurrentIndex(1);
    QCOMPARE(answerer.asked(), QStringList { QStringLiteral("¿Desea guardar los cambios?") });
    QCOMPARE(session.rules().state(), DataSet::State::Browse);
    session.tabs().setCurrentIndex(0);
    // Unlike a discarded insert, a discarded edit leaves its row in place, so the position
    // survives and only the typed text is lost.
    QCOMPARE(session.currentKey(), rule);
    QCOMPARE(session.field("obs_erva")->asString(), remark);
    QCOMPARE(session.rules().changeCount(), 0);
    QVERIFY(session.shownErrors().isEmpty());
}

void TestItemTabs::emptyTabKeepsItsOlderPosition()
{
    SCREEN_SESSION(session, 1);
    session.tabs().setCurrentIndex(1);
    session.goToRow(2);
    session.tabs().setCurrentIndex(0);
    const Bookmark parafiscal = session.form().currentRec(1);
    QVERIFY(!parafiscal.isNull());

    // The new company has no rules yet: its parafiscal tab is empty.
    session.tabs().setCurrentIndex(1);
    session.switchCompany(3);
    QVERIFY(session.rules().isEmpty());
    session.tabs().setCurrentIndex(0);
    // Leaving the tab while it was empty gave no row to remember, and the bookmark from before
    // must not be overwritten by a null one.
    QCOMPARE(session.form().currentRec(1), parafiscal);

    // Back in the first company the rows were read again: the old position is gone.
    session.switchCompany(1);
    session.tabs().setCurrentIndex(1);
    // The tab was left on row 2, so row 1 shows that the outdated bookmark was dropped without an
    // error.
    QCOMPARE(session.rules().recNo(), 1);
    QCOMPARE(session.recordCountText(), QStringLiteral("3"));
    QVERIFY(session.shownErrors().isEmpty());
}

void TestItemTabs::insertedRuleTakesTheLetterOfItsTab()
{
    SCREEN_SESSION(session, 1);
    session.tabs().setCurrentIndex(3);
    // The test never sets tip_conc; the letter checked below has to come from the tab.
    session.rules().insert();
    session.field("cod_conc")->setAsInteger(2);
    session.field("cod_gast")->setAsInteger(1);
    session.field("cod_cuen")->setAsString(QStringLiteral("250505"));
    session.field("cod_ctrp")->setAsString(QStringLiteral("237030"));
    session.rules().postAndApply();

    QCOMPARE(session.recordCountText(), QStringLiteral("3"));
    QCOMPARE(session.field("tip_conc")->asString(), QStringLiteral("O"));
    // Leaving and coming back applies the filter anew, which proves the rule stays among the 2 + 1
    // rows of its tab.
    session.tabs().setCurrentIndex(0);
    session.tabs().setCurrentIndex(3);
    QCOMPARE(session.visibleLetters(), QStringList(3, QStringLiteral("O")));
}

void TestItemTabs::hostSelectsATabByItsLetter()
{
    ScreenSession session(Backend::SQLite, 1);
    QVERIFY2(session.isValid(), qPrintable(session.errorString()));
    session.goToRow(5);
    QVERIFY(session.form().selectItemType(QStringLiteral("P")));
    QCOMPARE(session.tabs().activePageIndex(), 2);
    QCOMPARE(gStTipoConc, QStringLiteral("P"));
    QCOMPARE(session.recordCountText(), QStringLiteral("4"));
    // A switch asked for by letter must store the position of the tab it leaves, just as a click
    // does.
    QCOMPARE(session.form().currentRec(0).isNull(), false);

    // The match is exact: an unknown capital, a known letter in lower case and two known letters
    // together are refused, and the tab and the global letter stay as they were.
    for (const char *letter : { "X", "p", "", "CA" })
        QVERIFY(!session.form().selectItemType(QString::fromLatin1(letter)));
    QCOMPARE(session.tabs().activePageIndex(), 2);
    QCOMPARE(gStTipoConc, QStringLiteral("P"));
}

void TestItemTabs::theListShowsAndSwitchesTheItemTypeInView_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("how");
    for (Backend backend : availableBackends()) {
        QTest::newRow(rowName("a click on the list's tab", backend)) << backend << "click";
        QTest::newRow(rowName("the tab's accelerator", backend)) << backend << "accelerator";
    }
}

void TestItemTabs::theListShowsAndSwitchesTheItemTypeInView()
{
    QFETCH(QString, how);
    SCREEN_SESSION(session, 1);
    session.form().show();
    session.form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&session.form()));
    QVERIFY(!session.form().isEditAreaShown());
    auto *tabs = session.widget<QTabBar>("TabTipoLista");
    QVERIFY(tabs);
    QVERIFY(tabs->isVisible());
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i)
        captions << tabs->tabText(i);
    QStringList expected;
    for (const ItemType &type : ItemTypes::all)
        expected << type.tabCaption.toString();
    // The list's tabs must follow the order of ItemTypes::all, because the same index is used for
    // the page control.
    QCOMPARE(captions, expected);
    QCOMPARE(tabs->currentIndex(), 0);
    // Kept for the last check, which shows that the list's tabs take no room from the page
    // control.
    const QRect pageControl = session.tabs().geometry();

    if (how == u"click")
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    else
        QTest::keyClick(&session.form(), Qt::Key_P, Qt::AltModifier);

    // The list's bar drives the page control, so both indexes must go from 0 to 2 while the list
    // stays in view.
    QCOMPARE(session.tabs().activePageIndex(), 2);
    QCOMPARE(tabs->currentIndex(), 2);
    QCOMPARE(session.visibleLetters(), QStringList(demoTabs[2].count, QStringLiteral("P")));
    QVERIFY(!session.form().isEditAreaShown());
    QCOMPARE(session.shownErrors(), QStringList());

    // In the edit area the page control says it; the list's tabs follow it there too.
    session.form().spbVista()->click();
    QVERIFY(session.form().isEditAreaShown());
    QVERIFY(!tabs->isVisible());
    // Switched while the list's tabs are hidden; they must show page 1 when the list returns, not
    // the 2 they were left on.
    session.tabs().setCurrentIndex(1);
    session.form().spbVista()->click();
    QVERIFY(tabs->isVisible());
    QCOMPARE(tabs->currentIndex(), 1);
    // Nothing the edit area places moved.
    QCOMPARE(session.tabs().geometry(), pageControl);
}

// Supplies main(). The moc file has to be included here because the Q_OBJECT class is defined in a
// source file and not in a header.
QTEST_MAIN(TestItemTabs)
#include "tst_itemtabs.moc"
