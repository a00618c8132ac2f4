#include "RuleImport.h"

#include "BatchMasterLookup.h"
#include "CodePage.h"
#include "DataProvider.h"
#include "Exceptions.h"
#include "ImportTerms.h"
#include "RuleCore.h"
#include "RuleRecord.h"
#include "TextFunctions.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace {

// The stored rules' columns, in the order `stored` of a preview line holds them: a file's.
enum StoredColumn {
    Letter,
    Item,
    Expense,
    Account,
    CounterAccount,
    Beneficiary,
    Remarks,
    User,
    Time,
    Operation,
};
static_assert(RuleColumns::recordColumns[Letter] == RuleRecord::Column::ItemType
    && RuleColumns::recordColumns[Item] == RuleRecord::Column::Item
    && RuleColumns::recordColumns[Expense] == RuleRecord::Column::Expense
    && RuleColumns::recordColumns[Account] == RuleRecord::Column::Account
    && RuleColumns::recordColumns[CounterAccount] == RuleRecord::Column::CounterAccount
    && RuleColumns::recordColumns[Beneficiary] == RuleRecord::Column::Beneficiary
    && RuleColumns::recordColumns[Remarks] == RuleRecord::Column::Remarks
    && RuleColumns::recordColumns[User] == RuleRecord::Column::User
    && RuleColumns::recordColumns[Time] == RuleRecord::Column::Time
    && RuleColumns::recordColumns[Operation] == RuleRecord::Column::Operation);

const QString storedRules = QStringLiteral("SELECT %1 FROM NM_ICIMP WHERE COD_EMPR = :P_COD_EMPR")
                                .arg(RuleColumns::recordColumnList());

using RuleColumns::accountWidth;
using RuleColumns::remarksWidth;

// A rule's key, small: a file may hold millions of lines, and their keys are all kept.
struct Key {
    QChar letter;
    qint16 item = 0;
    qint16 expense = 0;
    friend bool operator==(const Key &, const Key &) = default;
    friend size_t qHash(const Key &key, size_t seed = 0)
    {
        return qHashMulti(seed, key.letter, key.item, key.expense);
    }
};

// An item type's letter is one character; any other text is no item type's.
QChar letterOf(const QString &text)
{
    return text.size() == 1 ? text.front() : QChar();
}

Key keyOf(const ImportedRule &rule)
{
    return { letterOf(rule.itemType), qint16(rule.item), qint16(rule.expense) };
}

Key keyOf(const QVariantList &stored)
{
    return { letterOf(stored.at(Letter).toString().trimmed()), qint16(stored.at(Item).toInt()),
        qint16(stored.at(Expense).toInt()) };
}

// The order in which an apply writes rules: by item first, as the database's guards lock one
// item at a time (company and item code), so that two writers lock the items they share in the
// same order and neither waits for the other in a circle.
bool writtenBefore(const Key &a, const Key &b)
{
    return std::tie(a.item, a.expense, a.letter) < std::tie(b.item, b.expense, b.letter);
}

// Null, empty and blank all become empty text, so a stored null and an empty cell count as equal
// in `compare`.
QString storedText(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString().trimmed();
}

// Seventeen significant digits tell two different doubles apart, so a change cannot show the same
// text before and after; 900123456 still prints as 900123456.
QString numberText(const std::optional<double> &number)
{
    return number ? QString::number(*number, 'g', 17) : QString();
}

std::optional<double> storedNumber(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional<double>(value.toDouble());
}

// Reads a line's cells into the rule to write; the first fault found is the line's refusal.
class LineReader {
public:
    explicit LineReader(const IncomingRule &incoming)
        : m_incoming(incoming)
    { }

    // Fills `rule` cell by cell and returns at the first fault, leaving the rest unset; nullopt
    // means that the whole line was read. Whether the codes exist in the masters is settled later,
    // in `checkLine`.
    std::optional<QString> read(ImportedRule &rule) const
    {
        if (m_incoming.itemType.isEmpty())
            return ImportTerms::emptyCell(RuleColumns::itemType);
        if (!ItemTypes::find(m_incoming.itemType))
            return ImportTerms::unknownLetter(m_incoming.itemType, ItemTypes::letterList());
        rule.itemType = m_incoming.itemType;
        if (auto refusal = code(RuleColumns::item, m_incoming.item, rule.item))
            return refusal;
        if (auto refusal = code(RuleColumns::expense, m_incoming.expense, rule.expense))
            return refusal;
        if (auto refusal = text(RuleColumns::account, m_incoming.account, accountWidth))
            return refusal;
        rule.account = m_incoming.account;
        if (auto refusal
            = text(RuleColumns::counterAccount, m_incoming.counterAccount, accountWidth))
            return refusal;
        rule.counterAccount = m_incoming.counterAccount;
        // A missing column and an empty cell both leave the beneficiary unset here; `compare`
        // tells them apart through the incoming cell, keeping the stored number for the first and
        // clearing it for the second.
        if (m_incoming.beneficiary && !m_incoming.beneficiary->isEmpty()) {
            bool ok = false;
            const double number = m_incoming.beneficiary->toDouble(&ok);
            if (!ok || !std::isfinite(number))
                return ImportTerms::notANumber(RuleColumns::beneficiary, *m_incoming.beneficiary);
            rule.beneficiary = number;
        }
        if (m_incoming.remarks) {
            if (auto refusal = text(RuleColumns::remarks, *m_incoming.remarks, remarksWidth))
                return refusal;
            rule.remarks = *m_incoming.remarks;
        }
        return std::nullopt;
    }

private:
    static std::optional<QString> code(QStringView column, const QString &value, int &code)
    {
        if (value.isEmpty())
            return ImportTerms::emptyCell(column);
        bool ok = false;
        // toShort holds codes to the 16 bits of a SmallInt column: 32767 passes, while 32768 or
        // 12.5 is refused.
        code = value.toShort(&ok);
        if (!ok)
            return ImportTerms::notACode(column, value);
        return std::nullopt;
    }
    static std::optional<QString> text(QStringView column, const QString &value, int width)
    {
        // Encoding comes first: once the text is known to fit Windows-1252, one character is one
        // byte and `size` can be held against the column width. A 17-character account is refused
        // against 16.
        const qsizetype bad = CodePage::firstNonWindows1252(value);
        if (bad >= 0)
            return ImportTerms::notWindows1252(column, value, characterAt(value, bad));
        if (value.size() > width)
            return ImportTerms::tooLong(column, value, width);
        return std::nullopt;
    }

    const IncomingRule &m_incoming;
};

// A rule of one item, stored or of a line to be written before the one weighed, as the decision
// sees it.
struct ItemEntry {
    int expense = 0;
    QString expenseType;
    int line = 0; // 0 for a stored rule
};

// The other rules of a line's item, for the rule core: those stored that stay and those of the
// lines written before it, in the file's order, as the database will hold them when the line is
// written.
class EntryRules : public ItemRules {
public:
    explicit EntryRules(const QList<ItemEntry> &entries)
        : m_entries(entries)
    { }
    QList<ItemRule> rules(const ProposedWrite &, ItemQuestion) override
    {
        QList<ItemRule> rules;
        for (const ItemEntry &entry : m_entries)
            rules << ItemRule { entry.expense, entry.expenseType };
        return rules;
    }

private:
    const QList<ItemEntry> &m_entries;
};

class Checker {
public:
    Checker(DataProvider *provider, const ImportTarget &target)
        : m_provider(provider)
        , m_target(target)
        , m_masters(provider)
    { }

    std::optional<ImportPreview> run(const RuleImport::IncomingRules &rules,
        const RuleImport::LineSink &sink, const RuleImport::Progress &progress);

private:
    bool isReplaced(const QString &letter) const
    {
        for (const ItemType *type : m_target.replacedTypes)
            if (type->letterText() == letter)
                return true;
        return false;
    }
    RuleContext context(const QString &letter) const
    {
        return { m_target.company, letter, m_target.userCode, m_target.clock };
    }
    QString expenseType(int expense)
    {
        return m_masters.expense(m_target.company, expense).value_or(ExpenseRow {}).type;
    }
    QList<ItemEntry> &entriesOf(const ImportedRule &rule)
    {
        return m_items[{ letterOf(rule.itemType), rule.item }];
    }
    static PreviewLine read(const IncomingRule &incoming);
    void checkLine(PreviewLine &line);
    void weighNew(PreviewLine &line);
    void weighChanged(PreviewLine &line);
    void warnOfKeptFaults(PreviewLine &line, const RuleCodes &codes);
    void compare(PreviewLine &line);
    void warnNames(PreviewLine &line);

    // The first line of a key in the file: its place among the lines, from 0, and its number.
    struct FirstLine {
        int place = 0;
        int line = 0;
    };

    DataProvider *m_provider;
    const ImportTarget &m_target;
    BatchMasterLookup m_masters;
    QHash<Key, QVariantList> m_stored; // the stored rules that stay, by key
    QHash<Key, FirstLine> m_firstLine; // the first line of each key in the file
    // The rules each item has, by letter and item: those stored, then those of the lines
    // accepted so far.
    QHash<std::pair<QChar, int>, QList<ItemEntry>> m_items;
};

std::optional<ImportPreview> Checker::run(const RuleImport::IncomingRules &rules,
    const RuleImport::LineSink &sink, const RuleImport::Progress &progress)
{
    ImportPreview preview;
    preview.company = m_target.company;
    preview.userCode = m_target.userCode;
    preview.clock = m_target.clock;
    if (const std::optional<QString> refusal = RuleCore::userCodeRefusal(m_target.userCode))
        preview.refusal = *refusal;

    const DataPacket packet = m_provider->execute(
        storedRules, { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, m_target.company } });
    for (qsizetype r = 0; r < packet.rowCount(); ++r) {
        QVariantList row = packet.row(r).toList();
        if (isReplaced(row.at(Letter).toString().trimmed())) {
            preview.replaced << row;
            continue;
        }
        const Key key = keyOf(row);
        m_items[{ key.letter, key.item }].append({ key.expense, expenseType(key.expense), 0 });
        m_stored.insert(key, std::move(row));
    }

    // Every key's first line is known before any line is weighed, so that a repeated key names
    // it; the lines themselves are read again, not kept.
    int place = 0;
    rules([&](const IncomingRule &incoming) {
        const PreviewLine line = read(incoming);
        const Key key = keyOf(line.rule);
        if (line.outcome != LineOutcome::Refused && !m_firstLine.contains(key))
            m_firstLine.insert(key, { place, line.line });
        ++place;
        return true;
    });
    const int total = place + 1;
    if (progress && !progress(1, total))
        return std::nullopt;

    place = 0;
    bool stopped = false;
    rules([&](const IncomingRule &incoming) {
        PreviewLine line = read(incoming);
        if (line.outcome != LineOutcome::Refused) {
            const FirstLine first = m_firstLine.value(keyOf(line.rule));
            if (first.place != place) {
                line.outcome = LineOutcome::Refused;
                line.message = ImportTerms::repeatedLine(first.line);
            } else {
                checkLine(line);
            }
        }
        ++place;
        preview.add(line);
        if (sink)
            sink(preview, line);
        stopped = progress && !progress(place + 1, total);
        return !stopped;
    });
    if (stopped)
        return std::nullopt;
    return preview;
}

// A line as its cells alone say: refused, or a new rule until it is weighed. A reason to refuse
// it found before (a copy's) counts once it is known to be a write.
PreviewLine Checker::read(const IncomingRule &incoming)
{
    PreviewLine line;
    line.line = incoming.line;
    line.incoming = incoming;
    if (const std::optional<QString> refusal = LineReader(incoming).read(line.rule))
        line.message = *refusal;
    else
        line.outcome = LineOutcome::New;
    return line;
}

// A line that equals its stored rule writes nothing, so it is never refused: whatever fault the
// stored rule has is only told. Any other line is a write, weighed as the screen weighs it.
void Checker::checkLine(PreviewLine &line)
{
    const bool stored = m_stored.contains(keyOf(line.rule));
    if (stored)
        compare(line);
    if (line.outcome == LineOutcome::Same) {
        const QVariantList &row = line.stored;
        warnOfKeptFaults(line,
            { row.at(Item).toInt(), row.at(Expense).toInt(), storedText(row.at(Account)),
                storedText(row.at(CounterAccount)) });
        warnNames(line);
        return;
    }
    if (const QString &refusal = line.incoming.refusal; !refusal.isNull()) {
        line.outcome = LineOutcome::Refused;
        line.message = refusal;
        line.changes.clear();
        return;
    }
    if (stored)
        weighChanged(line);
    else
        weighNew(line);
    if (line.outcome != LineOutcome::Refused)
        warnNames(line);
}

void Checker::weighNew(PreviewLine &line)
{
    const ImportedRule &rule = line.rule;
    QList<ItemEntry> &entries = entriesOf(rule);
    ProposedWrite write;
    write.kind = WriteKind::Insert;
    write.key = { m_target.company, rule.item, rule.expense, rule.itemType };
    write.account = rule.account;
    write.counterAccount = rule.counterAccount;
    const RuleContext ruleContext = context(rule.itemType);
    EntryRules others(entries);
    if (const std::optional<Refusal> refusal
        = RuleCore::decide(write, ruleContext, m_masters, others)) {
        line.outcome = LineOutcome::Refused;
        line.message = RuleCore::toolsMessage(*refusal);
        for (const ItemEntry &other : std::as_const(entries))
            if (RuleCore::clashesWith(
                    *refusal, write, ruleContext, { other.expense, other.expenseType })) {
                line.details = other.line ? ImportTerms::clashWithLine(other.line, other.expense)
                                          : ImportTerms::clashWithStored(other.expense);
                break;
            }
        return;
    }
    entries.append({ rule.expense, expenseType(rule.expense), line.line });
}

// A changed line keeps its key: the screen's edit of the same rule.
void Checker::weighChanged(PreviewLine &line)
{
    const ImportedRule &rule = line.rule;
    ProposedWrite write;
    write.kind = WriteKind::Edit;
    write.key = { m_target.company, rule.item, rule.expense, rule.itemType };
    write.before = write.key;
    write.account = rule.account;
    write.counterAccount = rule.counterAccount;
    EntryRules others(entriesOf(rule));
    if (const std::optional<Refusal> refusal
        = RuleCore::decide(write, context(rule.itemType), m_masters, others)) {
        line.outcome = LineOutcome::Refused;
        line.message = RuleCore::toolsMessage(*refusal);
        line.changes.clear();
        return;
    }
    warnOfKeptFaults(line, write.codes());
}

// The faults the check finds in the rule as the line leaves it, which the line does not mend.
void Checker::warnOfKeptFaults(PreviewLine &line, const RuleCodes &codes)
{
    const ImportedRule &rule = line.rule;
    QList<ItemRule> others;
    for (const ItemEntry &entry : entriesOf(rule))
        if (entry.line == 0 && entry.expense != rule.expense)
            others << ItemRule { entry.expense, entry.expenseType };
    for (const StoredFault &fault :
        RuleCore::storedFaults(codes, others, context(rule.itemType), m_masters))
        line.warnings << ImportTerms::storedFault(fault.code, fault.message);
}

// Lists what would change in a stored rule and keeps its row on the line, where `modification`
// later finds the old values. No differences make the outcome Same, and `apply` sends nothing for
// it.
void Checker::compare(PreviewLine &line)
{
    const ImportedRule &rule = line.rule;
    const IncomingRule &incoming = line.incoming;
    line.stored = m_stored.value(keyOf(rule));
    const QVariantList &stored = line.stored;
    const auto differs = [&line](QStringView column, const QString &before, const QString &after) {
        if (before != after)
            line.changes << FieldChange { column.toString(), before, after };
    };
    differs(RuleColumns::account, storedText(stored.at(Account)), rule.account);
    differs(
        RuleColumns::counterAccount, storedText(stored.at(CounterAccount)), rule.counterAccount);
    // A column the file lacks leaves the stored value as it is.
    ImportedRule &written = line.rule;
    if (incoming.beneficiary) {
        const std::optional<double> before = storedNumber(stored.at(Beneficiary));
        // Comparing the optionals covers null: two unset values are equal, and a set one differs
        // from an unset one.
        if (before != rule.beneficiary)
            line.changes << FieldChange { RuleColumns::beneficiary.toString(), numberText(before),
                numberText(rule.beneficiary) };
    } else {
        written.beneficiary = storedNumber(stored.at(Beneficiary));
    }
    if (incoming.remarks)
        differs(RuleColumns::remarks, storedText(stored.at(Remarks)), rule.remarks);
    else
        written.remarks = storedText(stored.at(Remarks));
    line.outcome = line.changes.isEmpty() ? LineOutcome::Same : LineOutcome::Changed;
}

// Warns when a name given beside a code is not the master's, which hints at a code meant for
// something else. An empty name on either side is passed over, and the outcome is left alone.
void Checker::warnNames(PreviewLine &line)
{
    const ImportedRule &rule = line.rule;
    const IncomingRule &incoming = line.incoming;
    const RuleNames names
        = RuleCore::names({ rule.item, rule.expense, rule.account, rule.counterAccount },
            context(rule.itemType), m_masters);
    const auto check
        = [&line](QStringView column, const QString &given, const std::optional<QString> &master) {
              const QString name = master.value_or(QString()).trimmed();
              if (!given.isEmpty() && !name.isEmpty() && given != name)
                  line.warnings << ImportTerms::nameDiffers(column, given, name);
          };
    check(RuleColumns::itemName, incoming.itemName, names.item);
    check(RuleColumns::expenseName, incoming.expenseName, names.expense);
    check(RuleColumns::accountName, incoming.accountName, names.account);
    check(RuleColumns::counterAccountName, incoming.counterAccountName, names.counterAccount);
}

constexpr ProviderFlags keyFlags
    = ProviderFlag::InKey | ProviderFlag::InUpdate | ProviderFlag::InWhere;
constexpr ProviderFlags dataFlags = ProviderFlag::InUpdate | ProviderFlag::InWhere;

using RuleRecord::Column;

// Empty text is written as null, matching `storedText`, which reads null as empty.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant numberOrNull(const std::optional<double> &number)
{
    return number ? QVariant(*number) : QVariant();
}

UpdateField field(Column column, const QVariant &before, const QVariant &after)
{
    const RuleRecord::ColumnDefinition &definition = RuleRecord::of(column);
    return { definition.name.toString(), definition.type, definition.key ? keyFlags : dataFlags,
        before, after, true };
}

// The key fields of a stored rule and its stamp, by which a change finds it unchanged.
QList<UpdateField> storedKey(int company, const QVariantList &stored)
{
    const auto same = [](Column column, const QVariant &value) {
        const RuleRecord::ColumnDefinition &definition = RuleRecord::of(column);
        const ProviderFlags flags
            = definition.key ? keyFlags : ProviderFlags(ProviderFlag::InWhere);
        return UpdateField { definition.name.toString(), definition.type, flags, value, value,
            false };
    };
    return { same(Column::Company, company), same(Column::Item, stored.at(Item)),
        same(Column::Expense, stored.at(Expense)), same(Column::ItemType, stored.at(Letter)),
        same(Column::User, stored.at(User)), same(Column::Time, stored.at(Time)),
        same(Column::Operation, stored.at(Operation)) };
}

RowUpdate insertion(int company, const ImportedRule &rule, const AuditStamp &stamp)
{
    const QVariant none;
    return { UpdateKind::Insert,
        { field(Column::Company, none, company), field(Column::Item, none, rule.item),
            field(Column::Account, none, rule.account),
            field(Column::CounterAccount, none, textOrNull(rule.counterAccount)),
            field(Column::Expense, none, rule.expense),
            field(Column::ItemType, none, rule.itemType),
            field(Column::Beneficiary, none, numberOrNull(rule.beneficiary)),
            field(Column::Remarks, none, textOrNull(rule.remarks)),
            field(Column::User, none, stamp.user), field(Column::Time, none, stamp.time),
            field(Column::Operation, none, stamp.operation) } };
}

RowUpdate modification(int company, const PreviewLine &line, const AuditStamp &stamp)
{
    const QVariantList &stored = line.stored;
    const ImportedRule &rule = line.rule;
    RowUpdate update { UpdateKind::Modify, storedKey(company, stored) };
    // The stamp's fields, found as read, then written.
    for (UpdateField &stampField : update.fields)
        if (stampField.flags == ProviderFlags(ProviderFlag::InWhere)) {
            stampField.flags = dataFlags;
            stampField.changed = true;
        }
    update.fields[4].newValue = stamp.user;
    update.fields[5].newValue = stamp.time;
    update.fields[6].newValue = stamp.operation;
    for (const FieldChange &change : line.changes) {
        if (change.column == RuleColumns::account)
            update.fields << field(Column::Account, stored.at(Account), rule.account);
        else if (change.column == RuleColumns::counterAccount)
            update.fields << field(
                Column::CounterAccount, stored.at(CounterAccount), textOrNull(rule.counterAccount));
        else if (change.column == RuleColumns::beneficiary)
            update.fields << field(
                Column::Beneficiary, stored.at(Beneficiary), numberOrNull(rule.beneficiary));
        else if (change.column == RuleColumns::remarks)
            update.fields << field(Column::Remarks, stored.at(Remarks), textOrNull(rule.remarks));
    }
    return update;
}

} // namespace

RuleImport::RuleImport(DataProvider *provider)
    : m_provider(provider)
{ }

std::optional<ImportPreview> RuleImport::check(
    const ImportTarget &target, const QList<IncomingRule> &rules, const Progress &progress)
{
    return check(
        target,
        [&rules](const std::function<bool(const IncomingRule &)> &take) {
            for (const IncomingRule &rule : rules)
                if (!take(rule))
                    return;
        },
        {}, progress);
}

std::optional<ImportPreview> RuleImport::check(const ImportTarget &target,
    const IncomingRules &rules, const LineSink &sink, const Progress &progress)
{
    return Checker(m_provider, target).run(rules, sink, progress);
}

ApplyResult RuleImport::apply(const ImportPreview &preview, const Progress &progress)
{
    ApplyResult result;
    if (!preview.canApply()) {
        result.message
            = preview.refusal.isNull() ? ImportTerms::nothingWritten.toString() : preview.refusal;
        return result;
    }
    const RuleContext context { preview.company, QString(), preview.userCode,
        preview.clock ? preview.clock : [] { return QDateTime::currentDateTime(); } };
    const AuditStamp added = RuleCore::insertionStamp(context);
    const AuditStamp changed = RuleCore::editStamp(context);
    // One time for the whole apply, as one transaction writes it.
    AuditStamp changedAtOnce { changed.user, added.time, changed.operation };

    // The stored rules first, deleted or changed (each its row's lock), then the new ones (each
    // its item's lock), each part in key order: two applies at once take their locks in the same
    // order, whatever the order of their files.
    QList<std::pair<Key, RowUpdate>> stored;
    QList<std::pair<Key, RowUpdate>> inserted;
    for (const QVariantList &row : preview.replaced) {
        stored.append(
            { keyOf(row), RowUpdate { UpdateKind::Delete, storedKey(preview.company, row) } });
        ++result.removed;
    }
    for (const PreviewLine &line : preview.writes)
        if (line.outcome == LineOutcome::Changed) {
            stored.append(
                { keyOf(line.stored), modification(preview.company, line, changedAtOnce) });
            ++result.changed;
        } else if (line.outcome == LineOutcome::New) {
            inserted.append({ keyOf(line.rule), insertion(preview.company, line.rule, added) });
            ++result.added;
        }
    const auto inKeyOrder
        = [](const auto &a, const auto &b) { return writtenBefore(a.first, b.first); };
    std::stable_sort(stored.begin(), stored.end(), inKeyOrder);
    std::stable_sort(inserted.begin(), inserted.end(), inKeyOrder);
    QList<RowUpdate> updates;
    updates.reserve(stored.size() + inserted.size());
    for (const auto &[key, update] : std::as_const(stored))
        updates << update;
    for (const auto &[key, update] : std::as_const(inserted))
        updates << update;

    const DataProvider::ApplyProgress told = [&progress](qsizetype done, qsizetype total) {
        return !progress || progress(int(done), int(total));
    };
    // The history says whether an import or a copy wrote them.
    const WriteOrigin::Scope origin(preview.origin);
    try {
        if (!m_provider->applyUpdatesWithProgress(QStringLiteral("NM_ICIMP"), updates, told)) {
            result = ApplyResult { ApplyResult::Status::Cancelled,
                ImportTerms::cancelled.toString(), QString() };
            return result;
        }
    } catch (const Exception &error) {
        result = ApplyResult { ApplyResult::Status::Refused,
            ImportTerms::refusedByDatabase(error.message()), error.details() };
        return result;
    }
    result.status = ApplyResult::Status::Applied;
    result.message = ImportTerms::applied(result.added, result.changed, result.removed);
    return result;
}
