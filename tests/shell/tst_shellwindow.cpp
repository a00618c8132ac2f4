/*
 * Drives a real shell window with the module's form inside it, from loading to closing. Each test
 * builds its own window from the shared module's entry points and loads a login before it looks at
 * the form. The tests then act as a user would, by resizing, typing, choosing Salir or closing,
 * and check that window and module stay in step: both stay or both go. Work typed but not saved
 * puts a question in between, whose answer decides.
 */
#include "ModuleLibrary.h"
#include "QuestionAnswerer.h"
#include "ShellWindow.h"
#include "Ugnnorma.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

class TestShellWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void embedsTheFormAndPassesResizesOn();
    void closingTheWindowUnloadsTheModule();
    void closingTheWindowAsksAboutTypedWork_data();
    void closingTheWindowAsksAboutTypedWork();
    void renderShowsWhatIsOnScreenNow();
    void salirClosesTheWindowAndUnloadsTheModule_data();
    void salirClosesTheWindowAndUnloadsTheModule();

private:
    ModuleLibrary m_module;
    // The values are matched by position. Tests that save nothing use it as it is, and the one
    // that types work copies it and changes the server.
    ModuleLogin m_login { QStringLiteral("sqlite"), QString(), QStringLiteral("/tmp/x.sqlite"),
        QStringLiteral("ANA"), QString(), QStringLiteral("1"), QString(),
        QStringLiteral("1.0;01/01/2026"), QString() };
};

void TestShellWindow::initTestCase()
{
    QString error;
    QVERIFY2(m_module.open(qEnvironmentVariable("VARDEL_MODULE_PATH"), error), qPrintable(error));
}

void TestShellWindow::embedsTheFormAndPassesResizesOn()
{
    ShellWindow window(m_module.entryPoints());
    QString error;
    QVERIFY2(window.load(m_login, error), qPrintable(error));
    auto *area = window.findChild<QWidget *>(QStringLiteral("moduleArea"));
    QVERIFY(area);
    // Searched for inside the area and not in the whole window, which shows that the form was
    // embedded there.
    auto *form = area->findChild<QWidget *>(QStringLiteral("FrmNmIcimp"));
    QVERIFY(form);
    QCOMPARE(window.windowTitle(), form->windowTitle());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Before any resize the form has its own size, 715 by 491.
    QCOMPARE(form->size(), QSize(715, 491));

    window.resize(900, 700);
    // Waited for, because the new size reaches the area and the form through events.
    QTRY_COMPARE(form->size(), area->size());
    QCOMPARE(form->width(), 900);
}

void TestShellWindow::closingTheWindowUnloadsTheModule()
{
    ShellWindow window(m_module.entryPoints());
    QString error;
    QVERIFY2(window.load(m_login, error), qPrintable(error));
    // A QPointer turns null when its object is destroyed, so the list can be read after the module
    // has deleted what it points to.
    QList<QPointer<QObject>> owned;
    for (QObject *object : Application()->ownedObjects())
        owned.append(object);
    // The exact count also keeps the loop at the end from passing on an empty list.
    QCOMPARE(owned.size(), 5);
    window.show();
    window.close();
    QVERIFY(!window.isLoaded());
    for (const QPointer<QObject> &object : owned)
        QVERIFY(object.isNull());
}

void TestShellWindow::closingTheWindowAsksAboutTypedWork_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("the user saves the typed remark: the window closes") << "Sí" << true;
    QTest::newRow("the user drops the typed remark: the window closes") << "No" << true;
    QTest::newRow("the user stays: the window and the remark stay") << "Cancelar" << false;
}

void TestShellWindow::closingTheWindowAsksAboutTypedWork()
{
    QFETCH(QString, answer);
    QFETCH(bool, closes);
    // Declared before the window, so it is destroyed after it and the folder is not removed while
    // the window still exists.
    QTemporaryDir folder;
    ModuleLogin login = m_login;
    login.server = folder.filePath(QStringLiteral("reglas.sqlite"));
    ShellWindow window(m_module.entryPoints());
    QString error;
    QVERIFY2(window.load(login, error), qPrintable(error));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *remark = window.findChild<QLineEdit *>(QStringLiteral("DBEobs_erva"));
    QVERIFY(remark);
    remark->setFocus();
    // With the old text selected, the typed one replaces it and is not added to it.
    remark->selectAll();
    QTest::keyClicks(remark, QStringLiteral("sin guardar"));

    {
        // Has to exist before close(), because the question comes up while close() is still
        // running. The braces end it before the second answerer is made.
        const VardelTest::QuestionAnswerer answerer(answer);
        QCOMPARE(window.close(), closes);
        QCOMPARE(answerer.asked(), QStringList { QStringLiteral("¿Desea guardar los cambios?") });
    }
    QCOMPARE(window.isLoaded(), !closes);
    QCOMPARE(window.isVisible(), !closes);
    if (!closes) {
        // The remark was typed in lower case and reads in upper case, and staying has not lost it.
        QCOMPARE(remark->text(), QStringLiteral("SIN GUARDAR"));
        // Answering "No" lets the window close, so this row does not end with the module loaded
        // and work pending.
        const VardelTest::QuestionAnswerer answerer(QStringLiteral("No"));
        QVERIFY(window.close());
        QVERIFY(!window.isLoaded());
    }
}

void TestShellWindow::renderShowsWhatIsOnScreenNow()
{
    ShellWindow window(m_module.entryPoints());
    QString error;
    QVERIFY2(window.load(m_login, error), qPrintable(error));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.render(), window.grab().toImage());
    // After a change, not the pixels of before.
    const QImage before = window.render();
    window.resize(800, 600);
    // The size may change before the contents are up to date, so the pending events are run before
    // the pictures are compared.
    QTRY_COMPARE(window.render().size(), QSize(800, 600));
    QCoreApplication::processEvents();
    QCOMPARE(window.render(), window.grab().toImage());
    QVERIFY(window.render() != before);
}

void TestShellWindow::salirClosesTheWindowAndUnloadsTheModule_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("chosen in the Archivo menu") << false;
    QTest::newRow("with Ctrl+Q") << true;
}

void TestShellWindow::salirClosesTheWindowAndUnloadsTheModule()
{
    QFETCH(bool, byKey);
    ShellWindow window(m_module.entryPoints());
    QString error;
    QVERIFY2(window.load(m_login, error), qPrintable(error));
    window.show();
    window.activateWindow();
    // A shortcut works only in the active window, so without this wait Ctrl+Q could be lost.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *fileMenu = window.findChild<QMenu *>(QStringLiteral("Archivo1"));
    QVERIFY(fileMenu);
    QAction *salir = fileMenu->actions().last();
    QCOMPARE(salir->text(), QStringLiteral("&Salir"));
    QCOMPARE(salir->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The menu belongs to the form, so the plain pointer must not be used once the window has
    // closed. This one tells when the menu is gone.
    QPointer<QMenu> menu = fileMenu;

    if (byKey) {
        // The key goes to the widget with the focus, as from a keyboard, and to the window when
        // none has it.
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &window, Qt::Key_Q, Qt::ControlModifier);
    } else {
        // popup() returns at once, where exec() would wait for a choice and the Return below would
        // never be sent.
        fileMenu->popup(window.mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(fileMenu));
        fileMenu->setActiveAction(salir);
        QTest::keyClick(fileMenu, Qt::Key_Return);
    }
    QTRY_VERIFY(!window.isVisible());
    QVERIFY(!window.isLoaded());
    // The module's form went with its menu.
    QTRY_VERIFY(menu.isNull());
}

QTEST_MAIN(TestShellWindow)
#include "tst_shellwindow.moc"
