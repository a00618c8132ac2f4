/*
 * Exercises a data-aware grid against a real data set held in memory, checking rows, columns,
 * colours, editing, errors and headings. Each test builds a Rules fixture, binds a grid to its
 * data source, then acts on one side (a key, a drag, a filter, a row change) and checks the other.
 * The fixture opens its data set before a grid is attached, and it outlives the widgets because it
 * is declared first and locals are destroyed in reverse order. Column numbers in the tests follow
 * the order set by addRuleColumns. Colours, texts and widths are read through the model and the
 * grid's accessors, and where drawing matters from a grabbed image or a recording style.
 */
#include "DataSet.h"
#include "Exceptions.h"
#include "Field.h"
#include "MemoryProvider.h"
#include "ShownErrors.h"
#include "TColumn.h"
#include "TDBEdit.h"
#include "TDBGrid.h"
#include "TDBGridModel.h"
#include "TDataSource.h"
#include "ViewActions.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QProxyStyle>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Rules in memory with a calculated name that counts how often it is computed.
struct Rules {
    // The member order matters: the data set keeps a pointer to the provider and the source one to
    // the data set. Destruction runs upwards from the last member, so each is gone before what it
    // points to.
    MemoryProvider provider;
    DataSet dataSet;
    TDataSource source;
    int calculations = 0;
    // Holds the messages reported while the fixture lives, in order and with repeats kept, so
    // tests can check how often an error was shown as well as its text.
    VardelTest::ShownErrors errors;

    explicit Rules(int rows = 6)
    {
        // The display label becomes the column's title. The next two fields get none, so a column
        // on cod_cuen is titled with the field name itself.
        dataSet.addField(makeField(QStringLiteral("cod_conc"), FieldType::SmallInt, 0,
            FieldKind::Data, QStringLiteral("Concepto")));
        dataSet.addField(makeField(QStringLiteral("cod_cuen"), FieldType::String, 16));
        dataSet.addField(makeField(QStringLiteral("tip_conc"), FieldType::String, 1));
        FieldDefinition name = makeField(
            QStringLiteral("DtfNmConcepto"), FieldType::String, 40, FieldKind::Calculated);
        name.displayLabel = QStringLiteral("Nombre del Concepto");
        dataSet.addField(name);
        // The handler captures this, so a Rules object must stay where it was built. It derives
        // the name from the code of the record being computed: code 3 gives "Concepto 3".
        dataSet.setOnCalcFields([this](DataSet *set) {
            ++calculations;
            set->fieldByName(QStringLiteral("DtfNmConcepto"))
                ->setAsString(QStringLiteral("Concepto ")
                    + set->fieldByName(QStringLiteral("cod_conc"))->asString());
        });
        // Only stored fields are listed, in the order in which appendRow supplies the values. The
        // calculated name is absent because the handler above fills it in.
        provider.packet.columns = { { QStringLiteral("cod_conc"), FieldType::SmallInt },
            { QStringLiteral("cod_cuen"), FieldType::String, 16 },
            { QStringLiteral("tip_conc"), FieldType::String, 1 } };
        // The remainder keeps the code within SmallInt even for 100000 rows, where it peaks at
        // 29999. Row 3 becomes 3, "51053", "A"; even rows get "C". Six rows therefore hold three
        // of each type, which is where the filtered counts of 3 come from.
        for (int row = 0; row < rows; ++row)
            provider.packet.appendRow(
                { row % 30000, QStringLiteral("5105%1").arg(row), QString(row % 2 ? u'A' : u'C') });
        dataSet.setProvider(&provider);
        dataSet.open();
        source.setDataSet(&dataSet);
    }
};

// Fixes the column numbers used throughout: 0 is the code, 1 the calculated name, 2 the account.
// tip_conc is left out on purpose of the layout, so tests can filter, sort or ask for the focus on
// a field that has no column.
void addRuleColumns(TDBGrid &grid)
{
    grid.addColumn(QStringLiteral("cod_conc"));
    grid.addColumn(QStringLiteral("DtfNmConcepto"));
    // The only column with an explicit width; the other two take theirs from the field and the
    // title.
    grid.addColumn(QStringLiteral("cod_cuen"))->setWidth(64);
}

// What the heading asks the style to draw for each title, by title.
class TitleRecorder : public QProxyStyle {
public:
    struct Title {
        QString text;
        Qt::Alignment alignment;
    };
    // Mutable because drawControl is const in QStyle, yet has to record what it is given.
    mutable QList<Title> titles;

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget) const override
    {
        if (element == CE_HeaderLabel) {
            // The cast yields null when the option is not a header option, and such a call is
            // drawn without being recorded. The text is what the heading passes to the style, so
            // any shortening done before that point shows here.
            if (const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option))
                titles.append({ header->text, header->textAlignment });
        }
        // Recording does not replace drawing: the call still goes to the base style.
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace

// Qt Test runs the private slots one by one, and a slot with a partner ending in _data once per
// row of that table. Fixtures are locals of each run, so no test depends on what another left
// behind.
class TestDbGrid : public QObject {
    Q_OBJECT
private slots:
    void modelPassesTheItemModelTester();
    void opensAndScrollsManyRowsComputingOnlyTheVisibleOnes();
    void gridAndDataSetMoveTogether();
    void refusedMoveKeepsTheGridOnTheDataSetsRow();
    void aScrollShowsEachCauseOnce();
    void layoutChangeResetsTheRows();
    void withoutOwnColumnsShowsEveryField();
    void columnsShowTheirTitleWidthAndVisibility();
    void selectedIndexCountsVisibleColumns();
    void aFieldAskingForTheFocusSelectsItsColumn_data();
    void aFieldAskingForTheFocusSelectsItsColumn();
    void cellColour_data();
    void cellColour();
    void markedRowsTakeTheMarkColour();
    void editingACellWritesTheField();
    void readOnlyColumnsAndCalculatedFieldsCannotBeEdited();
    void rendersRowColoursAndTheFocusCell();
    void titlesReadFromTheirStartAndEndInAnEllipsis_data();
    void titlesReadFromTheirStartAndEndInAnEllipsis();
    void userWidensAColumnFromItsOwnWidth();
    void aWiderGridWidensTheNamesFirst_data();
    void aWiderGridWidensTheNamesFirst();
    void tooltipShowsTheWholeText_data();
    void tooltipShowsTheWholeText();
    void headingMarksTheSortedColumnAndReportsClicks();
};

// Keeps Qt's model tester attached while the data set is filtered, inserted into, deleted from,
// closed and reopened. The tester checks the model as its signals arrive, so a row change
// announced wrongly fails here even when the final count is right.
void TestDbGrid::modelPassesTheItemModelTester()
{
    Rules rules;
    TDBGrid grid;
    addRuleColumns(grid);
    grid.setDataSource(&rules.source);
    QAbstractItemModelTester tester(
        grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(grid.model()->rowCount(), 6);
    // Rows 0, 2 and 4 have type C, so 3 of the 6 remain.
    rules.dataSet.setFilter(QStringLiteral("tip_conc = 'C'"));
    rules.dataSet.setFiltered(true);
    QCOMPARE(grid.model()->rowCount(), 3);
    rules.dataSet.insert();
    rules.dataSet.fieldByName(QStringLiteral("cod_conc"))->setAsInteger(99);
    // The new record needs type C to pass the active filter; with it the count goes from 3 to 4
    // after the post.
    rules.dataSet.fieldByName(QStringLiteral("tip_conc"))->setAsString(QStringLiteral("C"));
    rules.dataSet.post();
    QCOMPARE(grid.model()->rowCount(), 4);
    rules.dataSet.deleteRecord();
    QCOMPARE(grid.model()->rowCount(), 3);
    grid.columns().at(1)->setVisible(false);
    QCOMPARE(grid.model()->columnCount(), 2);
    rules.dataSet.close();
    QCOMPARE(grid.model()->rowCount(), 0);
    // The filter outlives closing: reopening gives the three C rows, not six.
    rules.dataSet.open();
    QCOMPARE(grid.model()->rowCount(), 3);
}

// Uses the calculation counter as a measure of work: the cost of opening and scrolling has to
// follow the height of the window, not the 100000 rows behind it.
void TestDbGrid::opensAndScrollsManyRowsComputingOnlyTheVisibleOnes()
{
    Rules rules(100000);
    TDBGrid grid;
    addRuleColumns(grid);
    grid.resize(500, 300);
    // Opening the data set in the fixture may already have computed names; from here only work
    // caused by the grid counts.
    rules.calculations = 0;
    grid.setDataSource(&rules.source);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(grid.model()->rowCount(), 100000);
    // The two extra rows allow for ones partly visible at the top and bottom. With a viewport of
    // 270 pixels and rows of 30, for instance, this gives 11, so opening may compute at most 33
    // names.
    const int visibleRows
        = grid.viewport()->height() / grid.verticalHeader()->defaultSectionSize() + 2;
    QVERIFY2(rules.calculations <= 3 * visibleRows,
        qPrintable(QStringLiteral("%1 rows computed").arg(rules.calculations)));

    rules.calculations = 0;
    // Three jumps follow one another: the scroll bar to the middle, a page down from the keyboard,
    // and the data set to its last row. Events are processed in between so that the repaints
    // really happen and are counted against the wider limit of 12 windows.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum() / 2);
    QCoreApplication::processEvents();
    QTest::keyClick(&grid, Qt::Key_PageDown);
    rules.dataSet.setCurrentRow(99999);
    QCoreApplication::processEvents();
    QVERIFY2(rules.calculations <= 12 * visibleRows,
        qPrintable(QStringLiteral("%1 rows computed").arg(rules.calculations)));
    QCOMPARE(grid.currentIndex().row(), 99999);
}

// Drives the position from both ends in turn: the grid's current cell moves the data set, next()
// moves the grid, and a key moves the data set again. The selected column has to survive a row
// change that comes from the data set.
void TestDbGrid::gridAndDataSetMoveTogether()
{
    Rules rules;
    TDBGrid grid;
    addRuleColumns(grid);
    grid.setDataSource(&rules.source);
    grid.show();
    QCOMPARE(grid.currentIndex().row(), 0);
    grid.setCurrentIndex(grid.model()->index(3, 2));
    QCOMPARE(rules.dataSet.currentRow(), 3);
    QCOMPARE(grid.selectedIndex(), 2);
    rules.dataSet.next();
    QCOMPARE(grid.currentIndex().row(), 4);
    QCOMPARE(grid.selectedIndex(), 2);
    QTest::keyClick(&grid, Qt::Key_Up);
    QCOMPARE(rules.dataSet.currentRow(), 3);
    // The row heading carries the arrow on the data set's current row only, so after moving from 4
    // back to 3 the mark must have left row 4.
    QCOMPARE(grid.model()->headerData(3, Qt::Vertical).toString(), QStringLiteral("►"));
    QCOMPARE(grid.model()->headerData(4, Qt::Vertical).toString(), QString());
}

// Leaving an edited row makes the data set post it first. When that post throws, the move is
// refused: the message is shown once, the record stays in edit, and the grid must go back to row 0
// rather than stay on the row the user picked.
void TestDbGrid::refusedMoveKeepsTheGridOnTheDataSetsRow()
{
    Rules rules;
    rules.dataSet.setBeforePost(
        [](DataSet *) { throw Exception(QStringLiteral("Falta el gasto")); });
    TDBGrid grid;
    addRuleColumns(grid);
    grid.setDataSource(&rules.source);
    grid.show();
    rules.dataSet.edit();
    // Changes a value so that the record has something to post when the grid tries to leave it.
    rules.dataSet.fieldByName(QStringLiteral("cod_cuen"))->setAsString(QStringLiteral("1"));
    grid.setCurrentIndex(grid.model()->index(2, 0));
    QCOMPARE(rules.errors.all(), QStringList { QStringLiteral("Falta el gasto") });
    QCOMPARE(rules.dataSet.currentRow(), 0);
    QCOMPARE(rules.dataSet.state(), DataSet::State::Edit);
    QCOMPARE(grid.currentIndex().row(), 0);
}

// A master read fails for some rows (a damaged page): every control showing the row raises
// it, and the user reads it once per scroll that reaches such a row.
void TestDbGrid::aScrollShowsEachCauseOnce()
{
    Rules rules;
    const QString damaged
        = QStringLiteral("No se pudo leer el maestro de conceptos: la página 9 está dañada.");
    // Replaces the fixture's handler. Codes equal row numbers here, so rows 0 and 1 compute
    // normally and rows from 2 on throw.
    rules.dataSet.setOnCalcFields([&](DataSet *set) {
        if (set->fieldByName(QStringLiteral("cod_conc"))->asInteger() >= 2)
            throw EDatabaseError(damaged);
        set->fieldByName(QStringLiteral("DtfNmConcepto"))->setAsString(QStringLiteral("Concepto"));
    });
    QWidget form;
    auto *grid = new TDBGrid(&form);
    addRuleColumns(*grid);
    grid->setDataSource(&rules.source);
    // Three edits share the grid's data source, so one row change makes four controls read the
    // same failing record.
    for (const char *name : { "cod_conc", "DtfNmConcepto", "cod_cuen" }) {
        auto *edit = new TDBEdit(&form);
        edit->setDataSource(&rules.source);
        edit->setDataField(QString::fromLatin1(name));
    }
    form.show();
    grid->setFocus();
    QCOMPARE(rules.errors.all(), QStringList());

    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(rules.dataSet.currentRow(), 1);
    QCOMPARE(rules.errors.all(), QStringList());
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(rules.dataSet.currentRow(), 2);
    QCOMPARE(rules.errors.all(), QStringList { damaged });
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(rules.dataSet.currentRow(), 3);
    // The same text appears twice, once per move. Repeats are dropped within a single move, not
    // for good: reaching another damaged row must tell the user again.
    QCOMPARE(rules.errors.all(), QStringList(2, damaged));
}

void TestDbGrid::layoutChangeResetsTheRows()
{
    Rules rules;
    TDBGrid grid;
    addRuleColumns(grid);
    grid.setDataSource(&rules.source);
    // The spy is created after the source is attached, so the reset caused by binding is not
    // counted and the one checked below comes from the filter.
    QSignalSpy resets(grid.model(), &QAbstractItemModel::modelReset);
    rules.dataSet.setFilter(QStringLiteral("tip_conc = 'A'"));
    rules.dataSet.setFiltered(true);
    QVERIFY(resets.count() >= 1);
    QCOMPARE(grid.model()->rowCount(), 3);
    // Type A belongs to odd rows, so the first row left is the one with code 1, and its calculated
    // name must follow it.
    QCOMPARE(grid.model()->index(0, 0).data().toString(), QStringLiteral("1"));
    QCOMPARE(grid.model()->index(0, 1).data().toString(), QStringLiteral("Concepto 1"));
}

// A grid with no columns of its own offers one per field, including tip_conc and the calculated
// name. Adding a single column switches to the own list, so the count drops from 4 to 1, and
// clearing that list brings the four back.
void TestDbGrid::withoutOwnColumnsShowsEveryField()
{
    Rules rules;
    TDBGrid grid;
    grid.setDataSource(&rules.source);
    QVERIFY(!grid.hasOwnColumns());
    QCOMPARE(grid.columns().size(), 4);
    QCOMPARE(grid.fieldCount(), 4);
    QCOMPARE(grid.model()->headerData(3, Qt::Horizontal).toString(),
        QStringLiteral("Nombre del Concepto"));
    grid.addColumn(QStringLiteral("cod_cuen"));
    QCOMPARE(grid.fieldCount(), 1);
    grid.clearColumns();
    QCOMPARE(grid.fieldCount(), 4);
}

// Covers where a title and a width come from. A title is the caption if set, else the field's
// display label, else its name. A width is the one set, else the larger of the field's display
// width and the title, in pixels with 4 added.
void TestDbGrid::columnsShowTheirTitleWidthAndVisibility()
{
    Rules rules;
    TDBGrid grid;
    addRuleColumns(grid);
    grid.setDataSource(&rules.source);
    QCOMPARE(grid.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Concepto"));
    QCOMPARE(grid.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("cod_cuen"));
    grid.columns().at(1)->setTitleCaption(QStringLiteral("Nombre Parafiscal"));
    QCOMPARE(grid.model()->headerData(1, Qt::Horizontal).toString(),
        QStringLiteral("Nombre Parafiscal"));

    const Field *name = rules.dataSet.fieldByName(QStringLiteral("DtfNmConcepto"));
    const int ownWidth = name->displayWidth() * grid.fontMetrics().averageCharWidth() + 4;
    QCOMPARE(grid.columns().at(1)->width(), ownWidth);
    QCOMPARE(grid.columnWidth(1), ownWidth);
    // A field narrower than its title gets the title's width.
    const int titleWidth
        = grid.horizontalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("Concepto")) + 4;
    QCOMPARE(grid.columnWidth(0),
        qMax(titleWidth,
            rules.dataSet.fields().at(0)->displayWidth() * grid.fontMetrics().averageCharWidth()
                + 4));
    QCOMPARE(grid.columnWidth(2), 64);

    // Resizing the heading section is written back to the column, so the width is kept when the
    // visible columns are renumbered below.
    grid.horizontalHeader()->resizeSection(2, 90);
    QCOMPARE(grid.columns().at(2)->width(), 90);

    grid.columns().at(0)->setVisible(false);
    QCOMPARE(grid.fieldCount(), 2);
    QCOMPARE(grid.model()->headerData(0, Qt::Horizontal).toString(),
        QStringLiteral("Nombre Parafiscal"));
    // With column 0 hidden, visible column 1 is the account, which is still at(2) in columns().
    // Model and view indexes count visible columns, columns() counts them all.
    QCOMPARE(grid.columnWidth(1), 90);
}

void TestDbGrid::selectedIndexCountsVisibleColumns()
{
    Rules rules;
    TDBGrid grid;
    addRuleColumns(grid);
    grid.setDataSource(&rules.source);
    QCOMPARE(grid.selectedIndex(), 0);
    grid.setSelectedIndex(2);
    QCOMPARE(grid.selectedIndex(), 2);
    QCOMPARE(grid.selectedField()->fieldName(), QStringLiteral("cod_cuen"));
    QCOMPARE(rules.dataSet.currentRow(), 0);
    // An index beyond the last column is ignored, not clamped or wrapped; the selection was
    // already 2 and stays there.
    grid.setSelectedIndex(7);
    QCOMPARE(grid.selectedIndex(), 2);
    rules.dataSet.setFilter(QStringLiteral("tip_conc = 'A'"));
    rules.dataSet.setFiltered(true);
    // Filtering resets the model, which would normally clear a view's current index, so the grid
    // has to restore the selected column.
    QCOMPARE(grid.selectedIndex(), 2);
}

void TestDbGrid::aFieldAskingForTheFocusSelectsItsColumn_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("selected"); // -1: the grid keeps column 1 and takes no focus
    QTest::newRow("a field with a column selects it") << "cod_cuen" << true << 2;
    QTest::newRow("a field without a column leaves the grid alone") << "tip_conc" << true << -1;
    QTest::newRow("a hidden grid leaves the focus alone") << "cod_cuen" << false << -1;
}

// A field's focusControl reaches the controls bound to its data source. The grid answers only if
// it is visible and has a column for that field; otherwise both its selection and the focus in the
// other widget stay as they were.
void TestDbGrid::aFieldAskingForTheFocusSelectsItsColumn()
{
    QFETCH(QString, field);
    QFETCH(bool, shown);
    QFETCH(int, selected);
    Rules rules;
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *other = new QLineEdit(&form);
    auto *grid = new TDBGrid(&form);
    layout->addWidget(other);
    layout->addWidget(grid);
    addRuleColumns(*grid);
    grid->setDataSource(&rules.source);
    grid->setSelectedIndex(1);
    // Hiding the grid explicitly before the form is shown keeps it hidden, since showing a parent
    // does not reveal such children.
    grid->setVisible(shown);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    other->setFocus();
    rules.dataSet.fieldByName(field)->focusControl();
    QCOMPARE(grid->selectedIndex(), selected < 0 ? 1 : selected);
    // The cast gives both branches of the conditional a common type; QLineEdit and TDBGrid
    // pointers have none by themselves. The data set's row must not move either.
    QCOMPARE(QApplication::focusWidget(), selected < 0 ? static_cast<QWidget *>(other) : grid);
    QCOMPARE(rules.dataSet.currentRow(), 0);
}

// The rows spell out the precedence: the focus colour wins, then a column's own colour, then the
// alternating row colour. Rows count from 0, so row 2 takes A and row 3 takes B.
void TestDbGrid::cellColour_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QColor>("expected");
    const QColor a(Qt::white), b(255, 255, 225), focus(Qt::darkBlue), own(Qt::lightGray);
    QTest::newRow("the current cell takes the focus colour") << 0 << 1 << focus;
    QTest::newRow("even rows take ColorFilaA") << 2 << 1 << a;
    QTest::newRow("odd rows take ColorFilaB") << 3 << 1 << b;
    QTest::newRow("the same row, another column, is not focused") << 0 << 0 << a;
    QTest::newRow("a column with its own colour keeps it") << 3 << 2 << own;
}

void TestDbGrid::cellColour()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QColor, expected);
    Rules rules;
    TDBGrid grid;
    addRuleColumns(grid);
    grid.setDataSource(&rules.source);
    grid.setColorFilaA(Qt::white);
    grid.setColorFilaB(QColor(255, 255, 225));
    grid.setColorFoco(Qt::darkBlue);
    grid.columns().at(2)->setColor(Qt::lightGray);
    // The data set is on row 0, so this makes (0, 1) the focus cell that the table expects.
    grid.setSelectedIndex(1);
    QCOMPARE(grid.cellColor(grid.model()->index(row, column)), expected);
}

void TestDbGrid::markedRowsTakeTheMarkColour()
{
    Rules rules;
    TDBGrid grid;
    addRuleColumns(grid);
    grid.setDataSource(&rules.source);
    grid.setColorFilaA(Qt::white);
    grid.setColorFilaB(QColor(255, 255, 225));
    grid.setColorFoco(Qt::darkBlue);
    grid.columns().at(2)->setColor(Qt::lightGray);
    grid.setSelectedIndex(1);
    const QColor mark(255, 220, 160);
    // The predicate receives the row number. Row 0 is marked to meet the focus cell, row 3 to meet
    // a column with its own colour, so both conflicts are covered.
    grid.setMarkedRows([](int row) { return row == 0 || row == 3; }, mark);
    // The current cell stays the focus; the rest of its row, and a marked row's every column,
    // take the mark; an unmarked row keeps its colours.
    QCOMPARE(grid.cellColor(grid.model()->index(0, 1)), QColor(Qt::darkBlue));
    QCOMPARE(grid.cellColor(grid.model()->index(0, 0)), mark);
    QCOMPARE(grid.cellColor(grid.model()->index(3, 2)), mark);
    QCOMPARE(grid.cellColor(grid.model()->index(2, 1)), QColor(Qt::white));
    QCOMPARE(grid.cellColor(grid.model()->index(2, 2)), QColor(Qt::lightGray));
    // An empty function removes the marks, and the column's own colour shows again.
    grid.setMarkedRows({}, mark);
    QCOMPARE(grid.cellColor(grid.model()->index(3, 2)), QColor(Qt::lightGray));
}

// Writing through the model first moves the data set to the row of the cell and puts it in edit,
// then sets the field. Nothing is posted, so the state is still Edit afterwards.
void TestDbGrid::editingACellWritesTheField()
{
    Rules rules;
    TDBGrid grid;
    addRuleColumns(grid);
    grid.setDataSource(&rules.source);
    QVERIFY(grid.model()->setData(grid.model()->index(1, 2), QStringLiteral("999")));
    QCOMPARE(rules.dataSet.currentRow(), 1);
    QCOMPARE(rules.dataSet.state(), DataSet::State::Edit);
    QCOMPARE(
        rules.dataSet.fieldByName(QStringLiteral("cod_cuen"))->asString(), QStringLiteral("999"));
    // Text that does not convert to SmallInt makes setData return false and is reported as one
    // error, instead of the exception escaping into the view.
    QVERIFY(!grid.model()->setData(grid.model()->index(1, 0), QStringLiteral("x")));
    QCOMPARE(rules.errors.all().size(), 1);
}

void TestDbGrid::readOnlyColumnsAndCalculatedFieldsCannotBeEdited()
{
    Rules rules;
    TDBGrid grid;
    addRuleColumns(grid);
    grid.setDataSource(&rules.source);
    // Asks the model's flags, which is what a view consults before it opens an editor.
    const auto editable = [&](int column) {
        return bool(grid.model()->flags(grid.model()->index(0, column)) & Qt::ItemIsEditable);
    };
    QVERIFY(editable(0));
    QVERIFY(!editable(1));
    grid.columns().at(0)->setReadOnly(true);
    QVERIFY(!editable(0));
    QVERIFY(editable(2));
    // The grid's own setting overrides its columns: column 2 was editable just above.
    grid.setReadOnly(true);
    QVERIFY(!editable(2));
}

void TestDbGrid::rendersRowColoursAndTheFocusCell()
{
    Rules rules;
    TDBGrid grid;
    addRuleColumns(grid);
    grid.setDataSource(&rules.source);
    grid.setColorFilaA(Qt::white);
    grid.setColorFilaB(QColor(255, 255, 225));
    grid.setColorFoco(QColor(0, 120, 215));
    grid.resize(420, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // The selected column is still 0, so (1, 0) becomes the focus cell while the rest of row 1
    // keeps colour B.
    rules.dataSet.setCurrentRow(1);
    const QImage image = grid.grab().toImage();
    const QString file = QDir(QDir::tempPath()).filePath(QStringLiteral("tst_dbgrid.png"));
    image.save(file);
    // Samples one pixel inside the cell's top left corner, away from the text. The cell rectangle
    // is in viewport coordinates and the picture covers the whole grid, hence the mapping; the
    // device pixel ratio then turns logical points into image pixels.
    const auto pixelAt = [&](int row, int column) {
        const QRect cell = grid.visualRect(grid.model()->index(row, column));
        const QPoint corner = grid.viewport()->mapTo(&grid, cell.topLeft() + QPoint(1, 1));
        return image.pixelColor(corner * image.devicePixelRatio());
    };
    QCOMPARE(pixelAt(0, 1), QColor(Qt::white));
    QCOMPARE(pixelAt(1, 1), QColor(255, 255, 225));
    QCOMPARE(pixelAt(1, 0), QColor(0, 120, 215));
}

void TestDbGrid::titlesReadFromTheirStartAndEndInAnEllipsis_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("fits");
    QTest::newRow("a title that fits its column is drawn whole")
        << 0 << QStringLiteral("Concepto") << true;
    QTest::newRow("a title of the field's own width is drawn whole")
        << 1 << QStringLiteral("Nombre del Concepto") << true;
    QTest::newRow("a title wider than its column is cut at its end")
        << 2 << QStringLiteral("Código de la Cuenta Contable") << false;
}

void TestDbGrid::titlesReadFromTheirStartAndEndInAnEllipsis()
{
    QFETCH(int, column);
    QFETCH(QString, title);
    QFETCH(bool, fits);
    TitleRecorder recorder; // outlives the grid that draws with it
    Rules rules;
    TDBGrid grid;
    addRuleColumns(grid);
    grid.columns().at(2)->setTitleCaption(QStringLiteral("Código de la Cuenta Contable"));
    grid.setDataSource(&rules.source);
    grid.horizontalHeader()->setStyle(&recorder);
    grid.resize(500, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // Showing the window has already painted the heading. Clearing first leaves exactly one entry
    // per column from the grab, in column order, which is what lets a title be looked up by its
    // column number.
    recorder.titles.clear();
    grid.horizontalHeader()->grab();

    QCOMPARE(recorder.titles.size(), grid.model()->columnCount());
    const TitleRecorder::Title drawn = recorder.titles.at(column);
    // The vertical part of the alignment is masked out, as only reading from the left matters
    // here.
    QCOMPARE(drawn.alignment & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    if (fits) {
        QCOMPARE(drawn.text, title);
    } else {
        QVERIFY2(drawn.text.endsWith(u'…'), qPrintable(drawn.text));
        // Without its final ellipsis the drawn text must be the beginning of the title, so a cut
        // in the middle or at the start would fail.
        QVERIFY2(title.startsWith(drawn.text.chopped(1)), qPrintable(drawn.text));
        QVERIFY(drawn.text.size() < title.size());
    }
}

void TestDbGrid::userWidensAColumnFromItsOwnWidth()
{
    Rules rules;
    TDBGrid grid;
    addRuleColumns(grid);
    grid.setDataSource(&rules.source);
    grid.show();
    QCOMPARE(grid.columnWidth(2), 64);
    QHeaderView *header = grid.horizontalHeader();
    QCOMPARE(header->sectionResizeMode(2), QHeaderView::Interactive);
    // The user drags the right edge of the heading 100 pixels to the right.
    const QPoint edge(
        header->sectionViewportPosition(2) + header->sectionSize(2) - 1, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, edge);
    QTest::mouseMove(header->viewport(), edge + QPoint(100, 0));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, edge + QPoint(100, 0));
    QCOMPARE(grid.columnWidth(2), 164);
    QCOMPARE(grid.columns().at(2)->width(), 164);
}

// Room is handed out in order: first to titles that are cut, then to the column marked to grow
// first, and only when its texts read whole to the others.
void TestDbGrid::aWiderGridWidensTheNamesFirst_data()
{
    QTest::addColumn<int>("extra"); // pixels of room beyond the columns' own widths; -1: a lot
    QTest::addColumn<bool>("titleCut"); // the code's own width cuts its title
    QTest::addColumn<bool>("nameWhole");
    QTest::addColumn<bool>("othersWider");
    QTest::newRow("no room keeps the widths") << 0 << false << false << false;
    QTest::newRow("a little room goes to the name alone") << 30 << false << false << false;
    QTest::newRow("a cut title is read whole before the name grows")
        << 30 << true << false << false;
    QTest::newRow("a lot of room reads the name whole, then widens the others")
        << -1 << false << true << true;
}

void TestDbGrid::aWiderGridWidensTheNamesFirst()
{
    QFETCH(int, extra);
    QFETCH(bool, titleCut);
    QFETCH(bool, nameWhole);
    QFETCH(bool, othersWider);
    Rules rules;
    TDBGrid grid;
    addRuleColumns(grid);
    grid.columns().at(1)->setGrowth(TColumn::Growth::First);
    grid.setDataSource(&rules.source);
    // Scroll bars would take space from the viewport. With both off, the viewport is the grid's
    // width minus a constant, so a test can ask for an exact amount of room.
    grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid.show();
    // Own widths at which every title but, where asked, the code's reads whole.
    const int titleOfCode = grid.columns().at(0)->titleWidth();
    // Ten pixels short of its title is enough to cut it, and gives the amount that has to be
    // repaid before the name grows.
    const int code = titleCut ? titleOfCode - 10 : titleOfCode;
    const int name = grid.columns().at(1)->titleWidth();
    const int other = qMax(64, grid.columns().at(2)->titleWidth());
    grid.columns().at(0)->setWidth(code);
    grid.columns().at(1)->setWidth(name);
    grid.columns().at(2)->setWidth(other);
    grid.setColumnsGrow(true);
    // The part of the grid's width the viewport does not get, such as the row heading and the
    // frame.
    const int chrome = grid.width() - grid.viewport()->width();
    const int own = code + name + other;
    const int whole = grid.columns().at(1)->wholeWidth();
    // Guards the cases with 30 pixels: the name must be able to absorb them without reaching its
    // whole width, or the other columns would begin to grow.
    QVERIFY(whole > name + 30);
    const int room = extra < 0 ? 2 * whole + 400 : extra;
    grid.resize(chrome + own + room, 200);
    QCOMPARE(grid.viewport()->width(), own + room);

    // The own widths are the least: none is ever narrower.
    QVERIFY(grid.columnWidth(0) >= code);
    QVERIFY(grid.columnWidth(1) >= name);
    QVERIFY(grid.columnWidth(2) >= other);
    if (titleCut) {
        QCOMPARE(grid.columnWidth(0), titleOfCode);
        // Of the 30 pixels of room, 10 complete the title of the code and the remaining 20 go to
        // the name.
        QCOMPARE(grid.columnWidth(1), name + room - 10);
    } else {
        // With plenty of room the code stops at its whole width, as the name does. Since the three
        // must fill the viewport, the last column takes what is left.
        QCOMPARE(
            grid.columnWidth(0), qMax(code, othersWider ? grid.columns().at(0)->wholeWidth() : 0));
        QCOMPARE(grid.columnWidth(1), nameWhole ? whole : name + room);
    }
    QCOMPARE(grid.columnWidth(2) > other, othersWider);
    // The room is used, and no more than the room.
    QCOMPARE(
        grid.columnWidth(0) + grid.columnWidth(1) + grid.columnWidth(2), grid.viewport()->width());
    // The columns keep the widths they were given as theirs.
    QCOMPARE(grid.columns().at(1)->width(), name);

    // Narrower again, the grid gives the room back.
    grid.resize(chrome + own, 200);
    QCOMPARE(grid.columnWidth(0), code);
    QCOMPARE(grid.columnWidth(1), name);
    QCOMPARE(grid.columnWidth(2), other);
}

void TestDbGrid::tooltipShowsTheWholeText_data()
{
    QTest::addColumn<int>("row"); // -1: the title
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a title wider than its column")
        << -1 << 2 << QStringLiteral("Código de la Cuenta Contable");
    QTest::newRow("a title that fits its column") << -1 << 0 << QStringLiteral("Concepto");
    QTest::newRow("a title taken from the field's display label")
        << -1 << 1 << QStringLiteral("Nombre del Concepto");
    QTest::newRow("a cell text wider than its column") << 4 << 2 << QStringLiteral("51054");
    QTest::newRow("a calculated cell") << 3 << 1 << QStringLiteral("Concepto 3");
}

// The tooltip appears for texts that fit as well as for cut ones, in headings and cells alike.
// Narrowing column 2 to 20 pixels makes sure both its title and its account numbers are cut.
void TestDbGrid::tooltipShowsTheWholeText()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, expected);
    Rules rules;
    TDBGrid grid;
    addRuleColumns(grid);
    grid.columns().at(2)->setTitleCaption(QStringLiteral("Código de la Cuenta Contable"));
    grid.columns().at(2)->setWidth(20);
    grid.setDataSource(&rules.source);
    grid.resize(500, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    QString tooltip;
    // Headings and cells live in different viewports, so the point is computed, and the tooltip
    // asked for, in the one that owns it.
    if (row < 0) {
        QHeaderView *header = grid.horizontalHeader();
        const QPoint middle(
            header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
            header->height() / 2);
        tooltip = VardelTest::tooltipAt(header->viewport(), middle);
    } else {
        const QRect cell = grid.visualRect(grid.model()->index(row, column));
        tooltip = VardelTest::tooltipAt(grid.viewport(), cell.center());
    }
    QCOMPARE(tooltip, expected);
}

// The sort mark follows the data set's order, not the user's clicks. It needs an open data set and
// a visible column on the sorted field; when either is missing the indicator is hidden.
void TestDbGrid::headingMarksTheSortedColumnAndReportsClicks()
{
    Rules rules;
    TDBGrid grid;
    addRuleColumns(grid);
    grid.setDataSource(&rules.source);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QHeaderView *header = grid.horizontalHeader();
    QVERIFY(!header->isSortIndicatorShown());

    rules.dataSet.setSortOrder(QStringLiteral("cod_cuen"), Qt::DescendingOrder);
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), 2);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // Descending by account puts the highest of the six, "51055", on the first row.
    QCOMPARE(grid.model()->index(0, 2).data().toString(), QStringLiteral("51055"));

    // A plain grid leaves the order alone: a click is only reported.
    QSignalSpy clicks(&grid, &TDBGrid::titleClicked);
    VardelTest::clickTitle(header, 1);
    QCOMPARE(clicks.count(), 1);
    // The signal's argument is the column object itself, so a receiver need not translate a
    // visible section number.
    QCOMPARE(clicks.first().first().value<TColumn *>(), grid.columns().at(1));
    QCOMPARE(header->sortIndicatorSection(), 2);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // Sorted by a field no column shows: nothing is marked.
    rules.dataSet.setSortOrder(QStringLiteral("tip_conc"));
    QVERIFY(!header->isSortIndicatorShown());
    rules.dataSet.setSortOrder(QStringLiteral("cod_cuen"));
    grid.columns().at(2)->setVisible(false);
    QVERIFY(!header->isSortIndicatorShown());
    rules.dataSet.close();
    // The column is visible again and the order was set on its field, but a closed data set has
    // nothing sorted to mark.
    grid.columns().at(2)->setVisible(true);
    QVERIFY(!header->isSortIndicatorShown());
}

// Supplies main with an application object. The test class is declared in this source, not in a
// header, so its moc output has to be included after it.
QTEST_MAIN(TestDbGrid)
#include "tst_dbgrid.moc"
