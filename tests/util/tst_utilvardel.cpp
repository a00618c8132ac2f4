/*
 * Exercises the helpers that mark data-aware controls and grid columns as open or locked, the list
 * search, and the key handler that turns Enter into a move and small letters into capitals. Each
 * test is a pair of slots: the one ending in _data fills a table, and its partner runs once per
 * row. The control tests reach ten classes through one table of small functions, so a single body
 * serves them all, while most key tests share a form with a grid between two edits. Marking tests
 * start a control in the opposite state, so that a helper doing nothing fails.
 */
#include "DataSet.h"
#include "Exceptions.h"
#include "MemoryProvider.h"
#include "TColumn.h"
#include "TDBCheckBox.h"
#include "TDBComboBox.h"
#include "TDBEdit.h"
#include "TDBGrid.h"
#include "TDBImage.h"
#include "TDBListBox.h"
#include "TDBLookupComboBox.h"
#include "TDBLookupListBox.h"
#include "TDBMemo.h"
#include "TDBRadioGroup.h"
#include "TDBText.h"
#include "TDataSource.h"
#include "UtilVardel.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {
// The colour expected of a locked control or column. It is read from the application palette at
// every call, so the comparison follows the style the test happens to run under instead of a fixed
// value.
QColor btnFace()
{
    return QApplication::palette().color(QPalette::Button);
}
// The colour expected of a control opened for editing: the palette's Base role, which Qt uses
// behind entry fields, and not its Window role.
QColor window()
{
    return QApplication::palette().color(QPalette::Base);
}
// The colour expected of a grid column opened for editing, which differs from the one an opened
// control gets.
QColor infoBk()
{
    return QApplication::palette().color(QPalette::ToolTipBase);
}

// A kind of data-aware control as the marking sees it.
struct Kind {
    // Makes the control as a child of parent, which then owns and deletes it, and binds it to the
    // field by name alone, with no data source.
    std::function<QWidget *(QWidget *parent, const QString &field)> make;
    // This function and readOnly cast down without a check, so they may only be given a widget
    // that came from make of the same Kind.
    std::function<QColor(QWidget *)> color;
    // Gives false for a class that has no isReadOnly, so the answer means something only for the
    // kinds that have one.
    std::function<bool(QWidget *)> readOnly;
};

// Hides the control class behind three functions that take a plain QWidget. The template parameter
// is the only place where the class is known, so supporting another control takes one more line in
// the table of kindNamed.
template <class Control> Kind kindOf()
{
    return { [](QWidget *parent, const QString &field) {
                auto *control = new Control(parent);
                control->setDataField(field);
                return control;
            },
        [](QWidget *widget) { return static_cast<Control *>(widget)->color(); },
        [](QWidget *widget) {
            // Control is a template parameter, so the branch not taken is never instantiated. With
            // an ordinary if, a class without isReadOnly would not compile here.
            if constexpr (requires(Control c) { c.isReadOnly(); })
                return static_cast<Control *>(widget)->isReadOnly();
            else
                return false;
        } };
}

// Turns the class name carried by a test row into its functions. Rows hold text because it also
// names the row in the test output.
Kind kindNamed(const QString &name)
{
    static const QHash<QString, Kind> kinds {
        { QStringLiteral("TDBEdit"), kindOf<TDBEdit>() },
        { QStringLiteral("TDBLookupComboBox"), kindOf<TDBLookupComboBox>() },
        { QStringLiteral("TDBRadioGroup"), kindOf<TDBRadioGroup>() },
        { QStringLiteral("TDBCheckBox"), kindOf<TDBCheckBox>() },
        { QStringLiteral("TDBComboBox"), kindOf<TDBComboBox>() },
        { QStringLiteral("TDBImage"), kindOf<TDBImage>() },
        { QStringLiteral("TDBListBox"), kindOf<TDBListBox>() },
        { QStringLiteral("TDBLookupListBox"), kindOf<TDBLookupListBox>() },
        { QStringLiteral("TDBMemo"), kindOf<TDBMemo>() },
        { QStringLiteral("TDBText"), kindOf<TDBText>() },
    };
    // An unknown name gives a Kind whose functions are empty, and calling one throws
    // std::bad_function_call, so the names in marcarControl_data must match these keys exactly.
    return kinds.value(name);
}

// A form with a grid over a dataset of three fields and an edit before and after it.
struct GridForm {
    // Members are destroyed in reverse order: the form goes first with its controls, then the
    // source, then the dataset they point to. Declaring the form above the other two would turn
    // that round.
    DataSet dataSet;
    TDataSource source;
    QWidget form;
    // The three controls belong to form as its children; these pointers only give the tests access
    // to them.
    TDBEdit *before;
    TDBGrid *grid;
    TDBEdit *after;

    // The dataset gets fields but is never opened, as column and focus moves are tested without
    // records.
    GridForm()
    {
        dataSet.addField(makeField(QStringLiteral("cod_empr"), FieldType::SmallInt));
        dataSet.addField(makeField(QStringLiteral("cod_conc"), FieldType::SmallInt));
        dataSet.addField(makeField(QStringLiteral("cod_cuen"), FieldType::String, 16));
        source.setDataSet(&dataSet);
        auto *layout = new QVBoxLayout(&form);
        // Qt's tab order follows the order of creation, so before, grid, after is also the order
        // in which the focus travels. The rows of the focus test depend on it.
        before = new TDBEdit(&form);
        grid = new TDBGrid(&form);
        after = new TDBEdit(&form);
        layout->addWidget(before);
        layout->addWidget(grid);
        layout->addWidget(after);
        // Three columns give the indexes 0 to 2; the wrapping row of the Enter test, from 2 to 0,
        // counts on there being no fourth.
        grid->addColumn(QStringLiteral("cod_empr"));
        grid->addColumn(QStringLiteral("cod_conc"));
        grid->addColumn(QStringLiteral("cod_cuen"));
        grid->setDataSource(&source);
    }
};
} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data. Renaming only one of the two
// leaves QFETCH without its columns.
class TestUtilVardel : public QObject {
    Q_OBJECT
private slots:
    void buscarEnArreglo_data();
    void buscarEnArreglo();
    void marcarControl_data();
    void marcarControl();
    void marcarControlLeavesOtherComponentsAlone_data();
    void marcarControlLeavesOtherComponentsAlone();
    void marcarCampos_data();
    void marcarCampos();
    void marcarColumnas_data();
    void marcarColumnas();
    void enterInAGridMovesToTheNextColumn_data();
    void enterInAGridMovesToTheNextColumn();
    void enterElsewhereIsSwallowedAndMovesTheFocus_data();
    void enterElsewhereIsSwallowedAndMovesTheFocus();
    void lettersAreCapitalised_data();
    void lettersAreCapitalised();
    void enterComoTabNeedsAForm_data();
    void enterComoTabNeedsAForm();
};

// The column previous is the pair the caller already holds, and position is what the second
// element must be afterwards. An invalid QVariant stands for no position at all.
void TestUtilVardel::buscarEnArreglo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QVariantList>("previous");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QVariant>("position");
    // The first text is repeated at index 2, so a search running from the end, or one that does
    // not stop at its first match, would answer 2 where 0 is expected.
    const QStringList rule { QStringLiteral("cod_empr"), QStringLiteral("cod_conc"),
        QStringLiteral("cod_empr") };
    QTest::newRow("an empty list holds nothing")
        << "cod_empr" << QStringList() << QVariantList() << false << QVariant();
    QTest::newRow("a text held twice gives the first position")
        << "cod_empr" << rule << QVariantList() << true << QVariant(0);
    QTest::newRow("a later entry gives its position")
        << "cod_conc" << rule << QVariantList() << true << QVariant(1);
    QTest::newRow("case counts") << "COD_EMPR" << rule << QVariantList() << false << QVariant();
    QTest::newRow("blanks count") << "cod_empr " << rule << QVariantList() << false << QVariant();
    // The flag turns from true to false while the 7 stays: a failed search must reset the first
    // element only.
    QTest::newRow("not found keeps the caller's position")
        << "nit_bene" << rule << QVariantList { true, 7 } << false << QVariant(7);
    QTest::newRow("found overwrites the caller's pair")
        << "cod_conc" << rule << QVariantList { false, 7 } << true << QVariant(1);
}

// Checks the shape of the result as well as its values, since the caller reads two loosely typed
// elements by position.
void TestUtilVardel::buscarEnArreglo()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QFETCH(QVariantList, previous);
    QFETCH(bool, found);
    QFETCH(QVariant, position);
    const QVariantList result = BuscarEnArreglo(text, names, previous);
    // Two elements are due even when previous is empty and nothing is found.
    QCOMPARE(result.size(), 2);
    // toBool would also convert a number, so the stored type is checked on its own first.
    QCOMPARE(result.at(0).typeId(), QMetaType::Bool);
    QCOMPARE(result.at(0).toBool(), found);
    QCOMPARE(result.at(1), position);
    // Comparing variants converts between number types, so the line above would let a 64-bit
    // position pass. A failed search may leave an invalid variant, which is why the type is
    // checked only on success.
    if (found)
        QCOMPARE(result.at(1).typeId(), QMetaType::Int);
}

// Each kind runs in both directions, giving twenty rows. The three flags tell which properties the
// marking may touch: a radio group or check box is only enabled or disabled, a TDBText only
// coloured, and the others get a colour and a read-only state.
void TestUtilVardel::marcarControl_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("colourChanges");
    QTest::addColumn<bool>("readOnlyChanges");
    QTest::addColumn<bool>("enabledChanges");
    struct Row {
        const char *kind;
        bool colour, readOnly, enabled;
    };
    const Row rows[] = {
        { "TDBEdit", true, true, false },
        { "TDBLookupComboBox", true, true, false },
        { "TDBRadioGroup", false, false, true },
        { "TDBCheckBox", false, false, true },
        { "TDBComboBox", true, true, false },
        { "TDBImage", true, true, false },
        { "TDBListBox", true, true, false },
        { "TDBLookupListBox", true, true, false },
        { "TDBMemo", true, true, false },
        { "TDBText", true, false, false },
    };
    for (const Row &row : rows) {
        for (bool editable : { false, true }) {
            // The direction is part of the row name, so a failure tells both the kind and whether
            // it was being opened or locked.
            QTest::addRow("%s %s", row.kind, editable ? "opened" : "locked") << QString::fromLatin1(
                row.kind) << editable << row.colour << row.readOnly << row.enabled;
        }
    }
}

// Locking a TDBEdit, for example, starts from magenta, writable and enabled, and must end in the
// button face, read-only and still enabled. A check box locked the same way stays magenta and ends
// disabled.
void TestUtilVardel::marcarControl()
{
    QFETCH(QString, kind);
    QFETCH(bool, editable);
    QFETCH(bool, colourChanges);
    QFETCH(bool, readOnlyChanges);
    QFETCH(bool, enabledChanges);
    QWidget form;
    const Kind control = kindNamed(kind);
    QWidget *widget = control.make(&form, QStringLiteral("cod_empr"));
    // Start from the opposite state, in a colour that is neither of the marking colours.
    const QColor start(Qt::magenta);
    widget->setProperty("Color", start);
    // Set by name because the control's class is not known here. Where a class has no such
    // property, Qt stores a dynamic one instead, so the same line can run for every kind.
    widget->setProperty("ReadOnly", editable);
    widget->setEnabled(!editable);

    QVERIFY(MarcarControl(widget, editable, { QStringLiteral("cod_empr") }));
    QCOMPARE(control.color(widget), colourChanges ? (editable ? window() : btnFace()) : start);
    // Skipped for kinds whose read-only state is not part of the marking, as some of them have
    // none to ask for.
    if (readOnlyChanges)
        QCOMPARE(control.readOnly(widget), !editable);
    // Where the marking works by other means, the enabled state must still be the starting one,
    // which is the opposite of editable.
    QCOMPARE(widget->isEnabled(), enabledChanges ? editable : !editable);
}

// The row text only selects which component the test builds; what is expected is the same
// throughout: a false result and nothing changed.
void TestUtilVardel::marcarControlLeavesOtherComponentsAlone_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("a control bound to COD_EMPR is not marked for cod_empr") << "case";
    QTest::newRow("a control bound to another field") << "other";
    QTest::newRow("a plain line edit") << "plain";
    QTest::newRow("a non-widget component") << "object";
    QTest::newRow("no component at all") << "null";
}

// Locking is requested on a component that does not qualify, since a wrongly marked edit would
// then show a new colour and a read-only state.
void TestUtilVardel::marcarControlLeavesOtherComponentsAlone()
{
    QFETCH(QString, what);
    QWidget form;
    QObject *component = nullptr;
    QColor before;
    if (what == QLatin1String("case") || what == QLatin1String("other")) {
        auto *edit = new TDBEdit(&form);
        edit->setDataField(what == QLatin1String("case") ? QStringLiteral("COD_EMPR")
                                                         : QStringLiteral("cod_conc"));
        before = edit->color();
        component = edit;
    } else if (what == QLatin1String("plain")) {
        component = new QLineEdit(&form);
    } else if (what == QLatin1String("object")) {
        component = new QObject(&form);
    }
    QVERIFY(!MarcarControl(component, false, { QStringLiteral("cod_empr") }));
    // The cast gives null for the line edit, the plain object and the missing component, so for
    // these only the result and the absence of a crash are tested.
    if (auto *edit = qobject_cast<TDBEdit *>(component)) {
        QCOMPARE(edit->color(), before);
        QVERIFY(!edit->isReadOnly());
    }
}

void TestUtilVardel::marcarCampos_data()
{
    QTest::addColumn<QStringList>("fields"); // of the form's edits, in creation order
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<bool>>("locked");
    // Used as the fields of two edits in the first rows and as a name list with a repeat in the
    // last one.
    const QStringList two { QStringLiteral("cod_empr"), QStringLiteral("cod_empr") };
    QTest::newRow("two edits on one listed field: only the first is locked")
        << two << QStringList { QStringLiteral("cod_empr") } << QList<bool> { true, false };
    QTest::newRow("an empty list changes nothing")
        << two << QStringList() << QList<bool> { false, false };
    QTest::newRow("case counts") << QStringList { QStringLiteral("COD_EMPR") }
                                 << QStringList { QStringLiteral("cod_empr") }
                                 << QList<bool> { false };
    // The walk meets edits 0 and 2 in the panel before 1 and 3 on the form. Two names allow two
    // marks, which edits 0 and 2 use up, so edit 3 stays open although its field is listed.
    QTest::newRow("two names lock one control each")
        << QStringList { QStringLiteral("cod_conc"), QStringLiteral("nit_bene"),
               QStringLiteral("cod_empr"), QStringLiteral("cod_conc") }
        << QStringList { QStringLiteral("cod_empr"), QStringLiteral("cod_conc") }
        << QList<bool> { true, false, true, false };
    // Edits 0 and 2 sit in the panel, created before edit 1: the panel's are walked first.
    QTest::newRow("a name listed twice stops after two controls, in tree order") << QStringList {
        QStringLiteral("cod_empr"), QStringLiteral("cod_empr"), QStringLiteral("cod_empr")
    } << two << QList<bool> { true, false, true };
}

// Locks the named fields over a whole form and compares every edit, so one marked too many shows
// as clearly as one missed.
void TestUtilVardel::marcarCampos()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, names);
    QFETCH(QList<bool>, locked);
    QWidget form;
    // Nested in a panel, as the base form's controls are: the walk reaches them too.
    auto *panel = new QWidget(&form);
    QList<TDBEdit *> edits;
    for (const QString &field : std::as_const(fields)) {
        // Even positions go into the panel and odd ones onto the form, which makes the order of
        // the walk differ from the order of creation.
        auto *edit = new TDBEdit(edits.size() % 2 ? &form : panel);
        edit->setDataField(field);
        edits << edit;
    }
    MarcarCampos(false, names, &form);
    for (int index = 0; index < edits.size(); ++index) {
        QCOMPARE(edits.at(index)->isReadOnly(), locked.at(index));
        // Tested in both directions: a locked edit must have the button face and an open one must
        // not.
        QCOMPARE(edits.at(index)->color() == btnFace(), locked.at(index));
    }
}

// The grid holds cod_empr at both ends, so rows naming it also show that the second such column is
// left alone.
void TestUtilVardel::marcarColumnas_data()
{
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<bool>>("marked"); // columns cod_empr, cod_conc, cod_cuen, cod_empr
    QTest::newRow("locking gives the button face and read-only")
        << false << QStringList { QStringLiteral("cod_empr") }
        << QList<bool> { true, false, false, false };
    QTest::newRow("opening gives the tooltip background and editing")
        << true << QStringList { QStringLiteral("cod_cuen") }
        << QList<bool> { false, false, true, false };
    QTest::newRow("an empty list changes nothing")
        << false << QStringList() << QList<bool> { false, false, false, false };
    QTest::newRow("case counts") << false << QStringList { QStringLiteral("COD_CUEN") }
                                 << QList<bool> { false, false, false, false };
    // Columns 0 and 1 use up the two names, so column 3 is not reached although it shows cod_empr
    // again.
    QTest::newRow("two names mark two columns, then stop")
        << false << QStringList { QStringLiteral("cod_empr"), QStringLiteral("cod_conc") }
        << QList<bool> { true, true, false, false };
}

void TestUtilVardel::marcarColumnas()
{
    QFETCH(bool, editable);
    QFETCH(QStringList, names);
    QFETCH(QList<bool>, marked);
    TDBGrid grid;
    for (const char *name : { "cod_empr", "cod_conc", "cod_cuen", "cod_empr" }) {
        TColumn *column = grid.addColumn(QString::fromLatin1(name));
        // Starts from the opposite state: a column to be opened begins read-only, and one to be
        // locked begins writable.
        column->setReadOnly(editable);
    }
    MarcarColumnas(editable, names, &grid);
    const QColor expected = editable ? infoBk() : btnFace();
    for (int index = 0; index < marked.size(); ++index) {
        const TColumn *column = grid.columns().at(index);
        // Tells a column that was given a colour from one that merely inherits the grid's, which a
        // comparison of colours alone could miss.
        QCOMPARE(column->hasOwnColor(), marked.at(index));
        if (marked.at(index))
            QCOMPARE(column->color(), expected);
        // A marked column has flipped and an unmarked one keeps its start. When opening cod_cuen,
        // column 2 ends writable and the other three remain read-only.
        QCOMPARE(column->isReadOnly(), marked.at(index) ? !editable : editable);
    }
}

void TestUtilVardel::enterInAGridMovesToTheNextColumn_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("the first column goes to the second") << 0 << 1;
    QTest::newRow("a middle column goes to the next") << 1 << 2;
    QTest::newRow("the last column wraps to the first") << 2 << 0;
}

// Inside the grid, Enter changes the selected column and leaves the focus where it was.
void TestUtilVardel::enterInAGridMovesToTheNextColumn()
{
    QFETCH(int, from);
    QFETCH(int, to);
    GridForm form;
    form.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.form));
    form.grid->setFocus();
    form.grid->setSelectedIndex(from);
    QChar key(u'\r');
    EnterComoTab(&form.form, key);
    // The key comes back untouched here, whereas outside the grid it is cleared.
    QCOMPARE(key, QChar(u'\r'));
    QCOMPARE(form.grid->selectedIndex(), to);
    // This asks the form for its own focus child, which does not depend on the window being the
    // active one.
    QCOMPARE(form.form.focusWidget(), form.grid);
}

void TestUtilVardel::enterElsewhereIsSwallowedAndMovesTheFocus_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("next");
    QTest::newRow("from the first edit to the grid") << "before"
                                                     << "grid";
    QTest::newRow("from the last edit around to the first") << "after"
                                                            << "before";
    QTest::newRow("without a focused control to the first") << "none"
                                                            << "before";
}

// The handler is called directly, as a form would on a key press, and answers through the key it
// was passed.
void TestUtilVardel::enterElsewhereIsSwallowedAndMovesTheFocus()
{
    QFETCH(QString, start);
    QFETCH(QString, next);
    GridForm form;
    const QHash<QString, QWidget *> widgets { { QStringLiteral("before"), form.before },
        { QStringLiteral("grid"), form.grid }, { QStringLiteral("after"), form.after } };
    form.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.form));
    // The start "none" is not in the table and gives null, so the second branch takes the focus
    // away from whichever control got it when the form was shown.
    if (QWidget *widget = widgets.value(start))
        widget->setFocus();
    else if (QWidget *focused = form.form.focusWidget())
        focused->clearFocus();
    QChar key(u'\r');
    EnterComoTab(&form.form, key);
    // A null character is how the handler reports that the key is used up.
    QCOMPARE(key, QChar());
    QCOMPARE(form.form.focusWidget(), widgets.value(next));
}

// The rows cover plain letters, accented ones, letters without a usable capital, and characters
// that are no letters at all.
void TestUtilVardel::lettersAreCapitalised_data()
{
    QTest::addColumn<QChar>("typed");
    QTest::addColumn<QChar>("result");
    QTest::newRow("a becomes A") << QChar(u'a') << QChar(u'A');
    QTest::newRow("z becomes Z") << QChar(u'z') << QChar(u'Z');
    QTest::newRow("A stays") << QChar(u'A') << QChar(u'A');
    QTest::newRow("ñ becomes Ñ") << QChar(u'ñ') << QChar(u'Ñ');
    QTest::newRow("á becomes Á") << QChar(u'á') << QChar(u'Á');
    QTest::newRow("ü becomes Ü") << QChar(u'ü') << QChar(u'Ü');
    QTest::newRow("þ becomes Þ") << QChar(u'þ') << QChar(u'Þ');
    // Most accented pairs lie 0x20 apart, as ñ U+00F1 and Ñ U+00D1 do. Here that step would lead
    // from U+00FF to U+00DF, which is ß, while the right capital is U+0178.
    QTest::newRow("ÿ becomes Ÿ, which the code page has apart") << QChar(u'ÿ') << QChar(u'Ÿ');
    QTest::newRow("š becomes Š") << QChar(u'š') << QChar(u'Š');
    QTest::newRow("œ becomes Œ") << QChar(u'œ') << QChar(u'Œ');
    QTest::newRow("ž becomes Ž") << QChar(u'ž') << QChar(u'Ž');
    QTest::newRow("Ñ stays") << QChar(u'Ñ') << QChar(u'Ñ');
    QTest::newRow("ß has no single capital and stays") << QChar(u'ß') << QChar(u'ß');
    // Unicode gives the Greek capital letter mu, U+039C, as its upper case, so a plain call to
    // toUpper would change this character.
    QTest::newRow("µ stays: its capital is not in the code page") << QChar(u'µ') << QChar(u'µ');
    QTest::newRow("ª has no case and stays") << QChar(u'ª') << QChar(u'ª');
    QTest::newRow("÷ is no letter and stays") << QChar(u'÷') << QChar(u'÷');
    QTest::newRow("ą is outside the code page and stays") << QChar(u'ą') << QChar(u'ą');
    QTest::newRow("a digit stays") << QChar(u'7') << QChar(u'7');
    QTest::newRow("a tab stays") << QChar(u'\t') << QChar(u'\t');
}

void TestUtilVardel::lettersAreCapitalised()
{
    QFETCH(QChar, typed);
    QFETCH(QChar, result);
    GridForm form;
    form.form.show();
    form.before->setFocus();
    QChar key = typed;
    EnterComoTab(&form.form, key);
    QCOMPARE(key, result);
}

void TestUtilVardel::enterComoTabNeedsAForm_data()
{
    QTest::addColumn<QString>("sender");
    QTest::newRow("a control inside a form") << "child";
    QTest::newRow("a non-widget object") << "object";
    QTest::newRow("no sender") << "null";
}

// A control within a form is refused just like a non-widget or a null sender: only the form itself
// will do.
void TestUtilVardel::enterComoTabNeedsAForm()
{
    QFETCH(QString, sender);
    QWidget form;
    auto *child = new TDBEdit(&form);
    QObject object;
    QObject *chosen = sender == QLatin1String("child") ? static_cast<QObject *>(child)
        : sender == QLatin1String("object")            ? &object
                                                       : nullptr;
    // A small letter shows the order of steps: had the key been handled before the sender was
    // checked, it would come back as a capital.
    QChar key(u'a');
    QVERIFY_THROWS_EXCEPTION(EConvertError, EnterComoTab(chosen, key));
    QCOMPARE(key, QChar(u'a'));
}

QTEST_MAIN(TestUtilVardel)
#include "tst_utilvardel.moc"
