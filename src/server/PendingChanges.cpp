/*
 * Holds back changes to the rules of NM_ICIMP as proposals in NM_ICIMP_PROP until they may be
 * written. propose() turns a client's update into a Proposal, has the rule core judge it and
 * stores it as awaiting approval or, where the company asks for none, as approved. approve() and
 * applyDue() read it again under a lock, look for conflicts, ask the rule core once more and write
 * the rule in the transaction that marks the proposal applied; reject() and renew() close it
 * instead. propose() opens no transaction itself: its locks and its insert belong to the caller's.
 */
#include "PendingChanges.h"

#include "AccessLevel.h"
#include "ClashingRules.h"
#include "Database.h"
#include "Exceptions.h"
#include "HistoryChain.h"
#include "HistoryTerms.h"
#include "PendingTerms.h"
#include "RuleRecord.h"
#include "Schema.h"
#include "TextFunctions.h"

#include <QSet>

namespace {

using RuleRecord::Column;

// The columns a proposal reads, in this order.
const QString proposalColumns = QStringLiteral(
    "COD_EMPR, SEC_PROP, OPE_PROP, TIP_CONC, COD_CONC, COD_GAST, ANT_CONC, ANT_GAST, COD_CUEN, "
    "COD_CTRP, NIT_BENE, OBS_ERVA, ANT_CUEN, ANT_CTRP, ANT_BENE, ANT_OBSE, ANT_HORA, VIG_PROP, "
    "USU_PROP, ROL_PROP, FEC_PROP, EST_PROP, USU_APRO, ROL_APRO, FEC_APRO, MOT_PROP, FEC_APLI, "
    "ORI_PROP");

// One type for each column of proposalColumns, by position, and fromRow() reads the row by the
// same positions: a column added or moved must change in all three. Position 16, for instance, is
// ANT_HORA, a DateTime, which becomes baseTime.
constexpr FieldType proposalTypes[] = { FieldType::SmallInt, FieldType::Integer, FieldType::String,
    FieldType::String, FieldType::SmallInt, FieldType::SmallInt, FieldType::SmallInt,
    FieldType::SmallInt, FieldType::String, FieldType::String, FieldType::Float, FieldType::String,
    FieldType::String, FieldType::String, FieldType::Float, FieldType::String, FieldType::DateTime,
    FieldType::DateTime, FieldType::String, FieldType::String, FieldType::DateTime,
    FieldType::String, FieldType::String, FieldType::String, FieldType::DateTime, FieldType::String,
    FieldType::DateTime, FieldType::String };

// A proposal's operation is written as the history writes its own.
QString operationCode(WriteKind kind)
{
    switch (kind) {
    case WriteKind::Insert:
        return HistoryTerms::inserted.toString();
    case WriteKind::Edit:
        return HistoryTerms::modified.toString();
    case WriteKind::Delete:
        return HistoryTerms::deleted.toString();
    }
    return {};
}

// The way back from operationCode(): whatever is neither the modified nor the deleted code reads
// as an insertion.
WriteKind kindOf(const QString &code)
{
    if (code == HistoryTerms::modified)
        return WriteKind::Edit;
    if (code == HistoryTerms::deleted)
        return WriteKind::Delete;
    return WriteKind::Insert;
}

// A text as the rules store it, trimmed; null for none.
QVariant stored(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    // Numbers and date-times pass as they are; only texts are trimmed, so a text of blanks and a
    // null end up the same.
    return value;
}

// Compares two values as the table would hold them: null, an empty text and a text of blanks are
// all "no value", equal to each other and to nothing else.
bool sameValue(const QVariant &a, const QVariant &b)
{
    const QVariant left = stored(a);
    const QVariant right = stored(b);
    if (left.isNull() || right.isNull())
        return left.isNull() == right.isNull();
    // One double is enough to compare both as numbers, as one number can be written in several
    // ways: 900 and the text "900.0" are equal here and would differ as texts. Everything else is
    // compared as text, case included.
    if (left.typeId() == QMetaType::Double || right.typeId() == QMetaType::Double)
        return left.toDouble() == right.toDouble();
    return left.toString() == right.toString();
}

// Only what the rule says, not its key or its stamp: conflictsOf() finds the rule by the key and
// compares the stamp apart.
bool sameValues(const ProposedValues &a, const ProposedValues &b)
{
    return sameValue(a.account, b.account) && sameValue(a.counterAccount, b.counterAccount)
        && sameValue(a.beneficiary, b.beneficiary) && sameValue(a.remarks, b.remarks);
}

// The values for the markers of byKey; the two must keep the same names.
QList<ParamValue> keyParams(const RuleKey &key)
{
    return { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, key.company },
        { QStringLiteral("P_TIP_CONC"), FieldType::String, key.letter },
        { QStringLiteral("P_COD_CONC"), FieldType::SmallInt, key.item },
        { QStringLiteral("P_COD_GAST"), FieldType::SmallInt, key.expense } };
}

// The P_ sets these markers apart from those named as the columns. write() needs both in one
// UPDATE: when a rule moves from expense 5 to 7, :COD_GAST carries 7 for the SET and :P_COD_GAST
// carries 5 for the WHERE.
const QString byKey = QStringLiteral("COD_EMPR = :P_COD_EMPR AND TIP_CONC = :P_TIP_CONC AND "
                                     "COD_CONC = :P_COD_CONC AND COD_GAST = :P_COD_GAST");

// Runs `text` and hands each row's first `count` values, typed, to `row`.
void select(Database &database, const QString &text, const QList<ParamValue> &params,
    const QList<FieldType> &types, const std::function<void(const QVariantList &)> &row)
{
    // As many values are read as there are `types`, by position, so the select list must have
    // their order. With no rows `row` is not called and the caller's starting value stands, which
    // several callers use as their answer for "none". The callers here only collect in `row` and
    // ask further statements once this one is finished.
    const auto statement = database.prepare(text);
    database.execute(*statement, params);
    while (statement->next()) {
        QVariantList values;
        for (qsizetype i = 0; i < types.size(); ++i)
            values << statement->typedValue(int(i), types.at(i), database.dialect());
        row(values);
    }
    statement->finish();
}

// Gives the number of rows changed, by which setApprovalRequired() chooses between updating and
// inserting.
int run(Database &database, const QString &text, const QList<ParamValue> &params)
{
    const auto statement = database.prepare(text);
    database.execute(*statement, params);
    const int affected = statement->rowsAffected();
    statement->finish();
    return affected;
}

// The rule stored under `key`: its values and stamp; nullopt when there is none.
struct StoredRule {
    ProposedValues values;
    // ACT_HORA, the moment of the rule's last write. conflictsOf() compares it too, so a rule
    // written again with the same values still counts as changed.
    QDateTime time;
};

// With `lock` the dialect's row locking clause is added, for callers that go on to store something
// based on what they read. It is part of the statement's text, so it must stay at the end, after
// the condition.
std::optional<StoredRule> storedRule(Database &database, const RuleKey &key, bool lock = false)
{
    std::optional<StoredRule> found;
    select(database,
        QStringLiteral("SELECT COD_CUEN, COD_CTRP, NIT_BENE, OBS_ERVA, ACT_HORA FROM NM_ICIMP "
                       "WHERE %1%2")
            .arg(byKey, lock ? database.dialect().lockRowsClause() : QString()),
        keyParams(key),
        { FieldType::String, FieldType::String, FieldType::Float, FieldType::String,
            FieldType::DateTime },
        [&found](const QVariantList &row) {
            found = StoredRule { { stored(row.at(0)), stored(row.at(1)), stored(row.at(2)),
                                     stored(row.at(3)) },
                row.at(4).toDateTime() };
        });
    return found;
}

// Builds a proposal from a row in the order of proposalColumns. The conflicts stay empty: list()
// works them out afterwards.
Proposal fromRow(const QVariantList &row)
{
    Proposal proposal;
    proposal.company = row.at(0).toInt();
    proposal.id = row.at(1).toLongLong();
    proposal.kind = kindOf(row.at(2).toString());
    // RuleKey takes company, item, expense and letter, while the row has the letter before the
    // item: hence 4, 5 and then 3.
    proposal.key = { proposal.company, row.at(4).toInt(), row.at(5).toInt(),
        row.at(3).toString().trimmed() };
    // A null ANT_CONC means there was no rule before. The table keeps no former letter, so the
    // former key takes the letter of the new one: a proposal can move a rule to another item or
    // expense, not to another letter.
    if (!row.at(6).isNull())
        proposal.before = RuleKey { proposal.company, row.at(6).toInt(), row.at(7).toInt(),
            proposal.key.letter };
    proposal.values
        = { stored(row.at(8)), stored(row.at(9)), stored(row.at(10)), stored(row.at(11)) };
    // An edit or a deletion gets a base even when its four values are null, since a rule without
    // values is not the same as no rule. conflictsOf() reads the base of these two kinds without
    // testing for it.
    if (proposal.kind != WriteKind::Insert)
        proposal.base = ProposedValues { stored(row.at(12)), stored(row.at(13)), stored(row.at(14)),
            stored(row.at(15)) };
    proposal.baseTime = row.at(16).toDateTime();
    // Only the day counts; store() writes it as that day's first moment. A null leaves the
    // proposal without a date.
    if (!row.at(17).isNull())
        proposal.effectiveFrom = row.at(17).toDateTime().date();
    proposal.proposer = row.at(18).toString();
    proposal.proposerRole = row.at(19).toString();
    proposal.proposedAt = row.at(20).toDateTime();
    proposal.state = row.at(21).toString();
    proposal.decider = row.at(22).toString();
    proposal.deciderRole = row.at(23).toString();
    proposal.decidedAt = row.at(24).toDateTime();
    proposal.reason = row.at(25).toString();
    proposal.appliedAt = row.at(26).toDateTime();
    proposal.origin = row.at(27).toString();
    return proposal;
}

QList<FieldType> proposalTypeList()
{
    return QList<FieldType>(std::begin(proposalTypes), std::end(proposalTypes));
}

// The keys a proposal touches: the one it leaves and the one it finds the rule under.
QList<RuleKey> touched(const Proposal &proposal)
{
    QList<RuleKey> keys { proposal.key };
    // An edit that keeps its key gives one key. One that moves a rule from expense 5 to 7 gives
    // both, so it clashes with a proposal for either.
    if (proposal.before && *proposal.before != proposal.key)
        keys << *proposal.before;
    return keys;
}

// The masters as the rule core asks them, each question one statement in the caller's
// transaction: codes of 0 or below are never offered, codes and indicators compare exactly.
class StatementMasters : public MasterLookup {
public:
    explicit StatementMasters(Database &database)
        : m_database(database)
    { }

    std::optional<ExpenseRow> expense(int company, int code) override
    {
        std::optional<ExpenseRow> found;
        // Answered without a statement, as "no such code".
        if (code <= 0)
            return found;
        select(m_database,
            QStringLiteral("SELECT NOM_GAST, TIP_GAST FROM NM_GACON WHERE COD_EMPR = :P_COD_EMPR "
                           "AND COD_GAST = :P_CODIGO"),
            params(company, FieldType::SmallInt, code), { FieldType::String, FieldType::String },
            [&found](const QVariantList &row) {
                found
                    = ExpenseRow { row.at(0).toString().trimmed(), row.at(1).toString().trimmed() };
            });
        return found;
    }
    // The code is a text here, so there is no range to test first as in the other lookups: an
    // unknown account is simply not found.
    std::optional<QString> accountName(int company, const QString &code) override
    {
        return name(QStringLiteral("SELECT NOM_CUEN FROM NM_CTACO WHERE COD_EMPR = :P_COD_EMPR "
                                   "AND COD_CUEN = :P_CODIGO"),
            params(company, FieldType::String, code));
    }
    std::optional<QString> conceptName(int company, int code) override
    {
        if (code <= 0)
            return std::nullopt;
        return name(QStringLiteral("SELECT NOM_CONC FROM NM_CONCE WHERE COD_EMPR = :P_COD_EMPR "
                                   "AND COD_CONC = :P_CODIGO"),
            params(company, FieldType::SmallInt, code));
    }
    // The indicator is part of the search: a code that exists only with another indicator is not
    // found.
    std::optional<QString> beneficiaryName(int company, int code, const QString &indicator) override
    {
        if (code <= 0)
            return std::nullopt;
        QList<ParamValue> values = params(company, FieldType::SmallInt, code);
        values << ParamValue { QStringLiteral("P_INDICADOR"), FieldType::String, indicator };
        return name(QStringLiteral("SELECT NOM_PROV FROM NM_BEPRO WHERE COD_EMPR = :P_COD_EMPR "
                                   "AND COD_PROV = :P_CODIGO AND IND_PROV = :P_INDICADOR"),
            values);
    }

private:
    // The code's column differs with the master, so its type comes from the caller; the marker
    // names are the same in all four statements.
    static QList<ParamValue> params(int company, FieldType type, const QVariant &code)
    {
        return { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, company },
            { QStringLiteral("P_CODIGO"), type, code } };
    }
    std::optional<QString> name(const QString &text, const QList<ParamValue> &values)
    {
        std::optional<QString> found;
        // A row whose name is null is still a row: it gives an empty name, while nullopt is kept
        // for a code that does not exist.
        select(m_database, text, values, { FieldType::String }, [&found](const QVariantList &row) {
            found = row.at(0).isNull() ? QString() : row.at(0).toString().trimmed();
        });
        return found;
    }

    Database &m_database;
};

// The stored rules of the written item, read once.
// The stored rules of the written item, read once, as the proposals written before in the same
// apply (`earlier`) would leave them: a rule they delete or move away is gone, one they write is
// there.
class StoredItemRules : public ItemRules {
public:
    StoredItemRules(Database &database, const RuleKey &key, MasterLookup &masters,
        const QList<Proposal> &earlier = {})
    {
        // Reads the stored rules that share the written rule's company, item and letter. The rule
        // itself is among them when it is already stored.
        select(database, ClashingRules::statement(),
            { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, key.company },
                { QStringLiteral("P_COD_CONC"), FieldType::SmallInt, key.item },
                { QStringLiteral("P_TIP_CONC"), FieldType::String, key.letter } },
            { FieldType::SmallInt, FieldType::String, FieldType::String },
            [this](const QVariantList &row) {
                m_rules << ItemRule { row.at(0).toInt(), row.at(2).toString().trimmed() };
            });
        const auto ofItem = [&key](const RuleKey &other) {
            return other.company == key.company && other.item == key.item
                && other.letter == key.letter;
        };
        // Taken in the order they were written, since each starts from what the one before left.
        // With expenses 5 and 7 stored, a proposal moving 5 to 9 leaves 7 and 9; a later one
        // deleting 9 leaves 7 alone.
        for (const Proposal &proposal : earlier) {
            if (proposal.kind != WriteKind::Insert && proposal.before && ofItem(*proposal.before))
                m_rules.removeIf([&proposal](const ItemRule &rule) {
                    return rule.expense == proposal.before->expense;
                });
            // An edit that keeps its key was taken out just above and is put back here, so it is
            // listed once. The type comes from the expense master, as the proposal does not carry
            // it; an expense missing there gets an empty type.
            if (proposal.kind != WriteKind::Delete && ofItem(proposal.key))
                m_rules << ItemRule {
                    proposal.key.expense,
                    masters.expense(key.company, proposal.key.expense).value_or(ExpenseRow {}).type
                };
        }
    }
    // The same list for every question, as the object was made for one key. It must not be asked
    // about a write of another item.
    QList<ItemRule> rules(const ProposedWrite &, ItemQuestion) override { return m_rules; }

private:
    QList<ItemRule> m_rules;
};

// Finds a field by its name in any case, null when the update does not carry it. The pointer leads
// into `update` and is good only as long as that is.
const UpdateField *fieldOf(const RowUpdate &update, const QString &name)
{
    for (const UpdateField &field : update.fields)
        if (field.name.compare(name, Qt::CaseInsensitive) == 0)
            return &field;
    return nullptr;
}

// What a client's update of NM_ICIMP writes: the value it gives `name`, and the one it found;
// null for a field it does not carry.
QVariant newValue(const RowUpdate &update, const QString &name)
{
    const UpdateField *field = fieldOf(update, name);
    if (!field)
        return {};
    // Outside an insertion, a field not marked as changed has the value it was read with, and its
    // newValue is not looked at. An unchanged account of 5105 therefore gives 5105, not a blank
    // that would clear it.
    return update.kind == UpdateKind::Insert || field->changed ? field->newValue : field->oldValue;
}

QVariant oldValue(const RowUpdate &update, const QString &name)
{
    const UpdateField *field = fieldOf(update, name);
    return field ? field->oldValue : QVariant();
}

QString columnName(Column column)
{
    return RuleRecord::of(column).name.toString();
}

// A database refusal of the proposal, or of the rule it writes, in this version's words;
// anything else as it came.
[[noreturn]] void raiseRefusal(const SqlError &error)
{
    // Call it only from within a catch block: without words of our own for the guard code, the
    // bare throw below passes on the very error being handled, type included. Outside a handler
    // that throw would end the program.
    const QString words = Schema::guardRefusal(error.guardCode());
    if (words.isEmpty())
        throw;
    throw EDatabaseError(
        Schema::guardFault(error.guardCode()) ? PendingTerms::refusedNow(words) : words);
}

QString valueText(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("(vacío)");
    // A beneficiary is a double and must show all its digits: 900123456 would come out as
    // 9.00123e+08 in the default format of QString::number.
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'f', 0);
    return value.toString();
}

QString operationLabel(WriteKind kind)
{
    return HistoryTerms::operationLabel(operationCode(kind));
}

QString when(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Writes one proposal as lines of text: who proposed what, the rule it concerns, each change, the
// decision if there is one, and the conflicts.
QString describeProposal(const Proposal &proposal)
{
    QStringList lines;
    // The texts go in with a single arg() call after the number, so a user code holding a percent
    // sign and a digit is not taken for the next marker.
    QString heading = QStringLiteral("Cambio %1: %2. Propuso %3 el %4")
                          .arg(proposal.id)
                          .arg(PendingTerms::stateLabel(proposal.state), proposal.proposer,
                              when(proposal.proposedAt));
    if (!proposal.proposerRole.isEmpty())
        heading += QStringLiteral(" (rol %1)").arg(proposal.proposerRole);
    if (proposal.effectiveFrom)
        heading += QStringLiteral(". %1: %2")
                       .arg(PendingTerms::effectiveFromLabel,
                           proposal.effectiveFrom->toString(QStringLiteral("yyyy-MM-dd")));
    lines << heading + u'.';
    // Names the rule by the key it had when the change was proposed, as that is how the reader
    // knows it. A move to another item or expense shows among the changes below.
    const RuleKey &key = proposal.before ? *proposal.before : proposal.key;
    lines << QStringLiteral("  %1 de la regla: tipo %2, concepto %3, gasto %4.")
                 .arg(operationLabel(proposal.kind), key.letter)
                 .arg(key.item)
                 .arg(key.expense);
    for (const Proposal::FieldChange &change : proposal.changes())
        lines << QStringLiteral("  %1: %2 -> %3")
                     .arg(HistoryTerms::fieldLabel(change.column), valueText(change.before),
                         valueText(change.after));
    // The decider is empty until someone approves, rejects, withdraws or renews the proposal. One
    // stored as approved because the company asks for no approval has none either.
    if (!proposal.decider.isEmpty()) {
        QString decision
            = QStringLiteral("  Decidió %1 el %2").arg(proposal.decider, when(proposal.decidedAt));
        if (!proposal.deciderRole.isEmpty())
            decision += QStringLiteral(" (rol %1)").arg(proposal.deciderRole);
        if (!proposal.reason.isEmpty())
            decision += QStringLiteral(": %1").arg(proposal.reason);
        lines << decision + u'.';
    }
    for (const QString &conflict : proposal.conflicts)
        lines << QStringLiteral("  ") + conflict;
    // Ends with a line break, so that several descriptions can be put one after the other.
    return lines.join(u'\n') + u'\n';
}

} // namespace

QString Proposal::description() const
{
    return describeProposal(*this);
}

// Open means it can still reach NM_ICIMP: waiting for a decision, or approved and waiting for its
// date. No method here takes a proposal out of the other states.
bool Proposal::isOpen() const
{
    return state == PendingTerms::awaitingApproval || state == PendingTerms::approved;
}

// Lists what the proposal would change, first the key and then the values. An edit that moves
// expense 5 to 7 and account 5105 to 5110 gives two entries, COD_GAST and COD_CUEN.
QList<Proposal::FieldChange> Proposal::changes() const
{
    QList<FieldChange> list;
    const ProposedValues none;
    // An insertion has no base and starts from nothing, so each value it sets is a change.
    const ProposedValues &from = base ? *base : none;
    // A deletion's own values can hold what the user saw when deleting, so they are passed over:
    // each value the rule had is shown as going to none.
    const ProposedValues &to = kind == WriteKind::Delete ? none : values;
    if (before && before->item != key.item)
        list << FieldChange { columnName(Column::Item), before->item, key.item };
    if (before && before->expense != key.expense)
        list << FieldChange { columnName(Column::Expense), before->expense, key.expense };
    const auto add = [&list](Column column, const QVariant &a, const QVariant &b) {
        // Compared by sameValue(), so blanks put in place of a null are not reported.
        if (!sameValue(a, b))
            list << FieldChange { columnName(column), stored(a), stored(b) };
    };
    add(Column::Account, from.account, to.account);
    add(Column::CounterAccount, from.counterAccount, to.counterAccount);
    add(Column::Beneficiary, from.beneficiary, to.beneficiary);
    add(Column::Remarks, from.remarks, to.remarks);
    return list;
}

namespace {

// The clock shared by the whole process, made at first use and empty until setProcessClock() gives
// one.
PendingChanges::Clock &processClock()
{
    static PendingChanges::Clock clock;
    return clock;
}

} // namespace

// The clock is the caller's, else the process's, else the system's. It is chosen once, here: a
// later setProcessClock() does not reach objects already made.
PendingChanges::PendingChanges(Database &database, Clock clock)
    : m_database(database)
    , m_clock(clock            ? std::move(clock)
              : processClock() ? processClock()
                               : [] { return QDateTime::currentDateTime(); })
{ }

// An empty clock goes back to the system's time for the objects made from then on.
void PendingChanges::setProcessClock(Clock clock)
{
    processClock() = std::move(clock);
}

QDate PendingChanges::today() const
{
    return m_clock().date();
}

// Approval must be switched on: a company without a row in NM_ICIMP_CONF, or with anything but the
// "on" value there, needs none.
bool PendingChanges::approvalRequired(int company)
{
    bool on = false;
    select(m_database,
        QStringLiteral("SELECT APR_CONF FROM NM_ICIMP_CONF WHERE COD_EMPR = :P_COD_EMPR"),
        { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, company } }, { FieldType::String },
        [&on](const QVariantList &row) { on = row.at(0).toString() == PendingTerms::approvalOn; });
    return on;
}

void PendingChanges::setApprovalRequired(int company, bool on)
{
    // Before the transaction begins, as a connection replaced halfway would no longer hold the
    // work already done in it.
    m_database.reopenIfLost();
    Transaction transaction(m_database);
    const QList<ParamValue> params { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, company },
        { QStringLiteral("P_APR_CONF"), FieldType::String,
            (on ? PendingTerms::approvalOn : PendingTerms::approvalOff).toString() } };
    // Updates first and inserts only when no row was there to update, so the caller need not know
    // whether the company was ever configured. Both statements use the same marker names and can
    // share `params`.
    if (run(m_database,
            QStringLiteral("UPDATE NM_ICIMP_CONF SET APR_CONF = :P_APR_CONF WHERE COD_EMPR = "
                           ":P_COD_EMPR"),
            params)
        == 0)
        run(m_database,
            QStringLiteral("INSERT INTO NM_ICIMP_CONF (COD_EMPR, APR_CONF) VALUES (:P_COD_EMPR, "
                           ":P_APR_CONF)"),
            params);
    transaction.commit();
}

// Says whether a write must become a proposal instead of going straight to NM_ICIMP. Only a date
// after today diverts by itself: on 10 March, 11 March does and 10 March does not, unless the
// company requires approval. The date is tested first, which saves the question to the database.
bool PendingChanges::divertsWrites(int company, const std::optional<QDate> &effectiveFrom)
{
    return (effectiveFrom && *effectiveFrom > today()) || approvalRequired(company);
}

QString PendingChanges::sessionRole()
{
    const QString expression = m_database.dialect().sessionRoleExpression();
    // An empty expression is a database without session roles; the role is then empty as well.
    if (expression.isEmpty())
        return {};
    QString role;
    select(m_database, QStringLiteral("SELECT ") + expression, {}, { FieldType::String },
        [&role](const QVariantList &row) { role = row.at(0).toString(); });
    return role;
}

// Stores a client's update as a proposal and gives its number within the company. The update is
// refused here, before anything is stored, when the rule is no longer as the user read it or the
// rule core turns the write down.
qint64 PendingChanges::propose(const RowUpdate &update, const std::optional<QDate> &effectiveFrom)
{
    Proposal proposal;
    proposal.kind = update.kind == UpdateKind::Insert ? WriteKind::Insert
        : update.kind == UpdateKind::Modify           ? WriteKind::Edit
                                                      : WriteKind::Delete;
    const auto value = [&update](Column column) {
        return newValue(update, RuleRecord::of(column).name.toString());
    };
    const auto old = [&update](Column column) {
        return oldValue(update, RuleRecord::of(column).name.toString());
    };
    // A deletion is identified by the values it found, so its company, letter and codes come from
    // the old values. The other kinds take theirs from the new ones.
    const bool deletes = proposal.kind == WriteKind::Delete;
    proposal.company = (deletes ? old(Column::Company) : value(Column::Company)).toInt();
    const QString letter = (deletes ? old(Column::ItemType) : value(Column::ItemType)).toString();
    proposal.key = deletes ? RuleKey { proposal.company, old(Column::Item).toInt(),
        old(Column::Expense).toInt(), letter.trimmed() }
                           : RuleKey { proposal.company, value(Column::Item).toInt(),
                                 value(Column::Expense).toInt(), letter.trimmed() };
    proposal.values = { value(Column::Account), value(Column::CounterAccount),
        value(Column::Beneficiary), value(Column::Remarks) };
    std::optional<StoredRule> base;
    if (proposal.kind != WriteKind::Insert) {
        proposal.before = RuleKey { old(Column::Company).toInt(), old(Column::Item).toInt(),
            old(Column::Expense).toInt(), old(Column::ItemType).toString().trimmed() };
        // Read with the lock, so that the values compared below are still the stored ones when the
        // proposal is inserted.
        base = storedRule(m_database, *proposal.before, true);
        // A rule that is gone is told to the user just as one that was changed: both mean that
        // what was read no longer stands.
        if (!base)
            throw EDatabaseError(PendingTerms::changedSince.toString());
        // As a direct write finds it: the rule the user changed must still be as read; a field
        // the update does not carry keeps its value.
        const std::pair<Column, QVariant ProposedValues::*> carried[]
            = { { Column::Account, &ProposedValues::account },
                  { Column::CounterAccount, &ProposedValues::counterAccount },
                  { Column::Beneficiary, &ProposedValues::beneficiary },
                  { Column::Remarks, &ProposedValues::remarks } };
        for (const auto &[column, member] : carried) {
            // Say the update carries only COD_CUEN, from 5105 to 5110: the account goes through
            // the comparison below, and the other three values are taken from the stored rule.
            // Without this they would be null, and applying the proposal would clear them.
            if (!fieldOf(update, columnName(column))) {
                proposal.values.*member = base->values.*member;
                continue;
            }
            // What the user read is compared with what is stored, not with the new value: with
            // 5105 read and 5120 stored by now, the change is refused whatever it wanted to write.
            if (!sameValue(base->values.*member, old(column)))
                throw EDatabaseError(PendingTerms::changedSince.toString());
        }
    }

    // Refused at once where a direct write would be, as the writer told it, nothing kept.
    proposal.proposer = m_database.userCode().isEmpty()
        ? newValue(update, columnName(Column::User)).toString()
        : m_database.userCode();
    // The base is the rule as the table holds it now, with its stamp. conflictsOf() later compares
    // both with the rule of that moment to tell whether it was touched in between.
    if (base) {
        proposal.base = base->values;
        proposal.baseTime = base->time;
    }
    proposal.effectiveFrom = effectiveFrom;
    proposal.origin = m_database.writeOrigin();
    // The proposals this object stored before are passed along, as none of them is in NM_ICIMP
    // yet. If the first deletes the rule of expense 5, the second is judged as though that rule
    // were gone.
    if (const std::optional<QString> refusal = refusalNow(proposal, m_written))
        throw EDatabaseError(*refusal);
    const qint64 id = store(proposal);
    proposal.id = id;
    // Kept for the next call. The list only grows, so every proposal stored through this object
    // counts for the ones after it.
    m_written << proposal;
    return id;
}

// Inserts the proposal under the company's next number and returns that number. The state and the
// time of proposing are set here, not taken from `proposal`, which lets renew() pass a copy of an
// old one.
qint64 PendingChanges::store(const Proposal &proposal)
{
    // Must come before the number is read: two sessions that read the same highest number would
    // both try to insert the next one. Some dialects have no such statement.
    if (const QString lock = m_database.dialect().proposalLockStatement(); !lock.isEmpty())
        m_database.run(lock);
    qint64 id = 1;
    select(m_database,
        QStringLiteral("SELECT MAX(SEC_PROP) FROM NM_ICIMP_PROP WHERE COD_EMPR = :P_COD_EMPR"),
        { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, proposal.company } },
        { FieldType::Integer }, [&id](const QVariantList &row) {
            // MAX over no rows still gives one row, with a null in it: a company's first proposal
            // then keeps number 1. After 41 comes 42.
            if (!row.at(0).isNull())
                id = row.at(0).toLongLong() + 1;
        });
    // The company's setting at this moment decides the state. With approval off, the proposal is
    // stored as approved and waits only for its date.
    const bool approval = approvalRequired(proposal.company);
    const ProposedValues none;
    const ProposedValues &was = proposal.base ? *proposal.base : none;
    const std::optional<QDate> &effectiveFrom = proposal.effectiveFrom;
    // Each name is both column and marker, and the two lists below are made from it, so a new
    // column needs one entry here. The proposer is cut to HistoryChain::userCodeSize; renew(),
    // approve() and reject() must cut the current user alike before comparing the two. The date is
    // stored as the start of its day, which the search for due proposals relies on.
    const QList<ParamValue> params {
        { QStringLiteral("COD_EMPR"), FieldType::SmallInt, proposal.company },
        { QStringLiteral("SEC_PROP"), FieldType::Integer, id },
        { QStringLiteral("OPE_PROP"), FieldType::String, operationCode(proposal.kind) },
        { QStringLiteral("TIP_CONC"), FieldType::String, proposal.key.letter },
        { QStringLiteral("COD_CONC"), FieldType::SmallInt, proposal.key.item },
        { QStringLiteral("COD_GAST"), FieldType::SmallInt, proposal.key.expense },
        { QStringLiteral("ANT_CONC"), FieldType::SmallInt,
            proposal.before ? QVariant(proposal.before->item) : QVariant() },
        { QStringLiteral("ANT_GAST"), FieldType::SmallInt,
            proposal.before ? QVariant(proposal.before->expense) : QVariant() },
        { QStringLiteral("COD_CUEN"), FieldType::String, stored(proposal.values.account) },
        { QStringLiteral("COD_CTRP"), FieldType::String, stored(proposal.values.counterAccount) },
        { QStringLiteral("NIT_BENE"), FieldType::Float, stored(proposal.values.beneficiary) },
        { QStringLiteral("OBS_ERVA"), FieldType::String, stored(proposal.values.remarks) },
        { QStringLiteral("ANT_CUEN"), FieldType::String, was.account },
        { QStringLiteral("ANT_CTRP"), FieldType::String, was.counterAccount },
        { QStringLiteral("ANT_BENE"), FieldType::Float, was.beneficiary },
        { QStringLiteral("ANT_OBSE"), FieldType::String, was.remarks },
        { QStringLiteral("ANT_HORA"), FieldType::DateTime,
            proposal.base ? QVariant(proposal.baseTime) : QVariant() },
        { QStringLiteral("VIG_PROP"), FieldType::DateTime,
            effectiveFrom ? QVariant(effectiveFrom->startOfDay()) : QVariant() },
        { QStringLiteral("USU_PROP"), FieldType::String,
            proposal.proposer.left(HistoryChain::userCodeSize) },
        { QStringLiteral("ROL_PROP"), FieldType::String,
            m_database.dialect().hasRoles() ? QVariant(sessionRole()) : QVariant() },
        { QStringLiteral("FEC_PROP"), FieldType::DateTime, m_clock() },
        { QStringLiteral("EST_PROP"), FieldType::String,
            (approval ? PendingTerms::awaitingApproval : PendingTerms::approved).toString() },
        { QStringLiteral("ORI_PROP"), FieldType::String,
            proposal.origin.isEmpty() ? QVariant() : QVariant(proposal.origin) },
    };
    QStringList names;
    QStringList markers;
    for (const ParamValue &param : params) {
        names << param.name;
        markers << u':' + param.name;
    }
    try {
        run(m_database,
            QStringLiteral("INSERT INTO NM_ICIMP_PROP (%1) VALUES (%2)")
                .arg(names.join(QStringLiteral(", ")), markers.join(QStringLiteral(", "))),
            params);
    } catch (const SqlError &error) {
        // Does not return: it throws the database's refusal in our words, or the error as it came.
        raiseRefusal(error);
    }
    return id;
}

// Replaces an open proposal with a new one for the same change, made over the rule as it stands
// now. It is the way out when conflictsOf() reports that the rule changed since: the old proposal
// is withdrawn, and the new one gets its own number and, where the company requires it, a new
// approval.
QString PendingChanges::renew(int company, qint64 id)
{
    m_database.reopenIfLost();
    if (AccessLevels::of(m_database) != AccessLevel::Edit)
        throw EDatabaseError(PendingTerms::readingLevel(AccessLevels::currentRole(m_database)));
    QString done;
    try {
        Transaction transaction(m_database);
        // Locked, so that a decision taken in another session at the same time cannot pass the
        // test of the state below as well.
        const std::optional<Proposal> proposal = read(company, id, true);
        if (!proposal)
            throw EDatabaseError(PendingTerms::notFound(company, id));
        if (!proposal->isOpen())
            throw EDatabaseError(PendingTerms::notOpen(id, proposal->state));
        // Cut as store() cut the proposer, or a longer code would never equal its own stored form.
        const QString user = m_database.userCode().left(HistoryChain::userCodeSize);
        if (user != proposal->proposer)
            throw EDatabaseError(PendingTerms::renewedByProposer.toString());
        // The same change over the rule in force now, decided again.
        Proposal renewed = *proposal;
        // The old base is dropped, not carried over: an insertion must have none, and the other
        // kinds get the current one below.
        renewed.base.reset();
        renewed.baseTime = {};
        const std::optional<StoredRule> now
            = storedRule(m_database, proposal->before ? *proposal->before : proposal->key, true);
        // An insertion can be renewed only while its key is still free, an edit or a deletion only
        // while there is a rule to change or delete.
        if (proposal->kind == WriteKind::Insert ? now.has_value() : !now)
            throw EDatabaseError(PendingTerms::cannotRenew(id));
        if (now) {
            renewed.base = now->values;
            renewed.baseTime = now->time;
        }
        if (const std::optional<QString> refusal = refusalNow(renewed))
            throw EDatabaseError(PendingTerms::refusedNow(*refusal));
        // The new proposal is stored first, as the old one's reason names its number. Both belong
        // to one transaction, so the change is never open twice nor lost.
        const qint64 newId = store(renewed);
        run(m_database,
            QStringLiteral("UPDATE NM_ICIMP_PROP SET EST_PROP = :EST_PROP, USU_APRO = :USU_APRO, "
                           "ROL_APRO = :ROL_APRO, FEC_APRO = :FEC_APRO, MOT_PROP = :MOT_PROP "
                           "WHERE COD_EMPR = :P_COD_EMPR AND SEC_PROP = :P_SEC_PROP"),
            { { QStringLiteral("EST_PROP"), FieldType::String, PendingTerms::withdrawn.toString() },
                { QStringLiteral("USU_APRO"), FieldType::String, user },
                { QStringLiteral("ROL_APRO"), FieldType::String,
                    m_database.dialect().hasRoles() ? QVariant(sessionRole()) : QVariant() },
                { QStringLiteral("FEC_APRO"), FieldType::DateTime, m_clock() },
                { QStringLiteral("MOT_PROP"), FieldType::String, PendingTerms::renewedAs(newId) },
                { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, company },
                { QStringLiteral("P_SEC_PROP"), FieldType::Integer, id } });
        transaction.commit();
        // Set only once the commit has succeeded, so the caller is never told of a renewal that
        // did not happen.
        done = PendingTerms::renewedAs(newId);
    } catch (const SqlError &error) {
        raiseRefusal(error);
    }
    return done;
}

// Reads one proposal, nullopt when the company has none with that number. Callers that go on to
// change its state ask for the lock, which holds from their test of the state to their update.
std::optional<Proposal> PendingChanges::read(int company, qint64 id, bool lock)
{
    std::optional<Proposal> found;
    select(m_database,
        QStringLiteral("SELECT %1 FROM NM_ICIMP_PROP WHERE COD_EMPR = :P_COD_EMPR AND SEC_PROP = "
                       ":P_SEC_PROP%2")
            .arg(proposalColumns, lock ? m_database.dialect().lockRowsClause() : QString()),
        { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, company },
            { QStringLiteral("P_SEC_PROP"), FieldType::Integer, id } },
        proposalTypeList(), [&found](const QVariantList &row) { found = fromRow(row); });
    return found;
}

// Gives the company's proposals by number, only the open ones unless `all`, and adds the conflicts
// to each open one.
QList<Proposal> PendingChanges::list(int company, bool all)
{
    m_database.reopenIfLost();
    QList<Proposal> proposals;
    select(m_database,
        QStringLiteral("SELECT %1 FROM NM_ICIMP_PROP WHERE COD_EMPR = :P_COD_EMPR%2 ORDER BY "
                       "SEC_PROP")
            .arg(proposalColumns,
                all ? QString()
                    : QStringLiteral(" AND EST_PROP IN ('%1', '%2')")
                          .arg(PendingTerms::awaitingApproval, PendingTerms::approved)),
        { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, company } }, proposalTypeList(),
        [&proposals](const QVariantList &row) { proposals << fromRow(row); });
    // With `all` the list also has closed proposals. These can no longer be written, so they
    // neither cause a conflict nor are tested for one. The open ones are copied first because the
    // loop below changes the originals.
    QList<Proposal> open;
    for (const Proposal &proposal : std::as_const(proposals))
        if (proposal.isOpen())
            open << proposal;
    // Each open proposal costs one more statement here, for the rule it was made over.
    for (Proposal &proposal : proposals)
        if (proposal.isOpen())
            proposal.conflicts = conflictsOf(proposal, open);
    return proposals;
}

// The keys that open proposals leave or lead to. A key that two proposals touch comes twice.
QList<RuleKey> PendingChanges::pendingKeys(int company)
{
    QList<RuleKey> keys;
    for (const Proposal &proposal : list(company))
        keys << touched(proposal);
    return keys;
}

// Gives a line for each open proposal that shares a key with this one, and one more if the rule is
// no longer as the proposal found it. Empty means it can be applied as far as these two questions
// go; the rule core is asked apart, in refusalNow().
QStringList PendingChanges::conflictsOf(const Proposal &proposal, const QList<Proposal> &open)
{
    QStringList conflicts;
    const QList<RuleKey> mine = touched(proposal);
    for (const Proposal &other : open) {
        // `open` comes from list() and usually has the proposal itself, which would share all its
        // keys.
        if (other.id == proposal.id)
            continue;
        const QList<RuleKey> theirs = touched(other);
        // One common key is enough, whichever side it comes from: proposal 4 moving a rule from
        // expense 5 to 7 and proposal 6 inserting one for 7 each name the other.
        if (std::any_of(mine.cbegin(), mine.cend(),
                [&theirs](const RuleKey &key) { return theirs.contains(key); }))
            conflicts << PendingTerms::conflictWith(other.id);
    }
    // The rule the proposal was made over must stand as it found it: none for an insertion.
    const std::optional<StoredRule> now
        = storedRule(m_database, proposal.before ? *proposal.before : proposal.key);
    // An insertion is stale as soon as a rule exists under its key. The other kinds are stale when
    // the rule is gone, has other values or has another stamp.
    const bool changed = proposal.kind == WriteKind::Insert
        ? now.has_value()
        : !now || !sameValues(now->values, *proposal.base) || now->time != proposal.baseTime;
    if (changed)
        conflicts << PendingTerms::changedSince.toString();
    return conflicts;
}

// Asks the rule core whether the proposal could be written now, and gives its message if not. It
// changes nothing, so it can be asked when proposing and again when applying, as the masters and
// the other rules may differ by then.
std::optional<QString> PendingChanges::refusalNow(
    const Proposal &proposal, const QList<Proposal> &earlier)
{
    ProposedWrite write;
    write.kind = proposal.kind;
    write.key = proposal.key;
    write.account = proposal.values.account.toString();
    write.counterAccount = proposal.values.counterAccount.toString();
    write.before = proposal.before;
    // The proposer is the user the core judges by, also when someone else approves.
    const RuleContext context { proposal.company, proposal.key.letter, proposal.proposer, m_clock };
    StatementMasters masters(m_database);
    // Built for the key the rule will have: for a move to another item, the rules of the new item
    // are the ones that matter.
    StoredItemRules others(m_database, proposal.key, masters, earlier);
    if (const std::optional<Refusal> refusal = RuleCore::decide(write, context, masters, others))
        return RuleCore::toolsMessage(*refusal);
    return std::nullopt;
}

// Writes the proposal's change to NM_ICIMP. It tests nothing: the caller must have the transaction
// open and must have asked conflictsOf() and refusalNow() in it.
void PendingChanges::write(const Proposal &proposal)
{
    const SqlDialect &dialect = m_database.dialect();
    // Gives the database the proposal's number before the rule is touched. The clearing statement
    // at the end, where the dialect has one, must stay after the write, so that the number covers
    // this write and not a later one.
    run(m_database, dialect.historyProposalStatement(),
        { { QStringLiteral("PRO_HIST"), FieldType::Integer, proposal.id } });
    // The rule is stamped with its proposer, cut to the width of the column; approver and origin
    // go to the history through handOver().
    const RuleContext context { proposal.company, proposal.key.letter,
        proposal.proposer.left(RuleRecord::width(Column::User)), m_clock };
    // A deletion gets the edit stamp too but does not use it, as its statement takes only the key.
    const AuditStamp stamp = proposal.kind == WriteKind::Insert ? RuleCore::insertionStamp(context)
                                                                : RuleCore::editStamp(context);
    QList<ParamValue> params {
        { QStringLiteral("COD_CONC"), FieldType::SmallInt, proposal.key.item },
        { QStringLiteral("COD_GAST"), FieldType::SmallInt, proposal.key.expense },
        { QStringLiteral("COD_CUEN"), FieldType::String, proposal.values.account },
        { QStringLiteral("COD_CTRP"), FieldType::String, proposal.values.counterAccount },
        { QStringLiteral("NIT_BENE"), FieldType::Float, proposal.values.beneficiary },
        { QStringLiteral("OBS_ERVA"), FieldType::String, proposal.values.remarks },
        { QStringLiteral("ACT_USUA"), FieldType::String, stamp.user },
        { QStringLiteral("ACT_HORA"), FieldType::DateTime, stamp.time },
        { QStringLiteral("ACT_ESTA"), FieldType::String, stamp.operation },
    };
    if (proposal.kind == WriteKind::Insert) {
        // Only an insertion names the company and the letter. An edit leaves them out of its SET,
        // since a rule keeps both.
        params << ParamValue { QStringLiteral("COD_EMPR"), FieldType::SmallInt, proposal.company }
               << ParamValue { QStringLiteral("TIP_CONC"), FieldType::String, proposal.key.letter };
        QStringList names;
        QStringList markers;
        for (const ParamValue &param : std::as_const(params)) {
            names << param.name;
            markers << u':' + param.name;
        }
        run(m_database,
            QStringLiteral("INSERT INTO NM_ICIMP (%1) VALUES (%2)")
                .arg(names.join(QStringLiteral(", ")), markers.join(QStringLiteral(", "))),
            params);
    } else if (proposal.kind == WriteKind::Edit) {
        QStringList assignments;
        for (const ParamValue &param : std::as_const(params))
            assignments << QStringLiteral("%1 = :%1").arg(param.name);
        // Added only after the assignments were made from `params`; earlier, the key's markers
        // would end up in the SET as columns. The key is the former one: the rule is still stored
        // under it, even when the edit moves it.
        params << keyParams(*proposal.before);
        run(m_database,
            QStringLiteral("UPDATE NM_ICIMP SET %1 WHERE %2")
                .arg(assignments.join(QStringLiteral(", ")), byKey),
            params);
    } else {
        run(m_database, QStringLiteral("DELETE FROM NM_ICIMP WHERE %1").arg(byKey),
            keyParams(*proposal.before));
    }
    if (const QString clear = dialect.historyProposalClearStatement(); !clear.isEmpty())
        run(m_database, clear, {});
}

// Approves a waiting proposal for a user other than its proposer. The rule is written at once, or
// left for applyDue() when the date is still to come.
QString PendingChanges::approve(int company, qint64 id)
{
    m_database.reopenIfLost();
    if (AccessLevels::of(m_database) != AccessLevel::Edit)
        throw EDatabaseError(PendingTerms::readingLevel(AccessLevels::currentRole(m_database)));
    QString done;
    try {
        Transaction transaction(m_database);
        const std::optional<Proposal> proposal = read(company, id, true);
        if (!proposal)
            throw EDatabaseError(PendingTerms::notFound(company, id));
        // Stricter than isOpen(): a proposal already approved and waiting for its date is not
        // approved a second time.
        if (proposal->state != PendingTerms::awaitingApproval)
            throw EDatabaseError(PendingTerms::notAwaiting(id, proposal->state));
        const QString approver = m_database.userCode();
        // Nobody approves a change of their own. The code is cut as the stored proposer was;
        // otherwise a longer one would not match and its owner would pass for somebody else.
        if (approver.left(HistoryChain::userCodeSize) == proposal->proposer)
            throw EDatabaseError(PendingTerms::ownProposal.toString());
        // Read in this transaction, so that proposals stored since the user opened the screen
        // count too.
        QList<Proposal> open = list(company);
        if (const QStringList conflicts = conflictsOf(*proposal, open); !conflicts.isEmpty())
            throw EDatabaseError(conflicts.join(u'\n'));
        // Asked again, as the rule was allowed when proposed but a master or a neighbouring rule
        // may have changed since.
        if (const std::optional<QString> refusal = refusalNow(*proposal))
            throw EDatabaseError(PendingTerms::refusedNow(*refusal));
        // On 10 March a proposal for 11 March becomes approved, with no FEC_APLI; one for 10
        // March, for an earlier day or without a date is written now and becomes applied.
        const bool waits = proposal->effectiveFrom && *proposal->effectiveFrom > today();
        if (!waits) {
            // The history records the approver, and where the change came from.
            transaction.handOver(approver, proposal->origin);
            // In the same transaction as the new state below: the rule is not written with its
            // proposal still open, nor the proposal marked applied without the rule.
            write(*proposal);
        }
        run(m_database,
            QStringLiteral("UPDATE NM_ICIMP_PROP SET EST_PROP = :EST_PROP, USU_APRO = :USU_APRO, "
                           "ROL_APRO = :ROL_APRO, FEC_APRO = :FEC_APRO, FEC_APLI = :FEC_APLI "
                           "WHERE COD_EMPR = :P_COD_EMPR AND SEC_PROP = :P_SEC_PROP"),
            { { QStringLiteral("EST_PROP"), FieldType::String,
                  (waits ? PendingTerms::approved : PendingTerms::applied).toString() },
                { QStringLiteral("USU_APRO"), FieldType::String,
                    approver.left(HistoryChain::userCodeSize) },
                { QStringLiteral("ROL_APRO"), FieldType::String,
                    m_database.dialect().hasRoles() ? QVariant(sessionRole()) : QVariant() },
                { QStringLiteral("FEC_APRO"), FieldType::DateTime, m_clock() },
                { QStringLiteral("FEC_APLI"), FieldType::DateTime,
                    waits ? QVariant() : QVariant(m_clock()) },
                { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, company },
                { QStringLiteral("P_SEC_PROP"), FieldType::Integer, id } });
        transaction.commit();
        done = waits ? PendingTerms::approvedForDate(id, *proposal->effectiveFrom)
                     : PendingTerms::approvedAndApplied(id);
    } catch (const SqlError &error) {
        raiseRefusal(error);
    }
    return done;
}

// Closes an open proposal with a reason. It also stops one that was approved and is waiting for
// its date.
QString PendingChanges::reject(int company, qint64 id, const QString &reason)
{
    // Tested before the database is asked; blanks alone are no reason.
    if (reason.trimmed().isEmpty())
        throw EDatabaseError(PendingTerms::reasonNeeded.toString());
    m_database.reopenIfLost();
    if (AccessLevels::of(m_database) != AccessLevel::Edit)
        throw EDatabaseError(PendingTerms::readingLevel(AccessLevels::currentRole(m_database)));
    QString done;
    try {
        Transaction transaction(m_database);
        const std::optional<Proposal> proposal = read(company, id, true);
        if (!proposal)
            throw EDatabaseError(PendingTerms::notFound(company, id));
        if (!proposal->isOpen())
            throw EDatabaseError(PendingTerms::notOpen(id, proposal->state));
        const QString decider = m_database.userCode().left(HistoryChain::userCodeSize);
        // The proposer turning down their own change withdraws it, which is a state of its own.
        // Unlike approve(), this is open to the proposer.
        const bool own = decider == proposal->proposer;
        // The rule in NM_ICIMP is not touched, so there is no history to hand over and no conflict
        // to look for. The reason is trimmed and cut to the size of its column.
        run(m_database,
            QStringLiteral("UPDATE NM_ICIMP_PROP SET EST_PROP = :EST_PROP, USU_APRO = :USU_APRO, "
                           "ROL_APRO = :ROL_APRO, FEC_APRO = :FEC_APRO, MOT_PROP = :MOT_PROP "
                           "WHERE COD_EMPR = :P_COD_EMPR AND SEC_PROP = :P_SEC_PROP"),
            { { QStringLiteral("EST_PROP"), FieldType::String,
                  (own ? PendingTerms::withdrawn : PendingTerms::rejected).toString() },
                { QStringLiteral("USU_APRO"), FieldType::String, decider },
                { QStringLiteral("ROL_APRO"), FieldType::String,
                    m_database.dialect().hasRoles() ? QVariant(sessionRole()) : QVariant() },
                { QStringLiteral("FEC_APRO"), FieldType::DateTime, m_clock() },
                { QStringLiteral("MOT_PROP"), FieldType::String,
                    reason.trimmed().left(Schema::column(QStringLiteral("MOT_PROP"))->size) },
                { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, company },
                { QStringLiteral("P_SEC_PROP"), FieldType::Integer, id } });
        transaction.commit();
        done = PendingTerms::rejectedAs(id, own);
    } catch (const SqlError &error) {
        raiseRefusal(error);
    }
    return done;
}

// The test of hasDue() as text, for use inside another statement, hence with literals instead of
// parameters. For 2024-03-10 the limit is '2024-03-11 00:00:00.000', so a proposal for that day,
// stored at its first moment, is due and one for the next day is not.
QString PendingChanges::dueCondition(const QDate &today)
{
    // Date-times are stored in the one layout both engines compare as written.
    return QStringLiteral("EXISTS (SELECT 1 FROM NM_ICIMP_PROP WHERE EST_PROP = %1 AND VIG_PROP < "
                          "%2)")
        .arg(SqlDialect::textLiteral(PendingTerms::approved.toString()),
            SqlDialect::textLiteral(
                today.addDays(1).startOfDay().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))));
}

// Today by the clock a new object would get when given none, for callers without a PendingChanges.
QDate PendingChanges::processDate()
{
    return (processClock() ? processClock()() : QDateTime::currentDateTime()).date();
}

// Tells whether applyDue() would find anything, without reading the proposals themselves. The
// limit is the start of tomorrow, left out: what was due on earlier days and not applied counts as
// well.
bool PendingChanges::hasDue()
{
    bool due = false;
    select(m_database,
        QStringLiteral("SELECT 1 FROM NM_ICIMP_PROP WHERE EST_PROP = :EST_PROP AND VIG_PROP < "
                       ":HASTA"),
        { { QStringLiteral("EST_PROP"), FieldType::String, PendingTerms::approved.toString() },
            { QStringLiteral("HASTA"), FieldType::DateTime, today().addDays(1).startOfDay() } },
        { FieldType::Integer }, [&due](const QVariantList &) { due = true; });
    return due;
}

// Writes each approved proposal whose day has come. Each has a transaction of its own, so one that
// fails is reported in `problems` and does not undo or stop the others. It stays approved and is
// tried again at the next call.
PendingChanges::DueResult PendingChanges::applyDue()
{
    m_database.reopenIfLost();
    struct Due {
        int company;
        qint64 id;
    };
    // Only the numbers are collected first: the statement is finished before the first transaction
    // begins, and each proposal is read afresh in its own.
    QList<Due> due;
    // Oldest proposal first, so changes reach the rules in the order they were asked for and a
    // later one is judged by what the earlier ones left.
    select(m_database,
        QStringLiteral("SELECT COD_EMPR, SEC_PROP FROM NM_ICIMP_PROP WHERE EST_PROP = :EST_PROP "
                       "AND VIG_PROP < :HASTA ORDER BY FEC_PROP, COD_EMPR, SEC_PROP"),
        { { QStringLiteral("EST_PROP"), FieldType::String, PendingTerms::approved.toString() },
            { QStringLiteral("HASTA"), FieldType::DateTime, today().addDays(1).startOfDay() } },
        { FieldType::SmallInt, FieldType::Integer }, [&due](const QVariantList &row) {
            due << Due { row.at(0).toInt(), row.at(1).toLongLong() };
        });
    DueResult result;
    for (const Due &one : std::as_const(due)) {
        try {
            Transaction transaction(m_database);
            // Read again under the lock, since its state may have changed after the list was made.
            const std::optional<Proposal> proposal = read(one.company, one.id, true);
            // Decided meanwhile by another program.
            if (!proposal || proposal->state != PendingTerms::approved)
                continue;
            // Two open proposals for one key are both held back, each naming the other, until one
            // of them is rejected or withdrawn. The rule core is asked only after that.
            if (const QStringList conflicts = conflictsOf(*proposal, list(one.company));
                !conflicts.isEmpty())
                throw EDatabaseError(conflicts.join(u'\n'));
            if (const std::optional<QString> refusal = refusalNow(*proposal))
                throw EDatabaseError(PendingTerms::refusedNow(*refusal));
            // No approver is at hand at this point: the history gets the user of this connection,
            // with the proposal's own origin. It must come before the write it concerns.
            transaction.handOver(m_database.userCode(), proposal->origin);
            write(*proposal);
            // Only the state and the moment of applying change; who approved, and when, stays as
            // approve() left it.
            run(m_database,
                QStringLiteral("UPDATE NM_ICIMP_PROP SET EST_PROP = :EST_PROP, FEC_APLI = "
                               ":FEC_APLI WHERE COD_EMPR = :P_COD_EMPR AND SEC_PROP = :P_SEC_PROP"),
                { { QStringLiteral("EST_PROP"), FieldType::String,
                      PendingTerms::applied.toString() },
                    { QStringLiteral("FEC_APLI"), FieldType::DateTime, m_clock() },
                    { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, one.company },
                    { QStringLiteral("P_SEC_PROP"), FieldType::Integer, one.id } });
            transaction.commit();
            // Counted after the commit, so a commit that fails goes to `problems` instead.
            ++result.applied;
        } catch (const Exception &error) {
            // Only an SqlError has a guard code. When that gives no words of ours, the error's own
            // message is reported under the proposal's number.
            const QString words = Schema::guardRefusal(dynamic_cast<const SqlError *>(&error)
                    ? static_cast<const SqlError &>(error).guardCode()
                    : QString());
            result.problems << PendingTerms::notAppliedDue(
                one.id, words.isEmpty() ? error.message() : words);
        }
    }
    // A proposal decided meanwhile by someone else is in neither the count nor the problems.
    return result;
}
