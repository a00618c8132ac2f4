/*
 * Drives the rules screen as a user at the keyboard does and checks where the focus ends, what is
 * stored and which messages appear. Each test opens a ScreenSession, shows it on a tab, puts the
 * focus in the grid or in a field, and then sends navigator clicks and keys to whatever widget has
 * the focus at that moment. The window therefore has to be active before a key is sent. The tests
 * cover the round of the fields, typing in grid cells, values out of range, the keys that post,
 * and refused posts with their messages and details. Their data rows are repeated for each backend
 * available.
 */
#include "ScreenSession.h"

#include "TDBEdit.h"
#include "TVNavegador.h"
#include "TVardelDBgrid.h"

#include <QAbstractButton>

using namespace VardelTest;
using ScreenTest::ScreenSession;

namespace {

// The screen shown and active, as the user has it, on the tab `page`.
bool showOnTab(ScreenSession &session, int page)
{
    session.form().show();
    session.form().activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, and the
    // helpers below send their keys to it.
    if (!QTest::qWaitForWindowActive(&session.form()))
        return false;
    session.tabs().setCurrentIndex(page);
    return true;
}

// Where the user starts: the grid, or a field of the edit area.
void startIn(ScreenSession &session, const QString &start)
{
    // The grid or the edit area is brought up before the focus is set, because a hidden widget
    // doesn't take the keyboard focus.
    if (start == u"DBGFrm") {
        session.form().showGrid();
        session.form().DBGFrm()->setFocus();
    } else {
        session.form().showEditArea();
        session.widget(qPrintable(start))->setFocus();
    }
}

void clickNavigator(ScreenSession &session, const char *button)
{
    // click() presses the button without moving the focus to it, as a mouse could, so the field
    // the user was in keeps it until the screen itself moves it. A disabled button ignores the
    // call.
    session.form().VNvgdrFrm()->findChild<QAbstractButton *>(QString::fromLatin1(button))->click();
}

// Types `text` a key at a time into whatever has the focus, as a keyboard does.
void type(const QString &text)
{
    // The focus is looked up again for every character, since the first one typed on a grid cell
    // can open an editor that must get the rest. Qt's key codes for letters are those of the
    // capitals, so 'x' is sent as Key_X with the text "x".
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(),
            Qt::Key(character.toUpper().unicode()), QString(character), Qt::NoModifier);
}

// One step of the user: a navigator button, a key, or text to type.
void press(ScreenSession &session, const QString &step)
{
    // A step that is none of the names below is typed as text, which is how "2" and "x" work in
    // the data rows. A misspelt name would be typed too, not reported.
    if (step == u"Insert")
        clickNavigator(session, "nbInsert");
    else if (step == u"Edit")
        clickNavigator(session, "nbEdit");
    else if (step == u"Return")
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    else if (step == u"Tab")
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    else if (step == u"Shift+Tab")
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    else
        type(step);
}

QString focusName()
{
    QWidget *focus = QApplication::focusWidget();
    // A text in place of a crash, so that a lost focus shows up in the failed comparison.
    if (!focus)
        return QStringLiteral("(nothing)");
    // The tab bar stands for its page control.
    if (qobject_cast<QTabBar *>(focus))
        return focus->parentWidget()->objectName();
    // Widgets without an object name are told by their class name.
    return focus->objectName().isEmpty() ? QString::fromLatin1(focus->metaObject()->className())
                                         : focus->objectName();
}

} // namespace

// Each test method pairs with a _data method that crosses its cases with the backends, and every
// row opens its own session.
class TestFocusAndKeys : public QObject {
    Q_OBJECT

private slots:
    void keysLeaveTheFocusOnAField_data();
    void keysLeaveTheFocusOnAField();
    void enterInAGridCellStoresTheValueAndSelectsTheNextColumn_data();
    void enterInAGridCellStoresTheValueAndSelectsTheNextColumn();
    void aValueOutOfRangeIsSaidWhenTheFieldIsLeftOrConfirmed_data();
    void aValueOutOfRangeIsSaidWhenTheFieldIsLeftOrConfirmed();
    void thePostKeysPostAGridCellBeingTyped_data();
    void thePostKeysPostAGridCellBeingTyped();
    void aRefusedPostTakesTheUserToTheFieldAtFault_data();
    void aRefusedPostTakesTheUserToTheFieldAtFault();
    void aRefusalShowsTheRulesItClashesWith_data();
    void aRefusalShowsTheRulesItClashesWith();
};

void TestFocusAndKeys::keysLeaveTheFocusOnAField_data()
{
    addBackendColumn();
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("focus");

    // The cases are written once in this form and then added for each backend, so 13 cases give 26
    // rows where two backends are available.
    struct Row {
        const char *name;
        int page;
        const char *start;
        QStringList steps;
        const char *focus;
    };
    // Parentheses ask for ten copies of the word. Starting on DBEcod_gast, the tenth Return has to
    // be back on it, so a stop added to or taken from the round of the edit area changes this
    // number.
    const QStringList tenReturns(10, QStringLiteral("Return"));
    const Row rows[] = {
        { "Insert on payroll concepts puts the cursor in the concept code", 0, "DBGFrm",
            { "Insert" }, "DBEcod_conc" },
        { "Insert on parafiscals puts the cursor in the parafiscal code", 1, "DBGFrm", { "Insert" },
            "DBEdtcod_conc1" },
        { "Insert on provisions puts the cursor in the provision code", 2, "DBGFrm", { "Insert" },
            "DBEdtcod_conc2" },
        { "Insert on other items puts the cursor in the item code", 3, "DBGFrm", { "Insert" },
            "DBEdtcod_conc3" },
        { "Insert from the remark field puts the cursor in the code", 0, "DBEobs_erva",
            { "Insert" }, "DBEcod_conc" },
        { "what is typed after Insert lands in the code", 1, "DBGFrm", { "Insert", "2" },
            "DBEdtcod_conc1" },
        { "Edit from the navigator leaves the cursor in the first field, not the scroll box", 2,
            "DBGFrm", { "Edit" }, "DBEcod_gast" },
        { "an edit begun by typing in a field stays in that field", 0, "DBEobs_erva", { "x" },
            "DBEobs_erva" },
        { "Enter from the last field of the tab comes round to the expense", 0,
            "DBEdtDtfNmConcepto", { "Return" }, "DBEcod_gast" },
        { "Tab from the last field of the tab comes round to the expense", 0, "DBEdtDtfNmConcepto",
            { "Tab" }, "DBEcod_gast" },
        { "Shift+Tab from the expense goes back to the last field of the tab", 3, "DBEcod_gast",
            { "Shift+Tab" }, "DBEdtDtfNmOtros" },
        { "Enter ten times walks the edit area once round", 0, "DBEcod_gast", tenReturns,
            "DBEcod_gast" },
        { "Enter after the page control goes to the code of its tab", 2, "DBEdtDtfNmbContrapa",
            { "Return", "Return" }, "DBEdtcod_conc2" },
    };
    for (Backend backend : availableBackends())
        for (const Row &row : rows)
            QTest::newRow(rowName(row.name, backend))
                << backend << row.page << QString::fromLatin1(row.start) << row.steps
                << QString::fromLatin1(row.focus);
}

void TestFocusAndKeys::keysLeaveTheFocusOnAField()
{
    QFETCH(int, page);
    QFETCH(QString, start);
    QFETCH(QStringList, steps);
    QFETCH(QString, focus);
    SCREEN_SESSION(session, 1);
    QVERIFY(showOnTab(session, page));
    startIn(session, start);
    for (const QString &step : std::as_const(steps))
        press(session, step);
    QCOMPARE(focusName(), focus);
    QCOMPARE(session.shownErrors(), QStringList());

    // Whatever is typed now goes into the field that has the focus.
    auto *field = qobject_cast<TDBEdit *>(QApplication::focusWidget());
    // The screen must leave the focus on a data field, not on a button, a scroll area or the tab
    // bar.
    QVERIFY(field);
    // In a row that started no edit, typing would begin one, so this part runs just for an insert
    // or an edit already under way, and on a field that accepts text.
    if (!field->isReadOnly() && session.rules().state() != DataSet::State::Browse) {
        // Replaces what is there: after the row that typed "2", the field must hold "7" and not
        // "27".
        field->selectAll();
        type(QStringLiteral("7"));
        // The value is in the data set while the focus is still in the field, with no need to
        // leave it first.
        QCOMPARE(session.field(qPrintable(field->dataField()))->asString().trimmed(),
            QStringLiteral("7"));
    }
}

void TestFocusAndKeys::enterInAGridCellStoresTheValueAndSelectsTheNextColumn_data()
{
    addBackendColumn();
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("next");
    // Columns are counted from 0. Enter goes from 2 to 3 and from 6 to 7, and from 8, the last,
    // round to 0.
    for (Backend backend : availableBackends()) {
        QTest::newRow(rowName("an account typed in its column", backend))
            << backend << 2 << "520506"
            << "cod_cuen"
            << "520506" << 3;
        QTest::newRow(rowName("an expense typed in its column", backend)) << backend << 6 << "20"
                                                                          << "cod_gast"
                                                                          << "20" << 7;
        // The remark is typed in small letters and expected in capitals, so this row also covers
        // the conversion on the way to the field.
        QTest::newRow(
            rowName("a remark typed in the last column, in capitals, wraps to the first", backend))
            << backend << 8 << "nueva nota"
            << "obs_erva"
            << "NUEVA NOTA" << 0;
    }
}

void TestFocusAndKeys::enterInAGridCellStoresTheValueAndSelectsTheNextColumn()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(QString, stored);
    QFETCH(int, next);
    SCREEN_SESSION(session, 1);
    QVERIFY(showOnTab(session, 0));
    startIn(session, QStringLiteral("DBGFrm"));
    TVardelDBgrid *grid = session.form().DBGFrm();
    // Selecting a column starts no edit; the state is checked here so that the edit found later is
    // known to come from the typing.
    grid->setSelectedIndex(column);
    QCOMPARE(session.rules().state(), DataSet::State::Browse);
    const int row = session.rules().recNo();

    // The first character opens the cell's editor, and the ones after it go to that editor,
    // because type() asks for the focus each time.
    type(typed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    QCOMPARE(session.shownErrors(), QStringList());
    QCOMPARE(session.field(qPrintable(field))->asString().trimmed(), stored);
    // Enter stores the cell in the record but doesn't post it: the rule is still being edited, on
    // the same row.
    QCOMPARE(session.rules().state(), DataSet::State::Edit);
    QCOMPARE(session.rules().recNo(), row);
    QCOMPARE(grid->selectedIndex(), next);
    // Typing in a cell must neither bring up the edit area nor leave the focus in a closed cell
    // editor; it returns to the grid, ready for the next column.
    QVERIFY(!session.form().isEditAreaShown());
    QCOMPARE(QApplication::focusWidget(), grid);
}

void TestFocusAndKeys::aValueOutOfRangeIsSaidWhenTheFieldIsLeftOrConfirmed_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("leaving");
    // Four ways out of the same field. They must all end in the same single message, with the user
    // back in the field.
    for (Backend backend : availableBackends()) {
        QTest::newRow(rowName("Enter says it", backend)) << backend << "Return";
        QTest::newRow(rowName("Tab says it", backend)) << backend << "Tab";
        QTest::newRow(rowName("a click on another field says it", backend)) << backend << "Click";
        QTest::newRow(rowName("posting with Ctrl+S says it and posts nothing", backend))
            << backend << "Ctrl+S";
    }
}

void TestFocusAndKeys::aValueOutOfRangeIsSaidWhenTheFieldIsLeftOrConfirmed()
{
    QFETCH(QString, leaving);
    SCREEN_SESSION(session, 1);
    QVERIFY(showOnTab(session, 0));
    startIn(session, QStringLiteral("DBEcod_gast"));
    auto *expense = session.widget<TDBEdit>("DBEcod_gast");
    expense->selectAll();
    // The first five digits make 10000, which is in range, and the sixth makes 100000, above the
    // limit of 32767.
    const QString typed = QStringLiteral("100000");
    for (const QChar digit : typed) {
        type(QString(digit));
        // Asked after every digit: the range is judged when the field is left or confirmed, so the
        // user isn't interrupted while typing, even once the value is too big.
        QCOMPARE(session.shownErrors(), QStringList());
    }
    QCOMPARE(expense->text(), typed);

    // "Click" and "Ctrl+S" are handled here because press() doesn't know them and would type them
    // as text.
    if (leaving == u"Click")
        QTest::mouseClick(session.widget("DBEobs_erva"), Qt::LeftButton);
    else if (leaving == u"Ctrl+S")
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    else
        press(session, leaving);

    const QString range = QStringLiteral(
        "El valor 100000 no es válido para el campo 'Gasto': debe estar entre -32768 y 32767");
    // Retries for a while, since the message may come after the key or click has been handled.
    // Comparing the whole list also catches the same message shown twice.
    QTRY_COMPARE(session.shownErrors(), QStringList { range });
    // The refused text stays as typed, with the cursor after its sixth character, so the user can
    // correct it where it stands.
    QCOMPARE(expense->text(), typed);
    QCOMPARE(expense->cursorPosition(), int(typed.size()));
    QCOMPARE(focusName(), QStringLiteral("DBEcod_gast"));
    // Still editing: this holds for Ctrl+S as well, which must not post the record with the bad
    // value.
    QCOMPARE(session.rules().state(), DataSet::State::Edit);

    // Corrected, the field is left without a word.
    QTest::keyClick(expense, Qt::Key_Backspace);
    // Backspace took the last 0 away, and 10000 is in range, so Enter moves on to the account.
    press(session, QStringLiteral("Return"));
    QCOMPARE(focusName(), QStringLiteral("DBEcod_cuen"));
    // Lets events already queued run, so that a second message waiting among them would be seen by
    // the next check.
    QTest::qWait(0);
    QCOMPARE(session.shownErrors(), QStringList { range });
    QCOMPARE(session.field("cod_gast")->asString(), QStringLiteral("10000"));
}

void TestFocusAndKeys::thePostKeysPostAGridCellBeingTyped_data()
{
    addBackendColumn();
    // The key travels as an int and is turned back into a Qt::Key in the test. Return and the
    // keypad's Enter have different codes, so each has its row.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    // Empty when the post must succeed; otherwise the one error expected, and the test then checks
    // that nothing was stored.
    QTest::addColumn<QString>("message");
    for (Backend backend : availableBackends()) {
        QTest::newRow(rowName("Ctrl+S posts the account being typed", backend))
            << backend << int(Qt::Key_S) << 2 << "520506"
            << "cod_cuen" << QString();
        QTest::newRow(rowName("Ctrl+Enter posts the account being typed", backend))
            << backend << int(Qt::Key_Return) << 2 << "520506"
            << "cod_cuen" << QString();
        QTest::newRow(rowName("Ctrl+Enter of the keypad posts the remark being typed", backend))
            << backend << int(Qt::Key_Enter) << 8 << "nueva nota"
            << "obs_erva" << QString();
        QTest::newRow(
            rowName("Ctrl+S with an expense out of range says so and posts nothing", backend))
            << backend << int(Qt::Key_S) << 6 << "100000"
            << "cod_gast"
            << "El valor 100000 no es válido para el campo 'Gasto': debe estar entre -32768 y "
               "32767";
    }
}

void TestFocusAndKeys::thePostKeysPostAGridCellBeingTyped()
{
    QFETCH(int, key);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(QString, message);
    SCREEN_SESSION(session, 1);
    QVERIFY(showOnTab(session, 0));
    startIn(session, QStringLiteral("DBGFrm"));
    TVardelDBgrid *grid = session.form().DBGFrm();
    grid->setSelectedIndex(column);
    // Read before typing, for the refused case, where the field must keep this value.
    const QString before = session.field(qPrintable(field))->asString();
    const int row = session.rules().recNo();

    type(typed);
    // isAncestorOf is false for the grid itself, so this shows that a cell editor inside it is
    // open and has the focus. The post key thus arrives with the text not yet in the record.
    QVERIFY(grid->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::ControlModifier);

    qDebug() << int(session.rules().state()) << session.rules().changeCount()
             << session.field(qPrintable(field))->asString() << QApplication::focusWidget()
             << grid->selectedIndex();
    // On success the record is back in Browse with no change pending, and the field holds the
    // typed text in capitals, which leaves digits as they are. The focus is on the grid again and
    // no longer in the editor.
    if (message.isEmpty()) {
        QCOMPARE(session.shownErrors(), QStringList());
        QCOMPARE(session.rules().state(), DataSet::State::Browse);
        QCOMPARE(session.rules().changeCount(), 0);
        QCOMPARE(session.field(qPrintable(field))->asString(), typed.toUpper());
        QCOMPARE(QApplication::focusWidget(), grid);
    } else {
        // On refusal the record stays in Edit and the field keeps its earlier value: 100000 never
        // reaches it.
        QCOMPARE(session.shownErrors(), QStringList { message });
        QCOMPARE(session.rules().state(), DataSet::State::Edit);
        QCOMPARE(session.field(qPrintable(field))->asString(), before);
    }
    // In both cases the user stays on the same rule and in the grid.
    QCOMPARE(session.rules().recNo(), row);
    QVERIFY(!session.form().isEditAreaShown());
}

void TestFocusAndKeys::aRefusedPostTakesTheUserToTheFieldAtFault_data()
{
    addBackendColumn();
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("expense");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("counterAccount");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    // Codes are held as text so that a row can leave one out, as the last does with the item.
    struct Row {
        const char *name;
        int page;
        const char *item, *expense, *account, *counterAccount;
        QString message;
        const char *focus;
    };
    // The first four rows start from a set that would be accepted, 2 / 20 / 510506 / 250505, and
    // spoil one value each, so the message and the focus can only be due to that value. For the
    // two about general expenses the codes all exist and the clash is with stored rules: item 1
    // has particular ones, and item 4 has the general expense 1.
    const Row rows[] = {
        { "a missing expense takes the user to the expense", 0, "2", "99", "510506", "250505",
            QStringLiteral("Gasto No Existe en Maestro de Gastos"), "DBEcod_gast" },
        { "a missing account takes the user to the account", 0, "2", "20", "999999", "250505",
            QStringLiteral("Cuenta Contable No Existe en Maestro de Cuentas Contables"),
            "DBEcod_cuen" },
        { "a missing counter-account takes the user to the counter-account", 0, "2", "20", "510506",
            "999999",
            QStringLiteral("Cuenta Contrapartida No Existe en Maestro de Cuentas Contables"),
            "DBEditcod_ctrp" },
        { "a missing concept takes the user to the concept code", 0, "99", "20", "510506", "250505",
            QStringLiteral("Concepto No Existe en Maestro de Conceptos"), "DBEcod_conc" },
        { "a missing parafiscal takes the user to the code on its tab", 1, "9", "1", "510578",
            "237010", QStringLiteral("Parafiscal No Existe en Maestro de Beneficiarios"),
            "DBEdtcod_conc1" },
        { "a missing provision takes the user to the code on its tab", 2, "9", "10", "510530",
            "251010", QStringLiteral("Provisión No Existe en Maestro de Beneficiarios"),
            "DBEdtcod_conc2" },
        { "a general expense beside other rules takes the user to the expense", 0, "1", "1",
            "510506", "250505",
            QStringLiteral("No puede ingresar un gasto general.\rYa existen otro gastos "
                           "relacionados al mismo concepto."),
            "DBEcod_gast" },
        { "a particular expense beside a general one takes the user to the expense", 0, "4", "10",
            "510527", "250505",
            QStringLiteral("No puede ingresar un gasto particular.\rYa existe un gasto general "
                           "relacionado al mismo "
                           "concepto."),
            "DBEcod_gast" },
        { "a missing item code takes the user to the code on its tab", 3, "", "1", "250505",
            "237030", QStringLiteral("El campo 'Concepto' es obligatorio"), "DBEdtcod_conc3" },
    };
    for (Backend backend : availableBackends())
        for (const Row &row : rows)
            QTest::newRow(rowName(row.name, backend))
                << backend << row.page << QString::fromLatin1(row.item)
                << QString::fromLatin1(row.expense) << QString::fromLatin1(row.account)
                << QString::fromLatin1(row.counterAccount) << row.message
                << QString::fromLatin1(row.focus);
}

void TestFocusAndKeys::aRefusedPostTakesTheUserToTheFieldAtFault()
{
    QFETCH(int, page);
    QFETCH(QString, item);
    QFETCH(QString, expense);
    QFETCH(QString, account);
    QFETCH(QString, counterAccount);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    SCREEN_SESSION(session, 1);
    QVERIFY(showOnTab(session, page));
    startIn(session, QStringLiteral("DBGFrm"));
    press(session, QStringLiteral("Insert"));
    // Set on the data set and not typed, so the focus doesn't move and no field's own check runs
    // before the post.
    session.field("cod_conc")->setAsString(item);
    session.field("cod_gast")->setAsString(expense);
    session.field("cod_cuen")->setAsString(account);
    session.field("cod_ctrp")->setAsString(counterAccount);
    // The remark is never at fault: the user posts from there.
    session.widget("DBEobs_erva")->setFocus();

    // The click leaves the focus in the remark, so finding it elsewhere afterwards is the work of
    // the refusal.
    clickNavigator(session, "nbPost");

    QCOMPARE(session.shownErrors(), QStringList { message });
    // The new rule is still being inserted, so what the user entered isn't lost and can be
    // corrected.
    QCOMPARE(session.rules().state(), DataSet::State::Insert);
    QCOMPARE(focusName(), focus);
}

void TestFocusAndKeys::aRefusalShowsTheRulesItClashesWith_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("edited"); // "item/expense" of the stored rule edited; empty: new
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("expense");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("details");
    // The message says what is wrong and is the same whichever rules are involved; the rules
    // themselves are named in the details, which are compared apart.
    const QString generalTaken = QStringLiteral(
        "No puede ingresar un gasto general.\rYa existen otro gastos relacionados al mismo concepto.");
    const QString particularTaken = QStringLiteral(
        "No puede ingresar un gasto particular.\rYa existe un gasto general relacionado al mismo "
        "concepto.");
    const QString duplicate
        = QStringLiteral("No puede ingresar un gasto particular.\rYa existe este registro!.");
    // The opening shared by the lines for item 1; each is completed with its expense and accounts.
    const QString salary = QStringLiteral("- Regla del concepto 1 (SUELDO BÁSICO) con el gasto ");
    for (Backend backend : availableBackends()) {
        // Starts a row with its backend already in it, and the caller streams in the rest. The
        // return type is spelled out because plain deduction would drop the reference, and a
        // QTestData can't be copied.
        auto row = [backend](const char *name) -> QTestData & {
            return QTest::newRow(rowName(name, backend).constData()) << backend;
        };
        // Item 1 has three rules, 10, 20 and 30, and a general expense clashes with all of them,
        // so the heading is in the plural and the lines follow in order of expense.
        row("a general expense names every rule of the item")
            << QString() << "1"
            << "1" << generalTaken
            << QStringLiteral("Reglas con las que choca:\n") + salary
                + QStringLiteral("10 (GASTOS DE ADMINISTRACIÓN): cuenta contable 510506, cuenta "
                                 "contrapartida 250505.\n")
                + salary
                + QStringLiteral("20 (GASTOS DE VENTAS): cuenta contable 520506, cuenta "
                                 "contrapartida 250505.\n")
                + salary
                + QStringLiteral("30 (COSTOS DE PRODUCCIÓN): cuenta contable 720506, cuenta "
                                 "contrapartida 250505.");
        // A single general rule is in the way, so the heading is in the singular.
        row("a particular expense names the item's general rule")
            << QString() << "4"
            << "10" << particularTaken
            << QStringLiteral("Regla con la que choca:\n- Regla del concepto 4 (AUXILIO DE "
                              "TRANSPORTE) con el gasto 1 (GASTOS GENERALES DE PERSONAL): cuenta "
                              "contable 510527, cuenta contrapartida 250505.");
        // Rule 1/10 is changed to expense 20, which 1/20 already has. The details name 1/20 and
        // not the rule being edited. The item is left empty because an edit doesn't use it.
        row("an edit of the key onto another rule names that rule")
            << QStringLiteral("1/10") << QString() << "20" << duplicate
            << QStringLiteral("Regla con la que choca:\n") + salary
                + QStringLiteral("20 (GASTOS DE VENTAS): cuenta contable 520506, cuenta "
                                 "contrapartida 250505.");
    }
}

void TestFocusAndKeys::aRefusalShowsTheRulesItClashesWith()
{
    QFETCH(QString, edited);
    QFETCH(QString, item);
    QFETCH(QString, expense);
    QFETCH(QString, message);
    QFETCH(QString, details);
    SCREEN_SESSION(session, 1);
    QVERIFY(showOnTab(session, 0));
    startIn(session, QStringLiteral("DBGFrm"));
    // With nothing to edit, a new rule is entered. Its accounts exist, so the clash is the one
    // reason to refuse it.
    if (edited.isEmpty()) {
        press(session, QStringLiteral("Insert"));
        session.field("cod_conc")->setAsString(item);
        session.field("cod_gast")->setAsString(expense);
        session.field("cod_cuen")->setAsString(QStringLiteral("510506"));
        session.field("cod_ctrp")->setAsString(QStringLiteral("250505"));
    } else {
        // "1/10" becomes "1/1/10/C": company, item, expense and type, the form currentKey() gives.
        const QString key = QStringLiteral("1/%1/C").arg(edited);
        int row = 1;
        // Goes down the rows from the first until the key matches or the last row is reached. The
        // comparison after the loop fails the test if the rule wasn't there.
        for (session.goToRow(row);
             session.currentKey() != key && row < session.rules().recordCount();)
            session.goToRow(++row);
        QCOMPARE(session.currentKey(), key);
        press(session, QStringLiteral("Edit"));
        session.field("cod_gast")->setAsString(expense);
    }
    session.widget("DBEobs_erva")->setFocus();
    // Kept before posting, to check that the refusal leaves the record in the state it was in.
    const DataSet::State state = session.rules().state();

    clickNavigator(session, "nbPost");

    QCOMPARE(session.shownErrors(), QStringList { message });
    // One text of details for the one error, compared whole, so a rule too many or in another
    // order fails.
    QCOMPARE(session.shownDetails(), QStringList { details });
    QCOMPARE(session.rules().state(), state);
    // Makes sure that the row went through the path it was meant for: an insert for a new rule, an
    // edit for a stored one.
    QCOMPARE(state, edited.isEmpty() ? DataSet::State::Insert : DataSet::State::Edit);
}

QTEST_MAIN(TestFocusAndKeys)
#include "tst_focusandkeys.moc"
