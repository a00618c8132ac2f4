/*
 * Drives data-bound widgets against an in-memory record set and checks both directions: the
 * record's value appears in the control, and what is typed, clicked or picked reaches the field.
 * The Rules fixture joins a provider, a data set and a data source; controls attach to the source
 * and name a field, and then follow the cursor. A user's change puts the data set into Edit state,
 * which the tests use as the sign that a change got through. Refusals are counted in the fixture's
 * list of shown errors. In each test Rules is declared before the controls, so the controls are
 * destroyed before the source they are bound to.
 */
#include "DataSet.h"
#include "Exceptions.h"
#include "Field.h"
#include "MemoryProvider.h"
#include "ShownErrors.h"
#include "TDBCheckBox.h"
#include "TDBComboBox.h"
#include "TDBEdit.h"
#include "TDBImage.h"
#include "TDBListBox.h"
#include "TDBLookupComboBox.h"
#include "TDBLookupListBox.h"
#include "TDBMemo.h"
#include "TDBRadioGroup.h"
#include "TDBText.h"
#include "TDataSource.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// A few imputation rules in memory, bound through a data source.
struct Rules {
    // The order of these members matters: they are destroyed in reverse, so the source goes before
    // its data set and the data set before the provider it points to.
    MemoryProvider provider;
    DataSet dataSet;
    TDataSource source;
    VardelTest::ShownErrors errors;

    Rules()
    {
        dataSet.addField(makeField(QStringLiteral("cod_conc"), FieldType::SmallInt));
        dataSet.addField(makeField(QStringLiteral("cod_cuen"), FieldType::String, 16));
        dataSet.addField(makeField(QStringLiteral("act_usua"), FieldType::String, 8));
        dataSet.addField(makeField(QStringLiteral("tip_conc"), FieldType::String, 1));
        dataSet.addField(makeField(QStringLiteral("nit_bene"), FieldType::Float));
        dataSet.addField(makeField(QStringLiteral("logo"), FieldType::Blob));
        // The calculated field is defined in the data set but has no column in the provider's
        // packet below; its value comes only from the callback, for example "Concepto 10" on the
        // first record.
        FieldDefinition name = makeField(
            QStringLiteral("DtfNmConcepto"), FieldType::String, 40, FieldKind::Calculated);
        dataSet.addField(name);
        dataSet.setOnCalcFields([](DataSet *set) {
            set->fieldByName(QStringLiteral("DtfNmConcepto"))
                ->setAsString(QStringLiteral("Concepto ")
                    + set->fieldByName(QStringLiteral("cod_conc"))->asString());
        });
        provider.packet.columns = {
            { QStringLiteral("cod_conc"), FieldType::SmallInt },
            { QStringLiteral("cod_cuen"), FieldType::String, 16 },
            { QStringLiteral("act_usua"), FieldType::String, 8 },
            { QStringLiteral("tip_conc"), FieldType::String, 1 },
            { QStringLiteral("nit_bene"), FieldType::Float },
            { QStringLiteral("logo"), FieldType::Blob },
        };
        // Cells follow the order of packet.columns, and {} is a null. The values of tip_conc are
        // chosen for the radio group tests: "S" and "G" match items there, "X" matches none.
        provider.setRows({
            { 10, QStringLiteral("510506"), QStringLiteral("ANA"), QStringLiteral("S"), 800100,
                {} },
            { 20, QStringLiteral("510527"), QStringLiteral("LUIS"), QStringLiteral("G"), {}, {} },
            { 30, QStringLiteral("230505"), QStringLiteral("ANA"), QStringLiteral("X"), {}, {} },
        });
        dataSet.setProvider(&provider);
        dataSet.open();
        source.setDataSet(&dataSet);
    }

    // Finds the field by name on each call and reads the current record, so the result of
    // asString() changes when the cursor moves.
    Field *field(const char *name) { return dataSet.fieldByName(QString::fromLatin1(name)); }
};

// Types text as key presses carrying it, whatever the characters (QTest maps only Latin-1).
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar character : text) {
        // Line edits insert the text an event carries, so the key code can stay unknown. Events
        // are sent, not queued: each character has been handled before the next one goes out.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &press);
    }
}

// A button reacts to clicks on its indicator and text only, not on the rest of its width.
void clickIndicator(QAbstractButton *button)
{
    // Six pixels from the left edge and half way down falls on the indicator. The button must
    // already be laid out, hence the wait for an exposed window before the calls.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
}

// Gives a picture of 4 by 3 pixels as PNG bytes. PNG loses nothing, so a test can compare both the
// size and the exact colour after decoding.
QByteArray pngOf(const QColor &color)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

class TestDbControls : public QObject {
    Q_OBJECT
private slots:
    void editShowsTheCurrentRecordAndFollowsTheCursor();
    void typingStartsEditModeAndPostSeesTheTypedValue();
    void maxLengthFollowsTheFieldWidthUnlessSet_data();
    void maxLengthFollowsTheFieldWidthUnlessSet();
    void refusedTextIsShownAndKept_data();
    void refusedTextIsShownAndKept();
    void typingIntoAFieldThatCannotChangeIsUndone_data();
    void typingIntoAFieldThatCannotChangeIsUndone();
    void readOnlyEditRefusesTyping();
    void colourIsTheBaseRole();
    void radioGroupShowsTheStoredValue_data();
    void radioGroupShowsTheStoredValue();
    void radioGroupWritesTheStoredValueOfTheChosenItem();
    void radioGroupLaysItemsOutInColumns();
    void readOnlyRadioGroupKeepsTheField();
    void readOnlyRadioGroupTakesNoFocus_data();
    void readOnlyRadioGroupTakesNoFocus();
    void aFieldAskingForTheFocusGetsItInTheFirstShownEdit_data();
    void aFieldAskingForTheFocusGetsItInTheFirstShownEdit();
    void checkBoxShowsAndWritesItsTwoValues();
    void comboBoxWritesTypedAndPickedTexts();
    void listBoxSelectsTheFieldsTextAndWritesTheChosenOne();
    void lookupControlsShowListTextAndWriteTheKey();
    void memoWritesEveryChange();
    void textShowsTheDisplayText();
    void imageShowsAndStoresAPicture();
    void disabledDataSourceShowsNothing();
};

// No call on the edit is needed after binding: moving the cursor changes its text, and closing the
// data set empties it.
void TestDbControls::editShowsTheCurrentRecordAndFollowsTheCursor()
{
    Rules rules;
    TDBEdit edit;
    edit.setDataSource(&rules.source);
    edit.setDataField(QStringLiteral("cod_cuen"));
    QCOMPARE(edit.text(), QStringLiteral("510506"));
    rules.dataSet.next();
    QCOMPARE(edit.text(), QStringLiteral("510527"));
    rules.dataSet.close();
    QCOMPARE(edit.text(), QString());
}

void TestDbControls::typingStartsEditModeAndPostSeesTheTypedValue()
{
    Rules rules;
    TDBEdit edit;
    edit.setDataSource(&rules.source);
    edit.setDataField(QStringLiteral("cod_cuen"));
    edit.show();
    edit.setFocus();
    // Puts the cursor at the end with nothing selected, so the keys are appended: "510506" and
    // "99" give "51050699".
    edit.end(false);
    QTest::keyClicks(&edit, QStringLiteral("99"));
    QCOMPARE(rules.dataSet.state(), DataSet::State::Edit);
    // Posted while the edit still has the focus, so the value cannot depend on the focus leaving
    // the control first.
    rules.dataSet.post();
    QCOMPARE(rules.dataSet.state(), DataSet::State::Browse);
    QCOMPARE(rules.field("cod_cuen")->asString(), QStringLiteral("51050699"));
    QCOMPARE(edit.text(), QStringLiteral("51050699"));
    QCOMPARE(rules.errors.all(), QStringList());
}

void TestDbControls::maxLengthFollowsTheFieldWidthUnlessSet_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<int>("setting"); // -1: none
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("rawLimit");
    QTest::newRow("a text field gives its width") << "act_usua" << -1 << 8 << 8;
    // 0 is the control's way of saying no limit, and 32767 is the default maximum of QLineEdit.
    // That is why the two expected columns differ in this row and the next.
    QTest::newRow("a number field gives no limit") << "cod_conc" << -1 << 0 << 32767;
    QTest::newRow("zero set means no limit") << "act_usua" << 0 << 0 << 32767;
    QTest::newRow("a set length wins over the width") << "act_usua" << 3 << 3 << 3;
}

void TestDbControls::maxLengthFollowsTheFieldWidthUnlessSet()
{
    QFETCH(QString, fieldName);
    QFETCH(int, setting);
    QFETCH(int, expected);
    QFETCH(int, rawLimit);
    Rules rules;
    TDBEdit edit;
    // The length is set before the field is bound, so this also checks that binding does not
    // replace a set length, 0 included, with the field's width.
    if (setting >= 0)
        edit.setMaxLength(setting);
    edit.setDataSource(&rules.source);
    edit.setDataField(fieldName);
    QCOMPARE(edit.maxLength(), expected);
    // QLineEdit::maxLength() is not virtual, so the cast reaches the limit the line edit really
    // enforces instead of the one TDBEdit reports.
    QCOMPARE(static_cast<QLineEdit &>(edit).maxLength(), rawLimit);
}

void TestDbControls::refusedTextIsShownAndKept_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("fieldAfter");
    // In each row the field keeps the last text it accepted. Here the first eight letters go in
    // one by one and the ninth is refused, so the field stays at ABCDEFGH while the edit shows all
    // nine.
    QTest::newRow("a text longer than the field") << "act_usua"
                                                  << "ABCDEFGHI"
                                                  << "ABCDEFGH";
    QTest::newRow("a character outside the code page") << "act_usua" << QStringLiteral("AĐ") << "A";
    QTest::newRow("letters in a number field") << "cod_conc"
                                               << "1a"
                                               << "1";
}

void TestDbControls::refusedTextIsShownAndKept()
{
    QFETCH(QString, fieldName);
    QFETCH(QString, typed);
    QFETCH(QString, fieldAfter);
    Rules rules;
    TDBEdit edit;
    // Lifts the limit taken from the field's width. With it in force, the line edit would drop the
    // ninth letter itself and no refused text would ever arise.
    edit.setMaxLength(0);
    edit.setDataSource(&rules.source);
    edit.setDataField(fieldName);
    edit.show();
    edit.setFocus();
    // With the old value selected, the first key replaces it instead of adding to it.
    edit.selectAll();
    typeText(&edit, typed);
    QCOMPARE(edit.text(), typed);
    QCOMPARE(rules.dataSet.fieldByName(fieldName)->asString(), fieldAfter);
    // Nothing is said while the user types: a message would take the keys that follow.
    QCOMPARE(rules.errors.all().size(), 0);
    QVERIFY(edit.holdsRefusedText());

    // About to be posted, the refusal is said and the record is not ready.
    QVERIFY(!rules.source.updateRecord());
    QCOMPARE(rules.errors.all().size(), 1);
    QVERIFY2(!rules.errors.all().first().isEmpty(), "the refusal carries a message");
    QCOMPARE(edit.text(), typed);
    // Said again for as long as the text stays.
    QVERIFY(!rules.source.updateRecord());
    QCOMPARE(rules.errors.all().size(), 2);

    // Escape drops the refused text and shows the field's value again. The record is then ready,
    // and the message count stays at 2 because nothing is refused any more.
    QTest::keyClick(&edit, Qt::Key_Escape);
    QCOMPARE(edit.text(), fieldAfter);
    QVERIFY(!edit.holdsRefusedText());
    QVERIFY(rules.source.updateRecord());
    QCOMPARE(rules.errors.all().size(), 2);
}

void TestDbControls::typingIntoAFieldThatCannotChangeIsUndone_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<bool>("autoEdit");
    // AutoEdit is on in this row, so it is the kind of field that stops the change; in the next
    // row the field could change and only the source's setting stops it.
    QTest::newRow("a calculated field") << "DtfNmConcepto" << true;
    QTest::newRow("a data field with AutoEdit off") << "cod_cuen" << false;
}

void TestDbControls::typingIntoAFieldThatCannotChangeIsUndone()
{
    QFETCH(QString, fieldName);
    QFETCH(bool, autoEdit);
    Rules rules;
    rules.source.setAutoEdit(autoEdit);
    TDBEdit edit;
    edit.setDataSource(&rules.source);
    edit.setDataField(fieldName);
    const QString before = edit.text();
    edit.show();
    edit.setFocus();
    QTest::keyClicks(&edit, QStringLiteral("Z"));
    // The edit must show its former text again, not merely leave the field alone, and the data set
    // must not have entered Edit state.
    QCOMPARE(edit.text(), before);
    QCOMPARE(rules.dataSet.state(), DataSet::State::Browse);
}

// Unlike a refused text, the key leaves no trace at all: the text is unchanged, and the attempt
// does not start an edit.
void TestDbControls::readOnlyEditRefusesTyping()
{
    Rules rules;
    TDBEdit edit;
    edit.setDataSource(&rules.source);
    edit.setDataField(QStringLiteral("cod_cuen"));
    edit.setReadOnly(true);
    edit.show();
    edit.setFocus();
    QTest::keyClicks(&edit, QStringLiteral("7"));
    QCOMPARE(edit.text(), QStringLiteral("510506"));
    QCOMPARE(rules.dataSet.state(), DataSet::State::Browse);
}

void TestDbControls::colourIsTheBaseRole()
{
    // No data source is set: the colour works on an unbound edit. It goes to the Base role because
    // that is what Qt paints behind the text of entry widgets.
    TDBEdit edit;
    edit.setColor(Qt::yellow);
    QCOMPARE(edit.palette().color(QPalette::Base), QColor(Qt::yellow));
    QCOMPARE(edit.color(), QColor(Qt::yellow));
}

void TestDbControls::radioGroupShowsTheStoredValue_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("itemIndex");
    QTest::newRow("S is the first item") << 0 << 0;
    // Items and values are paired by position: "G" is the fourth entry of S, P, T, G, E, hence
    // index 3.
    QTest::newRow("G is the fourth item") << 1 << 3;
    QTest::newRow("a value of no item checks nothing") << 2 << -1;
}

void TestDbControls::radioGroupShowsTheStoredValue()
{
    QFETCH(int, row);
    QFETCH(int, itemIndex);
    Rules rules;
    TDBRadioGroup group;
    group.setCaption(QStringLiteral(" Tipo "));
    group.setItems({ QStringLiteral("Salud"), QStringLiteral("Pensión"),
        QStringLiteral("Particular"), QStringLiteral("General"), QStringLiteral("Embargo") });
    group.setValues({ QStringLiteral("S"), QStringLiteral("P"), QStringLiteral("T"),
        QStringLiteral("G"), QStringLiteral("E") });
    group.setDataSource(&rules.source);
    group.setDataField(QStringLiteral("tip_conc"));
    // The group is already bound on record 0, where "S" checks the first item. Moving to record 2
    // must therefore clear that check, not just leave every button unset.
    rules.dataSet.setCurrentRow(row);
    QCOMPARE(group.itemIndex(), itemIndex);
    const auto buttons = group.findChildren<QRadioButton *>();
    // Counts the buttons as well as asking for itemIndex(), so an index that disagrees with what
    // is on screen is caught.
    QCOMPARE(std::count_if(buttons.begin(), buttons.end(),
                 [](const QRadioButton *button) { return button->isChecked(); }),
        itemIndex < 0 ? 0 : 1);
}

void TestDbControls::radioGroupWritesTheStoredValueOfTheChosenItem()
{
    Rules rules;
    TDBRadioGroup group;
    group.setItems({ QStringLiteral("Salud"), QStringLiteral("Pensión"), QStringLiteral("Otro") });
    // Two values for three items: the third has no entry here, so its caption is what would be
    // stored.
    group.setValues({ QStringLiteral("S"), QStringLiteral("P") }); // "Otro" stands for itself
    group.setDataSource(&rules.source);
    group.setDataField(QStringLiteral("tip_conc"));
    group.show();
    QVERIFY(QTest::qWaitForWindowExposed(&group));
    const auto buttons = group.findChildren<QRadioButton *>();
    QCOMPARE(buttons.size(), 3);
    clickIndicator(buttons.at(1));
    QCOMPARE(rules.dataSet.state(), DataSet::State::Edit);
    QCOMPARE(rules.field("tip_conc")->asString(), QStringLiteral("P"));
    QCOMPARE(group.value(), QStringLiteral("P"));
    // "Otro" does not fit the one-letter field: refused, shown, and the group shows the field.
    clickIndicator(buttons.at(2));
    // A click is a complete choice, so the refusal is reported at once; a refused text in an edit
    // waits until the record is about to be posted.
    QCOMPARE(rules.errors.all().size(), 1);
    QCOMPARE(rules.field("tip_conc")->asString(), QStringLiteral("P"));
    QCOMPARE(group.itemIndex(), 1);
}

void TestDbControls::radioGroupLaysItemsOutInColumns()
{
    TDBRadioGroup group;
    // The columns are set before there are any items, so the items added next must be laid out by
    // a setting already in place.
    group.setColumns(5);
    group.setItems({ QStringLiteral("Salud"), QStringLiteral("Pensión"),
        QStringLiteral("Particular"), QStringLiteral("General"), QStringLiteral("Embargo") });
    group.setCaption(QStringLiteral(" Tipo "));
    group.resize(361, 36);
    group.show();
    QVERIFY(QTest::qWaitForWindowExposed(&group));
    group.grab().save(QDir(QDir::tempPath()).filePath(QStringLiteral("tst_dbradiogroup.png")));
    const auto buttons = group.findChildren<QRadioButton *>();
    QCOMPARE(buttons.size(), 5);
    for (int index = 1; index < buttons.size(); ++index) {
        QCOMPARE(buttons.at(index)->y(), buttons.at(0)->y());
        QVERIFY(buttons.at(index)->x() > buttons.at(index - 1)->x());
    }
    // The button pointers fetched earlier are used again after this call, so changing the number
    // of columns must move the existing buttons and not replace them.
    group.setColumns(2);
    // Lets the pending layout work run; without it the positions read below could still be those
    // of five columns.
    QCoreApplication::processEvents();
    // Five items in two columns: three down the first, two down the second.
    QCOMPARE(buttons.at(1)->x(), buttons.at(0)->x());
    // Item 3 heads the second column, so it is level with item 0, while item 1 stands under item 0
    // and shares its left edge.
    QCOMPARE(buttons.at(3)->y(), buttons.at(0)->y());
}

void TestDbControls::readOnlyRadioGroupTakesNoFocus_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("itemsAfter"); // items set after the read-only flag
    QTest::newRow("an editable group's buttons are stops") << false << false;
    QTest::newRow("a read-only group's buttons are passed by") << true << false;
    QTest::newRow("buttons made after the flag are passed by too") << true << true;
}

void TestDbControls::readOnlyRadioGroupTakesNoFocus()
{
    QFETCH(bool, readOnly);
    QFETCH(bool, itemsAfter);
    Rules rules;
    QWidget form;
    // The form owns its children, and Qt's default tab order follows their creation: first edit,
    // group, last edit. Creating them in another order would change what the Tab walk meets.
    auto *before = new TDBEdit(&form);
    auto *group = new TDBRadioGroup(&form);
    auto *after = new TDBEdit(&form);
    auto *layout = new QVBoxLayout(&form);
    for (QWidget *widget : { static_cast<QWidget *>(before), static_cast<QWidget *>(group),
             static_cast<QWidget *>(after) })
        layout->addWidget(widget);
    const QStringList items { QStringLiteral("Adición"), QStringLiteral("Modificación") };
    if (!itemsAfter)
        group->setItems(items);
    group->setReadOnly(readOnly);
    if (itemsAfter)
        group->setItems(items);
    group->setDataSource(&rules.source);
    group->setDataField(QStringLiteral("tip_conc"));
    group->setItemIndex(0);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Once round the form: the two edits, and the checked button unless the group is read-only.
    before->setFocus();
    QList<QWidget *> stops;
    // Each Tab goes to the widget that has the focus at that moment, and the new holder is
    // recorded. For an editable group the stops are a button, `after` and `before`; for a
    // read-only one they are `after`, `before` and `after`.
    for (int step = 0; step < 3; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        stops << QApplication::focusWidget();
    }
    // The focus goes to a button inside the group, never to the group as such in this check, so
    // the test looks for a stop that has the group as its ancestor.
    const bool groupStops = std::any_of(
        stops.cbegin(), stops.cend(), [group](QWidget *stop) { return group->isAncestorOf(stop); });
    QCOMPARE(groupStops, !readOnly);
    QVERIFY(stops.contains(after));
}

void TestDbControls::aFieldAskingForTheFocusGetsItInTheFirstShownEdit_data()
{
    QTest::addColumn<QList<bool>>("shown"); // three edits bound to cod_cuen
    QTest::addColumn<int>("focused"); // -1: the unbound edit keeps it
    QTest::newRow("the first of two shown edits takes it")
        << QList<bool> { true, true, false } << 0;
    QTest::newRow("a hidden edit is passed by") << QList<bool> { false, true, true } << 1;
    QTest::newRow("with none shown the focus stays") << QList<bool> { false, false, false } << -1;
}

void TestDbControls::aFieldAskingForTheFocusGetsItInTheFirstShownEdit()
{
    QFETCH(QList<bool>, shown);
    QFETCH(int, focused);
    Rules rules;
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    // This edit is bound to act_usua, so it is no candidate when cod_cuen asks for the focus. It
    // holds the focus first and must keep it when no candidate is shown.
    auto *other = new TDBEdit(&form);
    other->setDataSource(&rules.source);
    other->setDataField(QStringLiteral("act_usua"));
    layout->addWidget(other);
    QList<TDBEdit *> edits;
    for (bool visible : std::as_const(shown)) {
        auto *edit = new TDBEdit(&form);
        edit->setDataSource(&rules.source);
        edit->setDataField(QStringLiteral("cod_cuen"));
        // A child hidden explicitly stays hidden when its form is shown, and one set visible
        // appears only along with the form. The order of creation is the order in which the edits
        // are considered.
        edit->setVisible(visible);
        layout->addWidget(edit);
        edits << edit;
    }
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    other->setFocus();
    QCOMPARE(QApplication::focusWidget(), other);
    // The request starts at the field, which knows nothing of the form; it has to reach the bound
    // controls through the data source. The focus is checked right after, with no event loop in
    // between.
    rules.field("cod_cuen")->focusControl();
    QCOMPARE(QApplication::focusWidget(), focused < 0 ? other : edits.at(focused));
}

void TestDbControls::readOnlyRadioGroupKeepsTheField()
{
    Rules rules;
    TDBRadioGroup group;
    group.setItems({ QStringLiteral("Salud"), QStringLiteral("General") });
    group.setValues({ QStringLiteral("S"), QStringLiteral("G") });
    group.setDataSource(&rules.source);
    group.setDataField(QStringLiteral("tip_conc"));
    group.setReadOnly(true);
    group.show();
    QVERIFY(QTest::qWaitForWindowExposed(&group));
    // QRadioButton would check itself on this click, so the group has to put the check back on the
    // first item besides leaving the field at "S".
    clickIndicator(group.findChildren<QRadioButton *>().at(1));
    QCOMPARE(rules.field("tip_conc")->asString(), QStringLiteral("S"));
    QCOMPARE(group.itemIndex(), 0);
    QCOMPARE(rules.dataSet.state(), DataSet::State::Browse);
}

void TestDbControls::checkBoxShowsAndWritesItsTwoValues()
{
    Rules rules;
    TDBCheckBox box;
    // Semicolons separate several stored values that count as checked. The first of them is the
    // one written, so checking the box stores "S" and never "s".
    box.setValueChecked(QStringLiteral("S;s"));
    box.setValueUnchecked(QStringLiteral("N"));
    box.setDataSource(&rules.source);
    box.setDataField(QStringLiteral("tip_conc"));
    QCOMPARE(box.checkState(), Qt::Checked);
    rules.dataSet.next(); // "G": neither value
    // A value in neither list shows as partly checked. From there the first click gives Checked
    // and stores "S", and the second gives Unchecked and stores "N".
    QCOMPARE(box.checkState(), Qt::PartiallyChecked);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    clickIndicator(&box);
    QCOMPARE(rules.field("tip_conc")->asString(), QStringLiteral("S"));
    QCOMPARE(box.checkState(), Qt::Checked);
    clickIndicator(&box);
    QCOMPARE(rules.field("tip_conc")->asString(), QStringLiteral("N"));
    QCOMPARE(box.checkState(), Qt::Unchecked);
}

void TestDbControls::comboBoxWritesTypedAndPickedTexts()
{
    Rules rules;
    TDBComboBox combo;
    combo.setItems({ QStringLiteral("S"), QStringLiteral("G"), QStringLiteral("E") });
    combo.setDataSource(&rules.source);
    combo.setDataField(QStringLiteral("tip_conc"));
    QCOMPARE(combo.currentText(), QStringLiteral("S"));
    combo.show();
    // The selected "S" is replaced by the typed "E". Without the selection the text would become
    // two letters, too long for the one-character field.
    combo.lineEdit()->selectAll();
    QTest::keyClicks(combo.lineEdit(), QStringLiteral("E"));
    QCOMPARE(rules.field("tip_conc")->asString(), QStringLiteral("E"));
    rules.dataSet.post();
    // The signal is emitted directly in place of a pick from the popup. The combo still shows "E"
    // at that point, so the value must come from the signal's index, where 1 is "G". The post just
    // before means the pick has to start a new edit.
    emit combo.activated(1);
    QCOMPARE(rules.field("tip_conc")->asString(), QStringLiteral("G"));
}

void TestDbControls::listBoxSelectsTheFieldsTextAndWritesTheChosenOne()
{
    Rules rules;
    TDBListBox list;
    list.setItems({ QStringLiteral("S"), QStringLiteral("G"), QStringLiteral("E") });
    list.setDataSource(&rules.source);
    list.setDataField(QStringLiteral("tip_conc"));
    QCOMPARE(list.currentRow(), 0);
    rules.dataSet.next();
    QCOMPARE(list.currentRow(), 1);
    // A change of row counts as a choice even when made by code. That is why the read-only case
    // below can use the same call and expect the list to return to row 2, the row of the stored
    // "E".
    list.setCurrentRow(2);
    QCOMPARE(rules.field("tip_conc")->asString(), QStringLiteral("E"));
    list.setReadOnly(true);
    list.setCurrentRow(0);
    QCOMPARE(rules.field("tip_conc")->asString(), QStringLiteral("E"));
    QCOMPARE(list.currentRow(), 2);
}

void TestDbControls::lookupControlsShowListTextAndWriteTheKey()
{
    Rules rules;
    MemoryProvider conceptsProvider;
    // The key is an Integer here and a SmallInt in the rules, so the lookup has to match keys by
    // value across the two types. No fields are defined for this data set; its columns come from
    // the packet.
    conceptsProvider.packet.columns = { { QStringLiteral("cod_conc"), FieldType::Integer },
        { QStringLiteral("nom_conc"), FieldType::String, 40 } };
    conceptsProvider.setRows({ { 10, QStringLiteral("Sueldo") },
        { 20, QStringLiteral("Horas extra") }, { 30, QStringLiteral("Auxilio") } });
    DataSet concepts;
    concepts.setProvider(&conceptsProvider);
    concepts.open();
    TDataSource conceptsSource;
    conceptsSource.setDataSet(&concepts);

    // Both controls are bound to the same cod_conc field, so a choice made in one must also show
    // in the other, through the field and not through any direct link.
    TDBLookupComboBox combo;
    TDBLookupListBox list;
    combo.setListSource(&conceptsSource);
    combo.setKeyField(QStringLiteral("cod_conc"));
    combo.setListField(QStringLiteral("nom_conc"));
    combo.setDataSource(&rules.source);
    combo.setDataField(QStringLiteral("cod_conc"));
    list.setListSource(&conceptsSource);
    list.setKeyField(QStringLiteral("cod_conc"));
    list.setListField(QStringLiteral("nom_conc"));
    list.setDataSource(&rules.source);
    list.setDataField(QStringLiteral("cod_conc"));
    QCOMPARE(combo.currentText(), QStringLiteral("Sueldo"));
    QCOMPARE(list.currentItem()->text(), QStringLiteral("Sueldo"));

    // Index 2 is the third row of the list source, "Auxilio", so its key 30 is written and the
    // list box moves to row 2. The list box then does the same the other way with row 1 and key
    // 20.
    emit combo.activated(2);
    QCOMPARE(rules.field("cod_conc")->asInteger(), 30);
    QCOMPARE(list.currentRow(), 2);
    list.setCurrentRow(1);
    QCOMPARE(rules.field("cod_conc")->asInteger(), 20);
    QCOMPARE(combo.currentText(), QStringLiteral("Horas extra"));
}

void TestDbControls::memoWritesEveryChange()
{
    Rules rules;
    TDBMemo memo;
    memo.setDataSource(&rules.source);
    memo.setDataField(QStringLiteral("cod_cuen"));
    QCOMPARE(memo.toPlainText(), QStringLiteral("510506"));
    memo.show();
    memo.setFocus();
    // Moves to the end of the text so that the "1" is appended to "510506". The field is read at
    // once, with the focus still in the memo.
    memo.moveCursor(QTextCursor::End);
    QTest::keyClicks(&memo, QStringLiteral("1"));
    QCOMPARE(rules.dataSet.state(), DataSet::State::Edit);
    QCOMPARE(rules.field("cod_cuen")->asString(), QStringLiteral("5105061"));
}

void TestDbControls::textShowsTheDisplayText()
{
    Rules rules;
    TDBText text;
    text.setDataSource(&rules.source);
    text.setDataField(QStringLiteral("DtfNmConcepto"));
    QCOMPARE(text.text(), QStringLiteral("Concepto 10"));
    // The calculated text is worked out for the record the cursor is on, so the last record, with
    // code 30, gives "Concepto 30".
    rules.dataSet.last();
    QCOMPARE(text.text(), QStringLiteral("Concepto 30"));
    text.setColor(Qt::cyan);
    QCOMPARE(text.palette().color(QPalette::Window), QColor(Qt::cyan));
    // Qt leaves a plain child widget's background unpainted unless this flag is set, so the Window
    // colour alone would not be seen.
    QVERIFY(text.autoFillBackground());
}

void TestDbControls::imageShowsAndStoresAPicture()
{
    Rules rules;
    // Row 0, column 5 is the logo of the first record. The provider's packet is changed after the
    // data set has read it, so the set is closed and opened again to load the picture.
    rules.provider.packet.cell(0, 5) = pngOf(Qt::red);
    rules.dataSet.close();
    rules.dataSet.open();
    TDBImage image;
    image.setDataSource(&rules.source);
    image.setDataField(QStringLiteral("logo"));
    QCOMPARE(image.picture().size(), QSize(4, 3));
    QCOMPARE(image.picture().pixelColor(0, 0), QColor(Qt::red));

    QImage blue(2, 2, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QApplication::clipboard()->setImage(blue);
    image.show();
    image.setFocus();
    // The paste takes the picture from the clipboard and stores it as encoded bytes, which the
    // next check decodes. Its size and colour differ from the first picture's, so old data cannot
    // pass for new.
    QTest::keySequence(&image, QKeySequence::Paste);
    QCOMPARE(rules.dataSet.state(), DataSet::State::Edit);
    QCOMPARE(QImage::fromData(rules.field("logo")->asBytes()).pixelColor(1, 1), QColor(Qt::blue));
    // Delete must leave the field null, not holding an empty picture, and the control must show
    // nothing.
    QTest::keyClick(&image, Qt::Key_Delete);
    QVERIFY(rules.field("logo")->isNull());
    QVERIFY(image.picture().isNull());
}

void TestDbControls::disabledDataSourceShowsNothing()
{
    Rules rules;
    TDBEdit edit;
    edit.setDataSource(&rules.source);
    edit.setDataField(QStringLiteral("cod_cuen"));
    // Only the source is switched off; the data set stays open on its record. The value therefore
    // returns on enabling, without the cursor moving or the control being bound again.
    rules.source.setEnabled(false);
    QCOMPARE(edit.text(), QString());
    rules.source.setEnabled(true);
    QCOMPARE(edit.text(), QStringLiteral("510506"));
}

// These are real widgets that need a QApplication, which this macro creates.
QTEST_MAIN(TestDbControls)
#include "tst_dbcontrols.moc"
