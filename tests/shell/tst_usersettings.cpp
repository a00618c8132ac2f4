// The user's settings file: where it lives by the XDG rules, the database it names, and the
// shell started without --db (as the desktop's menu entry starts it) opening that database.

#include "PdfText.h"
#include "ShellCommand.h"
#include "ShellOptions.h"
#include "TestDatabase.h"
#include "UserSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace VardelTest;

// The first two tests use UserSettings in this process. The other two save a database with it
// below a temporary home and then start the shell there, so they also check that the shell looks
// for the file where the settings were written.
class TestUserSettings : public QObject {
    Q_OBJECT
private slots:
    void theFileFollowsTheXdgConfigurationFolder_data();
    void theFileFollowsTheXdgConfigurationFolder();
    void aDatabaseIsNamedAndReadBack();
    void theShellWithoutDbOpensTheDatabaseTheSettingsName_data();
    void theShellWithoutDbOpensTheDatabaseTheSettingsName();
    void aSavedDatabaseThatIsNoneIsSaid();
};

void TestUserSettings::theFileFollowsTheXdgConfigurationFolder_data()
{
    QTest::addColumn<QByteArray>("config"); // XDG_CONFIG_HOME; null: unset
    QTest::addColumn<QString>("path"); // below HOME, or absolute
    QTest::newRow("in XDG_CONFIG_HOME")
        << QByteArray("/srv/config") << "/srv/config/vardel/vardel.conf";
    // A null array stands for the unset variable; the test asks isNull() and not isEmpty(), as a
    // variable set to nothing is another case.
    QTest::newRow("in ~/.config when XDG_CONFIG_HOME is unset")
        << QByteArray() << "HOME/.config/vardel/vardel.conf";
    // The XDG rules ask for absolute paths and have relative ones ignored, so this row expects the
    // same file as the unset variable.
    QTest::newRow("in ~/.config when XDG_CONFIG_HOME is relative, against the rules")
        << QByteArray("config") << "HOME/.config/vardel/vardel.conf";
}

void TestUserSettings::theFileFollowsTheXdgConfigurationFolder()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, path);
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // Kept apart from the value because qgetenv() gives an empty array both for an unset variable
    // and for one set to nothing.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    if (config.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", config);
    // The path is taken and the environment put back before anything is compared: a QCOMPARE that
    // fails returns at once and would leave the changed variable to the tests that follow.
    const QString found = UserSettings::defaultPath();
    if (wasSet)
        qputenv("XDG_CONFIG_HOME", saved);
    else
        qunsetenv("XDG_CONFIG_HOME");
    // HOME in the row is replaced by the real home folder. The absolute path of the first row does
    // not hold the word and stays as it is.
    QCOMPARE(found, QString(path).replace(QStringLiteral("HOME"), QDir::homePath()));
}

void TestUserSettings::aDatabaseIsNamedAndReadBack()
{
    QTemporaryDir home;
    const QString path = home.filePath(QStringLiteral("config/vardel/vardel.conf"));
    UserSettings settings(path);
    // With no file yet, the database is an empty string and not an error. The folders do not exist
    // either, so the first save has to create them.
    QCOMPARE(settings.database(), QString());
    const QString uri = QStringLiteral("postgresql://clerk1@db1:5433/nomina?sslmode=x");
    QString error;
    QVERIFY2(settings.setDatabase(uri, error), qPrintable(error));
    // Read through a new object, so the value must come from the file and not from what the first
    // object remembers.
    QCOMPARE(UserSettings(path).database(), uri);
    // Its folders are the user's alone, as the data's are.
    QCOMPARE(QFileInfo(home.filePath(QStringLiteral("config/vardel"))).permissions()
            & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
        QFileDevice::Permissions());
    const QString other = QStringLiteral("sqlite:/srv/nomina.sqlite");
    // A second save replaces the first database; it does not add another.
    QVERIFY(settings.setDatabase(other, error));
    QCOMPARE(UserSettings(path).database(), other);
}

void TestUserSettings::theShellWithoutDbOpensTheDatabaseTheSettingsName_data()
{
    QTest::addColumn<bool>("givenDb");
    QTest::newRow("without --db, the settings' database") << false;
    QTest::newRow("--db comes before the settings") << true;
}

void TestUserSettings::theShellWithoutDbOpensTheDatabaseTheSettingsName()
{
    QFETCH(bool, givenDb);
    QTemporaryDir home;
    VARDEL_TEST_DATABASE_ON(named, Backend::SQLite, Content::Demo);
    {
        // The new name of company 1 marks this database, so finding it in the PDF tells which one
        // was opened. The block ends the query before the shell opens the same file.
        QSqlQuery query(named.database().connection());
        QVERIFY(query.exec(QStringLiteral(
            "UPDATE GN_EMPRE SET NOM_EMPR = 'EMPRESA DE LA CONFIGURACION' WHERE COD_EMPR = 1")));
    }
    UserSettings settings(home.filePath(QStringLiteral(".config/vardel/vardel.conf")));
    QString error;
    QVERIFY(settings.setDatabase(QStringLiteral("sqlite:") + named.sqliteFile(), error));
    // Nothing creates this file beforehand: when it is given to --db, the shell itself has to make
    // it.
    const QString given = home.filePath(QStringLiteral("dada.sqlite"));
    const QString pdf = home.filePath(QStringLiteral("listado.pdf"));
    QStringList arguments { QStringLiteral("--print-pdf"), pdf };
    if (givenDb)
        arguments << QStringLiteral("--db") << QStringLiteral("sqlite:") + given;
    const ShellRun run = runShell(arguments, home.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // Both checks turn on givenDb. Without --db the PDF has the marked name and dada.sqlite does
    // not appear; with it, the name is missing and the file is there.
    QCOMPARE(pdfText(pdf).contains(QStringLiteral("EMPRESA DE LA CONFIGURACION")), !givenDb);
    QCOMPARE(QFileInfo::exists(given), givenDb);
    // The private demo is made only when nothing else is named.
    QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral(".local/share/vardel/demo.sqlite"))));
}

void TestUserSettings::aSavedDatabaseThatIsNoneIsSaid()
{
    QTemporaryDir home;
    UserSettings settings(home.filePath(QStringLiteral(".config/vardel/vardel.conf")));
    QString error;
    // Saving accepts a URI of a kind that the shell cannot open. The complaint comes when the
    // shell starts, with the status of a usage error, and it must name both the settings as the
    // source and the URI found there.
    QVERIFY(settings.setDatabase(QStringLiteral("mysql://db1/nomina"), error));
    const ShellRun run = runShell(
        { QStringLiteral("--screenshot"), home.filePath(QStringLiteral("p.png")) }, home.path());
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(QStringLiteral("La base de datos que nombra su configuración")),
        qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("mysql://db1/nomina")), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(TestUserSettings)
#include "tst_usersettings.moc"
