#include "ModuleLibrary.h"
#include "ShellWindow.h"
#include "Ugnnorma.h"

#include <QPointer>
#include <QTest>

class TestShellWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void embedsTheFormAndPassesResizesOn();
    void closingTheWindowUnloadsTheModule();
    void renderShowsWhatIsOnScreenNow();

private:
    ModuleLibrary m_module;
    ModuleLogin m_login { QStringLiteral("sqlite"), QString(), QStringLiteral("/tmp/x.sqlite"),
        QStringLiteral("ANA"), QString(), QStringLiteral("1"), QString(),
        QStringLiteral("1.0;01/01/2026") };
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
    auto *form = area->findChild<QWidget *>(QStringLiteral("FrmNmIcimp"));
    QVERIFY(form);
    QCOMPARE(window.windowTitle(), form->windowTitle());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(form->size(), QSize(715, 491));

    window.resize(900, 700);
    QTRY_COMPARE(form->size(), area->size());
    QCOMPARE(form->width(), 900);
}

void TestShellWindow::closingTheWindowUnloadsTheModule()
{
    ShellWindow window(m_module.entryPoints());
    QString error;
    QVERIFY2(window.load(m_login, error), qPrintable(error));
    QList<QPointer<QObject>> owned;
    for (QObject *object : Application()->ownedObjects())
        owned.append(object);
    QCOMPARE(owned.size(), 5);
    window.show();
    window.close();
    QVERIFY(!window.isLoaded());
    for (const QPointer<QObject> &object : owned)
        QVERIFY(object.isNull());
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
    QTRY_COMPARE(window.render().size(), QSize(800, 600));
    QCoreApplication::processEvents();
    QCOMPARE(window.render(), window.grab().toImage());
    QVERIFY(window.render() != before);
}

QTEST_MAIN(TestShellWindow)
#include "tst_shellwindow.moc"
