// The screen as each level's role opens it on a shared database: a role of the level lectura
// browses and uses the tools that only read, the screen read only and saying why; a role of the
// level edicion posts and restores rules as ever.

#include "AccessLevel.h"
#include "DLLUFORM.h"
#include "DNmIcimp.h"
#include "DReporte.h"
#include "QuestionAnswerer.h"
#include "RNmIcimp.h"
#include "RuleHistoryDialog.h"
#include "ShownErrors.h"
#include "TDBEdit.h"
#include "TVNavegador.h"
#include "TVNotas.h"
#include "TVPField.h"
#include "TestDatabase.h"
#include "TestRole.h"
#include "UNmIcimp.h"
#include "Ugnnorma.h"
#include "Usclientdataset.h"
#include "VNmIcimpDmr.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

using namespace VardelTest;

// QTest::addColumn and QFETCH carry a RoleRights through QVariant, which needs the type known as a
// metatype. The macro specialises a Qt template, so it stands outside the anonymous namespace.
Q_DECLARE_METATYPE(RoleRights)

namespace {

// The module's objects over the demo database, logged in as a role of `rights`; the errors the
// screen shows are kept.
class LevelSession {
public:
    // On PostgreSQL the login comes from a TestRole created with `rights`; on SQLite the
    // database's own settings are used and `rights` is ignored. The login globals are filled
    // before the data modules and forms are created, so whatever these read at creation is this
    // session's login.
    LevelSession(Backend backend, RoleRights rights)
        : m_database(backend, Content::Demo)
    {
        // An early return leaves m_role and m_shownErrors empty and creates no form, so isValid()
        // has to be asked before anything else. LEVEL_SESSION does that.
        if (!m_database.isValid())
            return;
        Application()->setHeadless(true);
        m_shownErrors.emplace();
        ConnectionSettings login = m_database.settings();
        if (backend == Backend::PostgreSQL) {
            m_role = std::make_unique<TestRole>(
                m_database, QStringLiteral("pantalla"), rights, QStringLiteral("x"));
            login = m_role->settings();
        }
        gStProtocolo = login.protocol;
        gStParSrv = login.server;
        gStAliasCnx = login.database;
        gStParUsu = login.user;
        gStParPas = login.password;
        gStServerGUID = VNmIcimpDmr::classId();
        gStServerName = VNmIcimpDmr::programId();
        gStCodiUsua = QStringLiteral("PRUEBA");
        gStCodiEmpr = QStringLiteral("1");
        Application()->setTag(1);
        DtmNmIcimp = new TDtmNmIcimp;
        DtmReporte = new TDtmReporte;
        FrmNmIcimp = new TFrmNmIcimp;
        RptNmIcimp = new TRptNmIcimp;
        Captura = new TCaptura;
        FrmNmIcimp->resize(715, 491);
        FrmNmIcimp->show();
    }

    ~LevelSession()
    {
        // The objects go in the reverse order of their creation, forms before the data modules
        // they work on. std::exchange nulls each global before its object is destroyed, so nothing
        // finds a dangling pointer there, and deleting a null one does nothing.
        delete std::exchange(Captura, nullptr);
        delete std::exchange(RptNmIcimp, nullptr);
        delete std::exchange(FrmNmIcimp, nullptr);
        delete std::exchange(DtmReporte, nullptr);
        delete std::exchange(DtmNmIcimp, nullptr);
        gStTipoConc.clear();
        // Errors are kept until the screen's objects are gone, so one shown during their
        // destruction is still caught.
        m_shownErrors.reset();
    }

    bool isValid() const { return m_database.isValid(); }
    QString errorString() const { return m_database.errorString(); }
    TestDatabase &database() { return m_database; }
    QString role() const { return m_role ? m_role->name() : QString(); }
    // value() throws when the optional is empty, which is the state the constructor leaves after a
    // database that could not be made.
    const QStringList &shownErrors() const { return m_shownErrors.value().all(); }
    TFrmNmIcimp &form() { return *FrmNmIcimp; }
    SClientDataSet &rules() { return *DtmNmIcimp->QryNmIcimp; }
    QAction *action(const char *name)
    {
        return FrmNmIcimp->findChild<QAction *>(QString::fromLatin1(name));
    }

private:
    // Members are destroyed from the last to the first, so the role goes while the database it was
    // made in still exists. Keep this declaration order.
    TestDatabase m_database;
    std::unique_ptr<TestRole> m_role;
    std::optional<ShownErrors> m_shownErrors;
};

// Declares the session in the caller's own scope and fails the test with the database's message
// when there is none. QFAIL returns from the function it is written in, so the macro belongs
// directly in a test method, and as it expands to two statements it can't be the body of an
// unbraced if.
#define LEVEL_SESSION(variable, backend, rights)                                                   \
    LevelSession variable(backend, rights);                                                        \
    if (!variable.isValid())                                                                       \
    QFAIL(qPrintable(variable.errorString()))

// Runs Herramientas > `action` and `shown` on the history dialog once it is up.
void openHistory(LevelSession &session, const char *action,
    const std::function<void(RuleHistoryDialog &)> &shown)
{
    // trigger() doesn't return while the modal dialog is up, so the work is done by a
    // zero-interval timer that fires inside the dialog's event loop. Setting `done` before calling
    // `shown` keeps a further tick from running it twice, for instance while a question is open. A
    // dialog still visible afterwards is rejected, even when a check in `shown` failed and
    // returned early, so that trigger() can come back.
    bool done = false;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<RuleHistoryDialog *>(QApplication::activeModalWidget());
        if (done || !dialog)
            return;
        done = true;
        shown(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    watcher.start();
    session.action(action)->trigger();
    // When the action opens no history dialog, trigger() returns with `done` still false. The
    // failure is recorded here, but QVERIFY leaves just this helper and the calling test goes on.
    QVERIFY(done);
}

// Reads the table with a query of its own instead of asking the screen's data set, so it tells
// what was really stored. Company 1 and type C are fixed. A failed query and a missing rule both
// give "none", while a null account gives an empty string.
QString storedAccount(Database &database, int item, int expense)
{
    QSqlQuery query(database.connection());
    query.prepare(QStringLiteral("SELECT COD_CUEN FROM NM_ICIMP WHERE COD_EMPR = 1 AND TIP_CONC "
                                 "= 'C' AND COD_CONC = ? AND COD_GAST = ?"));
    query.addBindValue(item);
    query.addBindValue(expense);
    return query.exec() && query.next() ? query.value(0).toString() : QStringLiteral("none");
}

// Object names of the menu actions, looked up with findChild. A tool added to the menu is covered
// by these tests once its name is in one of the two lists.
const char *const readingTools[] = { "RevisionReglas1", "HistorialRegla1", "HistorialEmpresa1",
    "Exportar1", "SimulacionContabilizacion1" };
const char *const writingTools[] = { "Importar1", "CopiarEmpresa1" };
constexpr TVNavegador::Button writingButtons[]
    = { TVNavegador::Insert, TVNavegador::Delete, TVNavegador::Edit };

} // namespace

class TestAccessLevels : public QObject {
    Q_OBJECT
private slots:
    void aReadingRoleBrowsesReadOnlyAndIsToldWhy();
    void aReadingRoleUsesTheToolsThatReadAndNoOther();
    void anEditingRolePostsAndRestoresRules_data();
    void anEditingRolePostsAndRestoresRules();
};

void TestAccessLevels::aReadingRoleBrowsesReadOnlyAndIsToldWhy()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    LEVEL_SESSION(session, Backend::PostgreSQL, RoleRights::ReadLevel);
    TFrmNmIcimp &form = session.form();
    QVERIFY(form.isReadOnly());
    QLabel *note = form.findChild<QLabel *>(QStringLiteral("LblSoloLectura"));
    QVERIFY(note && note->isVisible());
    // The whole text is compared with what AccessLevels builds for this role and database, and the
    // literal beginning is checked apart, so that a change in the shared wording can't pass on
    // both sides at once.
    QCOMPARE(note->text(),
        AccessLevels::readOnlyReason(session.role(), session.database().database().description()));
    QVERIFY(note->text().startsWith(QStringLiteral("Solo lectura:")));

    // It browses.
    QVERIFY(session.rules().recordCount() > 1);
    TVNavegador *navigator = form.VNvgdrFrm();
    for (const TVNavegador::Button button : writingButtons)
        QVERIFY(!navigator->button(button)->isEnabled());
    QVERIFY(navigator->button(TVNavegador::Next)->isEnabled());
    QVERIFY(navigator->button(TVNavegador::Refresh)->isEnabled());
    // Next moves from record 1 to record 2, which is why more than one rule was required above.
    navigator->button(TVNavegador::Next)->click();
    QCOMPARE(session.rules().recNo(), 2);

    // Typing into a field starts no edit.
    auto *account = form.findChild<TDBEdit *>(QStringLiteral("DBEcod_cuen"));
    QVERIFY(account);
    form.showEditArea();
    account->setFocus();
    QTest::keyClicks(account, QStringLiteral("9"));
    QCOMPARE(session.rules().state(), DataSet::State::Browse);
    QVERIFY(form.NotasVardel()->isReadOnly());
    // Nor does a lookup, which is not offered.
    QVERIFY(!form.findChild<TVPField *>(QStringLiteral("VPFldcod_cuen"))->isEnabled());
    // The refusals are silent: keys typed into a read-only field must not bring up an error
    // either.
    QCOMPARE(session.shownErrors(), QStringList());
}

void TestAccessLevels::aReadingRoleUsesTheToolsThatReadAndNoOther()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    LEVEL_SESSION(session, Backend::PostgreSQL, RoleRights::ReadLevel);
    for (const char *tool : readingTools)
        QVERIFY2(session.action(tool)->isEnabled(), tool);
    for (const char *tool : writingTools)
        QVERIFY2(!session.action(tool)->isEnabled(), tool);
    openHistory(session, "HistorialEmpresa1", [](RuleHistoryDialog &dialog) {
        const QList<HistoryEntry> entries = dialog.shownEntries();
        // Checked before entries.first() is used below, which must not be called on an empty list.
        QVERIFY(!entries.isEmpty());
        QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("BtnRestaurar"))->isEnabled());
        // Reading a rule's own history is reading too.
        QVERIFY(dialog.chooseEntry(entries.first().sequence));
        // The company's history switches to the history of the rule of the chosen entry, inside
        // the same dialog. An entry has to be chosen first.
        dialog.findChild<QPushButton *>(QStringLiteral("BtnVerRegla"))->click();
        QVERIFY(dialog.isShowingRule());
    });
    QCOMPARE(session.shownErrors(), QStringList());
}

void TestAccessLevels::anEditingRolePostsAndRestoresRules_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<RoleRights>("rights");
    QTest::newRow("a role of the level edicion") << Backend::PostgreSQL << RoleRights::EditLevel;
    // LevelSession makes no role for SQLite, so None stands here for a login without levels, and
    // the screen must be as writable as for the editing role.
    QTest::newRow("a SQLite file, which has no roles") << Backend::SQLite << RoleRights::None;
}

void TestAccessLevels::anEditingRolePostsAndRestoresRules()
{
    QFETCH(Backend, backend);
    QFETCH(RoleRights, rights);
    if (backend == Backend::PostgreSQL)
        VARDEL_REQUIRE_TEST_CLUSTER();
    LEVEL_SESSION(session, backend, rights);
    TFrmNmIcimp &form = session.form();
    QVERIFY(!form.isReadOnly());
    QVERIFY(!form.findChild<QLabel *>(QStringLiteral("LblSoloLectura"))->isVisible());
    for (const char *tool : writingTools)
        QVERIFY2(session.action(tool)->isEnabled(), tool);
    QVERIFY(form.VNvgdrFrm()->button(TVNavegador::Insert)->isEnabled());

    // The user's post of a changed account.
    Database &owner = session.database().database();
    QVERIFY(session.rules().locate(QStringLiteral("cod_conc;cod_gast"), QVariantList { 2, 10 }));
    // Kept before the edit, because the restore at the end has to bring back exactly this account.
    const QString before = storedAccount(owner, 2, 10);
    session.rules().edit();
    session.rules().fieldByName(QStringLiteral("cod_cuen"))->setAsString(QStringLiteral("510506"));
    session.rules().postAndApply();
    // Read through the test database's own connection, not through the data set that posted, so
    // the new account has to have reached the table.
    QCOMPARE(storedAccount(owner, 2, 10), QStringLiteral("510506"));

    // And the account as it was before, restored from the rule's history once the user says
    // yes to the question.
    const QuestionAnswerer answerer(QStringLiteral("Sí"));
    openHistory(session, "HistorialRegla1", [&](RuleHistoryDialog &dialog) {
        const QList<HistoryEntry> entries = dialog.shownEntries();
        // The post just made is one entry and the state before it another. With two entries,
        // size() - 2 picks index 0, and the account compared after the dialog shows that this was
        // the earlier version.
        QVERIFY(entries.size() >= 2);
        QVERIFY(dialog.chooseEntry(entries.at(entries.size() - 2).sequence));
        QPushButton *restore = dialog.findChild<QPushButton *>(QStringLiteral("BtnRestaurar"));
        QVERIFY(restore->isEnabled());
        restore->click();
        // A restore closes the dialog by itself, so openHistory finds it hidden and doesn't reject
        // it.
        QVERIFY(!dialog.isVisible());
    });
    QCOMPARE(storedAccount(owner, 2, 10), before);
    // Two texts are answered in the course of the restore. The first is compared up to the point
    // where the version's date would follow, since that differs from run to run.
    QCOMPARE(answerer.asked().size(), 2);
    QVERIFY2(answerer.asked().at(0).startsWith(QStringLiteral("¿Restaurar la regla del concepto 2 "
                                                              "con el gasto 10 a su versión del ")),
        qPrintable(answerer.asked().at(0)));
    QCOMPARE(session.shownErrors(), QStringList());
}

QTEST_MAIN(TestAccessLevels)
#include "tst_accesslevels.moc"
