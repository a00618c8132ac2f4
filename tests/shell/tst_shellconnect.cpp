// The shell's Archivo > "Conectar a…": the command beside Salir in the form's menu, and the
// module loaded again on the database the user chose, or kept on the one before when the chosen
// one does not load.

#include "ModuleLibrary.h"
#include "ShellWindow.h"
#include "ShownErrors.h"
#include "TestDatabase.h"
#include "Ugnnorma.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace VardelTest;

namespace {

// The path goes in twice, bare as the server and behind "sqlite:" as the last value, so
// /tmp/a.sqlite also gives sqlite:/tmp/a.sqlite. The values are matched by position, so their
// order has to follow that of the struct.
ModuleLogin loginFor(const QString &file)
{
    return { QStringLiteral("sqlite"), QString(), file, QStringLiteral("ANA"), QString(),
        QStringLiteral("1"), QString(), QStringLiteral("1.0;01/01/2026"),
        QStringLiteral("sqlite:") + file };
}

// The companies the screen's selector offers.
QStringList companiesShown(ShellWindow &window)
{
    QStringList names;
    // A window without the selector gives an empty list, because the loop tests the pointer before
    // it asks for the count.
    auto *selector = window.findChild<QComboBox *>(QStringLiteral("cmbEmpresa"));
    for (int i = 0; selector && i < selector->count(); ++i)
        names << selector->itemText(i);
    return names;
}

} // namespace

class TestShellConnect : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void conectarAStandsBeforeSalirInTheFileMenu();
    void theChosenDatabaseReplacesTheOneLoaded();
    void aDatabaseThatDoesNotLoadLeavesTheOneBefore();

private:
    // Opened once in initTestCase and kept by the test object, so it outlives the windows, which
    // are locals of the tests and are built from its entry points.
    ModuleLibrary m_module;
    // The tests share the folder but use different file names in it, so one test's database is not
    // seen by another.
    QTemporaryDir m_folder;
};

void TestShellConnect::initTestCase()
{
    QString error;
    // A failure here makes Qt Test skip the test functions, none of which could build a window
    // without the module.
    QVERIFY2(m_module.open(qEnvironmentVariable("VARDEL_MODULE_PATH"), error), qPrintable(error));
    QVERIFY(m_folder.isValid());
    Application()->setHeadless(true);
}

void TestShellConnect::conectarAStandsBeforeSalirInTheFileMenu()
{
    ShellWindow window(m_module.entryPoints());
    QString error;
    QVERIFY2(window.load(loginFor(m_folder.filePath(QStringLiteral("menu.sqlite"))), error),
        qPrintable(error));
    auto *fileMenu = window.findChild<QMenu *>(QStringLiteral("Archivo1"));
    QVERIFY(fileMenu);
    const QList<QAction *> actions = fileMenu->actions();
    QVERIFY(actions.size() >= 2);
    // With n actions the command is at n - 2 and Salir at n - 1. The size check above keeps the
    // index from going negative.
    QCOMPARE(actions.at(actions.size() - 2), window.connectCommand());
    QCOMPARE(window.connectCommand()->text(), QStringLiteral("&Conectar a…"));
    QCOMPARE(actions.last(), window.quitCommand());
    // Nothing to ask for another database: nothing to run.
    QVERIFY(!window.connectCommand()->isEnabled());
    // The connector is not called here. Having one is enough to enable the command.
    window.setConnector([](const ModuleLogin &) { return std::nullopt; });
    QVERIFY(window.connectCommand()->isEnabled());
    window.unload();
}

void TestShellConnect::theChosenDatabaseReplacesTheOneLoaded()
{
    VARDEL_TEST_DATABASE_ON(other, Backend::SQLite, Content::Demo);
    {
        // Company 1 gets a name that marks this file. The braces end the query before the window
        // opens the same database, so no statement is left open on it.
        QSqlQuery query(other.database().connection());
        QVERIFY(query.exec(QStringLiteral(
            "UPDATE GN_EMPRE SET NOM_EMPR = 'EMPRESA DEL OTRO ARCHIVO' WHERE COD_EMPR = 1")));
    }
    ShellWindow window(m_module.entryPoints());
    QString error;
    const ModuleLogin first = loginFor(m_folder.filePath(QStringLiteral("primera.sqlite")));
    QVERIFY2(window.load(first, error), qPrintable(error));
    window.show();
    // Checked before the change, so that finding the name afterwards shows that the data came from
    // the other file.
    QVERIFY(!companiesShown(window).join(u' ').contains(QStringLiteral("OTRO ARCHIVO")));

    ModuleLogin asked;
    // Takes the place of the dialog: it notes the login it is given and answers at once with the
    // other file.
    window.setConnector([&](const ModuleLogin &current) -> std::optional<ModuleLogin> {
        asked = current;
        return loginFor(other.sqliteFile());
    });
    window.connectCommand()->trigger();
    // Runs the event loop until the login has changed, so the test also holds if the change ends
    // after trigger() has returned.
    QTRY_COMPARE(window.login().server, other.sqliteFile());
    // The connector is told which database is open now, for the dialog to show it.
    QCOMPARE(asked.database, first.database);
    QVERIFY(window.isLoaded());
    QVERIFY2(companiesShown(window).join(u' ').contains(QStringLiteral("OTRO ARCHIVO")),
        qPrintable(companiesShown(window).join(u',')));
    // Still there for the next time.
    auto *fileMenu = window.findChild<QMenu *>(QStringLiteral("Archivo1"));
    QVERIFY(fileMenu && fileMenu->actions().contains(window.connectCommand()));
    window.unload();
}

void TestShellConnect::aDatabaseThatDoesNotLoadLeavesTheOneBefore()
{
    const QString notADatabase = m_folder.filePath(QStringLiteral("texto.sqlite"));
    {
        QFile file(notADatabase);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' have no SQLite header. The braces close the file, which writes the
        // bytes out before the module tries to open it.
        file.write(QByteArray(4096, 'x'));
    }
    const ShownErrors shown;
    ShellWindow window(m_module.entryPoints());
    QString error;
    const ModuleLogin first = loginFor(m_folder.filePath(QStringLiteral("anterior.sqlite")));
    QVERIFY2(window.load(first, error), qPrintable(error));
    // Called directly and not through the command, because the test needs the result and the error
    // text.
    QVERIFY(!window.switchTo(loginFor(notADatabase), error));
    QVERIFY2(error.contains(QStringLiteral("Sigue abierta la anterior")), qPrintable(error));
    QVERIFY(window.isLoaded());
    QCOMPARE(window.login().server, first.server);
    // The module said why the file did not open.
    QVERIFY2(shown.all().join(u'\n').contains(notADatabase), qPrintable(shown.all().join(u'\n')));
    // Another size than the 4096 bytes written above would mean that the failed attempt had
    // changed the user's file.
    QCOMPARE(QFile(notADatabase).size(), 4096);
    window.unload();
}

QTEST_MAIN(TestShellConnect)
#include "tst_shellconnect.moc"
