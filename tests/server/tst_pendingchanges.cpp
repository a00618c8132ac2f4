// Changes that wait: with a company's approval on, a write of a rule through the server becomes
// a proposal and the rules in force stay as they were until another user approves it; a change
// with a later date waits for it. Who may approve what, the database's own refusal of a
// proposer's approval, conflicts, a decision taken again at approval, and the history of an
// applied proposal, on both engines.

#include "AccessLevel.h"
#include "Database.h"
#include "Exceptions.h"
#include "HistoryChain.h"
#include "PendingChanges.h"
#include "PendingTerms.h"
#include "RuleMessages.h"
#include "TestDatabase.h"
#include "TestRole.h"
#include "VNmIcimpDmr.h"
#include "WriteOrigin.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace VardelTest;

namespace {

// The fields are company, item, expense and letter, in that order: company 1, item 2, expense 10,
// letter C.
const RuleKey overtime { 1, 2, 10, QStringLiteral("C") }; // demo: account 510515
const QString overtimeAccount = QStringLiteral("510515");

// A failure comes back as text, which matches no expected count and shows the driver's message in
// the test's output. A statement that finds no row gives the same "error: " prefix.
QVariant valueOf(Database &database, const QString &statement)
{
    QSqlQuery query(database.connection());
    if (!query.exec(statement) || !query.next())
        return QStringLiteral("error: ") + query.lastError().text();
    return query.value(0);
}

// Empty for no rule under `key`.
QString accountOf(Database &database, const RuleKey &key)
{
    // Reads the table directly, so it tells which rule is in force whatever proposals wait. A
    // failed query or a null account also gives an empty string.
    QSqlQuery query(database.connection());
    query.exec(
        QStringLiteral("SELECT COD_CUEN FROM NM_ICIMP WHERE COD_EMPR = %1 AND TIP_CONC = '%2' "
                       "AND COD_CONC = %3 AND COD_GAST = %4")
            .arg(key.company)
            .arg(key.letter)
            .arg(key.item)
            .arg(key.expense));
    return query.next() ? query.value(0).toString() : QString();
}

// Old and new value are the same and the field is not marked as changed: it says which rule is
// meant, and InKey sets it apart from the other columns.
UpdateField keyField(const char *name, FieldType type, const QVariant &value)
{
    UpdateField field { QString::fromLatin1(name), type,
        ProviderFlag::InUpdate | ProviderFlag::InWhere | ProviderFlag::InKey, value, value, false };
    return field;
}

// Marked as changed only when the two values differ. An untouched column still goes along with its
// old value and InWhere.
UpdateField field(const char *name, FieldType type, const QVariant &before, const QVariant &after)
{
    return { QString::fromLatin1(name), type, ProviderFlag::InUpdate | ProviderFlag::InWhere,
        before, after, before != after };
}

// A stamp the writer gives, which it never looks the rule up by.
UpdateField stamp(const char *name, FieldType type, const QVariant &value)
{
    // The old value can be left empty because the field lacks InWhere.
    return { QString::fromLatin1(name), type, ProviderFlag::InUpdate, {}, value, true };
}

// A change of a stored rule's account as the screen applies it.
RowUpdate accountChange(Database &database, const RuleKey &key, const QString &account)
{
    // The old values are read from the table at the moment of the call, so an update built before
    // another write carries values that are no longer in force.
    QSqlQuery query(database.connection());
    query.exec(QStringLiteral("SELECT COD_CUEN, COD_CTRP, NIT_BENE, OBS_ERVA FROM NM_ICIMP WHERE "
                              "COD_EMPR = %1 AND TIP_CONC = '%2' AND COD_CONC = %3 AND COD_GAST = "
                              "%4")
                   .arg(key.company)
                   .arg(key.letter)
                   .arg(key.item)
                   .arg(key.expense));
    query.next();
    const QDateTime now = QDateTime::currentDateTime();
    // Counterpart, beneficiary and remark pass their stored value as both old and new, which
    // leaves the account as the one business column that can differ. The stamp 'X' is no clerk's
    // user code in these tests, so a name found later in a proposal or in the history cannot have
    // come from it.
    return { UpdateKind::Modify,
        { keyField("COD_EMPR", FieldType::SmallInt, key.company),
            keyField("COD_CONC", FieldType::SmallInt, key.item),
            field("COD_CUEN", FieldType::String, query.value(0), account),
            field("COD_CTRP", FieldType::String, query.value(1), query.value(1)),
            keyField("COD_GAST", FieldType::SmallInt, key.expense),
            keyField("TIP_CONC", FieldType::String, key.letter),
            field("NIT_BENE", FieldType::Float, query.value(2), query.value(2)),
            field("OBS_ERVA", FieldType::String, query.value(3), query.value(3)),
            stamp("ACT_USUA", FieldType::String, QStringLiteral("X")),
            stamp("ACT_HORA", FieldType::DateTime, now),
            stamp("ACT_ESTA", FieldType::String, QStringLiteral("M")) } };
}

// A new rule has no old values, so each field leaves them empty and counts as changed. Beneficiary
// and remark are left out altogether.
RowUpdate insertion(const RuleKey &key, const QString &account, const QString &counterAccount)
{
    const auto given = [](const char *name, FieldType type, const QVariant &value) {
        return UpdateField { QString::fromLatin1(name), type,
            ProviderFlag::InUpdate | ProviderFlag::InWhere, {}, value, true };
    };
    return { UpdateKind::Insert,
        { given("COD_EMPR", FieldType::SmallInt, key.company),
            given("COD_CONC", FieldType::SmallInt, key.item),
            given("COD_CUEN", FieldType::String, account),
            given("COD_CTRP", FieldType::String, counterAccount),
            given("COD_GAST", FieldType::SmallInt, key.expense),
            given("TIP_CONC", FieldType::String, key.letter),
            given("ACT_USUA", FieldType::String, QStringLiteral("X")),
            given("ACT_HORA", FieldType::DateTime, QDateTime::currentDateTime()),
            given("ACT_ESTA", FieldType::String, QStringLiteral("A")) } };
}

// A user of the module with a session of their own: the server of the screen or a command.
struct Clerk {
    // The user code is set once the server exists, so it plays no part in what constructing the
    // server does.
    Clerk(const ConnectionSettings &settings, const QString &user)
        : server(std::make_unique<VNmIcimpDmr>(settings))
    {
        server->database().setUserCode(user);
    }
    Database &database() { return server->database(); }
    // A new object for each call over the clerk's one database, so nothing a test sees can depend
    // on what an earlier object remembered.
    PendingChanges pending() { return PendingChanges(server->database()); }
    // The same call serves with approval on or off; whether it changes the rule or leaves a
    // proposal is decided behind the provider. A refusal comes out as an exception, which errorOf
    // turns into text.
    void write(const RowUpdate &update)
    {
        server->provider(QStringLiteral("DtsPGeneral"))
            ->applyUpdates(QStringLiteral("NM_ICIMP"), { update });
    }

    std::unique_ptr<VNmIcimpDmr> server;
};

// The login of each of a few users: on PostgreSQL each a role of the edition level of its own
// (a proposer and an approver are told apart by their roles there), on SQLite the file.
class Office {
public:
    // Keeps a reference, so the database must outlive the office. Tests declare database, office
    // and clerks in that order; destruction runs backwards, so the sessions end before the roles
    // and the roles before the database.
    explicit Office(TestDatabase &database)
        : m_database(database)
    { }
    // On SQLite the number is ignored and everyone shares the file, told apart by user code alone.
    // On PostgreSQL the roles are made on demand up to the one asked for: settings(2) after
    // settings(0) also makes nomina_1, which a later settings(1) then finds ready.
    ConnectionSettings settings(int user)
    {
        if (m_database.backend() != Backend::PostgreSQL)
            return m_database.settings();
        while (qsizetype(m_roles.size()) <= user)
            m_roles.push_back(std::make_unique<TestRole>(m_database,
                QStringLiteral("nomina_%1").arg(m_roles.size()), RoleRights::EditLevel,
                QStringLiteral("clave-%1").arg(m_roles.size())));
        return m_roles.at(user)->settings();
    }

private:
    TestDatabase &m_database;
    // Holds the roles for the life of the office, so that asking again for a number gives the same
    // login.
    std::vector<std::unique_ptr<TestRole>> m_roles;
};

// Empty when the action raised nothing, so comparing with a message also proves that there was a
// refusal. Exceptions of other kinds pass through.
QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &error) {
        return error.message();
    }
    return {};
}

// Gives -1 unless company 1 has exactly one open proposal, so both a missing and a surplus
// proposal show up as an id that cannot be approved.
qint64 onlyOpenProposal(Clerk &clerk)
{
    const QList<Proposal> open = clerk.pending().list(1);
    return open.size() == 1 ? open.first().id : -1;
}

// Who proposes, and who approves, on each engine: a user code on SQLite, a login role of the
// edition level (or the reading level) with a user code on PostgreSQL.
enum class Approver { Proposer, SameRoleOtherUser, OtherUser, ReadingLevel };

} // namespace

// Stands outside the unnamed namespace because the macro specialises a Qt template and has to be
// used at global scope.
Q_DECLARE_METATYPE(Approver)

class TestPendingChanges : public QObject {
    Q_OBJECT

private slots:
    // The clock is shared by the whole process, and QTest calls this before each data row, so a
    // row starts without a date set by another.
    void init() { PendingChanges::setProcessClock({}); }
    // Runs even when a comparison fails halfway, so a test that leaves early in 2030 does not take
    // the later ones with it.
    void cleanup() { PendingChanges::setProcessClock({}); }

    void withApprovalOffAWriteIsInForceAtOnce_data();
    void withApprovalOffAWriteIsInForceAtOnce();
    void withApprovalOnAWriteWaitsAsAProposal_data();
    void withApprovalOnAWriteWaitsAsAProposal();
    void aProposalTheRulesRefuseIsRefusedAtOnce_data();
    void aProposalTheRulesRefuseIsRefusedAtOnce();
    void oneApplysProposalsAreDecidedInTheirOrder_data();
    void oneApplysProposalsAreDecidedInTheirOrder();
    void whoMayApprove_data();
    void whoMayApprove();
    void theDatabaseRefusesAProposersOwnApproval_data();
    void theDatabaseRefusesAProposersOwnApproval();
    void anApprovalIsInTheHistoryWithProposerAndApprover_data();
    void anApprovalIsInTheHistoryWithProposerAndApprover();
    void aRejectionNeedsAReasonAndIsKept_data();
    void aRejectionNeedsAReasonAndIsKept();
    void twoProposalsOnOneRuleAreInConflict_data();
    void twoProposalsOnOneRuleAreInConflict();
    void aProposalIsRefusedWhenTheRulesInForceChanged_data();
    void aProposalIsRefusedWhenTheRulesInForceChanged();
    void aDirectWriteWhileAProposalWaitsPutsItInConflict_data();
    void aDirectWriteWhileAProposalWaitsPutsItInConflict();
    void aDueDatePassingBetweenTwoOpens_data();
    void aDueDatePassingBetweenTwoOpens();
    void applyDueTakesOnlyApprovedChangesWhoseDateCame_data();
    void applyDueTakesOnlyApprovedChangesWhoseDateCame();
};

void TestPendingChanges::withApprovalOffAWriteIsInForceAtOnce_data()
{
    addBackendRows();
}

// The starting point for the others: the demo data has approval off for company 1, and the write
// reaches the rule without leaving a proposal row.
void TestPendingChanges::withApprovalOffAWriteIsInForceAtOnce()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    Clerk ana(database.settings(), QStringLiteral("ANA"));
    QCOMPARE(ana.pending().approvalRequired(1), false);
    ana.write(accountChange(ana.database(), overtime, QStringLiteral("510506")));
    QCOMPARE(accountOf(database.database(), overtime), QStringLiteral("510506"));
    // The driver may give the count as a wider integer than the 0 beside it; QVariant compares the
    // two by value.
    QCOMPARE(valueOf(database.database(), QStringLiteral("SELECT COUNT(*) FROM NM_ICIMP_PROP")),
        QVariant(0));
}

void TestPendingChanges::withApprovalOnAWriteWaitsAsAProposal_data()
{
    addBackendRows();
}

void TestPendingChanges::withApprovalOnAWriteWaitsAsAProposal()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    Office office(database);
    // Switched on through the test's own connection, not ana's, so her session has to learn of it
    // from the database.
    PendingChanges(database.database()).setApprovalRequired(1, true);
    Clerk ana(office.settings(0), QStringLiteral("ANA"));
    ana.write(accountChange(ana.database(), overtime, QStringLiteral("510506")));
    // Read over a connection other than ana's, so it shows what the rest of the system sees: still
    // 510515.
    QCOMPARE(accountOf(database.database(), overtime), overtimeAccount);
    const QList<Proposal> open = ana.pending().list(1);
    QCOMPARE(open.size(), 1);
    QCOMPARE(open.first().state, PendingTerms::awaitingApproval.toString());
    QCOMPARE(open.first().proposer, QStringLiteral("ANA"));
    QCOMPARE(open.first().conflicts, QStringList());
    // The update also carried stamps and untouched columns, yet one change is listed: what a
    // proposal shows is what differs in the rule, not what was sent.
    QCOMPARE(open.first().changes().size(), 1);
    QCOMPARE(open.first().changes().first().column, QStringLiteral("COD_CUEN"));
    QCOMPARE(open.first().changes().first().before.toString(), overtimeAccount);
    QCOMPARE(open.first().changes().first().after.toString(), QStringLiteral("510506"));
    // The key is that of the rule in force, which lets a reader of the rules tell which of them
    // have a change waiting.
    QCOMPARE(ana.pending().pendingKeys(1), QList<RuleKey> { overtime });
    // Another company's writes are as they were.
    QCOMPARE(ana.pending().approvalRequired(2), false);
}

void TestPendingChanges::aProposalTheRulesRefuseIsRefusedAtOnce_data()
{
    addBackendRows();
}

void TestPendingChanges::aProposalTheRulesRefuseIsRefusedAtOnce()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    Office office(database);
    PendingChanges(database.database()).setApprovalRequired(1, true);
    Clerk ana(office.settings(0), QStringLiteral("ANA"));
    // The proposal goes through the same decision as a direct write: a general expense beside
    // item 1's rules is refused at once, and nothing waits.
    const QString error = errorOf([&] {
        // Company 1, item 1, expense 1, where expense 1 is the general one. Both accounts are ones
        // other tests use successfully, so the refusal is down to the expense.
        ana.write(insertion(
            { 1, 1, 1, QStringLiteral("C") }, QStringLiteral("510506"), QStringLiteral("250505")));
    });
    QCOMPARE(error, RuleMessages::generalExpenseTaken.toString());
    // With true the list also holds decided proposals, so an empty one proves that no trace was
    // written, not even as a rejection.
    QCOMPARE(ana.pending().list(1, true).size(), 0);
    // A code missing from its master likewise.
    QCOMPARE(errorOf([&] {
        ana.write(accountChange(ana.database(), overtime, QStringLiteral("999999")));
    }),
        RuleMessages::accountMissing.toString());
    QCOMPARE(ana.pending().list(1, true).size(), 0);
}

void TestPendingChanges::oneApplysProposalsAreDecidedInTheirOrder_data()
{
    addBackendRows();
}

// Proposals made in one apply are judged as a sequence when proposed, but approved one at a time,
// so the order of approval matters.
void TestPendingChanges::oneApplysProposalsAreDecidedInTheirOrder()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    Office office(database);
    PendingChanges(database.database()).setApprovalRequired(1, true);
    Clerk ana(office.settings(0), QStringLiteral("ANA"));
    // Overtime's only rule deleted, then a general expense for it: as an import that replaces.
    RowUpdate deletion = accountChange(ana.database(), overtime, overtimeAccount);
    // Only the kind is altered: the update was built with the rule's own account, so its keys and
    // old values are those stored.
    deletion.kind = UpdateKind::Delete;
    const RuleKey general { 1, 2, 1, QStringLiteral("C") };
    // Calls the provider itself because Clerk::write sends one update at a time. The general
    // expense clashes with the rule in force, but the deletion before it in the same list is taken
    // into account, so both are accepted as proposals. Sent alone, it would be refused like the
    // one for item 1 in the test above.
    ana.server->provider(QStringLiteral("DtsPGeneral"))
        ->applyUpdates(QStringLiteral("NM_ICIMP"),
            { deletion, insertion(general, QStringLiteral("510515"), QStringLiteral("250505")) });
    // In the order they were sent: at(0) is the deletion and at(1) the insertion.
    const QList<Proposal> open = ana.pending().list(1);
    QCOMPARE(open.size(), 2);
    Clerk luis(office.settings(1), QStringLiteral("LUIS"));
    // Approved out of order, the insertion meets the rule in force still.
    QCOMPARE(errorOf([&] { luis.pending().approve(1, open.at(1).id); }),
        PendingTerms::refusedNow(RuleMessages::generalExpenseTaken.toString()));
    // The failed attempt above left the insertion waiting. Once the deletion is applied, the rule
    // it ran into is gone, and the same approval goes through.
    QCOMPARE(
        luis.pending().approve(1, open.at(0).id), PendingTerms::approvedAndApplied(open.at(0).id));
    QCOMPARE(
        luis.pending().approve(1, open.at(1).id), PendingTerms::approvedAndApplied(open.at(1).id));
    // An empty account means there is no rule left under this key.
    QCOMPARE(accountOf(database.database(), overtime), QString());
    QCOMPARE(accountOf(database.database(), general), QStringLiteral("510515"));
}

// An empty refusal marks the approver who succeeds; otherwise it is a text the error must contain.
// The cases about roles are added for PostgreSQL alone, since SQLite has no login roles to tell
// users apart.
void TestPendingChanges::whoMayApprove_data()
{
    addBackendColumn();
    QTest::addColumn<Approver>("approver");
    QTest::addColumn<QString>("refusal");
    for (const Backend backend : availableBackends()) {
        QTest::newRow(rowName("the proposer may not approve their own change", backend))
            << backend << Approver::Proposer << PendingTerms::ownProposal.toString();
        QTest::newRow(rowName("another user approves it", backend))
            << backend << Approver::OtherUser << QString();
        if (backend == Backend::PostgreSQL) {
            QTest::newRow(rowName("another user code on the proposer's role may not", backend))
                << backend << Approver::SameRoleOtherUser << PendingTerms::ownProposal.toString();
            QTest::newRow(rowName("a role of the reading level may not", backend))
                << backend << Approver::ReadingLevel << QStringLiteral("nivel lectura");
        }
    }
}

void TestPendingChanges::whoMayApprove()
{
    QFETCH(Backend, backend);
    QFETCH(Approver, approver);
    QFETCH(QString, refusal);
    VARDEL_TEST_DATABASE_ON(database, backend, Content::Demo);
    PendingChanges(database.database()).setApprovalRequired(1, true);
    // Declared ahead of the clerks, so the roles are still there when the clerks' sessions close.
    std::unique_ptr<TestRole> proposerRole;
    std::unique_ptr<TestRole> approverRole;
    ConnectionSettings proposerSettings = database.settings();
    ConnectionSettings approverSettings = database.settings();
    if (backend == Backend::PostgreSQL) {
        proposerRole = std::make_unique<TestRole>(database, QStringLiteral("nomina_ana"),
            RoleRights::EditLevel, QStringLiteral("clave-ana"));
        proposerSettings = proposerRole->settings();
        // These two approvers log in with a role of their own. The other two fall to the else
        // branch and share the proposer's login, with the same user code or a different one.
        if (approver == Approver::ReadingLevel || approver == Approver::OtherUser) {
            approverRole = std::make_unique<TestRole>(database, QStringLiteral("nomina_luis"),
                approver == Approver::ReadingLevel ? RoleRights::ReadLevel : RoleRights::EditLevel,
                QStringLiteral("clave-luis"));
            approverSettings = approverRole->settings();
        } else
            approverSettings = proposerSettings;
    }
    Clerk ana(proposerSettings, QStringLiteral("ANA"));
    ana.write(accountChange(ana.database(), overtime, QStringLiteral("510506")));
    const qint64 id = onlyOpenProposal(ana);
    // Stops here when the write left no single proposal, as the refusals below would otherwise be
    // about a wrong id.
    QVERIFY(id > 0);

    // For SameRoleOtherUser the code is LUIS but the login is still ana's role, and the refusal
    // expected is the proposer's own: changing the user code is not enough on PostgreSQL.
    Clerk other(approverSettings,
        approver == Approver::Proposer ? QStringLiteral("ANA") : QStringLiteral("LUIS"));
    const QString error = errorOf([&] { other.pending().approve(1, id); });
    if (refusal.isEmpty()) {
        QCOMPARE(error, QString());
        QCOMPARE(accountOf(database.database(), overtime), QStringLiteral("510506"));
        QCOMPARE(ana.pending().list(1).size(), 0);
    } else {
        // Looks for a part of the message, since the reading level's refusal is given in the rows
        // as a fragment.
        QVERIFY2(error.contains(refusal), qPrintable(error));
        QCOMPARE(accountOf(database.database(), overtime), overtimeAccount);
        // A refused attempt decides nothing: the proposal waits on for someone who may approve it.
        QCOMPARE(ana.pending().list(1).first().state, PendingTerms::awaitingApproval.toString());
    }
}

void TestPendingChanges::theDatabaseRefusesAProposersOwnApproval_data()
{
    addBackendRows();
}

void TestPendingChanges::theDatabaseRefusesAProposersOwnApproval()
{
    // A program of its own that marks the proposal approved by hand, past the module's checks.
    VARDEL_TEST_DATABASE(database, Content::Demo);
    PendingChanges(database.database()).setApprovalRequired(1, true);
    std::unique_ptr<TestRole> role;
    ConnectionSettings settings = database.settings();
    if (database.backend() == Backend::PostgreSQL) {
        role = std::make_unique<TestRole>(database, QStringLiteral("nomina_ana"),
            RoleRights::EditLevel, QStringLiteral("clave-ana"));
        settings = role->settings();
    }
    Clerk ana(settings, QStringLiteral("ANA"));
    ana.write(accountChange(ana.database(), overtime, QStringLiteral("510506")));
    const qint64 id = onlyOpenProposal(ana);
    // Works on ana's own connection, so on PostgreSQL the statements run with the rights of the
    // proposer's role.
    QSqlQuery query(ana.database().connection());
    // Under the proposer's own user code; on PostgreSQL under another one, with the proposer's
    // role, which the session cannot choose.
    const QString approver = database.backend() == Backend::PostgreSQL ? QStringLiteral("LUIS")
                                                                       : QStringLiteral("ANA");
    // Skips PendingChanges altogether, so only the database can refuse it. The two-string arg
    // fills %1 and %2 in one pass and the id then takes %3. On PostgreSQL session_user gives the
    // login role even though the user code says LUIS.
    QVERIFY(!query.exec(QStringLiteral("UPDATE NM_ICIMP_PROP SET EST_PROP = 'A', USU_APRO = '%1', "
                                       "ROL_APRO = %2 WHERE SEC_PROP = %3")
                            .arg(approver,
                                database.backend() == Backend::PostgreSQL
                                    ? QStringLiteral("CAST(session_user AS TEXT)")
                                    : QStringLiteral("NULL"))
                            .arg(id)));
    // The driver wraps the message in words of its own, so only its first 30 characters are looked
    // for.
    QVERIFY2(query.lastError().text().contains(PendingTerms::ownProposal.left(30)),
        qPrintable(query.lastError().text()));
    // Nor may what it proposes change once written.
    QVERIFY(!query.exec(
        QStringLiteral("UPDATE NM_ICIMP_PROP SET COD_CUEN = '720506' WHERE SEC_PROP = %1")
            .arg(id)));
    // The proposal is still waiting at this point, so its content is fixed from the moment it is
    // written and not just from the decision on.
    QVERIFY2(query.lastError().text().contains(PendingTerms::decided.left(30)),
        qPrintable(query.lastError().text()));
    // Nor may it be taken away, and with it the decision it waits for.
    if (database.backend() == Backend::PostgreSQL) {
        QVERIFY(
            !query.exec(QStringLiteral("DELETE FROM NM_ICIMP_PROP WHERE SEC_PROP = %1").arg(id)));
        // 42501 is PostgreSQL's code for insufficient privilege. SQLite has no such rights to
        // withhold, hence the branch.
        QCOMPARE(query.lastError().nativeErrorCode(), QStringLiteral("42501"));
        QCOMPARE(ana.pending().list(1).size(), 1);
    }
}

void TestPendingChanges::anApprovalIsInTheHistoryWithProposerAndApprover_data()
{
    addBackendRows();
}

// Follows one change from an import through proposal and approval into the history, then a direct
// write, to show that the two can be told apart afterwards.
void TestPendingChanges::anApprovalIsInTheHistoryWithProposerAndApprover()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    Office office(database);
    PendingChanges(database.database()).setApprovalRequired(1, true);
    Clerk ana(office.settings(0), QStringLiteral("ANA"));
    {
        // As an import writes.
        const WriteOrigin::Scope importing(WriteOrigin::import);
        ana.write(accountChange(ana.database(), overtime, QStringLiteral("510506")));
    }
    // The import scope closed with the block above, so luis approves outside it. The import origin
    // expected in the history must therefore have been kept with the proposal.
    const qint64 id = onlyOpenProposal(ana);
    Clerk luis(office.settings(1), QStringLiteral("LUIS"));
    QCOMPARE(luis.pending().approve(1, id), PendingTerms::approvedAndApplied(id));
    QSqlQuery query(database.database().connection());
    // Joins each history row to the proposal it names, by company and number. A history row
    // without a proposal number drops out of the result.
    QVERIFY(query.exec(QStringLiteral(
        "SELECT H.USU_HIST, H.PRO_HIST, P.USU_PROP, P.USU_APRO, H.VAL_ANTE, H.VAL_NUEV, H.ORI_HIST FROM "
        "NM_ICIMP_HIST H JOIN NM_ICIMP_PROP P ON P.COD_EMPR = H.COD_EMPR AND P.SEC_PROP = "
        "H.PRO_HIST WHERE H.CAM_HIST = 'COD_CUEN' AND H.OPE_HIST = 'M'")));
    QVERIFY(query.next());
    // The history names the approver as the one who changed the rule. The proposer is reached
    // through the joined proposal, checked below.
    QCOMPARE(query.value(0).toString(), QStringLiteral("LUIS"));
    QCOMPARE(query.value(1).toLongLong(), id);
    QCOMPARE(query.value(2).toString(), QStringLiteral("ANA"));
    QCOMPARE(query.value(3).toString(), QStringLiteral("LUIS"));
    QCOMPARE(query.value(4).toString(), overtimeAccount);
    QCOMPARE(query.value(5).toString(), QStringLiteral("510506"));
    // Where the change came from, as the direct write would have recorded it.
    QCOMPARE(query.value(6).toString(), WriteOrigin::import.toString());
    // One changed column makes one history row; applying the proposal must not record the change
    // twice.
    QVERIFY(!query.next());
    // Its rows are sealed like any others.
    QCOMPARE(HistoryChain::verify(database.database()).breaks.has_value(), false);
    // A direct write after it names no proposal.
    PendingChanges(database.database()).setApprovalRequired(1, false);
    // Luis's session was opened while approval was on, yet this write goes straight into force, so
    // the setting must not be held from the time of opening.
    luis.write(accountChange(luis.database(), overtime, QStringLiteral("720506")));
    // Expects 1, for the direct write alone: the approved change carries its proposal's number and
    // is not counted.
    QCOMPARE(valueOf(database.database(),
                 QStringLiteral("SELECT COUNT(*) FROM NM_ICIMP_HIST WHERE CAM_HIST = 'COD_CUEN' "
                                "AND OPE_HIST = 'M' AND PRO_HIST IS NULL")),
        QVariant(1));
}

void TestPendingChanges::aRejectionNeedsAReasonAndIsKept_data()
{
    addBackendRows();
}

void TestPendingChanges::aRejectionNeedsAReasonAndIsKept()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    Office office(database);
    PendingChanges(database.database()).setApprovalRequired(1, true);
    Clerk ana(office.settings(0), QStringLiteral("ANA"));
    ana.write(accountChange(ana.database(), overtime, QStringLiteral("510506")));
    const qint64 id = onlyOpenProposal(ana);
    Clerk luis(office.settings(1), QStringLiteral("LUIS"));
    // Two blanks count as no reason, and the proposal stays undecided, as the proper rejection
    // that follows shows.
    QCOMPARE(errorOf([&] { luis.pending().reject(1, id, QStringLiteral("  ")); }),
        PendingTerms::reasonNeeded.toString());
    // The false marks a rejection by someone else. When the proposer turns down their own change
    // the tests expect true, and the state becomes withdrawn.
    QCOMPARE(luis.pending().reject(1, id, QStringLiteral("La cuenta es de ventas")),
        PendingTerms::rejectedAs(id, false));
    // A decided proposal leaves the list of open ones but remains in the full list, with its
    // decider and reason.
    QCOMPARE(luis.pending().list(1).size(), 0);
    const QList<Proposal> all = luis.pending().list(1, true);
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first().state, PendingTerms::rejected.toString());
    QCOMPARE(all.first().decider, QStringLiteral("LUIS"));
    QCOMPARE(all.first().reason, QStringLiteral("La cuenta es de ventas"));
    QCOMPARE(accountOf(database.database(), overtime), overtimeAccount);
    // A rejected change is decided: it is not approved afterwards.
    QCOMPARE(errorOf([&] { luis.pending().approve(1, id); }),
        PendingTerms::notAwaiting(id, PendingTerms::rejected));
}

void TestPendingChanges::twoProposalsOnOneRuleAreInConflict_data()
{
    addBackendRows();
}

void TestPendingChanges::twoProposalsOnOneRuleAreInConflict()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    Office office(database);
    PendingChanges(database.database()).setApprovalRequired(1, true);
    Clerk ana(office.settings(0), QStringLiteral("ANA"));
    // Number 2 gives pedro a role of his own on PostgreSQL, apart from ana's 0 and luis's 1, so
    // any of the three could approve another's change.
    Clerk pedro(office.settings(2), QStringLiteral("PEDRO"));
    ana.write(accountChange(ana.database(), overtime, QStringLiteral("510506")));
    pedro.write(accountChange(pedro.database(), overtime, QStringLiteral("720506")));
    const QList<Proposal> open = ana.pending().list(1);
    QCOMPARE(open.size(), 2);
    // The conflict is mutual: each proposal names the other's number, whichever came first.
    QCOMPARE(open.at(0).conflicts, QStringList { PendingTerms::conflictWith(open.at(1).id) });
    QCOMPARE(open.at(1).conflicts, QStringList { PendingTerms::conflictWith(open.at(0).id) });
    Clerk luis(office.settings(1), QStringLiteral("LUIS"));
    // The approval is refused with the very text the list shows, and the first proposal gains
    // nothing from being the older one.
    QCOMPARE(errorOf([&] { luis.pending().approve(1, open.at(0).id); }),
        PendingTerms::conflictWith(open.at(1).id));
    QCOMPARE(accountOf(database.database(), overtime), overtimeAccount);
    // Once one is withdrawn, the other may be approved.
    QCOMPARE(pedro.pending().reject(1, open.at(1).id, QStringLiteral("Duplicado")),
        PendingTerms::rejectedAs(open.at(1).id, true));
    // Nothing about this proposal was altered since the refusal. It passes because conflicts are
    // worked out from what is open at the time.
    QCOMPARE(
        luis.pending().approve(1, open.at(0).id), PendingTerms::approvedAndApplied(open.at(0).id));
    QCOMPARE(accountOf(database.database(), overtime), QStringLiteral("510506"));
    // Decided proposals keep their place in the full list, so pedro's is still second. It is
    // withdrawn and not rejected because he turned down his own.
    QCOMPARE(luis.pending().list(1, true).at(1).state, PendingTerms::withdrawn.toString());
}

void TestPendingChanges::aProposalIsRefusedWhenTheRulesInForceChanged_data()
{
    addBackendRows();
}

void TestPendingChanges::aProposalIsRefusedWhenTheRulesInForceChanged()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    Office office(database);
    PendingChanges(database.database()).setApprovalRequired(1, true);
    Clerk ana(office.settings(0), QStringLiteral("ANA"));
    // Recargo nocturno (3) has no rule: a general expense is sound when proposed.
    const RuleKey general { 1, 3, 1, QStringLiteral("C") };
    ana.write(insertion(general, QStringLiteral("510515"), QStringLiteral("250505")));
    const qint64 id = onlyOpenProposal(ana);
    QCOMPARE(ana.pending().list(1).first().conflicts, QStringList());
    // Meanwhile the item gets a rule of its own, written directly (approval off for a moment).
    PendingChanges(database.database()).setApprovalRequired(1, false);
    // Ana's session stays open while approval goes off and on again, and this write already obeys
    // the change. The new rule has expense 10, so its key differs from the proposed one with
    // expense 1.
    ana.write(insertion(
        { 1, 3, 10, QStringLiteral("C") }, QStringLiteral("510515"), QStringLiteral("250505")));
    PendingChanges(database.database()).setApprovalRequired(1, true);
    Clerk luis(office.settings(1), QStringLiteral("LUIS"));
    // No one touched the proposed key itself. It is the decision of the rules, taken again at
    // approval, that finds the item has a rule of its own now.
    QCOMPARE(errorOf([&] { luis.pending().approve(1, id); }),
        PendingTerms::refusedNow(RuleMessages::generalExpenseTaken.toString()));
    QCOMPARE(accountOf(database.database(), general), QString());
    // A refusal at approval is no rejection: the proposal can still be approved later, should the
    // rules allow it again.
    QCOMPARE(luis.pending().list(1).first().state, PendingTerms::awaitingApproval.toString());
}

void TestPendingChanges::aDirectWriteWhileAProposalWaitsPutsItInConflict_data()
{
    addBackendRows();
}

void TestPendingChanges::aDirectWriteWhileAProposalWaitsPutsItInConflict()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    Office office(database);
    PendingChanges(database.database()).setApprovalRequired(1, true);
    Clerk ana(office.settings(0), QStringLiteral("ANA"));
    ana.write(accountChange(ana.database(), overtime, QStringLiteral("510506")));
    const qint64 id = onlyOpenProposal(ana);
    // Another program of the suite writes NM_ICIMP as it always has.
    QSqlQuery query(database.database().connection());
    // Goes around the server, so it takes effect at once although approval is on, and no proposal
    // records it.
    QVERIFY2(query.exec(QStringLiteral(
                 "UPDATE NM_ICIMP SET COD_CUEN = '720506', ACT_HORA = '2030-01-01 00:00:00.000' "
                 "WHERE COD_EMPR = 1 AND TIP_CONC = 'C' AND COD_CONC = 2 AND COD_GAST = 10")),
        qPrintable(query.lastError().text()));
    // The proposal was built over 510515 and the rule now holds 720506; the list reports this
    // without anyone trying to approve.
    QCOMPARE(ana.pending().list(1).first().conflicts,
        QStringList { PendingTerms::changedSince.toString() });
    Clerk luis(office.settings(1), QStringLiteral("LUIS"));
    QCOMPARE(
        errorOf([&] { luis.pending().approve(1, id); }), PendingTerms::changedSince.toString());
    // The refused approval has not overwritten the other program's account.
    QCOMPARE(accountOf(database.database(), overtime), QStringLiteral("720506"));
    // Renewed by its proposer over the rule in force now, it may be approved.
    QCOMPARE(
        errorOf([&] { luis.pending().renew(1, id); }), PendingTerms::renewedByProposer.toString());
    // Renewing makes a new proposal and leaves the old one as it was proposed. The test counts on
    // numbers following on, so the new one is id + 1.
    QCOMPARE(ana.pending().renew(1, id), PendingTerms::renewedAs(id + 1));
    const QList<Proposal> open = ana.pending().list(1);
    QCOMPARE(open.size(), 1);
    QCOMPARE(open.first().id, id + 1);
    QCOMPARE(open.first().conflicts, QStringList());
    // The old value is now 720506, the account in force at the renewal, while the new value is the
    // one first proposed. That is what clears the conflict.
    QCOMPARE(open.first().changes().first().before.toString(), QStringLiteral("720506"));
    QCOMPARE(luis.pending().approve(1, id + 1), PendingTerms::approvedAndApplied(id + 1));
    QCOMPARE(accountOf(database.database(), overtime), QStringLiteral("510506"));
    // The replaced proposal is kept in the full list, and its reason points to the number that
    // took its place.
    QCOMPARE(ana.pending().list(1, true).first().reason, PendingTerms::renewedAs(id + 1));
}

void TestPendingChanges::aDueDatePassingBetweenTwoOpens_data()
{
    addBackendRows();
}

void TestPendingChanges::aDueDatePassingBetweenTwoOpens()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    Office office(database);
    // A fixed moment, captured by copy into the clock, so the real date has no influence on the
    // result.
    const QDateTime today(QDate(2030, 6, 30), QTime(17, 0));
    PendingChanges::setProcessClock([today] { return today; });
    {
        Clerk ana(office.settings(0), QStringLiteral("ANA"));
        // Holds for the session's later writes. Approval is off in this test, so the change needs
        // no one's consent and is stored as approved straight away, to wait for its date alone.
        ana.database().setEffectiveFrom(QDate(2030, 7, 1));
        ana.write(accountChange(ana.database(), overtime, QStringLiteral("510506")));
        QCOMPARE(ana.pending().list(1).first().state, PendingTerms::approved.toString());
    }
    // Still the last day of June: this month's rules.
    {
        // Each block opens a server and closes it again, which stands for one working session.
        // Opening it at 17:00 on 30 June must leave the rule alone.
        Clerk luis(office.settings(1), QStringLiteral("LUIS"));
        QCOMPARE(accountOf(luis.database(), overtime), overtimeAccount);
    }
    // The first open of July puts it in force.
    PendingChanges::setProcessClock([today] { return today.addSecs(8 * 3600); });
    {
        // 17:00 plus 8 × 3600 seconds is 01:00 on 1 July, so the date has come.
        Clerk luis(office.settings(1), QStringLiteral("LUIS"));
        // Nobody calls applyDue here: the account is already the new one for a session that has
        // merely been opened.
        QCOMPARE(accountOf(luis.database(), overtime), QStringLiteral("510506"));
        QCOMPARE(luis.pending().list(1).size(), 0);
        QCOMPARE(luis.pending().list(1, true).first().state, PendingTerms::applied.toString());
    }
}

void TestPendingChanges::applyDueTakesOnlyApprovedChangesWhoseDateCame_data()
{
    addBackendRows();
}

void TestPendingChanges::applyDueTakesOnlyApprovedChangesWhoseDateCame()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    Office office(database);
    const QDateTime today(QDate(2030, 6, 30), QTime(9, 0));
    PendingChanges::setProcessClock([today] { return today; });
    PendingChanges(database.database()).setApprovalRequired(1, true);
    Clerk ana(office.settings(0), QStringLiteral("ANA"));
    // Both writes below take this date, so the two proposals differ only in whether they get
    // approved.
    ana.database().setEffectiveFrom(QDate(2030, 7, 1));
    ana.write(accountChange(ana.database(), overtime, QStringLiteral("510506")));
    // Company 1, item 1, expense 20, whose account in the demo data is 520506, as the end of the
    // test expects to find it.
    const RuleKey sales { 1, 1, 20, QStringLiteral("C") };
    ana.write(accountChange(ana.database(), sales, QStringLiteral("520518")));
    const QList<Proposal> open = ana.pending().list(1);
    QCOMPARE(open.size(), 2);
    Clerk luis(office.settings(1), QStringLiteral("LUIS"));
    // Approving ahead of the date gives another message than approvedAndApplied and puts nothing
    // in force yet.
    QCOMPARE(luis.pending().approve(1, open.at(0).id),
        PendingTerms::approvedForDate(open.at(0).id, QDate(2030, 7, 1)));
    QCOMPARE(accountOf(database.database(), overtime), overtimeAccount);
    // Not yet its date.
    QCOMPARE(luis.pending().applyDue().applied, 0);
    PendingChanges::setProcessClock([today] { return today.addDays(1); });
    // The clock has moved to 1 July, 09:00, under luis's open session, so a date that passes while
    // someone works is served by calling applyDue, without opening again.
    const PendingChanges::DueResult due = PendingChanges(luis.database()).applyDue();
    // Both proposals are due by now, but only the approved one counts. The other is passed over
    // and is not reported as a problem.
    QCOMPARE(due.applied, 1);
    QCOMPARE(due.problems, QStringList());
    QCOMPARE(accountOf(database.database(), overtime), QStringLiteral("510506"));
    // The one awaiting approval waits still, whatever its date.
    QCOMPARE(accountOf(database.database(), sales), QStringLiteral("520506"));
    // What is left is the unapproved change: the applied one is no longer among the open
    // proposals.
    QCOMPARE(luis.pending().list(1).size(), 1);
}

QTEST_GUILESS_MAIN(TestPendingChanges)
#include "tst_pendingchanges.moc"
