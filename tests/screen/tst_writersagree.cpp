// One table of writes of a rule into the demo's fourth company, each made by every writer that can
// make it: the screen's post, an import, a copy from another company, a restore from the history
// and a statement of the database's own. Each row states the one outcome all of them give (the
// rule written, the same as stored, or refused for one fault, each writer in its own words), and
// the check of the stored rules finds in the rules the write would leave what the row says.
// On both engines.

#include "ScreenSession.h"

#include "FindingTerms.h"
#include "ImportTerms.h"
#include "RuleColumns.h"
#include "RuleCopy.h"
#include "RuleHistoryDialog.h"
#include "RuleImport.h"
#include "RuleMessages.h"
#include "RuleSetCheck.h"
#include "RuleSetFixture.h"
#include "Schema.h"
#include "SqlProvider.h"

#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>

using namespace VardelTest;
using ScreenTest::ScreenSession;

namespace {

constexpr int company = 4; // the demo's company whose rules hold a fault of each kind
constexpr int source = 3; // the demo's company without rules: where a copy's rule comes from

// A rule without its company, which each function that needs it takes apart. The defaults let a
// row of the table write {} for the side its kind doesn't use. The texts are plain pointers, so
// they must be literals or live as long as the table.
struct Rule {
    const char *letter = "C";
    int item = 0;
    int expense = 0;
    const char *account = "";
    const char *counterAccount = ""; // empty: none
    const char *remarks = ""; // empty: none

    QString key() const
    {
        return QStringLiteral("%1 %2/%3").arg(QLatin1String(letter)).arg(item).arg(expense);
    }
};

// The kind decides which of a row's two rules count: Insert and Twice use `after` alone, Delete
// uses `before` alone, Edit and Pair use both.
enum class Kind {
    Insert,
    Edit, // `after` the stored `before`, its key moved or not
    Delete,
    Twice, // `after` written as a new rule twice
    Pair, // two new rules, `before` then `after`
};

// What every writer that can make the write does with it.
enum class Outcome {
    Written,
    Same, // the rule is stored as it is: nothing to write
    GeneralBesideOthers,
    ParticularBesideGeneral,
    AccountMissing,
    ItemMissing,
    CounterAccountEmpty,
    RepeatedKey,
};

// One row of the table. The outcome is stated by hand and not worked out, so it is what the
// writers are held to. `name` also becomes part of the test row's name.
struct Write {
    const char *name;
    Kind kind;
    Rule before;
    Rule after;
    Outcome outcome;
    // The check's code of a fault the item's rules keep through the write, which no writer
    // refuses it for (and a preview warns of); empty for none.
    const char *kept = "";
};

// Compares the item and the expense but not the letter: an edit in the table must keep its letter,
// since the UPDATE of statementsOf doesn't set TIP_CONC either.
bool moves(const Write &write)
{
    return write.kind == Kind::Edit
        && (write.before.item != write.after.item || write.before.expense != write.after.expense);
}

// Goes by the outcome the row states and compares no fields, so an Edit row marked Same must have
// `before` and `after` alike.
bool unchanged(const Write &write)
{
    return write.kind == Kind::Edit && write.outcome == Outcome::Same;
}

// The values index the names in writerName, so both lists must keep the same order and length.
enum class Writer { Screen, Import, Copy, Restore, Database };

const char *writerName(Writer writer)
{
    static const char *names[] = { "screen", "import", "copy", "restore", "database" };
    return names[int(writer)];
}

bool twoNew(const Write &write)
{
    return write.kind == Kind::Twice || write.kind == Kind::Pair;
}

// The first of two new rules.
const Rule &firstOf(const Write &write)
{
    // Twice fills only `after`, which is then both the first and the second rule; Pair has its
    // first rule in `before`. Called only for these two kinds, as for any other the result would
    // mean nothing.
    return write.kind == Kind::Twice ? write.after : write.before;
}

// Leaves out the writers that have no way to express a write, so that the test doesn't count their
// silence as a disagreement. A writer left out here is neither run nor checked for that row.
bool makes(Writer writer, const Write &write)
{
    switch (writer) {
    case Writer::Screen:
        // An edit posted on the screen writes its stamp, changed or not.
        return !unchanged(write);
    case Writer::Import:
        // An import line carries a rule's key and values but no former key, so it can state
        // neither a deletion nor a move: C 1/20 moved to C 1/30 would read as a new rule.
        return write.kind != Kind::Delete && !moves(write);
    case Writer::Copy:
        // A copy's lines come in key order, not in the order of the row.
        return write.kind != Kind::Delete && !twoNew(write) && !moves(write);
    case Writer::Restore:
        // A restore brings back one rule from one entry, so two new rules are beyond it. It can do
        // moves, unlike an import or a copy, because the history keeps changes of the key's
        // columns too.
        return write.kind != Kind::Delete && !twoNew(write);
    case Writer::Database:
        // A bare UPDATE has no way to answer that the rule is stored as it is, so unchanged rows
        // are left out for the database.
        return !unchanged(write);
    }
    return false;
}

// The faults the database's own guards and key refuse; it leaves the rest to the writers.
bool guarded(Outcome outcome)
{
    // For the other faults the test expects the database to write the rule: a statement with the
    // account 999999 goes through, while the screen and the tools refuse it.
    return outcome == Outcome::GeneralBesideOthers || outcome == Outcome::ParticularBesideGeneral
        || outcome == Outcome::RepeatedKey;
}

bool refuses(Outcome outcome)
{
    // Same is no refusal, though a restore does tell it with a message; the test handles that case
    // before it asks here.
    return outcome != Outcome::Written && outcome != Outcome::Same;
}

// What `writer` tells the user when it refuses `write` for its outcome.
QString refusalOf(Writer writer, const Write &write)
{
    // Restore counts as a tool here because it words an empty counter-account as the import and
    // the copy do. The test's own `tool` leaves it out, since a restore gives no preview with
    // warnings or a "same" mark.
    const bool tool
        = writer == Writer::Import || writer == Writer::Copy || writer == Writer::Restore;
    switch (write.outcome) {
    case Outcome::GeneralBesideOthers:
        return RuleMessages::generalExpenseTaken.toString();
    case Outcome::ParticularBesideGeneral:
        return RuleMessages::particularExpenseTaken.toString();
    case Outcome::AccountMissing:
        // A copy names what the target company lacks, here the account and company 4, where the
        // other writers have one text for any account.
        return writer == Writer::Copy ? ImportTerms::missingInTarget(
                   u"cuenta", QString::fromLatin1(write.after.account), company)
                                      : RuleMessages::accountMissing.toString();
    case Outcome::ItemMissing:
        return writer == Writer::Copy
            ? ImportTerms::missingInTarget(u"concepto", QString::number(write.after.item), company)
            : RuleMessages::conceptMissing.toString();
    case Outcome::CounterAccountEmpty:
        // The screen's own post keeps its text; the tools say what is wrong.
        return tool ? FindingTerms::noCounterAccount.toString()
                    : RuleMessages::counterAccountMissing.toString();
    case Outcome::RepeatedKey:
        if (writer == Writer::Import)
            return ImportTerms::repeatedLine(2);
        // A new rule reaches the key in the database, an edit is refused before.
        return write.kind == Kind::Twice ? QStringLiteral("Ya existe una regla")
                                         : RuleMessages::duplicateRule.toString();
    case Outcome::Written:
    case Outcome::Same:
        break;
    }
    // Null for the outcomes that refuse nothing; the test asks for a text only after refuses()
    // said yes.
    return {};
}

// The check's code of the fault a write is refused for.
QString checkCodeOf(Outcome outcome)
{
    // The check sees stored rules and not the order they came in, so a general expense added to
    // particular ones and the reverse give one code. A repeated key gives none, as it can't be
    // stored to be found.
    switch (outcome) {
    case Outcome::GeneralBesideOthers:
    case Outcome::ParticularBesideGeneral:
        return FindingTerms::generalBesideOthersCode.toString();
    case Outcome::AccountMissing:
    case Outcome::ItemMissing:
        return FindingTerms::masterCode.toString();
    case Outcome::CounterAccountEmpty:
        return FindingTerms::noCounterAccountCode.toString();
    default:
        return {};
    }
}

QString literal(const char *text)
{
    // An empty text becomes NULL without quotes, any other goes between quotes as it is. The
    // table's texts must therefore hold no quote of their own.
    return *text ? QStringLiteral("'%1'").arg(QLatin1String(text)) : QStringLiteral("NULL");
}

// Starts with a space so that it can be appended to a statement. It serves both NM_ICIMP and
// NM_ICIMP_HIST, whose key columns have the same names. For company 4 and C 1/20 it ends in
// COD_CONC = 1 AND COD_GAST = 20.
QString keyCondition(int ofCompany, const Rule &rule)
{
    return QStringLiteral(
        " WHERE COD_EMPR = %1 AND TIP_CONC = '%2' AND COD_CONC = %3 AND COD_GAST = "
        "%4")
        .arg(ofCompany)
        .arg(QLatin1String(rule.letter))
        .arg(rule.item)
        .arg(rule.expense);
}

QString insertOf(int ofCompany, const Rule &rule)
{
    // Each arg call fills the lowest markers still left, so the calls must follow the numbers %1
    // to %7. The account has its quotes in the statement, as it is never NULL here; the
    // counter-account and the remarks get theirs from literal(), which may give NULL.
    return QStringLiteral("INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_CTRP, COD_GAST, "
                          "TIP_CONC, OBS_ERVA, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (%1, %2, '%3', "
                          "%4, %5, '%6', %7, 'SQL', '2026-01-05 08:00:00.000', 'A')")
        .arg(ofCompany)
        .arg(rule.item)
        .arg(QLatin1String(rule.account), literal(rule.counterAccount))
        .arg(rule.expense)
        .arg(QLatin1String(rule.letter), literal(rule.remarks));
}

// The statements a write is made of, as a program of its own would send them.
QStringList statementsOf(const Write &write)
{
    // For two new rules the order matters: the first must go in before the second, which is the
    // one expected to be refused.
    switch (write.kind) {
    case Kind::Insert:
        return { insertOf(company, write.after) };
    case Kind::Twice:
    case Kind::Pair:
        return { insertOf(company, firstOf(write)), insertOf(company, write.after) };
    case Kind::Delete:
        return { QStringLiteral("DELETE FROM NM_ICIMP") + keyCondition(company, write.before) };
    case Kind::Edit:
        // The new key and values come from `after`, the condition from `before`. That makes a move
        // a single statement, so C 1/20 moved to C 1/10 meets the key of the rule already there.
        return { QStringLiteral(
                     "UPDATE NM_ICIMP SET COD_CONC = %1, COD_GAST = %2, COD_CUEN = '%3', "
                     "COD_CTRP = %4, OBS_ERVA = %5, ACT_USUA = 'SQL', ACT_ESTA = 'M'")
                     .arg(write.after.item)
                     .arg(write.after.expense)
                     .arg(QLatin1String(write.after.account), literal(write.after.counterAccount),
                         literal(write.after.remarks))
            + keyCondition(company, write.before) };
    }
    return {};
}

// What a writer did: the message it refused with (null when it did not), and whether it said the
// rule was stored as it is; `warnings` are what it warned of beside.
struct Done {
    // Tested with isNull and not isEmpty, so a writer that refuses with an empty but non-null text
    // still counts as refusing.
    QString refusal;
    bool same = false;
    QStringList warnings;
};

// Also used when a writer couldn't be driven at all, as with "no tab" or "no rule". Such a text
// equals none of the expected refusals, so the test reports it as a disagreement instead of
// passing over it.
Done failed(const QString &why)
{
    Done done;
    done.refusal = why;
    return done;
}

// The demo's fourth company, as it starts every writer's turn, and the writers that act on it.
class Fixture {
public:
    // Reads the company's rules once, before any writer acts, and keeps each as a ready list of
    // SQL values. reset() writes them back from there, so the fixture must be built while the
    // company still has the demo's rules.
    explicit Fixture(ScreenSession &session)
        : m_session(session)
        , m_database(session.database().database())
        , m_provider(m_database, QStringLiteral("DtsPGeneral"), {}, {})
    {
        QSqlQuery query(m_database.connection());
        query.exec(QStringLiteral("SELECT COD_CONC, COD_CUEN, COD_CTRP, COD_GAST, TIP_CONC, "
                                  "NIT_BENE, OBS_ERVA FROM NM_ICIMP WHERE COD_EMPR = %1")
                       .arg(company));
        while (query.next()) {
            QStringList values;
            // The seven columns must stay in the order of the INSERT in reset(), which puts each
            // joined list in as it is and adds the company after it. Numbers are quoted too and
            // left to the database to convert.
            for (int column = 0; column < 7; ++column) {
                const QVariant value = query.value(column);
                values << (value.isNull() ? QStringLiteral("NULL")
                                          : QStringLiteral("'%1'").arg(value.toString()));
            }
            m_demoRules << values.join(QStringLiteral(", "));
        }
    }

    // The company's rules as the demo has them, and `copied` as the copy's source's only rule;
    // written past the guards, as the demo's own faulty rules were.
    void reset(const std::optional<Rule> &copied = std::nullopt)
    {
        // A refused post can leave the screen in the middle of an edit. It is cancelled before the
        // rows under it are replaced, so the next writer starts from a dataset that is only
        // browsing.
        if (m_session.rules().state() != DataSet::State::Browse)
            m_session.rules().cancel();
        // The copy's source is emptied as well, so that a rule left there by an earlier turn can't
        // become a second line of the copy. The history isn't touched, which is why byRestore
        // numbers its entries after the last one.
        QStringList statements { QStringLiteral("DELETE FROM NM_ICIMP WHERE COD_EMPR IN (%1, %2)")
                                     .arg(company)
                                     .arg(source) };
        for (const QString &rule : std::as_const(m_demoRules))
            statements << QStringLiteral("INSERT INTO NM_ICIMP (COD_CONC, COD_CUEN, COD_CTRP, "
                                         "COD_GAST, TIP_CONC, NIT_BENE, OBS_ERVA, COD_EMPR, "
                                         "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (%1, %2, 'ADMIN', "
                                         "'2026-01-01 08:00:00.000', 'A')")
                              .arg(rule)
                              .arg(company);
        if (copied)
            statements << insertOf(source, *copied);
        // The guards have to be out of the way, as the demo holds C 2/1, a general expense, beside
        // C 2/10.
        pastTheGuards(statements);
        // Comes last so that the screen reads the rules just written and not those of the turn
        // before.
        m_session.switchCompany(company);
    }

    // Drops every guard, runs the statements and creates the guards again, so that the next writer
    // meets them as usual. The table's unique key stays in force throughout: two rules with one
    // key can't be written this way either.
    void pastTheGuards(const QStringList &statements)
    {
        const SqlDialect &dialect = m_database.dialect();
        for (const WriteGuard &guard : Schema::writeGuards())
            for (const QString &statement : dialect.schemaWriter().dropGuardStatements(guard))
                RuleSetTest::run(m_database, statement);
        for (const QString &statement : statements)
            RuleSetTest::run(m_database, statement);
        for (const WriteGuard &guard : Schema::writeGuards())
            for (const QString &statement :
                dialect.schemaWriter().guardStatements(guard, m_database.schema()))
                RuleSetTest::run(m_database, statement);
    }

    // The stored rule of `rule`'s key: account|counter-account|remarks, or "none".
    QString stored(const Rule &rule)
    {
        // A query that fails reads as "none", like a missing rule. COALESCE turns a NULL
        // counter-account or remark into an empty text, which is how a Rule writes "none" and so
        // what values() gives.
        QSqlQuery query(m_database.connection());
        if (!query.exec(QStringLiteral("SELECT COD_CUEN, COALESCE(COD_CTRP, ''), "
                                       "COALESCE(OBS_ERVA, '') FROM NM_ICIMP")
                + keyCondition(company, rule))
            || !query.next())
            return QStringLiteral("none");
        return QStringList { query.value(0).toString(), query.value(1).toString(),
            query.value(2).toString() }
            .join(u'|');
    }
    // Same form as stored(), so the two can be compared as texts. C 1/30 of the table gives
    // "720506|250505|", with nothing after the last bar because it has no remarks.
    static QString values(const Rule &rule)
    {
        return QStringList { QLatin1String(rule.account), QLatin1String(rule.counterAccount),
            QLatin1String(rule.remarks) }
            .join(u'|');
    }
    // Every rule of the company, key and values, in key order.
    QStringList snapshot()
    {
        // Taken before and after a write to prove that nothing changed. It leaves out the user,
        // time and state columns, and shows NULL as an empty text, so it compares what a rule says
        // and not who wrote it last.
        QSqlQuery query(m_database.connection());
        query.exec(QStringLiteral("SELECT TIP_CONC, COD_CONC, COD_GAST, COD_CUEN, COD_CTRP, "
                                  "OBS_ERVA FROM NM_ICIMP WHERE COD_EMPR = %1 ORDER BY TIP_CONC, "
                                  "COD_CONC, COD_GAST")
                       .arg(company));
        QStringList rules;
        while (query.next()) {
            QStringList values;
            for (int column = 0; column < 6; ++column)
                values << query.value(column).toString();
            rules << values.join(u'|');
        }
        return rules;
    }
    int ruleCount()
    {
        QSqlQuery query(m_database.connection());
        query.exec(
            QStringLiteral("SELECT COUNT(*) FROM NM_ICIMP WHERE COD_EMPR = %1").arg(company));
        query.next();
        return query.value(0).toInt();
    }

    Done byScreen(const Write &write);
    Done byImport(const Write &write);
    Done byCopy(const Write &write);
    Done byRestore(const Write &write);
    Done byDatabase(const Write &write);
    // The check's error codes about the item of `write`, once the rules are as the write would
    // leave them.
    QStringList checkedAfter(const Write &write);

private:
    void type(const Rule &rule);
    Done ofPreview(const std::optional<ImportPreview> &preview, const Write &write);
    qint64 nextSequence();
    void addHistory(qint64 sequence, const char *time, const char *operation, const Rule &key,
        const char *field, const QString &oldValue, const QString &newValue);
    Done restoreFrom(bool ofRule, const Rule &onScreen, qint64 entry);

    ScreenSession &m_session;
    // Declared before m_provider, which is built from it: members are initialised in the order
    // they are declared.
    Database &m_database;
    SqlProvider m_provider;
    QStringList m_demoRules;
};

// Doesn't set the letter, which comes from the tab byScreen selects first. The fields are set
// whether they change or not, so the screen itself has to tell an edit that moves the key from one
// that doesn't.
void Fixture::type(const Rule &rule)
{
    m_session.field("cod_conc")->setAsInteger(rule.item);
    m_session.field("cod_gast")->setAsInteger(rule.expense);
    m_session.field("cod_cuen")->setAsString(QLatin1String(rule.account));
    m_session.field("cod_ctrp")->setAsString(QLatin1String(rule.counterAccount));
    m_session.field("obs_erva")->setAsString(QLatin1String(rule.remarks));
}

// Drives the screen's own dataset: it selects the tab of the rule's letter, then appends, edits or
// deletes there. A refusal comes as an Exception, from the post or from the database, and its
// message becomes the result.
Done Fixture::byScreen(const Write &write)
{
    SClientDataSet &rules = m_session.rules();
    // A new rule needs the tab it will be added to, a stored one the tab it is found in. The two
    // rules of a Pair share their letter, so one tab serves both.
    const Rule &onScreen = write.kind == Kind::Insert || twoNew(write) ? write.after : write.before;
    if (!m_session.form().selectItemType(QLatin1String(onScreen.letter)))
        return failed(QStringLiteral("no tab"));
    Done done;
    const int times = twoNew(write) ? 2 : 1;
    // Stops at the first refusal. If the first of two new rules were refused, the second would
    // never be tried, and the test would notice that the first isn't stored.
    for (int i = 0; i < times && done.refusal.isNull(); ++i) {
        try {
            if (write.kind == Kind::Insert || twoNew(write)) {
                rules.append();
                type(i == 0 && twoNew(write) ? firstOf(write) : write.after);
                rules.postAndApply();
            } else {
                // The item and the expense are enough to find the rule, as the selected tab
                // already settles its letter.
                if (!rules.locate(QStringLiteral("cod_conc;cod_gast"),
                        QVariantList { write.before.item, write.before.expense }))
                    return failed(QStringLiteral("no rule"));
                if (write.kind == Kind::Delete) {
                    rules.deleteRecord();
                    // The deletion has to reach the database before the method returns, because
                    // the test counts the rules there and not in the dataset.
                    rules.applyUpdates();
                } else {
                    rules.edit();
                    type(write.after);
                    rules.postAndApply();
                }
            }
        } catch (const Exception &error) {
            done.refusal = error.message();
        }
    }
    return done;
}

// Shared by the import and the copy, which both end in a preview. It judges the last line, checks
// that the others don't spoil the result, and applies the preview only if no line is refused. An
// absent preview means the check was stopped.
Done Fixture::ofPreview(const std::optional<ImportPreview> &preview, const Write &write)
{
    if (!preview)
        return failed(QStringLiteral("stopped"));
    Done done;
    // The write under test is on the last line: the second of two new rules, or the only line. The
    // preview must have at least one line, since constLast needs a list that isn't empty.
    const PreviewLine &line = preview->lines.constLast();
    // The first of two new rules is a write of its own, refused only for its own faults.
    if (preview->lines.size() > 1 && preview->lines.constFirst().outcome != LineOutcome::New)
        return failed(QStringLiteral("first line %1").arg(preview->lines.constFirst().message));
    // Taken before the refusal is looked at, so that a refused line keeps its warnings too.
    done.warnings = line.warnings;
    if (line.outcome == LineOutcome::Refused) {
        done.refusal = line.message;
        return done;
    }
    for (const PreviewLine &other : preview->lines)
        if (other.outcome == LineOutcome::Refused)
            return failed(QStringLiteral("another line refused: ") + other.message);
    done.same = line.outcome == LineOutcome::Same;
    // Catches a preview that reaches the right result for the wrong reason, such as an edit of C
    // 1/10 taken for a new rule. A line that is the same as stored is exempt, being neither new
    // nor changed.
    const LineOutcome expected = write.kind == Kind::Edit ? LineOutcome::Changed : LineOutcome::New;
    if (!done.same && line.outcome != expected)
        return failed(QStringLiteral("not a write of its kind"));
    // Applied even when the line is the same as stored, so the test can see that this changes
    // nothing. A failure at this stage counts as a refusal, with the message of the apply.
    const ApplyResult result = RuleImport(&m_provider).apply(*preview);
    if (result.status != ApplyResult::Status::Applied)
        done.refusal = result.message;
    return done;
}

// Builds the lines in memory, as if read from a table with a header, and runs the import's own
// check on them. The cells must come in the order of the header, from which the columns learn
// their places.
Done Fixture::byImport(const Write &write)
{
    const QStringList header { QStringLiteral("tipo"), QStringLiteral("concepto"),
        QStringLiteral("gasto"), QStringLiteral("cuenta"), QStringLiteral("contrapartida"),
        QStringLiteral("observaciones") };
    ImportColumns columns;
    QString error;
    if (!columns.read(header, error))
        return failed(error);
    const auto cells = [](const Rule &rule) {
        return QStringList { QLatin1String(rule.letter), QString::number(rule.item),
            QString::number(rule.expense), QLatin1String(rule.account),
            QLatin1String(rule.counterAccount), QLatin1String(rule.remarks) };
    };
    QList<IncomingRule> lines;
    if (twoNew(write))
        lines << columns.rule(2, cells(firstOf(write)));
    lines << columns.rule(int(lines.size()) + 2, cells(write.after));
    const ImportTarget target { company, QStringLiteral("IMPORTA"), {}, {} };
    return ofPreview(RuleImport(&m_provider).check(target, lines), write);
}

// Relies on reset() having put `after` into the source company as its only rule. With the types
// narrowed to that rule's letter, the preview then has the one line that ofPreview judges.
Done Fixture::byCopy(const Write &write)
{
    CopyRequest request;
    request.source = source;
    request.target = { company, QStringLiteral("COPIA"), {}, {} };
    request.types = { ItemTypes::find(QString::fromLatin1(write.after.letter)) };
    return ofPreview(RuleCopy(&m_provider).check(request), write);
}

qint64 Fixture::nextSequence()
{
    QSqlQuery query(m_database.connection());
    // An empty history has no MAX, so COALESCE makes it 0 and the first number 1.
    query.exec(QStringLiteral("SELECT COALESCE(MAX(SEC_HIST), 0) + 1 FROM NM_ICIMP_HIST"));
    query.next();
    return query.value(0).toLongLong();
}

// Writes one entry, which is the change of one field; a rule with several fields takes several
// calls, and the caller gives each its own sequence number. An empty old or new value is stored as
// NULL.
void Fixture::addHistory(qint64 sequence, const char *time, const char *operation, const Rule &key,
    const char *field, const QString &oldValue, const QString &newValue)
{
    const auto text = [](const QString &value) {
        return value.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("'%1'").arg(value);
    };
    RuleSetTest::run(m_database,
        QStringLiteral("INSERT INTO NM_ICIMP_HIST (SEC_HIST, FEC_HIST, USU_HIST, OPE_HIST, "
                       "COD_EMPR, TIP_CONC, COD_CONC, COD_GAST, CAM_HIST, VAL_ANTE, VAL_NUEV) "
                       "VALUES (%1, '%2', 'ANA', '%3', %4, '%5', %6, %7, '%8', %9, %10)")
            .arg(sequence)
            .arg(QLatin1String(time), QLatin1String(operation))
            .arg(company)
            .arg(QLatin1String(key.letter))
            .arg(key.item)
            .arg(key.expense)
            .arg(QLatin1String(field), text(oldValue), text(newValue)));
}

// Restores `entry` through the history dialog as a user would: it opens the dialog from the menu's
// action, chooses the entry, presses the button and answers the question. `ofRule` chooses between
// the history of the rule found by `onScreen` and that of the whole company.
Done Fixture::restoreFrom(bool ofRule, const Rule &onScreen, qint64 entry)
{
    m_session.switchCompany(company);
    // A rule's history is the current rule's; the company's needs none.
    if (ofRule
        && (!m_session.form().selectItemType(QLatin1String(onScreen.letter))
            || !m_session.rules().locate(QStringLiteral("cod_conc;cod_gast"),
                QVariantList { onScreen.item, onScreen.expense })))
        return failed(QStringLiteral("no rule"));
    // The session's list of errors only grows, so the errors of this restore are those past the
    // length it has now.
    const QStringList shownBefore = m_session.shownErrors();
    // The restore asks first; the user says yes.
    const VardelTest::QuestionAnswerer answerer(QStringLiteral("Sí"));
    bool done = false;
    bool closed = false;
    QTimer watcher;
    // Triggering the action below doesn't return while the dialog is open. The timer fires inside
    // the dialog's event loop and acts there, so it has to be started before the trigger.
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<RuleHistoryDialog *>(QApplication::activeModalWidget());
        if (done || !dialog)
            return;
        // Set before the click, because the click can open a question or an error with an event
        // loop of its own. The timer fires in there as well and must not press the button a second
        // time.
        done = true;
        if (dialog->chooseEntry(entry))
            dialog->findChild<QPushButton *>(QStringLiteral("BtnRestaurar"))->click();
        // Read before the dialog is rejected, since afterwards it would be hidden in either case.
        // A dialog that closed by itself means the restore went through; one still open is
        // rejected so that trigger() can return.
        closed = !dialog->isVisible();
        if (dialog->isVisible())
            dialog->reject();
    });
    watcher.start();
    const char *action = ofRule ? "HistorialRegla1" : "HistorialEmpresa1";
    m_session.form().findChild<QAction *>(QString::fromLatin1(action))->trigger();
    if (!done)
        return failed(QStringLiteral("no history"));
    // An error shown wins over the state of the dialog, as its text is what the test compares.
    // "not restored" is left for a dialog that stayed open and said nothing, for instance because
    // the entry couldn't be chosen.
    const QStringList shown = m_session.shownErrors().mid(shownBefore.size());
    Done result;
    if (!shown.isEmpty())
        result.refusal = shown.join(u'\n');
    else if (!closed)
        result.refusal = QStringLiteral("not restored");
    return result;
}

// First gives the history entries that hold the rule as the write would make it, then restores one
// of them. There are three cases: a rule that is gone, a rule that is as stored, and a rule that
// was once different.
Done Fixture::byRestore(const Write &write)
{
    const qint64 first = nextSequence();
    const Rule &after = write.after;
    if (write.kind == Kind::Insert) {
        // The rule was written once and deleted: its deletion holds the version.
        int sequence = int(first);
        // C 1/30 has an account and a counter-account but no remarks, so "A" takes two numbers and
        // "E" the next two. With `first` at 100 they are 100 to 103, and sequence - 1 picks 103,
        // the last entry of the deletion.
        for (const char *operation : { "A", "E" }) {
            const bool added = *operation == 'A';
            const char *time = added ? "2026-01-02 09:00:00.000" : "2026-01-03 09:00:00.000";
            const auto row = [&](const char *field, const char *value) {
                if (!*value)
                    return;
                // An addition has only new values and a deletion only old ones, so the same value
                // goes to one side or the other.
                addHistory(sequence++, time, operation, after, field,
                    added ? QString() : QLatin1String(value),
                    added ? QLatin1String(value) : QString());
            };
            row("COD_CUEN", after.account);
            row("COD_CTRP", after.counterAccount);
            row("OBS_ERVA", after.remarks);
        }
        // Goes through the company's history, because a rule that isn't stored can't be the
        // current one on the screen.
        return restoreFrom(false, after, sequence - 1);
    }
    if (unchanged(write)) {
        QSqlQuery query(m_database.connection());
        // Adds nothing to the history and takes the latest "A" entry it already has for this key.
        // The rule is still as that entry left it, so the restore has nothing to write.
        query.exec(QStringLiteral("SELECT MAX(SEC_HIST) FROM NM_ICIMP_HIST")
            + keyCondition(company, after) + QStringLiteral(" AND OPE_HIST = 'A'"));
        query.next();
        return restoreFrom(true, after, query.value(0).toLongLong());
    }
    // The rule was once as the write makes it, and changed back.
    const Rule &before = write.before;
    qint64 sequence = first;
    // Writes an entry only for a field that differs, so `first` is always the first real
    // difference. The entries stand under the key of `after`, which is the key the rule had once
    // that change was made.
    const auto changed = [&](const char *field, const QString &was, const QString &is) {
        if (was != is)
            addHistory(sequence++, "2026-01-02 09:00:00.000", "M", after, field, was, is);
    };
    changed("COD_CONC", QString::number(before.item), QString::number(after.item));
    changed("COD_GAST", QString::number(before.expense), QString::number(after.expense));
    changed("COD_CUEN", QLatin1String(before.account), QLatin1String(after.account));
    changed("COD_CTRP", QLatin1String(before.counterAccount), QLatin1String(after.counterAccount));
    changed("OBS_ERVA", QLatin1String(before.remarks), QLatin1String(after.remarks));
    // A move needs the way back too, written under the present key, so that the history leads from
    // one key to the other. For C 1/20 moved to 1/30, the first entry stands under 1/30 and says
    // 20 to 30, the second under 1/20 and says 30 to 20.
    if (moves(write)) {
        if (before.item != after.item)
            addHistory(sequence++, "2026-01-03 09:00:00.000", "M", before, "COD_CONC",
                QString::number(after.item), QString::number(before.item));
        if (before.expense != after.expense)
            addHistory(sequence++, "2026-01-03 09:00:00.000", "M", before, "COD_GAST",
                QString::number(after.expense), QString::number(before.expense));
    }
    // The rule on the screen is `before`, the one stored now, while the entry chosen is the older
    // one that made it like `after`.
    return restoreFrom(true, before, first);
}

// Sends the statements straight over the connection, past the screen and the tools, so only the
// guards and the key can refuse. It stops at the first one refused, and those before it stay
// written.
Done Fixture::byDatabase(const Write &write)
{
    Done done;
    for (const QString &statement : statementsOf(write)) {
        QSqlQuery query(m_database.connection());
        if (query.exec(statement))
            continue;
        const QSqlError error = query.lastError();
        // An empty text means the error came from no guard. The key's violation is asked about
        // next, and any other error keeps the database's own text, which matches no expected
        // refusal and so shows up in the result.
        const QString refusal = Schema::guardRefusal(m_database.dialect().guardCodeOf(error));
        if (!refusal.isEmpty())
            done.refusal = refusal;
        else if (m_database.dialect().isUniqueViolation(error))
            done.refusal = write.kind == Kind::Twice ? QStringLiteral("Ya existe una regla")
                                                     : RuleMessages::duplicateRule.toString();
        else
            done.refusal = error.text();
        break;
    }
    return done;
}

// Writes the row's rules even if every writer refuses them, so that the check is tested on the
// fault itself. The caller must reset the company first and must not ask for a repeated key, which
// the table can't hold.
QStringList Fixture::checkedAfter(const Write &write)
{
    if (!unchanged(write))
        pastTheGuards(statementsOf(write));
    // A deleted rule has an empty `after`, so its item is taken from `before`; the check then
    // looks at what is left of that item.
    const Rule &rule = write.kind == Kind::Delete ? write.before : write.after;
    QStringList codes;
    // Other items of the company have faults of their own, so only errors about this letter and
    // item count. Each code is kept once, as several rules of an item may share a fault.
    for (const Finding &finding : RuleSetCheck(&m_provider).run(company))
        if (finding.severity == Severity::Error && finding.itemType == QLatin1String(rule.letter)
            && finding.itemCode == rule.item && !codes.contains(finding.code))
            codes << finding.code;
    return codes;
}

// The demo's fourth company has, among sound rules: C 1/10 and C 1/20 (particular expenses),
// C 2/1 (general) beside C 2/10, C 3/1 with the account 510518 the chart no longer has, C 4/1
// (general), C 6/1 without counter-account. Expense 1 is general, 10, 20 and 30 particular; the
// concepts are 1 to 6 and 20 to 22; the type O items need no master.
const Rule concept1At10 { "C", 1, 10, "510506", "250505", "SUELDOS DEL PERSONAL ADMINISTRATIVO" };
// The rules used as `before` must match the demo's stored ones in each value: an unchanged row
// counts as the same only if nothing differs.
const Rule concept1At20 { "C", 1, 20, "520506", "250505", "SUELDOS DE LA FUERZA DE VENTAS" };
// The one rule of this group the demo doesn't have. Its key is free and its expense particular,
// like those of C 1/10 and C 1/20, so it can be added without a fault.
const Rule concept1At30 { "C", 1, 30, "720506", "250505", "" };
const Rule generalBeside { "C", 2, 1, "510515", "250505", "HORAS EXTRAS - ANTES" };
const Rule goneAccount { "C", 3, 1, "510518", "250505", "CUENTA DADA DE BAJA" };
const Rule withoutCounter { "C", 6, 1, "510548", "", "SIN CONTRAPARTIDA" };

const QList<Write> &writes()
{
    // The position in the list is what the test gets as its row number. A refused row should break
    // one rule only, otherwise the writers may name different faults; so the row for the missing
    // account 999999 uses the free key C 1/30.
    static const QList<Write> all = {
        { "a sound new rule is written", Kind::Insert, {}, concept1At30, Outcome::Written },
        { "a new rule of a type O item no master holds is written", Kind::Insert, {},
            { "O", 55, 1, "250505", "237030", "" }, Outcome::Written },
        { "a general expense beside particular ones is refused", Kind::Insert, {},
            { "C", 1, 1, "510506", "250505", "" }, Outcome::GeneralBesideOthers },
        { "a particular expense beside a general one is refused", Kind::Insert, {},
            { "C", 4, 10, "510527", "250505", "" }, Outcome::ParticularBesideGeneral },
        { "an account the chart lacks is refused", Kind::Insert, {},
            { "C", 1, 30, "999999", "250505", "" }, Outcome::AccountMissing },
        { "a concept its master lacks is refused", Kind::Insert, {},
            { "C", 55, 10, "510506", "250505", "" }, Outcome::ItemMissing },
        { "an empty counter-account is refused as empty", Kind::Insert, {},
            { "C", 1, 30, "720506", "", "" }, Outcome::CounterAccountEmpty },
        { "the same new rule twice is refused the second time", Kind::Twice, {}, concept1At30,
            Outcome::RepeatedKey },
        { "a particular and then a general expense of a new item refuse the second", Kind::Pair,
            { "C", 22, 10, "250505", "237005", "" }, { "C", 22, 1, "250505", "237005", "" },
            Outcome::GeneralBesideOthers },
        { "an unchanged rule without counter-account is the same", Kind::Edit, withoutCounter,
            withoutCounter, Outcome::Same, "contrapartida-vacia" },
        { "an unchanged general expense beside another rule is the same", Kind::Edit, generalBeside,
            generalBeside, Outcome::Same, "general-y-otros" },
        { "an unchanged rule whose account the chart lacks is the same", Kind::Edit, goneAccount,
            goneAccount, Outcome::Same, "maestro" },
        { "a changed remark of a rule without counter-account is refused as empty", Kind::Edit,
            withoutCounter, { "C", 6, 1, "510548", "", "REVISADA" }, Outcome::CounterAccountEmpty },
        { "a changed account of a sound rule is written", Kind::Edit, concept1At10,
            { "C", 1, 10, "510515", "250505", "SUELDOS DEL PERSONAL ADMINISTRATIVO" },
            Outcome::Written },
        { "a changed account of a general expense beside another rule is written", Kind::Edit,
            generalBeside, { "C", 2, 1, "510506", "250505", "HORAS EXTRAS - ANTES" },
            Outcome::Written, "general-y-otros" },
        { "a rule moved to a free expense is written", Kind::Edit, concept1At20,
            { "C", 1, 30, "520506", "250505", "SUELDOS DE LA FUERZA DE VENTAS" },
            Outcome::Written },
        { "a rule moved onto another rule's key is refused", Kind::Edit, concept1At20,
            { "C", 1, 10, "520506", "250505", "SUELDOS DE LA FUERZA DE VENTAS" },
            Outcome::RepeatedKey },
        { "a particular rule moved beside a general one is refused", Kind::Edit, concept1At20,
            { "C", 4, 20, "520506", "250505", "SUELDOS DE LA FUERZA DE VENTAS" },
            Outcome::ParticularBesideGeneral },
        { "a deleted rule is written", Kind::Delete, concept1At20, {}, Outcome::Written },
        { "a deleted rule without counter-account is written", Kind::Delete, withoutCounter, {},
            Outcome::Written },
    };
    return all;
}

} // namespace

class TestWritersAgree : public QObject {
    Q_OBJECT
private slots:
    void everyWriterGivesTheRowsOneOutcome_data();
    void everyWriterGivesTheRowsOneOutcome();
};

void TestWritersAgree::everyWriterGivesTheRowsOneOutcome_data()
{
    // Adds the first column, so each row below has to give the backend first and the row's number
    // second.
    addBackendColumn();
    QTest::addColumn<int>("row");
    // Every write is run on each available engine. The engine is part of the row's name, so that
    // the same write has a different name on each.
    for (Backend backend : availableBackends())
        for (qsizetype row = 0; row < writes().size(); ++row)
            QTest::newRow(rowName(writes().at(row).name, backend).constData())
                << backend << int(row);
}

// Runs one write through each writer that can make it, from the same starting rules, and compares
// what the writer said and then what it left stored. Disagreements are gathered and not stopped
// at, so one failure shows all the writers that differ.
void TestWritersAgree::everyWriterGivesTheRowsOneOutcome()
{
    QFETCH(Backend, backend);
    QFETCH(int, row);
    const Write &write = writes().at(row);
    ScreenSession session(backend, company);
    if (!session.isValid())
        QFAIL(qPrintable(session.errorString()));
    Fixture fixture(session);

    QStringList disagreements;
    for (Writer writer :
        { Writer::Screen, Writer::Import, Writer::Copy, Writer::Restore, Writer::Database }) {
        if (!makes(writer, write))
            continue;
        // Only the copy needs a rule in the source company. For the others the source is left
        // empty.
        fixture.reset(writer == Writer::Copy ? std::optional<Rule>(write.after) : std::nullopt);
        // Read after the reset, so that it is the state a refused write has to leave behind.
        const QStringList before = fixture.snapshot();
        const int count = int(before.size());
        Done done;
        switch (writer) {
        case Writer::Screen:
            done = fixture.byScreen(write);
            break;
        case Writer::Import:
            done = fixture.byImport(write);
            break;
        case Writer::Copy:
            done = fixture.byCopy(write);
            break;
        case Writer::Restore:
            done = fixture.byRestore(write);
            break;
        case Writer::Database:
            done = fixture.byDatabase(write);
            break;
        }
        // The database knows nothing of the charts, the masters or an empty counter-account, so
        // for those faults it is expected to write the rule. For the row with the account 999999
        // this turns AccountMissing into Written, for this writer alone.
        const Outcome expected = writer == Writer::Database && !guarded(write.outcome)
            ? Outcome::Written
            : write.outcome;
        const bool tool = writer == Writer::Import || writer == Writer::Copy;
        QString wrong;
        if (writer == Writer::Restore && expected == Outcome::Same) {
            // Nothing to restore: the user is told so, with the fault the rule keeps.
            if (done.refusal.isNull() || !done.refusal.contains(QLatin1String(write.kept)))
                wrong = QStringLiteral("said \"%1\", not that the rule is as stored (%2)")
                            .arg(done.refusal, QLatin1String(write.kept));
        } else if (refuses(expected)) {
            const QString refusal = refusalOf(writer, write);
            // This text is only the beginning of the message for a repeated new rule, so what
            // follows it isn't compared. All the other refusals must match in full.
            const bool prefix = refusal == u"Ya existe una regla";
            if (done.refusal.isNull()
                || (prefix ? !done.refusal.startsWith(refusal) : done.refusal != refusal))
                wrong = QStringLiteral("refused with \"%1\" instead of \"%2\"")
                            .arg(done.refusal, refusal);
        } else if (!done.refusal.isNull()) {
            wrong = QStringLiteral("refused with \"%1\"").arg(done.refusal);
        } else if (tool && done.same != (expected == Outcome::Same)) {
            // Reached only if nothing was refused. A tool must say "the same" exactly when the row
            // does: writing an unchanged rule is as wrong as skipping a changed one.
            wrong = done.same ? QStringLiteral("said the same")
                              : QStringLiteral("did not say the same");
        }
        // Only the import and the copy fill in warnings. A fault the rule had before must be
        // warned of though it stops nothing, as for the general expense C 2/1 whose account
        // changes beside C 2/10.
        if (wrong.isEmpty() && tool && *write.kept
            && !done.warnings.join(u'\n').contains(QLatin1String(write.kept)))
            wrong = QStringLiteral("warned of \"%1\", not of %2")
                        .arg(done.warnings.join(u'\n'), QLatin1String(write.kept));
        // The stored rules are looked at only if the writer's answer was right, so each writer
        // reports its first difference and not what follows from it.
        if (wrong.isEmpty()) {
            // The rules as the outcome leaves them: the rule written, or nothing changed. Of two
            // new rules the first is written, unless the writer writes all or nothing.
            const bool changes = expected == Outcome::Written;
            const int rules = fixture.ruleCount();
            if (write.kind == Kind::Delete) {
                // One rule fewer if the deletion is to be written, the same number if not.
                if (rules != count - (changes ? 1 : 0))
                    wrong = QStringLiteral("left %1 of %2 rules").arg(rules).arg(count);
            } else if (twoNew(write) && writer != Writer::Import) {
                // The second rule is refused in these rows, so exactly one is added. The import
                // isn't judged here: it writes nothing if any line is refused, and falls through
                // to the comparison of the snapshots.
                if (fixture.stored(firstOf(write)) != Fixture::values(firstOf(write))
                    || rules != count + 1)
                    wrong = QStringLiteral("did not write the first rule alone");
            } else if (changes) {
                // Read back from the database by the key of `after`, so a moved rule has to be
                // found under its new key.
                if (fixture.stored(write.after) != Fixture::values(write.after))
                    wrong = QStringLiteral("stored %1").arg(fixture.stored(write.after));
            } else if (fixture.snapshot() != before) {
                wrong = QStringLiteral("changed the rules");
            }
        }
        if (!wrong.isEmpty())
            disagreements << QStringLiteral("%1 %2").arg(QLatin1String(writerName(writer)), wrong);
    }

    // A repeated key can't be stored, even with the guards away, so there would be nothing for the
    // check to find.
    if (write.outcome != Outcome::RepeatedKey) {
        // The last writer may have changed the rules, so the check starts again from the demo's.
        fixture.reset();
        QStringList expected;
        if (refuses(write.outcome))
            expected << checkCodeOf(write.outcome);
        // A kept fault is expected beside an outcome that refuses nothing. No row has both, so the
        // list holds one code at most, and any further error the check finds on the item is a
        // disagreement.
        if (*write.kept)
            expected << QLatin1String(write.kept);
        const QStringList found = fixture.checkedAfter(write);
        if (found != expected)
            disagreements << QStringLiteral("check found %1 instead of %2")
                                 .arg(found.join(u','), expected.join(u','));
    }
    // Compared as one text with an empty one, so that a failure prints each disagreement on its
    // own line.
    QCOMPARE(disagreements.join(u'\n'), QString());
}

QTEST_MAIN(TestWritersAgree)
#include "tst_writersagree.moc"
