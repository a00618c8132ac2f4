#include "RuleSetCheck.h"

#include "BatchMasterLookup.h"
#include "DataProvider.h"
#include "RuleCore.h"
#include "RuleRecord.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <tuple>

namespace {

// The item types a check covers, and how its statements name them: their letters are constants
// of the item-type table, never outside input.
struct Scope {
    QList<const ItemType *> types;

    QString letters(bool (*belongs)(const ItemType &) = nullptr) const
    {
        QStringList quoted;
        for (const ItemType *type : types)
            if (!belongs || belongs(*type))
                quoted << QStringLiteral("'%1'").arg(type->letterText());
        return quoted.join(QStringLiteral(", "));
    }
};

bool isCheckedConcept(const ItemType &type)
{
    return type.isCheckedAgainstMaster() && type.master == ItemMaster::Concepts;
}

bool isCheckedBeneficiary(const ItemType &type)
{
    return type.isCheckedAgainstMaster() && type.master == ItemMaster::Beneficiaries;
}

bool isConcept(const ItemType &type)
{
    return type.master == ItemMaster::Concepts;
}

bool isBeneficiary(const ItemType &type)
{
    return type.master == ItemMaster::Beneficiaries;
}

// The columns every statement about stored rules returns, in this order, and the rules it reads.
QString rulesOf(const Scope &scope)
{
    return QStringLiteral("SELECT R.TIP_CONC, R.COD_CONC, R.COD_GAST, R.COD_CUEN, R.COD_CTRP FROM "
                          "NM_ICIMP R WHERE R.COD_EMPR = :P_COD_EMPR AND R.TIP_CONC IN (%1) ")
        .arg(scope.letters());
}

// A counter-account of blanks is as good as none.
const QString noCounterAccount = QStringLiteral("TRIM(COALESCE(R.COD_CTRP, '')) = ''");

QString existsAccount(const QString &column)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM NM_CTACO A WHERE A.COD_EMPR = R.COD_EMPR AND "
                          "A.COD_CUEN = R.%1)")
        .arg(column);
}

// The rules with a code missing from its master as the masters offer them (codes of 0 or below
// never are). Which code the screen would name first is the rule core's to say.
QString missingCodeStatement(const Scope &scope)
{
    QString items;
    const QString concepts = scope.letters(isCheckedConcept);
    if (!concepts.isEmpty())
        items += QStringLiteral(" OR (R.TIP_CONC IN (%1) AND NOT EXISTS (SELECT 1 FROM NM_CONCE C "
                                "WHERE C.COD_EMPR = R.COD_EMPR AND C.COD_CONC = R.COD_CONC AND "
                                "C.COD_CONC > 0))")
                     .arg(concepts);
    const QString beneficiaries = scope.letters(isCheckedBeneficiary);
    if (!beneficiaries.isEmpty())
        items += QStringLiteral(" OR (R.TIP_CONC IN (%1) AND NOT EXISTS (SELECT 1 FROM NM_BEPRO B "
                                "WHERE B.COD_EMPR = R.COD_EMPR AND B.COD_PROV = R.COD_CONC AND "
                                "B.IND_PROV = R.TIP_CONC AND B.COD_PROV > 0))")
                     .arg(beneficiaries);
    return rulesOf(scope)
        + QStringLiteral("AND (NOT EXISTS (SELECT 1 FROM NM_GACON G WHERE G.COD_EMPR = R.COD_EMPR "
                         "AND G.COD_GAST = R.COD_GAST AND G.COD_GAST > 0) OR NOT ")
        + existsAccount(QStringLiteral("COD_CUEN")) + QStringLiteral(" OR (NOT ") + noCounterAccount
        + QStringLiteral(" AND NOT ") + existsAccount(QStringLiteral("COD_CTRP"))
        + QStringLiteral(")") + items + QStringLiteral(")");
}

QString generalExpense(const QString &rule)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM NM_GACON G WHERE G.COD_EMPR = %1.COD_EMPR AND "
                          "G.COD_GAST = %1.COD_GAST AND G.TIP_GAST = 'G' AND G.COD_GAST > 0)")
        .arg(rule);
}

// Every rule of the items that have a rule with a general expense and another rule: the rules
// the rule core weighs for a general expense beside others, item by item.
QString generalBesideOthersStatement(const Scope &scope)
{
    return rulesOf(scope)
        + QStringLiteral("AND EXISTS (SELECT 1 FROM NM_ICIMP O WHERE O.COD_EMPR = R.COD_EMPR "
                         "AND O.COD_CONC = R.COD_CONC AND O.TIP_CONC = R.TIP_CONC AND "
                         "O.COD_GAST <> R.COD_GAST) AND EXISTS (SELECT 1 FROM NM_ICIMP X WHERE "
                         "X.COD_EMPR = R.COD_EMPR AND X.COD_CONC = R.COD_CONC AND X.TIP_CONC = "
                         "R.TIP_CONC AND ")
        + generalExpense(QStringLiteral("X")) + QStringLiteral(")");
}

// The accounts of the chart that a longer account of the same company begins with. Each account
// asks for its shorter beginnings by key, rather than every account asking every other one.
QString groupAccounts()
{
    QStringList lengths;
    // One shorter than the widest account code.
    for (int length = 1; length < RuleRecord::width(RuleRecord::Column::Account); ++length)
        lengths << QStringLiteral("SELECT %1 AS N").arg(length);
    return QStringLiteral("SELECT P.COD_CUEN FROM NM_CTACO D, (%1) L, NM_CTACO P WHERE "
                          "D.COD_EMPR = :P_COD_EMPR AND L.N < LENGTH(D.COD_CUEN) AND P.COD_EMPR = "
                          "D.COD_EMPR AND P.COD_CUEN = SUBSTR(D.COD_CUEN, 1, L.N)")
        .arg(lengths.join(QStringLiteral(" UNION ALL ")));
}

// The rules whose `column` is a group account.
QString groupAccountStatement(const Scope &scope, const QString &column)
{
    return rulesOf(scope) + QStringLiteral("AND R.%1 IN (%2)").arg(column, groupAccounts());
}

QString sameAccountStatement(const Scope &scope)
{
    return rulesOf(scope) + QStringLiteral("AND NOT ") + noCounterAccount
        + QStringLiteral(" AND R.COD_CUEN = R.COD_CTRP");
}

QString noCounterAccountStatement(const Scope &scope)
{
    return rulesOf(scope) + QStringLiteral("AND ") + noCounterAccount;
}

QString ruleOfItem(const QString &letter, const QString &item)
{
    return QStringLiteral("SELECT 1 FROM NM_ICIMP R WHERE R.COD_EMPR = :P_COD_EMPR AND "
                          "R.COD_CONC = %1 AND R.TIP_CONC = %2")
        .arg(item, letter);
}

// The items of the masters (as the masters offer them) without any rule: letter and code. Null
// when the scope holds no such item type.
QString noRuleStatement(const Scope &scope)
{
    QStringList parts;
    for (const ItemType *type : scope.types)
        if (isConcept(*type))
            parts << QStringLiteral("SELECT '%1', M.COD_CONC FROM NM_CONCE M WHERE M.COD_EMPR = "
                                    ":P_COD_EMPR AND M.COD_CONC > 0 AND NOT EXISTS (%2)")
                         .arg(type->letterText(),
                             ruleOfItem(QStringLiteral("'%1'").arg(type->letterText()),
                                 QStringLiteral("M.COD_CONC")));
    const QString beneficiaries = scope.letters(isBeneficiary);
    if (!beneficiaries.isEmpty())
        parts << QStringLiteral("SELECT M.IND_PROV, M.COD_PROV FROM NM_BEPRO M WHERE M.COD_EMPR = "
                                ":P_COD_EMPR AND M.COD_PROV > 0 AND M.IND_PROV IN (%1) AND NOT "
                                "EXISTS (%2)")
                     .arg(beneficiaries,
                         ruleOfItem(QStringLiteral("M.IND_PROV"), QStringLiteral("M.COD_PROV")));
    return parts.join(QStringLiteral(" UNION ALL "));
}

// The items with rules for particular expenses and none for a general one, as the two
// statements below read them. Each item is asked for a general rule once, not once per rule or
// per expense.
QString gapItemsOf(const Scope &scope)
{
    return QStringLiteral("SELECT T.TIP_CONC, T.COD_CONC, T.COVERED FROM (SELECT R.TIP_CONC, "
                          "R.COD_CONC, COUNT(DISTINCT R.COD_GAST) AS COVERED FROM NM_ICIMP R, "
                          "NM_GACON G WHERE R.COD_EMPR = :P_COD_EMPR AND R.TIP_CONC IN (%1) AND "
                          "G.COD_EMPR = R.COD_EMPR AND G.COD_GAST = R.COD_GAST AND G.TIP_GAST = "
                          "'P' AND G.COD_GAST > 0 GROUP BY R.TIP_CONC, R.COD_CONC) T WHERE NOT "
                          "EXISTS (")
               .arg(scope.letters())
        + ruleOfItem(QStringLiteral("T.TIP_CONC"), QStringLiteral("T.COD_CONC"))
        + QStringLiteral(" AND ") + generalExpense(QStringLiteral("R")) + QStringLiteral(")");
}

const QString particularExpenses = QStringLiteral(
    "NM_GACON E WHERE E.COD_EMPR = :P_COD_EMPR AND E.TIP_GAST = 'P' AND E.COD_GAST > 0");

// Those items, each with how many particular expenses of the company it has no rule for:
// letter, item and count. The count is the company's particular expenses less those the item's
// rules name, so that no item is paired with every expense.
QString expenseGapCountStatement(const Scope &scope)
{
    return QStringLiteral("SELECT I.TIP_CONC, I.COD_CONC, (SELECT COUNT(*) FROM %1) - I.COVERED "
                          "FROM (%2) I")
        .arg(particularExpenses, gapItemsOf(scope));
}

// Those of the items that `listed` (a condition on I.TIP_CONC and I.COD_CONC) lets through,
// beside each particular expense of the company they have no rule for: letter, item and expense.
QString expenseWithoutRuleStatement(const Scope &scope, const QString &listed)
{
    return QStringLiteral("SELECT I.TIP_CONC, I.COD_CONC, E.COD_GAST FROM (%1) I, %2 AND (%3) "
                          "AND NOT EXISTS (")
               .arg(gapItemsOf(scope), particularExpenses, listed)
        + ruleOfItem(QStringLiteral("I.TIP_CONC"), QStringLiteral("I.COD_CONC"))
        + QStringLiteral(" AND R.COD_GAST = E.COD_GAST)");
}

std::optional<int> codeOf(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional<int>(value.toInt());
}

// A stored rule as a statement above returns it.
struct StoredRule {
    const ItemType *type; // one of the scope's: the statements read no other letter
    std::optional<int> item;
    std::optional<int> expense;
    QString account;
    QString counterAccount;

    explicit StoredRule(const PacketRow &row)
        : type(ItemTypes::find(row.at(0).toString()))
        , item(codeOf(row.at(1)))
        , expense(codeOf(row.at(2)))
        , account(row.at(3).toString())
        , counterAccount(row.at(4).toString())
    { }

    RuleCodes codes() const
    {
        // As the screen posts them: an empty number is 0, an empty account the empty text.
        return { item.value_or(0), expense.value_or(0),
            account.isNull() ? QStringLiteral("") : account,
            counterAccount.isNull() ? QStringLiteral("") : counterAccount };
    }
};

class Collector {
public:
    Collector(DataProvider *provider, int company, Scope scope, RuleSetCheck::Progress progress,
        QString ruleTable)
        : m_provider(provider)
        , m_ruleTable(std::move(ruleTable))
        , m_company(company)
        , m_scope(std::move(scope))
        , m_masters(provider)
        , m_progress(std::move(progress))
    { }

    // The statements a check costs, whatever its item types.
    static constexpr int statements = 9;

    // False when the progress stopped the check part-way.
    bool check();
    QList<Finding> takeFindings() { return std::move(m_findings); }

private:
    DataPacket rowsOf(const QString &statement)
    {
        if (m_stopped)
            return {};
        // Every statement names the rules' table as FROM NM_ICIMP and an alias.
        const QString text = m_ruleTable.isEmpty()
            ? statement
            : QString(statement).replace(
                QStringLiteral("FROM NM_ICIMP "), QStringLiteral("FROM %1 ").arg(m_ruleTable));
        DataPacket packet = m_provider->execute(
            text, { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, m_company } });
        ++m_done;
        // A stopped check shows nothing: rows read before the stop are not named either.
        if (m_progress && !m_progress(m_done, statements)) {
            m_stopped = true;
            return {};
        }
        return packet;
    }
    RuleContext context(const ItemType &type) const
    {
        return { m_company, type.letterText(), QString() };
    }
    void add(Severity severity, QStringView code, const ItemType &type, std::optional<int> item,
        std::optional<int> expense, const QString &account, const QString &counterAccount,
        const QString &message);
    template <class Message>
    void addRules(Severity severity, QStringView code, const QString &statement, Message message)
    {
        const DataPacket packet = rowsOf(statement);
        for (qsizetype r = 0; r < packet.rowCount(); ++r) {
            const StoredRule rule(packet.row(r));
            add(severity, code, *rule.type, rule.item, rule.expense, rule.account,
                rule.counterAccount, message(rule));
        }
    }
    void addFault(const StoredRule &rule, const std::optional<StoredFault> &fault);
    void addExpenseGaps();

    DataProvider *m_provider;
    QString m_ruleTable; // empty for NM_ICIMP
    int m_company;
    Scope m_scope;
    BatchMasterLookup m_masters;
    RuleSetCheck::Progress m_progress;
    int m_done = 0;
    bool m_stopped = false;
    QList<Finding> m_findings;
};

void Collector::add(Severity severity, QStringView code, const ItemType &type,
    std::optional<int> item, std::optional<int> expense, const QString &account,
    const QString &counterAccount, const QString &message)
{
    const RuleNames names
        = RuleCore::names({ item, expense, std::nullopt, std::nullopt }, context(type), m_masters);
    // A master without the row names nothing.
    const auto present = [](const std::optional<QString> &name) {
        return name && !name->isEmpty() ? *name : QString();
    };
    m_findings.append({ severity, code.toString(), type.letterText(), item, present(names.item),
        expense, present(names.expense), account, counterAccount, message });
}

void Collector::addFault(const StoredRule &rule, const std::optional<StoredFault> &fault)
{
    if (fault)
        add(Severity::Error, fault->code, *rule.type, rule.item, rule.expense, rule.account,
            rule.counterAccount, fault->message);
}

bool Collector::check()
{
    // The statements pick the rules that may be at fault; the rule core says which are.
    const DataPacket missing = rowsOf(missingCodeStatement(m_scope));
    for (qsizetype r = 0; r < missing.rowCount(); ++r) {
        const StoredRule rule(missing.row(r));
        addFault(rule, RuleCore::missingCode(rule.codes(), context(*rule.type), m_masters));
    }
    const DataPacket uncountered = rowsOf(noCounterAccountStatement(m_scope));
    for (qsizetype r = 0; r < uncountered.rowCount(); ++r) {
        const StoredRule rule(uncountered.row(r));
        addFault(rule, RuleCore::emptyCounterAccount(rule.codes(), context(*rule.type), m_masters));
    }
    const DataPacket besideGeneral = rowsOf(generalBesideOthersStatement(m_scope));
    QHash<std::pair<QString, int>, QList<ItemRule>> items;
    for (qsizetype r = 0; r < besideGeneral.rowCount(); ++r) {
        const StoredRule rule(besideGeneral.row(r));
        const int expense = rule.expense.value_or(0);
        items[{ rule.type->letterText(), rule.item.value_or(0) }].append(
            { expense, m_masters.expense(m_company, expense).value_or(ExpenseRow {}).type });
    }
    for (qsizetype r = 0; r < besideGeneral.rowCount(); ++r) {
        const StoredRule rule(besideGeneral.row(r));
        const int expense = rule.expense.value_or(0);
        QList<ItemRule> others;
        std::optional<QString> type;
        for (const ItemRule &other :
            items.value({ rule.type->letterText(), rule.item.value_or(0) }))
            if (other.expense == expense)
                type = other.expenseType;
            else
                others << other;
        addFault(rule,
            RuleCore::generalBesideOthers(type.value_or(QString()), others, context(*rule.type)));
    }
    addRules(Severity::Warning, FindingTerms::groupAccountCode,
        groupAccountStatement(m_scope, QStringLiteral("COD_CUEN")),
        [](const StoredRule &rule) { return FindingTerms::groupAccount(rule.account); });
    addRules(Severity::Warning, FindingTerms::groupAccountCode,
        groupAccountStatement(m_scope, QStringLiteral("COD_CTRP")), [](const StoredRule &rule) {
            return FindingTerms::groupAccount(rule.counterAccount, true);
        });
    addRules(Severity::Warning, FindingTerms::sameAccountCode, sameAccountStatement(m_scope),
        [](const StoredRule &rule) { return FindingTerms::sameAccount(rule.account); });

    const DataPacket uncovered = rowsOf(noRuleStatement(m_scope));
    for (qsizetype r = 0; r < uncovered.rowCount(); ++r) {
        const ItemType &type = *ItemTypes::find(uncovered.row(r).at(0).toString());
        add(Severity::Coverage, FindingTerms::noRuleCode, type, codeOf(uncovered.row(r).at(1)),
            std::nullopt, QString(), QString(), FindingTerms::noRule(type.ofItem));
    }

    addExpenseGaps();
    return !m_stopped;
}

void Collector::addExpenseGaps()
{
    // Items times expenses can be hundreds of millions: the items' gaps are named one by one as
    // long as each item's fit whole within the limit, in the order of the listing; every later
    // item is told once, with its count.
    struct GapItem {
        const ItemType *type;
        int item;
        qint64 expenses;
        auto order() const { return std::pair(ItemTypes::indexOf(*type), item); }
    };
    const DataPacket counts = rowsOf(expenseGapCountStatement(m_scope));
    QList<GapItem> items;
    for (qsizetype r = 0; r < counts.rowCount(); ++r)
        if (const qint64 expenses = counts.row(r).at(2).toLongLong(); expenses > 0)
            items.append({ ItemTypes::find(counts.row(r).at(0).toString()),
                counts.row(r).at(1).toInt(), expenses });
    std::sort(items.begin(), items.end(),
        [](const GapItem &a, const GapItem &b) { return a.order() < b.order(); });
    qsizetype named = 0;
    qint64 namedExpenses = 0;
    while (named < items.size()
        && namedExpenses + items.at(named).expenses <= RuleSetCheck::namedExpenseGaps)
        namedExpenses += items.at(named++).expenses;

    // The named items are a first stretch of that order: the statement reads no item past it.
    QString listed = QStringLiteral("1 = 0");
    QSet<std::pair<QString, int>> namedItems;
    if (named > 0) {
        const GapItem &last = items.at(named - 1);
        QStringList before;
        for (const ItemType *type : std::as_const(m_scope.types))
            if (ItemTypes::indexOf(*type) < ItemTypes::indexOf(*last.type))
                before << QStringLiteral("'%1'").arg(type->letterText());
        listed = QStringLiteral("I.TIP_CONC = '%1' AND I.COD_CONC <= %2")
                     .arg(last.type->letterText(), QString::number(last.item));
        if (!before.isEmpty())
            listed += QStringLiteral(" OR I.TIP_CONC IN (%1)").arg(before.join(u", "));
        for (qsizetype i = 0; i < named; ++i)
            namedItems.insert({ items.at(i).type->letterText(), items.at(i).item });
    }
    const DataPacket gaps = rowsOf(expenseWithoutRuleStatement(m_scope, listed));
    for (qsizetype r = 0; r < gaps.rowCount(); ++r) {
        const ItemType &type = *ItemTypes::find(gaps.row(r).at(0).toString());
        const std::optional<int> item = codeOf(gaps.row(r).at(1));
        // Only the items counted above: the rules may have changed between the statements.
        if (!namedItems.contains({ type.letterText(), item.value_or(0) }))
            continue;
        const std::optional<int> expense = codeOf(gaps.row(r).at(2));
        add(Severity::Coverage, FindingTerms::expenseWithoutRuleCode, type, item, expense,
            QString(), QString(),
            FindingTerms::expenseWithoutRule(type.ofItem, QString::number(expense.value_or(0))));
    }
    if (m_stopped)
        return;
    for (qsizetype i = named; i < items.size(); ++i)
        add(Severity::Coverage, FindingTerms::expenseWithoutRuleCode, *items.at(i).type,
            items.at(i).item, std::nullopt, QString(), QString(),
            FindingTerms::expensesWithoutRule(items.at(i).type->ofItem, items.at(i).expenses));
}

} // namespace

RuleSetCheck::RuleSetCheck(DataProvider *provider)
    : m_provider(provider)
{ }

QList<Finding> RuleSetCheck::run(int company, const ItemType *only)
{
    return *run(company, only, Progress());
}

std::optional<QList<Finding>> RuleSetCheck::run(
    int company, const ItemType *only, const Progress &progress)
{
    Scope scope;
    for (const ItemType &type : ItemTypes::all)
        if (!only || only->kind == type.kind)
            scope.types << &type;
    Collector collector(m_provider, company, std::move(scope), progress, m_ruleTable);
    if (!collector.check())
        return std::nullopt;
    QList<Finding> findings = collector.takeFindings();
    const auto order = [](const Finding &finding) {
        return std::tuple(int(finding.severity),
            ItemTypes::indexOf(*ItemTypes::find(finding.itemType)), finding.itemCode.value_or(0),
            finding.expenseCode.value_or(0));
    };
    // Stable: the findings of one rule keep the order they were asked in.
    std::stable_sort(findings.begin(), findings.end(),
        [&order](const Finding &a, const Finding &b) { return order(a) < order(b); });
    return findings;
}

namespace RuleSetFindings {

int count(const QList<Finding> &findings, Severity severity)
{
    return int(std::count_if(findings.cbegin(), findings.cend(),
        [severity](const Finding &finding) { return finding.severity == severity; }));
}

} // namespace RuleSetFindings
