/*
 * Checks what the rules screen does with the program paths its application server answers, at
 * start-up and when the user changes company: seven labels become links by position, and the
 * printed listing takes the new company's header. Some tests put PathServer in the server registry
 * before they open a ScreenSession, so that they choose the answer and see the request; the others
 * use the demo server. Only a program present in the programs folder makes a link, so each test
 * installs its dummy programs before the screen opens. init() and cleanup() give every test row an
 * empty folder and put the normal server back.
 */
#include "ScreenSession.h"

#include "AppServer.h"
#include "CommaText.h"
#include "PdfText.h"
#include "PrinterSettings.h"
#include "SuitePrograms.h"
#include "TVInfoAyuda.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

using namespace VardelTest;
using ScreenTest::ScreenSession;

namespace {

// One comma text of seven quoted names, in the order of linkLabels: one for the concept, three for
// the beneficiaries, one for the expense and two for the accounts. Repeated names stay, because
// the answer is matched to the labels by position.
const QString programList = QStringLiteral(
    "\"VNmConce\",\"VNmBepro\",\"VNmBepro\",\"VNmBepro\",\"VNmGacon\",\"VNmctaco\",\"VNmctaco\"");

// The order is the contract with programList and with the server's answer: entry n of the answer
// belongs to label n. Moving a name here changes what each expected list means.
const char *const linkLabels[] = { "Lblcod_conc", "Lblcod_conc1", "Lblcod_conc2", "Label1",
    "Lblcod_gast", "Lblcod_cuen", "Lblcod_ctrp" };

// The application server with its program paths answered by the test: every other request
// goes to the real server on the test database.
class PathServer : public AppServer {
    Q_OBJECT
public:
    // The arguments as they came in, copied before the server writes to any of them.
    struct Call {
        QVariant programs;
        QVariant identification;
        QVariant userType;
        QVariant userCode;
        QVariant answer;
    };
    // Static, because the screen gets its server from the registry's factory and the test never
    // holds the object. They outlive a session, so install() resets them.
    static inline QList<Call> calls;
    static inline QVariant answer;
    // While empty, the user type is left as it was received.
    static inline QString changedUserType;

    // The real server takes its connection from the login globals at this moment, so they have to
    // be filled before the factory runs.
    PathServer()
        : m_real(std::make_unique<VNmIcimpDmr>(ConnectionSettings::fromLoginGlobals()))
    { }

    DataProvider *provider(const QString &name) override { return m_real->provider(name); }
    QStringList providerNames() const override { return m_real->providerNames(); }
    // Q_INVOKABLE makes the method callable by name through the meta-object, and a call by name on
    // this object finds what this class declares; hence the forwarding.
    Q_INVOKABLE QVariant MotivoSoloLectura() { return m_real->MotivoSoloLectura(); }

    Q_INVOKABLE void BuscarPathProgramaArreglo(QVariant &programs, const QVariant &identification,
        QVariant &userType, QVariant &userCode, QVariant &reply)
    {
        // Recorded before `userType` and `reply` are written, so that the test sees the values the
        // screen sent and not those it gets back.
        calls.append({ programs, identification, userType, userCode, reply });
        if (!changedUserType.isEmpty())
            userType = changedUserType;
        reply = answer;
    }

    // Takes the real server's place by registering under the same class and program ids. Call it
    // before the ScreenSession is built, since the screen asks for the paths while it opens;
    // cleanup() registers the real server again.
    static void install()
    {
        calls.clear();
        answer = QVariant();
        changedUserType.clear();
        ServerRegistry::registerClass(VNmIcimpDmr::classId(), VNmIcimpDmr::programId(),
            [] { return std::make_unique<PathServer>(); });
    }

private:
    std::unique_ptr<VNmIcimpDmr> m_real;
};

// Gives one entry for each label, in linkLabels order, with an empty string for a label that is no
// link. The result can so be compared position by position.
QStringList linkedPrograms(ScreenSession &session)
{
    QStringList programs;
    for (const char *name : linkLabels)
        programs.append(session.form().VInfoAyuda1()->programa(session.widget<QLabel>(name)));
    return programs;
}

// Installs, as programs that do nothing, those of `paths` that have a place in the programs
// folder: only an installed program makes a link.
bool installPrograms(const QStringList &paths)
{
    for (const QString &path : paths) {
        // An entry with no place in the folder, such as an empty one, is passed over and isn't a
        // failure, so a row can mix it with programs that do get installed.
        const QString program = programPath(path);
        if (program.isEmpty())
            continue;
        // A path may name subfolders, as in "nomina/Conceptos de Nómina", and QFile creates none
        // of them.
        if (!QDir().mkpath(QFileInfo(program).absolutePath()))
            return false;
        QFile file(program);
        if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\nexit 0\n") < 0)
            return false;
        file.close();
        // The execute permission is what makes the script a program; a newly written file doesn't
        // have it.
        if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
    }
    return true;
}

const QString demoConcepts = QStringLiteral("Nómina/Maestros/Conceptos de Nómina");
const QString demoBeneficiaries = QStringLiteral("Nómina/Maestros/Beneficiarios");
const QString demoExpenses = QStringLiteral("Nómina/Maestros/Gastos y Centros de Costo");
const QString demoAccounts = QStringLiteral("Contabilidad/Maestros/Plan de Cuentas");

// The master programs the demo server answers, in the labels' order.
QStringList demoPrograms()
{
    // Four programs for seven labels: concepts once, beneficiaries three times, expenses once and
    // accounts twice.
    return { demoConcepts, demoBeneficiaries, demoBeneficiaries, demoBeneficiaries, demoExpenses,
        demoAccounts, demoAccounts };
}

// The text of the listing the report button prints now.
QString printedListing(ScreenSession &session)
{
    // The folder is deleted on return, so the PDF's text is read before that. The printer's output
    // name is cleared right after the click, so a later print doesn't aim at a folder that is
    // gone.
    QTemporaryDir folder;
    const QString printed = folder.filePath(QStringLiteral("listado.pdf"));
    PrinterSettings::instance().setOutputFileName(printed);
    session.form().spbReporte()->click();
    PrinterSettings::instance().setOutputFileName(QString());
    return VardelTest::pdfText(printed);
}

} // namespace

class TestCompanyChange : public QObject {
    Q_OBJECT

private slots:
    // Program paths are answered relative to the host's programs folder, empty at first.
    void init()
    {
        // Runs before each data row. The globals point into this folder, so it is made before
        // installPrograms or a session needs it.
        m_programs = std::make_unique<QTemporaryDir>();
        QVERIFY(m_programs->isValid());
        gStDirProgramas = m_programs->path();
    }
    void cleanup()
    {
        // Needed even after a failed test, because a PathServer left in the registry would answer
        // the next test's screen.
        VNmIcimpDmr::registerClass();
        gStDirProgramas.clear();
        m_programs.reset();
    }

    void serverReceivesTheProgramListAndTheIdentification();
    void answersArmTheLabelsByPosition_data();
    void answersArmTheLabelsByPosition();
    void answerThatIsNoArrayStopsBeforeTheHeader();
    void demoServerLinksEveryLabelToItsMasterProgram_data() { addBackendRows(); }
    void demoServerLinksEveryLabelToItsMasterProgram();
    void listingHeadsWithTheCompanyChosenLast_data() { addBackendRows(); }
    void listingHeadsWithTheCompanyChosenLast();
    void labelsOfProgramsNotInstalledStayPlain_data() { addBackendRows(); }
    void labelsOfProgramsNotInstalledStayPlain();
    void theScreenOpensWithTheLoginCompanysLinksAndHeader_data() { addBackendRows(); }
    void theScreenOpensWithTheLoginCompanysLinksAndHeader();

private:
    std::unique_ptr<QTemporaryDir> m_programs;
};

void TestCompanyChange::serverReceivesTheProgramListAndTheIdentification()
{
    PathServer::install();
    PathServer::answer
        = QVariantList { QStringLiteral("\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\"") };
    ScreenSession session(Backend::SQLite, 1);
    QVERIFY2(session.isValid(), qPrintable(session.errorString()));
    // The screen asked once already, at start-up, for the login company.
    QCOMPARE(PathServer::calls.size(), 1);
    // The identification ends in the company followed directly by the user type: 1U at login, and
    // 2U after the change to company 2.
    QCOMPARE(
        PathServer::calls.first().identification.toString(), QStringLiteral("PRUEBA clave9 1U"));
    // Drops the start-up call, so that the count below is of the change of company alone. The
    // changed user type is likewise set only now, so the login keeps its own type until the
    // change.
    PathServer::calls.clear();
    PathServer::changedUserType = QStringLiteral("S");
    session.switchCompany(2);

    QCOMPARE(PathServer::calls.size(), 1);
    const PathServer::Call &call = PathServer::calls.first();
    // The list travels as an array of one string that holds the seven names, not as an array of
    // seven.
    QCOMPARE(call.programs.metaType().id(), QMetaType::QVariantList);
    const QVariantList programs = call.programs.toList();
    QCOMPARE(programs.size(), 1);
    QCOMPARE(programs.first().toString(), programList);
    // Seven names of 8 characters with 2 quotes each make 70, and 6 commas bring it to 76.
    QCOMPARE(programs.first().toString().size(), 76);
    QCOMPARE(call.identification.toString(), QStringLiteral("PRUEBA clave9 2U"));
    QCOMPARE(call.userType.toString(), QStringLiteral("U"));
    QCOMPARE(call.userCode.toString(), QStringLiteral("PRUEBA"));
    // The reply argument goes out null, so a server can't take an earlier answer for its input.
    QVERIFY(call.answer.isNull());

    // The user type went by reference: the server's change reaches the login.
    QCOMPARE(gStTipoUsuario, QStringLiteral("S"));
    QCOMPARE(gStCodiUsua, QStringLiteral("PRUEBA"));
    QVERIFY(session.shownErrors().isEmpty());
}

void TestCompanyChange::answersArmTheLabelsByPosition_data()
{
    QTest::addColumn<QString>("paths");
    QTest::addColumn<QStringList>("linked");

    QTest::newRow("quoted paths holding blanks keep seven entries")
        << QStringLiteral("\"nomina/Conceptos de Nómina\",\"nomina/Bene ficiarios\",\"b\","
                          "\"b\",\"Gastos y Centros\",\"Plan de Cuentas\",\"Plan de Cuentas\"")
        << QStringList { "nomina/Conceptos de Nómina", "nomina/Bene ficiarios", "b", "b",
               "Gastos y Centros", "Plan de Cuentas", "Plan de Cuentas" };
    // Split at the blank, the text has eight entries: conce, Bene, ficiarios, b, b, gacon, ctaco,
    // ctaco. The seven labels take the first seven, so the expense label gets the second "b" and
    // the eighth entry is dropped.
    QTest::newRow("an unquoted blank splits the path and shifts the later labels")
        << QStringLiteral("conce,Bene ficiarios,b,b,gacon,ctaco,ctaco")
        << QStringList { "conce", "Bene", "ficiarios", "b", "b", "gacon", "ctaco" };
    QTest::newRow("fewer than seven entries leave the last labels unlinked")
        << QStringLiteral("\"conce\",\"bepro\",\"bepro\"")
        << QStringList { "conce", "bepro", "bepro", "", "", "", "" };
    // "Plan/../../ctaco" starts inside the folder but climbs one level above it, so it is refused
    // like the absolute path and the one that begins with "..".
    QTest::newRow("a path outside the programs folder leaves its label unlinked")
        << QStringLiteral(
               "\"conce\",\"/bin/sh\",\"../bepro\",\"b\",\"gacon\",\"Plan/../../ctaco\",\"ctaco\"")
        << QStringList { "conce", "", "", "b", "gacon", "", "ctaco" };
    // An empty entry leaves its label without a link yet still uses up its position, unlike a
    // missing one.
    QTest::newRow("an empty entry keeps the later positions")
        << QStringLiteral("\"conce\",\"\",\"\",\"\",\"gacon\",\"ctaco\",\"ctaco\"")
        << QStringList { "conce", "", "", "", "gacon", "ctaco", "ctaco" };
}

void TestCompanyChange::answersArmTheLabelsByPosition()
{
    QFETCH(QString, paths);
    QFETCH(QStringList, linked);
    QVERIFY(installPrograms(splitCommaText(paths)));
    PathServer::install();
    // At start-up the server knows no program: no label is a link.
    PathServer::answer = QVariantList { QString() };
    ScreenSession session(Backend::SQLite, 1);
    QVERIFY2(session.isValid(), qPrintable(session.errorString()));
    // Seven empty strings. Starting from no links at all, those found after the change can only
    // come from the second answer.
    QCOMPARE(linkedPrograms(session), QStringList(7));

    PathServer::answer = QVariantList { paths };
    session.switchCompany(2);
    QVERIFY(session.shownErrors().isEmpty());
    QCOMPARE(linkedPrograms(session), linked);
}

void TestCompanyChange::answerThatIsNoArrayStopsBeforeTheHeader()
{
    QVERIFY(installPrograms({ QStringLiteral("uno"), QStringLiteral("dos") }));
    PathServer::install();
    PathServer::answer = QVariantList { QStringLiteral("\"uno\",\"dos\"") };
    ScreenSession session(Backend::SQLite, 1);
    QVERIFY2(session.isValid(), qPrintable(session.errorString()));
    session.switchCompany(2);
    // The starting point for the checks below: after a good answer the header is company 2's and
    // the first label links to "uno".
    QCOMPARE(DtmReporte->QryGnEmpre->fieldByName(QStringLiteral("NOM_EMPR"))->asString().trimmed(),
        QStringLiteral("COMERCIALIZADORA LOS CEDROS LTDA."));

    // A bare string where an array is expected. The change to company 1 then stops with one error,
    // and both the links and the header stay as company 2 left them.
    PathServer::answer = QStringLiteral("\"otro\"");
    session.switchCompany(1);
    QCOMPARE(session.shownErrors().size(), 1);
    QVERIFY2(session.shownErrors().first().contains(QStringLiteral("arreglo")),
        qPrintable(session.shownErrors().first()));
    // The company did change, the rest of the handler did not run.
    QCOMPARE(Application()->tag(), 1);
    QCOMPARE(session.form().VInfoAyuda1()->programa(session.widget<QLabel>("Lblcod_conc")),
        QStringLiteral("uno"));
    QCOMPARE(DtmReporte->QryGnEmpre->fieldByName(QStringLiteral("NOM_EMPR"))->asString().trimmed(),
        QStringLiteral("COMERCIALIZADORA LOS CEDROS LTDA."));
}

void TestCompanyChange::demoServerLinksEveryLabelToItsMasterProgram()
{
    QVERIFY(installPrograms({ demoConcepts, demoBeneficiaries, demoExpenses, demoAccounts }));
    SCREEN_SESSION(session, 1);
    session.switchCompany(2);
    QVERIFY(session.shownErrors().isEmpty());
    QCOMPARE(linkedPrograms(session), demoPrograms());

    // The counter-account label opens the accounts program on the rule's counter-account.
    const QString counterAccount = session.field("cod_ctrp")->asString().trimmed();
    QVERIFY(!counterAccount.isEmpty());
    // The link carries the value of the current rule as an argument, in the form field=value, so
    // the program can open on that account.
    QCOMPARE(session.form().VInfoAyuda1()->argumentos(session.widget<QLabel>("Lblcod_ctrp")),
        QStringList { QStringLiteral("cod_cuen=") + counterAccount });
}

void TestCompanyChange::listingHeadsWithTheCompanyChosenLast()
{
    SCREEN_SESSION(session, 1);
    session.switchCompany(2);
    // The listing follows the tab that is shown, so the tab is chosen before printing.
    session.tabs().setCurrentIndex(1);
    const QString text = printedListing(session);

    QVERIFY(session.shownErrors().isEmpty());
    QVERIFY2(text.contains(QStringLiteral("COMERCIALIZADORA LOS CEDROS LTDA.")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("800456789")));
    QVERIFY(!text.contains(QStringLiteral("INDUSTRIAS ANDINAS")));
    QVERIFY(text.contains(QStringLiteral("Cantidad de registros: 3")));
}

void TestCompanyChange::labelsOfProgramsNotInstalledStayPlain()
{
    QVERIFY(installPrograms({ demoConcepts }));
    SCREEN_SESSION(session, 1);
    session.switchCompany(2);
    QVERIFY(session.shownErrors().isEmpty());
    QCOMPARE(linkedPrograms(session), QStringList({ demoConcepts, "", "", "", "", "", "" }));

    auto *expenses = session.widget<QLabel>("Lblcod_gast");
    // The tooltip tells the user why the label is no link: it gives the program's path and says
    // that it isn't installed.
    QVERIFY2(expenses->toolTip().contains(demoExpenses), qPrintable(expenses->toolTip()));
    QVERIFY2(expenses->toolTip().contains(QStringLiteral("no está instalado")),
        qPrintable(expenses->toolTip()));
    session.form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&session.form()));
    // A click on a label without a link must do nothing, not even show an error. The form is shown
    // first so that the click lands on an exposed window.
    QTest::mouseClick(expenses, Qt::LeftButton);
    QCOMPARE(session.shownErrors(), QStringList());
}

void TestCompanyChange::theScreenOpensWithTheLoginCompanysLinksAndHeader()
{
    QVERIFY(installPrograms({ demoConcepts, demoBeneficiaries, demoExpenses, demoAccounts }));
    // Opens on company 2 and never calls switchCompany, so the links and the header checked here
    // are the work of the start-up alone.
    SCREEN_SESSION(session, 2);
    QVERIFY(session.shownErrors().isEmpty());
    QCOMPARE(Application()->tag(), 2);
    QCOMPARE(session.form().cmbEmpresa()->codigo(), QStringLiteral("2"));
    // Nobody picked a company: the labels are links all the same.
    QCOMPARE(linkedPrograms(session), demoPrograms());
    QVERIFY(!DtmReporte->QryGnEmpre->fieldByName(QStringLiteral("BMP_REPO"))->isNull());

    // And the first listing printed is headed by the login company.
    const QString text = printedListing(session);
    QVERIFY(session.shownErrors().isEmpty());
    QVERIFY2(text.contains(QStringLiteral("COMERCIALIZADORA LOS CEDROS LTDA.")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("NIT: 800456789")));
    // One "C" for each record: the screen opens on the tab of the concepts and every rule in it is
    // of that type.
    QCOMPARE(
        session.visibleLetters(), QStringList(session.rules().recordCount(), QStringLiteral("C")));
    QCOMPARE(session.field("cod_empr")->asInteger(), 2);
}

QTEST_MAIN(TestCompanyChange)
#include "tst_companychange.moc"
