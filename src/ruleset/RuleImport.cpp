#include "RuleImport.h"

#include "BatchMasterLookup.h"
#include "CodePage.h"
#include "DataProvider.h"
#include "Exceptions.h"
#include "ImportTerms.h"
#include "RuleCore.h"
#include "RuleMessages.h"
#include "TextFunctions.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace {

// The stored rules' columns, in the order `stored` of a preview line holds them.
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

const QString storedRules = QStringLiteral(
    "SELECT TIP_CONC, COD_CONC, COD_GAST, COD_CUEN, COD_CTRP, NIT_BENE, OBS_ERVA, ACT_USUA, "
    "ACT_HORA, ACT_ESTA FROM NM_ICIMP WHERE COD_EMPR = :P_COD_EMPR");

using RuleColumns::accountWidth;
using RuleColumns::remarksWidth;
using RuleColumns::userWidth;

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

QString storedText(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString().trimmed();
}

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
        code = value.toShort(&ok);
        if (!ok)
            return ImportTerms::notACode(column, value);
        return std::nullopt;
    }
    static std::optional<QString> text(QStringView column, const QString &value, int width)
    {
        const qsizetype bad = CodePage::firstNonWindows1252(value);
        if (bad >= 0)
            return ImportTerms::notWindows1252(column, value, characterAt(value, bad));
        if (value.size() > width)
            return ImportTerms::tooLong(column, value, width);
        return std::nullopt;
    }

    const IncomingRule &m_incoming;
};

// A rule of one item, stored or of the file, as the general/particular expense rule sees it.
struct ItemRule {
    int expense = 0;
    QString expenseType;
    int line = 0; // 0 for a stored rule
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
    static PreviewLine read(const IncomingRule &incoming);
    void checkLine(PreviewLine &line);
    void checkExpenseRule(PreviewLine &line, const QString &type);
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
    // The rules each item will have, by letter and item: those stored and those of the file.
    QHash<std::pair<QChar, int>, QList<ItemRule>> m_items;
};

std::optional<ImportPreview> Checker::run(const RuleImport::IncomingRules &rules,
    const RuleImport::LineSink &sink, const RuleImport::Progress &progress)
{
    ImportPreview preview;
    preview.company = m_target.company;
    preview.userCode = m_target.userCode;
    preview.clock = m_target.clock;
    const QString &user = m_target.userCode;
    if (user.size() > userWidth)
        preview.refusal = RuleMessages::userCodeTooLong(user, QStringLiteral("Usuario"), userWidth);
    else if (const qsizetype bad = CodePage::firstNonWindows1252(user); bad >= 0)
        preview.refusal = RuleMessages::userCodeNotWindows1252(
            user, characterAt(user, bad), QStringLiteral("Usuario"));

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

    // Every line's key is known before any line is weighed against the others; the lines
    // themselves are read again, not kept.
    int place = 0;
    rules([&](const IncomingRule &incoming) {
        const PreviewLine line = read(incoming);
        const Key key = keyOf(line.rule);
        if (line.outcome != LineOutcome::Refused && !m_firstLine.contains(key)) {
            m_firstLine.insert(key, { place, line.line });
            if (!m_stored.contains(key))
                m_items[{ key.letter, line.rule.item }].append(
                    { line.rule.expense, expenseType(line.rule.expense), line.line });
        }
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

// A line as its cells alone say: refused, or a new rule until it is weighed.
PreviewLine Checker::read(const IncomingRule &incoming)
{
    PreviewLine line;
    line.line = incoming.line;
    line.incoming = incoming;
    if (!incoming.refusal.isNull())
        line.message = incoming.refusal;
    else if (const std::optional<QString> refusal = LineReader(incoming).read(line.rule))
        line.message = *refusal;
    else
        line.outcome = LineOutcome::New;
    return line;
}

void Checker::checkLine(PreviewLine &line)
{
    const ImportedRule &rule = line.rule;
    const RuleCodes codes { rule.item, rule.expense, rule.account, rule.counterAccount };
    if (const std::optional<Refusal> refusal
        = RuleCore::firstMissingCode(codes, context(rule.itemType), m_masters)) {
        line.outcome = LineOutcome::Refused;
        line.message = refusal->message;
        return;
    }
    warnNames(line);
    if (m_stored.contains(keyOf(rule)))
        compare(line);
    else
        checkExpenseRule(line, expenseType(rule.expense));
}

// As the screen's check before inserting, with the file's other new rules counted as stored.
void Checker::checkExpenseRule(PreviewLine &line, const QString &type)
{
    const ImportedRule &rule = line.rule;
    const bool general = type == u"G";
    if (!general && type != u"P")
        return;
    const auto rules = m_items.constFind({ letterOf(rule.itemType), rule.item });
    if (rules == m_items.cend())
        return;
    for (const ItemRule &other : *rules) {
        if (other.line == line.line)
            continue;
        if (general || other.expenseType == u"G") {
            line.outcome = LineOutcome::Refused;
            line.message = general ? RuleMessages::generalExpenseTaken.toString()
                                   : RuleMessages::particularExpenseTaken.toString();
            line.details = other.line ? ImportTerms::clashWithLine(other.line, other.expense)
                                      : ImportTerms::clashWithStored(other.expense);
            return;
        }
    }
}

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

QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant numberOrNull(const std::optional<double> &number)
{
    return number ? QVariant(*number) : QVariant();
}

UpdateField field(const QString &name, FieldType type, ProviderFlags flags, const QVariant &before,
    const QVariant &after)
{
    return { name, type, flags, before, after, true };
}

// The key fields of a stored rule and its stamp, by which a change finds it unchanged.
QList<UpdateField> storedKey(int company, const QVariantList &stored)
{
    const auto same
        = [](const QString &name, FieldType type, ProviderFlags flags, const QVariant &value) {
              return UpdateField { name, type, flags, value, value, false };
          };
    return { same(QStringLiteral("COD_EMPR"), FieldType::SmallInt, keyFlags, company),
        same(QStringLiteral("COD_CONC"), FieldType::SmallInt, keyFlags, stored.at(Item)),
        same(QStringLiteral("COD_GAST"), FieldType::SmallInt, keyFlags, stored.at(Expense)),
        same(QStringLiteral("TIP_CONC"), FieldType::String, keyFlags, stored.at(Letter)),
        same(QStringLiteral("ACT_USUA"), FieldType::String, ProviderFlag::InWhere, stored.at(User)),
        same(QStringLiteral("ACT_HORA"), FieldType::DateTime, ProviderFlag::InWhere,
            stored.at(Time)),
        same(QStringLiteral("ACT_ESTA"), FieldType::String, ProviderFlag::InWhere,
            stored.at(Operation)) };
}

RowUpdate insertion(int company, const ImportedRule &rule, const AuditStamp &stamp)
{
    const QVariant none;
    return {
        UpdateKind::Insert,
        { field(QStringLiteral("COD_EMPR"), FieldType::SmallInt, keyFlags, none, company),
            field(QStringLiteral("COD_CONC"), FieldType::SmallInt, keyFlags, none, rule.item),
            field(QStringLiteral("COD_CUEN"), FieldType::String, dataFlags, none, rule.account),
            field(QStringLiteral("COD_CTRP"), FieldType::String, dataFlags, none,
                textOrNull(rule.counterAccount)),
            field(QStringLiteral("COD_GAST"), FieldType::SmallInt, keyFlags, none, rule.expense),
            field(QStringLiteral("TIP_CONC"), FieldType::String, keyFlags, none, rule.itemType),
            field(QStringLiteral("NIT_BENE"), FieldType::Float, dataFlags, none,
                numberOrNull(rule.beneficiary)),
            field(QStringLiteral("OBS_ERVA"), FieldType::String, dataFlags, none,
                textOrNull(rule.remarks)),
            field(QStringLiteral("ACT_USUA"), FieldType::String, dataFlags, none, stamp.user),
            field(QStringLiteral("ACT_HORA"), FieldType::DateTime, dataFlags, none, stamp.time),
            field(QStringLiteral("ACT_ESTA"), FieldType::String, dataFlags, none, stamp.operation) }
    };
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
            update.fields << field(
                "COD_CUEN", FieldType::String, dataFlags, stored.at(Account), rule.account);
        else if (change.column == RuleColumns::counterAccount)
            update.fields << field(QStringLiteral("COD_CTRP"), FieldType::String, dataFlags,
                stored.at(CounterAccount), textOrNull(rule.counterAccount));
        else if (change.column == RuleColumns::beneficiary)
            update.fields << field(QStringLiteral("NIT_BENE"), FieldType::Float, dataFlags,
                stored.at(Beneficiary), numberOrNull(rule.beneficiary));
        else if (change.column == RuleColumns::remarks)
            update.fields << field(QStringLiteral("OBS_ERVA"), FieldType::String, dataFlags,
                stored.at(Remarks), textOrNull(rule.remarks));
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
