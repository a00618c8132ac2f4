// The shell's "Conectar a…" dialog driven as a user drives it, against real servers: the test
// cluster, and a cluster of the test's own where roles log in with passwords. Each thing that
// can be wrong is said in Spanish and the dialog stays; a password the server asks for is asked
// for; a connection that works closes it and names the database, never the password, in the
// user's settings.

#include "ConnectionDialog.h"
#include "ConnectionOpener.h"
#include "Database.h"
#include "PrivateCluster.h"
#include "RoleAdministration.h"
#include "ShellCommand.h"
#include "TestDatabase.h"
#include "TestRole.h"
#include "UserSettings.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace VardelTest;

Q_DECLARE_METATYPE(ConnectionProblem)

namespace {

// What the client library says in English, which the user never reads in the message.
const QStringList englishTexts
    = { QStringLiteral("fe_sendauth"), QStringLiteral("no password supplied"),
          QStringLiteral("password authentication failed"), QStringLiteral("does not exist"),
          QStringLiteral("could not connect"), QStringLiteral("No such file"),
          QStringLiteral("permission denied"), QStringLiteral("connection to server") };

QString descriptionOf(const ConnectionSettings &settings)
{
    return settings.dialect().opener(settings)->description();
}

QByteArray fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestConnectionDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void eachProblemIsSaidInSpanishAndTheDialogStays_data();
    void eachProblemIsSaidInSpanishAndTheDialogStays();
    void aPasswordTheServerAsksForIsAskedForThenTheDatabaseIsSaved();
    void aDatabaseThatCannotBeReadIsRefusedBeforeAnythingIsTried_data();
    void aDatabaseThatCannotBeReadIsRefusedBeforeAnythingIsTried();
    void anExistingSqliteFileConnectsAtTheEditingLevel();

private:
    // The private cluster's database "nomina": the module's tables, owned by "dueno"; the role
    // "oficinista" (password "clave") has the level lectura; "sinconexion" (password "otra")
    // may not connect to it.
    bool preparePrivateCluster(QString &error);
    ConnectionDialog &dialogFor(const QString &database, const QString &password);
    bool clickConnect();

    QTemporaryDir m_home;
    std::unique_ptr<UserSettings> m_settings;
    std::unique_ptr<PrivateCluster> m_cluster;
    std::unique_ptr<ConnectionDialog> m_dialog;
};

void TestConnectionDialog::initTestCase()
{
    QVERIFY(m_home.isValid());
    m_settings = std::make_unique<UserSettings>(
        m_home.filePath(QStringLiteral("config/vardel/vardel.conf")));
}

bool TestConnectionDialog::preparePrivateCluster(QString &error)
{
    if (m_cluster)
        return m_cluster->isValid();
    m_cluster = std::make_unique<PrivateCluster>();
    if (!m_cluster->isValid()) {
        error = m_cluster->errorString();
        return false;
    }
    error = m_cluster->run({ QStringLiteral("CREATE ROLE dueno LOGIN PASSWORD 'clave-dueno'"),
        QStringLiteral("CREATE ROLE oficinista LOGIN PASSWORD 'clave'"),
        QStringLiteral("CREATE ROLE sinconexion LOGIN PASSWORD 'otra'"),
        QStringLiteral("CREATE ROLE vardel_lectura NOLOGIN"),
        QStringLiteral("CREATE ROLE vardel_edicion NOLOGIN"),
        QStringLiteral("GRANT vardel_lectura TO oficinista"),
        QStringLiteral("CREATE DATABASE nomina OWNER dueno"),
        QStringLiteral("REVOKE CONNECT ON DATABASE nomina FROM PUBLIC") });
    if (!error.isEmpty())
        return false;
    try {
        const std::unique_ptr<Database> owner
            = Database::open(m_cluster->settings(QStringLiteral("nomina"), QStringLiteral("dueno"),
                                 QStringLiteral("clave-dueno")),
                InitialData::Demo);
        owner->dialect().roleAdministration()->prepareLevels(*owner);
    } catch (const Exception &failure) {
        error = failure.message();
        return false;
    }
    return true;
}

ConnectionDialog &TestConnectionDialog::dialogFor(const QString &database, const QString &password)
{
    m_dialog = std::make_unique<ConnectionDialog>(m_settings.get());
    m_dialog->setDatabase(database);
    m_dialog->findChild<QLineEdit *>(QStringLiteral("EdtContrasena"))->setText(password);
    m_dialog->show();
    return *m_dialog;
}

bool TestConnectionDialog::clickConnect()
{
    QTest::mouseClick(
        m_dialog->findChild<QPushButton *>(QStringLiteral("BtnConectar")), Qt::LeftButton);
    return m_dialog->result() == QDialog::Accepted;
}

void TestConnectionDialog::eachProblemIsSaidInSpanishAndTheDialogStays_data()
{
    QTest::addColumn<QString>("where"); // the private cluster, the test cluster, or no server
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("password");
    QTest::addColumn<ConnectionProblem>("problem");
    QTest::newRow("a wrong password") << "private"
                                      << "nomina"
                                      << "oficinista"
                                      << "mala" << ConnectionProblem::WrongPassword;
    QTest::newRow("a role the server lets in nowhere") << "test"
                                                       << "postgres"
                                                       << "nadie_en_este_servidor"
                                                       << "" << ConnectionProblem::RoleRefused;
    QTest::newRow("a database the server does not have")
        << "test"
        << "no_hay_tal_base"
        << ""
        << "" << ConnectionProblem::DatabaseMissing;
    QTest::newRow("a server nobody runs") << "none"
                                          << "nomina"
                                          << "oficinista"
                                          << "clave" << ConnectionProblem::Unreachable;
    QTest::newRow("a role without rights on the tables names the level it needs")
        << "test"
        << ""
        << "sin_derechos"
        << "" << ConnectionProblem::NoRights;
    QTest::newRow("a role that may not connect to the database names the level it needs")
        << "private"
        << "nomina"
        << "sinconexion"
        << "otra" << ConnectionProblem::NoRights;
}

void TestConnectionDialog::eachProblemIsSaidInSpanishAndTheDialogStays()
{
    QFETCH(QString, where);
    QFETCH(QString, database);
    QFETCH(QString, role);
    QFETCH(QString, password);
    QFETCH(ConnectionProblem, problem);
    QTemporaryDir noServer;
    std::unique_ptr<TestDatabase> testDatabase;
    std::unique_ptr<TestRole> testRole;
    QString uri;
    ConnectionSettings settings;
    if (where == u"private") {
        QString error;
        if (!preparePrivateCluster(error))
            VARDEL_SKIP_WITHOUT_POSTGRES(error);
        uri = m_cluster->uri(database, role);
        settings = m_cluster->settings(database, role, password);
    } else if (where == u"test") {
        VARDEL_REQUIRE_TEST_CLUSTER();
        testDatabase = std::make_unique<TestDatabase>(Backend::PostgreSQL, Content::Demo);
        QVERIFY2(testDatabase->isValid(), qPrintable(testDatabase->errorString()));
        settings = testDatabase->settings();
        if (database.isEmpty())
            database = settings.database;
        if (role == u"sin_derechos") {
            testRole = std::make_unique<TestRole>(
                *testDatabase, role, RoleRights::None, QStringLiteral("x"));
            role = testRole->name();
        }
        settings.database = database;
        if (!role.isEmpty())
            settings.user = role;
        uri = postgresArgument(settings);
    } else {
        settings = { QStringLiteral("postgresql"), noServer.path(), database, role, password };
        uri = postgresArgument(settings);
    }
    const QByteArray settingsBefore = fileText(m_settings->path());

    ConnectionDialog &dialog = dialogFor(uri, password);
    QVERIFY(!clickConnect());
    QVERIFY(dialog.isVisible());
    const QString message = dialog.message();
    QCOMPARE(message,
        ConnectionTerms::message(
            problem, settings.user, descriptionOf(settings), settings.server, settings.database));
    for (const QString &english : englishTexts)
        QVERIFY2(!message.contains(english, Qt::CaseInsensitive), qPrintable(message));
    if (!password.isEmpty())
        QVERIFY(!message.contains(password));
    if (problem == ConnectionProblem::NoRights)
        QVERIFY2(message.contains(QStringLiteral("nivel lectura")), qPrintable(message));
    // A wrong password is typed again.
    if (problem == ConnectionProblem::WrongPassword)
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("EdtContrasena"))->text(), QString());
    QCOMPARE(fileText(m_settings->path()), settingsBefore);
}

void TestConnectionDialog::aPasswordTheServerAsksForIsAskedForThenTheDatabaseIsSaved()
{
    QString error;
    if (!preparePrivateCluster(error))
        VARDEL_SKIP_WITHOUT_POSTGRES(error);
    const QString uri = m_cluster->uri(QStringLiteral("nomina"), QStringLiteral("oficinista"));
    ConnectionDialog &dialog = dialogFor(uri, QString());
    QVERIFY(!clickConnect());
    const ConnectionSettings settings
        = m_cluster->settings(QStringLiteral("nomina"), QStringLiteral("oficinista"));
    QCOMPARE(dialog.message(),
        ConnectionTerms::passwordPrompt(QStringLiteral("oficinista"), descriptionOf(settings)));

    dialog.findChild<QLineEdit *>(QStringLiteral("EdtContrasena"))
        ->setText(QStringLiteral("clave"));
    QVERIFY(clickConnect());
    QCOMPARE(dialog.database(), uri);
    QCOMPARE(dialog.login().user, QStringLiteral("oficinista"));
    QCOMPARE(dialog.password(), QStringLiteral("clave"));
    QCOMPARE(dialog.level(), AccessLevel::Read);
    QCOMPARE(dialog.settingsError(), QString());
    // Named for the next start, the password nowhere.
    QCOMPARE(UserSettings(m_settings->path()).database(), uri);
    QVERIFY(!fileText(m_settings->path()).contains("clave"));
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("EdtContrasena"))->text(), QString());
}

void TestConnectionDialog::aDatabaseThatCannotBeReadIsRefusedBeforeAnythingIsTried_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("said");
    QTest::newRow("nothing written") << ""
                                     << "Escriba la base de datos";
    QTest::newRow("another kind of address") << "mysql://db1/nomina"
                                             << "no se entiende";
    QTest::newRow("a password in the address") << "postgresql://ana:secreta@db1/nomina"
                                               << "no se entiende";
    QTest::newRow("a SQLite file that does not exist") << "sqlite:/no/existe/nomina.sqlite"
                                                       << "no se entiende";
}

void TestConnectionDialog::aDatabaseThatCannotBeReadIsRefusedBeforeAnythingIsTried()
{
    QFETCH(QString, database);
    QFETCH(QString, said);
    ConnectionDialog &dialog = dialogFor(database, QString());
    QVERIFY(!clickConnect());
    QVERIFY2(dialog.message().contains(said), qPrintable(dialog.message()));
    QVERIFY(!dialog.message().contains(QStringLiteral("secreta")));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/no/existe/nomina.sqlite")));
}

void TestConnectionDialog::anExistingSqliteFileConnectsAtTheEditingLevel()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    const QString uri = databaseArgument(database);
    ConnectionDialog &dialog = dialogFor(uri, QString());
    QVERIFY(clickConnect());
    QCOMPARE(dialog.level(), AccessLevel::Edit);
    QCOMPARE(dialog.login().server, database.sqliteFile());
    QCOMPARE(UserSettings(m_settings->path()).database(), uri);
}

QTEST_MAIN(TestConnectionDialog)
#include "tst_connectiondialog.moc"
