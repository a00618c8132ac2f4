/*
 * Drives the lookup dialog as a user would, with keys, clicks and column choices, and checks what
 * happens to the search and value boxes, the current row, the grid and the accepted values. A test
 * sets up a Fixture for accounts, expenses or concepts and then calls runLookup, whose lambda acts
 * on the open dialog. The lambda copies what it sees into locals, which are compared once
 * runLookup has returned. Whatever the lookup should find on opening, such as table rows, titles
 * or earlier values, has to be in place before that call.
 */
#include "LookupFixture.h"

#include "QbeCriteriaDialog.h"
#include "TDataSource.h"
#include "TVSDBQbe.h"
#include "TVardelDBgrid.h"
#include "TVsCmbCodigo.h"

#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace VardelTest;
using namespace LookupTest;

namespace {

// Reads the titles from the grid's model, not from the list given to the button, so it shows what
// the user really gets. Lowercasing lets a field name compare equal in whatever case the dataset
// reports it.
QStringList headings(TCaptura &dialog)
{
    QStringList texts;
    const QAbstractItemModel *model = dialog.DBGrid1()->model();
    for (int column = 0; column < model->columnCount(); ++column)
        texts << model->headerData(column, Qt::Horizontal).toString().toLower();
    return texts;
}

// Keeps the case of the items, so a test can compare "Código" exactly; a test that expects field
// names passes the result through lowered.
QStringList chooserItems(TCaptura &dialog)
{
    QStringList items;
    for (int i = 0; i < dialog.CmbCampos()->count(); ++i)
        items << dialog.CmbCampos()->itemText(i);
    return items;
}

// Takes its list by value, so the loop changes a copy and the caller's list stays as it was.
QStringList lowered(QStringList texts)
{
    for (QString &text : texts)
        text = text.toLower();
    return texts;
}

// Concepts 12 and 120 beside the demo's 1..6 and 20..22 of company 1.
void addConcepts(Fixture &fixture)
{
    // The code 120 goes in before 12, so a search for 12 that settled for the first inserted code
    // beginning with those digits would stop on the wrong row.
    fixture.execute(QStringLiteral("INSERT INTO NM_CONCE (COD_EMPR, COD_CONC, NOM_CONC, TIP_CONC) "
                                   "VALUES (1, 120, 'DOTACIÓN', 'D')"));
    fixture.execute(QStringLiteral("INSERT INTO NM_CONCE (COD_EMPR, COD_CONC, NOM_CONC, TIP_CONC) "
                                   "VALUES (1, 12, 'PRIMA EXTRALEGAL', 'D')"));
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name without the suffix. Each test sets up its own database and Fixture, so
// none relies on rows or settings left by another.
class TestLookupSearch : public QObject {
    Q_OBJECT
private slots:
    void showingPreparesTheChooserTheBoxesAndTheVersion();
    void theTitlesNameTheColumnsOrAreReportedAtEachOpen_data();
    void theTitlesNameTheColumnsOrAreReportedAtEachOpen();
    void typingMovesToTheFirstMatchingRow_data();
    void typingMovesToTheFirstMatchingRow();
    void aKeystrokeThatDoesNotConvertIsUndoneSilently_data();
    void aKeystrokeThatDoesNotConvertIsUndoneSilently();
    void choosingAnotherColumnEmptiesBothBoxes();
    void theValueButtonSearchesTheValueBox_data();
    void theValueButtonSearchesTheValueBox();
    void acceptIsEnabledOnlyWhileThereAreRows();
    void whatTheUserTypesFirstGoesToTheSearchBox_data();
    void whatTheUserTypesFirstGoesToTheSearchBox();
    void aSearchThatFindsNothingSelectsNothingAndEnterTakesNothing();
    void pickingARowAfterAMissedSearchCanBeAccepted();
    void aDoubleClickOnAnEmptyGridDoesNothing();
};

// Checks the state of the dialog just after it is shown, with no user input: the first column is
// chosen, both boxes are empty, the query is not flat and the four expenses are loaded.
void TestLookupSearch::showingPreparesTheChooserTheBoxesAndTheVersion()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    Fixture fixture(database);
    fixture.expenseLookup(1);
    // Both boxes are filled beforehand, so finding them empty proves that showing the dialog
    // clears them, and not merely that they started empty.
    fixture.dialog.edtBusqueda()->setText(QStringLiteral("antes"));
    fixture.dialog.edtValor()->setText(QStringLiteral("antes"));
    QStringList items;
    QStringList codes;
    // These starting values all differ from the expected ones: -1 against 0, "?" against an empty
    // text, true against false. If the lambda did not run, the comparisons would fail instead of
    // passing by chance.
    int selected = -1;
    QString search = QStringLiteral("?");
    QString value = QStringLiteral("?");
    bool queryFlat = true;
    QString version;
    int rows = -1;
    fixture.runLookup([&](TCaptura &dialog) {
        items = chooserItems(dialog);
        codes = lowered(dialog.CmbCampos()->codigos());
        selected = dialog.CmbCampos()->currentIndex();
        search = dialog.edtBusqueda()->text();
        value = dialog.edtValor()->text();
        queryFlat = dialog.VSDBQbe1()->isFlat();
        version = dialog.LblVersion()->text();
        rows = dialog.CdsTmp()->recordCount();
    });
    // The expected version follows the current date: the last two digits of the year, padded with
    // a zero, then ".0" and the full year. For 2031 that gives "Versión 31.0 2031".
    const QDate today = QDate::currentDate();
    QCOMPARE(version,
        QStringLiteral("Versión %1.0 %2")
            .arg(today.year() % 100, 2, 10, QLatin1Char('0'))
            .arg(today.year()));
    QCOMPARE(items, QStringList({ "Código", "Nombre", "Tipo" }));
    // The codes behind the items are the field names in the same order as the titles, so index 0
    // pairs "Código" with cod_gast.
    QCOMPARE(codes, QStringList({ "cod_gast", "nom_gast", "tip_gast" }));
    QCOMPARE(selected, 0);
    QCOMPARE(search, QString());
    QCOMPARE(value, QString());
    QVERIFY(!queryFlat);
    QCOMPARE(rows, 4);
}

void TestLookupSearch::theTitlesNameTheColumnsOrAreReportedAtEachOpen_data()
{
    QTest::addColumn<QStringList>("titulos");
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("reported");
    const QStringList names { "cod_gast", "nom_gast", "tip_gast" };
    QTest::newRow("one title per column titles every column")
        << QStringList { "Código", "Nombre", "Tipo" } << QStringList { "código", "nombre", "tipo" }
        << QStringList { "Código", "Nombre", "Tipo" } << false;
    QTest::newRow("no titles show the field names") << QStringList() << names << names << false;
    // The grid and the chooser treat a wrong count differently. With two titles for three columns
    // the grid drops both and shows field names throughout, while the chooser keeps the two and
    // uses the field name only for the third item.
    QTest::newRow("two titles on three columns are reported and show the field names")
        << QStringList { "Código", "Nombre" } << names
        << QStringList { "Código", "Nombre", "tip_gast" } << true;
    // With one title too many the chooser takes the first three and ignores "Otro", while the grid
    // again shows field names only.
    QTest::newRow("four titles on three columns are reported and show the field names")
        << QStringList { "Código", "Nombre", "Tipo", "Otro" } << names
        << QStringList { "Código", "Nombre", "Tipo" } << true;
}

void TestLookupSearch::theTitlesNameTheColumnsOrAreReportedAtEachOpen()
{
    QFETCH(QStringList, titulos);
    QFETCH(QStringList, headings);
    QFETCH(QStringList, items);
    QFETCH(bool, reported);
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    Fixture fixture(database);
    // A lookup with the right titles first: its labels must not survive into the next one.
    fixture.expenseLookup(1);
    fixture.runLookup([](TCaptura &) {});
    // The messages are counted from here, so anything the first opening reported does not add to
    // the expected two or three.
    fixture.messages.clear();

    fixture.button.setTitulos(titulos);
    QStringList shownHeadings;
    QStringList shownItems;
    QStringList headingsAfterRequery;
    qsizetype messagesAtShow = -1;
    fixture.runLookup([&](TCaptura &dialog) {
        // Read before the re-query, so it counts only what opening the dialog reported: two
        // messages when the titles do not fit. The re-query below then adds the third.
        messagesAtShow = fixture.messages.size();
        // The qualifier is needed because the fetched local named headings hides the helper
        // function inside this test.
        shownHeadings = ::headings(dialog);
        shownItems = lowered(chooserItems(dialog));
        // An empty argument runs the query again without a further condition. The headings are
        // read a second time because they have to survive the reopened dataset.
        dialog.VSDBQbe1()->Vquery(QString());
        headingsAfterRequery = ::headings(dialog);
    });
    const QString message = QStringLiteral("[Error en TITULOS][Falta definicion de titulos]");
    // The empty run, the full run on show, and the re-query.
    const QStringList expected
        = reported ? QStringList { message, message, message } : QStringList();
    QCOMPARE(fixture.messageTexts(), expected);
    QCOMPARE(messagesAtShow, reported ? 2 : 0);
    for (const Message &each : std::as_const(fixture.messages))
        QCOMPARE(each.kind, LookupMessageKind::Plain);
    QCOMPARE(shownHeadings, headings);
    QCOMPARE(headingsAfterRequery, headings);
    QCOMPARE(shownItems, lowered(items));
}

void TestLookupSearch::typingMovesToTheFirstMatchingRow_data()
{
    // The backend column is added first because values are streamed into a row in column order,
    // and every row below begins with its backend.
    addBackendColumn();
    QTest::addColumn<QString>("lookup");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("found");
    for (const Backend backend : availableBackends()) {
        // A numeric column matches by equality, not by prefix. Typing 12 has to end on the code 12
        // although 120 also begins with those digits.
        QTest::newRow(rowName("the digits 12 on a numeric column find the code 12", backend))
            << backend << "concepts" << 0 << "12"
            << "cod_conc"
            << "12";
        QTest::newRow(rowName("one digit on a numeric column finds the equal code", backend))
            << backend << "concepts" << 0 << "2"
            << "cod_conc"
            << "2";
        // On the name column the same digits match by prefix. The test renames concept 120 to "120
        // DOTACIÓN", so the row is recognised by its code, 120.
        QTest::newRow(rowName(
            "the digits 12 on a text column find the first name starting with them", backend))
            << backend << "concepts" << 1 << "12"
            << "cod_conc"
            << "120";
        QTest::newRow(
            rowName("digits on a text column find the first code starting with them", backend))
            << backend << "accounts" << 0 << "2370"
            << "cod_cuen"
            << "237005";
        QTest::newRow(rowName("letters in any case match the start of a name", backend))
            << backend << "accounts" << 1 << "aPORTES s"
            << "cod_cuen"
            << "510578";
        // No account starts with 9, so the dataset stays on 510530, the row the test moved to
        // before typing.
        QTest::newRow(rowName("a text nothing starts with leaves the row", backend))
            << backend << "accounts" << 0 << "9"
            << "cod_cuen"
            << "510530";
        QTest::newRow(rowName("a number nothing equals leaves the row", backend))
            << backend << "concepts" << 0 << "7"
            << "cod_conc"
            << "5";
    }
}

void TestLookupSearch::typingMovesToTheFirstMatchingRow()
{
    QFETCH(QString, lookup);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(QString, found);
    VARDEL_TEST_DATABASE(database, Content::Demo);
    Fixture fixture(database);
    // The added concepts and the new name must be in the table before runLookup, since the search
    // works on the rows the dialog has loaded.
    if (lookup == QLatin1String("concepts")) {
        addConcepts(fixture);
        fixture.conceptLookup(1);
        // The concept 120 is named by its code: its name is the only one starting with digits.
        fixture.execute(QStringLiteral(
            "UPDATE NM_CONCE SET NOM_CONC = '120 DOTACIÓN' WHERE COD_EMPR = 1 AND COD_CONC = 120"));
    } else {
        fixture.accountLookup(1);
    }
    QString current;
    fixture.runLookup([&](TCaptura &dialog) {
        // A starting row away from the first, so that staying put and moving differ.
        const QVariant start = lookup == QLatin1String("concepts")
            ? QVariant(5)
            : QVariant(QStringLiteral("510530"));
        // A check that fails here returns from the lambda only, not from the test. The variable
        // current then stays empty, which no data row expects, so the comparison after runLookup
        // fails as well.
        QVERIFY(dialog.CdsTmp()->locate(field, start));
        // The column is chosen before typing because changing it empties the search box, which
        // would discard the text.
        dialog.CmbCampos()->setCurrentIndex(column);
        dialog.edtBusqueda()->setFocus();
        // The keys arrive one at a time, so "12" is searched first as "1" and then as "12". What
        // counts is the row after the last key.
        QTest::keyClicks(dialog.edtBusqueda(), typed);
        // The box keeps the whole text even in the rows where nothing matches; only a key that
        // does not convert to the column's type is taken back.
        QCOMPARE(dialog.edtBusqueda()->text(), typed);
        current = currentText(dialog, field);
    });
    QCOMPARE(current, found);
    QCOMPARE(fixture.errors.all(), QStringList());
}

void TestLookupSearch::aKeystrokeThatDoesNotConvertIsUndoneSilently_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("digits");
    QTest::addColumn<int>("code");
    for (const Backend backend : availableBackends()) {
        // The digit 2 moves from the starting concept 3 to concept 2. The letter is then undone,
        // leaving "2" in the box and the row on 2.
        QTest::newRow(
            rowName("a letter after digits on a numeric column restores the digits", backend))
            << backend << "2" << 2;
        // With no digits typed, the letter is the only key. Undoing it leaves an empty box, and
        // the row stays on the starting concept 3.
        QTest::newRow(
            rowName("a letter as the first key of a numeric column leaves the box empty", backend))
            << backend << "" << 3;
    }
}

void TestLookupSearch::aKeystrokeThatDoesNotConvertIsUndoneSilently()
{
    QFETCH(QString, digits);
    QFETCH(int, code);
    VARDEL_TEST_DATABASE(database, Content::Demo);
    Fixture fixture(database);
    fixture.conceptLookup(1);
    QString text = QStringLiteral("?");
    QString value = QStringLiteral("?");
    int current = -1;
    fixture.runLookup([&](TCaptura &dialog) {
        QVERIFY(dialog.CdsTmp()->locate(QStringLiteral("cod_conc"), 3));
        // The value box is filled so that its emptying can be seen. It is expected empty in both
        // data rows, so even a key that is undone clears it.
        dialog.edtValor()->setText(QStringLiteral("21"));
        dialog.edtBusqueda()->setFocus();
        QTest::keyClicks(dialog.edtBusqueda(), digits);
        QTest::keyClick(dialog.edtBusqueda(), Qt::Key_A);
        text = dialog.edtBusqueda()->text();
        value = dialog.edtValor()->text();
        current = dialog.CdsTmp()->fieldByName(QStringLiteral("cod_conc"))->asInteger();
    });
    QCOMPARE(text, digits);
    QCOMPARE(value, QString());
    QCOMPARE(current, code);
    // Silently means both channels stay empty: no error is raised and no message is shown to the
    // user.
    QCOMPARE(fixture.errors.all(), QStringList());
    QCOMPARE(fixture.messageTexts(), QStringList());
}

void TestLookupSearch::choosingAnotherColumnEmptiesBothBoxes()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    Fixture fixture(database);
    fixture.accountLookup(1);
    QString text = QStringLiteral("?");
    QString value = QStringLiteral("?");
    QString current;
    int chosen = -1;
    fixture.runLookup([&](TCaptura &dialog) {
        dialog.edtBusqueda()->setFocus();
        QTest::keyClicks(dialog.edtBusqueda(), QStringLiteral("5105"));
        QCOMPARE(currentText(dialog, QStringLiteral("cod_cuen")), QStringLiteral("510506"));
        // Setting this text alone does not search: the row is still 510506 at the end, not 510530.
        // It only gives the column change something to clear.
        dialog.edtValor()->setText(QStringLiteral("510530"));
        dialog.CmbCampos()->setFocus();
        // The column is changed with the keyboard, as a user would do it, going from index 0 to 1.
        // The row found by "5105" has to stay current although the boxes are emptied.
        QTest::keyClick(dialog.CmbCampos(), Qt::Key_Down);
        chosen = dialog.CmbCampos()->currentIndex();
        text = dialog.edtBusqueda()->text();
        value = dialog.edtValor()->text();
        current = currentText(dialog, QStringLiteral("cod_cuen"));
    });
    QCOMPARE(chosen, 1);
    QCOMPARE(text, QString());
    QCOMPARE(value, QString());
    QCOMPARE(current, QStringLiteral("510506"));
}

void TestLookupSearch::theValueButtonSearchesTheValueBox_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("current");
    QTest::newRow("a value moves to its row and fills the search box") << "510530"
                                                                       << "510530"
                                                                       << "510530";
    // An empty value is copied into the search box like any other, but it moves nothing, so the
    // row stays on 520506, where typing "52" had put it.
    QTest::newRow("an empty value box empties the search box and leaves the row") << ""
                                                                                  << ""
                                                                                  << "520506";
}

void TestLookupSearch::theValueButtonSearchesTheValueBox()
{
    QFETCH(QString, value);
    QFETCH(QString, search);
    QFETCH(QString, current);
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    Fixture fixture(database);
    fixture.accountLookup(1);
    QString text = QStringLiteral("?");
    QString row;
    fixture.runLookup([&](TCaptura &dialog) {
        dialog.edtBusqueda()->setFocus();
        // Typing first gives the search box a text and the dataset a row that differ from those
        // the button should produce, so its effect is visible.
        QTest::keyClicks(dialog.edtBusqueda(), QStringLiteral("52"));
        QCOMPARE(currentText(dialog, QStringLiteral("cod_cuen")), QStringLiteral("520506"));
        dialog.edtValor()->setText(value);
        QTest::mouseClick(dialog.SpeedButton1(), Qt::LeftButton);
        text = dialog.edtBusqueda()->text();
        row = currentText(dialog, QStringLiteral("cod_cuen"));
    });
    QCOMPARE(text, search);
    QCOMPARE(row, current);
    // The button has replaced the search box text by now, with "510530" or with nothing, yet
    // gStBusqueda still holds the typed "52" in both data rows.
    QCOMPARE(gStBusqueda, QStringLiteral("52"));
}

// Follows the button through three states of the same open dialog: no rows after the criteria are
// refused, rows after a plain query, and no rows after a condition that matches nothing.
void TestLookupSearch::acceptIsEnabledOnlyWhileThereAreRows()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    Fixture fixture(database);
    fixture.accountLookup(1);
    fixture.button.setTag(1);
    // Connected before the lookup opens, so that a criteria dialog is dismissed as soon as it is
    // shown and the test does not wait for a user.
    connect(fixture.dialog.VSDBQbe1(), &TVSDBQbe::criteriaDialogShown, this,
        [](QbeCriteriaDialog *criteria) { criteria->reject(); });
    QList<bool> enabled;
    fixture.runLookup([&](TCaptura &dialog) {
        enabled << dialog.BitBtnAceptar()->isEnabled();
        dialog.VSDBQbe1()->Vquery(QString());
        enabled << dialog.BitBtnAceptar()->isEnabled();
        // The text is a further condition for the query and so begins with AND. No account has the
        // code "ninguna", so the result is empty and Accept must be disabled again.
        dialog.VSDBQbe1()->Vquery(QStringLiteral(" AND cod_cuen = 'ninguna'"));
        enabled << dialog.BitBtnAceptar()->isEnabled();
    });
    QCOMPARE(enabled, QList<bool>({ false, true, false }));
}

void TestLookupSearch::aDoubleClickOnAnEmptyGridDoesNothing()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    Fixture fixture(database);
    fixture.accountLookup(-1);
    fixture.button.setValores({ QStringLiteral("anterior") });
    bool stillShown = false;
    const bool accepted = fixture.runLookup([&](TCaptura &dialog) {
        TVardelDBgrid *grid = dialog.DBGrid1();
        // The click goes to the viewport because that is the widget of a scroll area that receives
        // mouse events over the cells. The point lies near the top left, where a first row would
        // be.
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(40, 10));
        stillShown = dialog.isVisible();
    });
    QVERIFY(stillShown);
    QVERIFY(!accepted);
    QVERIFY(!gBoDobleClic);
    // The earlier value is still there, so the double click neither accepted the lookup nor
    // overwrote what the button held.
    QCOMPARE(fixture.button.valores(), QStringList({ "anterior" }));
}

void TestLookupSearch::whatTheUserTypesFirstGoesToTheSearchBox_data()
{
    QTest::addColumn<QString>("lookup");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("found");
    QTest::newRow("the account lookup") << "accounts"
                                        << "5105"
                                        << "cod_cuen"
                                        << "510506";
    QTest::newRow("the expense lookup") << "expenses"
                                        << "20"
                                        << "cod_gast"
                                        << "20";
    QTest::newRow("the concept lookup") << "concepts"
                                        << "4"
                                        << "cod_conc"
                                        << "4";
}

void TestLookupSearch::whatTheUserTypesFirstGoesToTheSearchBox()
{
    QFETCH(QString, lookup);
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(QString, found);
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    Fixture fixture(database);
    if (lookup == QLatin1String("accounts"))
        fixture.accountLookup(1);
    else if (lookup == QLatin1String("expenses"))
        fixture.expenseLookup(1);
    else
        fixture.conceptLookup(1);
    // The focus a former lookup left elsewhere does not carry over.
    fixture.runLookup([](TCaptura &dialog) { dialog.DBGrid1()->setFocus(); });
    QWidget *focused = nullptr;
    QString text;
    QString current;
    fixture.runLookup([&](TCaptura &dialog) {
        // The keys go to whichever widget has the focus, not straight to the search box, so the
        // test also fails if the dialog opens with the focus elsewhere. The widget is compared
        // with edtBusqueda afterwards.
        focused = dialog.focusWidget();
        QTest::keyClicks(focused, typed);
        text = dialog.edtBusqueda()->text();
        current = currentText(dialog, field);
    });
    QCOMPARE(focused, fixture.dialog.edtBusqueda());
    QCOMPARE(text, typed);
    QCOMPARE(current, found);
}

// A missed search leaves the dataset where it was but takes the selection away from the grid.
// Without a selected row, Accept is disabled and Enter neither closes the dialog nor changes the
// button's values or the account in the rules.
void TestLookupSearch::aSearchThatFindsNothingSelectsNothingAndEnterTakesNothing()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    Fixture fixture(database);
    fixture.accountLookup(1);
    fixture.button.setValores({ QStringLiteral("anterior") });
    fixture.openRules(true);
    // The account is remembered before the lookup, so the last comparison can show that the rules
    // record was not written to.
    const QString account = fixture.rules.fieldByName(QStringLiteral("cod_cuen"))->asString();
    bool selected = true;
    QStringList marked;
    bool acceptEnabled = true;
    bool openAfterEnter = false;
    int headingWidth = 0;
    int headingWidthAfter = -1;
    const bool accepted = fixture.runLookup([&](TCaptura &dialog) {
        headingWidth = dialog.DBGrid1()->verticalHeader()->width();
        QTest::keyClicks(dialog.edtBusqueda(), QStringLiteral("9"));
        // Lets pending events run before measuring, so that a layout change queued by the search
        // would show in the width.
        QCoreApplication::processEvents();
        headingWidthAfter = dialog.DBGrid1()->verticalHeader()->width();
        selected = dialog.DBGrid1()->currentIndex().isValid();
        // Nor does the heading mark a row as the one the dataset is on; it keeps its width, so
        // that the columns stay where they were.
        QAbstractItemModel *rows = dialog.DBGrid1()->model();
        for (int row = 0; row < rows->rowCount(); ++row)
            if (!rows->headerData(row, Qt::Vertical).toString().isEmpty())
                marked << rows->headerData(row, Qt::Vertical).toString();
        acceptEnabled = dialog.BitBtnAceptar()->isEnabled();
        QTest::keyClick(dialog.edtBusqueda(), Qt::Key_Return);
        openAfterEnter = dialog.isVisible();
    });
    QVERIFY(!selected);
    QCOMPARE(marked, QStringList());
    QVERIFY(headingWidth > 0);
    QCOMPARE(headingWidthAfter, headingWidth);
    QVERIFY(!acceptEnabled);
    QVERIFY(openAfterEnter);
    QVERIFY(!accepted);
    QCOMPARE(fixture.button.valores(), QStringList({ "anterior" }));
    QCOMPARE(fixture.rules.fieldByName(QStringLiteral("cod_cuen"))->asString(), account);
}

// The counterpart of the missed search: moving in the grid brings the selection back, and Enter
// then accepts the row and passes its code both to the button and to the rules record.
void TestLookupSearch::pickingARowAfterAMissedSearchCanBeAccepted()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    Fixture fixture(database);
    fixture.accountLookup(1);
    fixture.openRules(true);
    bool selectedAgain = false;
    QString picked;
    const bool accepted = fixture.runLookup([&](TCaptura &dialog) {
        QTest::keyClicks(dialog.edtBusqueda(), QStringLiteral("9"));
        dialog.DBGrid1()->setFocus();
        QTest::keyClick(dialog.DBGrid1(), Qt::Key_Down);
        // A valid index alone is not enough; the heading must also mark the dataset's row. Since
        // recNo counts from 1 and model rows from 0, record 1 is marked in heading row 0.
        selectedAgain = dialog.DBGrid1()->currentIndex().isValid()
            && dialog.DBGrid1()->model()->headerData(dialog.CdsTmp()->recNo() - 1, Qt::Vertical)
                == QStringLiteral("►");
        // Read before Enter, while the dialog is still open on the chosen row; this is the value
        // expected in both places afterwards.
        picked = currentText(dialog, QStringLiteral("cod_cuen"));
        QTest::keyClick(dialog.DBGrid1(), Qt::Key_Return);
    });
    QVERIFY(selectedAgain);
    QVERIFY(accepted);
    QCOMPARE(fixture.button.valores(), QStringList({ picked }));
    QCOMPARE(fixture.rules.fieldByName(QStringLiteral("cod_cuen"))->asString(), picked);
}

// Supplies main, which creates the application object before the tests run. The include that
// follows is needed because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestLookupSearch)
#include "tst_lookupsearch.moc"
