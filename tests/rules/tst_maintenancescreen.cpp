/*
 * Checks what the rules module takes from the form it is handed: the user code that signs a new
 * rule, and the dataset through which its checks put their queries. FakeScreen plays the form, and
 * setMaintenanceScreen hands it over after the Session is built. The form stays owned by the test,
 * so the module must cope with its being destroyed first.
 */
#include "MaintenanceScreen.h"
#include "RecordRulesFixture.h"

using namespace RulesTest;
using namespace VardelTest;

namespace {

// A form as the data modules see it: its user code and its general-purpose dataset.
class FakeScreen : public QObject, public MaintenanceScreen {
    Q_OBJECT
    Q_INTERFACES(MaintenanceScreen)
public:
    QString userCode() const override { return m_userCode; }
    QString programName() const override { return QStringLiteral("VNmPrueba"); }
    bool selectItemType(const QString &) override { return false; }
    DataSet *generalDataSet() const override { return m_general; }
    SDCOMConnection *serverConnection() const override { return nullptr; }

    // Differs from the login's PRUEBA, so the stamp shows which of the two signed.
    QString m_userCode = QStringLiteral("FORMA");
    DataSet *m_general = nullptr;
};

enum class Form { None, HandedOver, Gone };

} // namespace

class TestMaintenanceScreen : public QObject {
    Q_OBJECT
private slots:
    void theStampTakesTheUserOfTheFormHandedOver_data();
    void theStampTakesTheUserOfTheFormHandedOver();
    void theChecksAskThroughTheGeneralDataSetOfTheFormHandedOver_data() { addBackendRows(); }
    void theChecksAskThroughTheGeneralDataSetOfTheFormHandedOver();
};

void TestMaintenanceScreen::theStampTakesTheUserOfTheFormHandedOver_data()
{
    addBackendColumn();
    QTest::addColumn<Form>("form");
    QTest::addColumn<QString>("user");
    for (Backend backend : availableBackends()) {
        QTest::newRow(rowName("without a form the login's user signs", backend).constData())
            << backend << Form::None << QStringLiteral("PRUEBA");
        QTest::newRow(rowName("the form handed over names the user", backend).constData())
            << backend << Form::HandedOver << QStringLiteral("FORMA");
        QTest::newRow(rowName("a form that has gone is not asked", backend).constData())
            << backend << Form::Gone << QStringLiteral("PRUEBA");
    }
}

void TestMaintenanceScreen::theStampTakesTheUserOfTheFormHandedOver()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(Form, form);
    QFETCH(QString, user);
    seedMasters(database.database());
    Session session(database);
    auto screen = std::make_unique<FakeScreen>();
    if (form != Form::None)
        session.rules.setMaintenanceScreen(screen.get());
    // The test does not tell the module that the form goes; the append below must then fall back
    // to the login's user.
    if (form == Form::Gone)
        screen.reset();

    // The stamp is already set when the record is appended, so no post is needed and the rule is
    // cancelled unstored.
    session.rules.QryNmIcimp->append();
    QCOMPARE(session.field("act_usua")->asString().trimmed(), user);
    session.rules.QryNmIcimp->cancel();
    session.rules.QryNmIcimp->first();
}

void TestMaintenanceScreen::theChecksAskThroughTheGeneralDataSetOfTheFormHandedOver()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedMasters(database.database());
    Session session(database);
    SClientDataSet formGeneral;
    formGeneral.setRemoteServer(&session.connection);
    formGeneral.setProviderName(QStringLiteral("DtsPGeneral"));
    FakeScreen screen;
    screen.m_general = &formGeneral;
    session.rules.setMaintenanceScreen(&screen);
    QCOMPARE(session.rules.generalDataSet(), &formGeneral);

    // A general expense asks for the item's other rules.
    session.typeNew({ QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("510506"),
        QStringLiteral("250505"), {} });
    QCOMPARE(errorOf([&] { session.rules.QryNmIcimp->post(); }), QString());
    QVERIFY2(formGeneral.commandText().contains(QStringLiteral("FROM NM_ICIMP")),
        qPrintable(formGeneral.commandText()));
    // The module's own general dataset must stay unasked; without this check, a query sent through
    // both would pass.
    QCOMPARE(session.general.commandText(), QString());
    // Both are cut from the connection before the locals are destroyed in reverse order: screen,
    // formGeneral, then the session that holds the connection.
    session.rules.setRemoteServer(nullptr);
    formGeneral.setRemoteServer(nullptr);
}

QTEST_MAIN(TestMaintenanceScreen)
#include "tst_maintenancescreen.moc"
