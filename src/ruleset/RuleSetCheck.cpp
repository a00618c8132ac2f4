#include "RuleSetCheck.h"

#include "BatchMasterLookup.h"
#include "DataProvider.h"
#include "RuleCore.h"
#include "RuleMessages.h"

#include <algorithm>
#include <tuple>

namespace {

// The columns every statement about stored rules returns, in this order.
const QString ruleColumns
    = QStringLiteral("R.COD_CONC, R.COD_GAST, R.COD_CUEN, R.COD_CTRP FROM NM_ICIMP R ");
const QString ofTheType
    = QStringLiteral("WHERE R.COD_EMPR = :P_COD_EMPR AND R.TIP_CONC = :P_TIP_CONC ");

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
QString missingCodeStatement(const ItemType &type)
{
    QString item;
    if (type.isCheckedAgainstMaster()) {
        item = type.master == ItemMaster::Concepts
            ? QStringLiteral(" OR NOT EXISTS (SELECT 1 FROM NM_CONCE C WHERE C.COD_EMPR = "
                             "R.COD_EMPR AND C.COD_CONC = R.COD_CONC AND C.COD_CONC > 0)")
            : QStringLiteral(" OR NOT EXISTS (SELECT 1 FROM NM_BEPRO B WHERE B.COD_EMPR = "
                             "R.COD_EMPR AND B.COD_PROV = R.COD_CONC AND B.IND_PROV = "
                             "R.TIP_CONC AND B.COD_PROV > 0)");
    }
    return QStringLiteral("SELECT ") + ruleColumns + ofTheType
        + QStringLiteral("AND (NOT EXISTS (SELECT 1 FROM NM_GACON G WHERE G.COD_EMPR = R.COD_EMPR "
                         "AND G.COD_GAST = R.COD_GAST AND G.COD_GAST > 0) OR NOT ")
        + existsAccount(QStringLiteral("COD_CUEN")) + QStringLiteral(" OR (NOT ") + noCounterAccount
        + QStringLiteral(" AND NOT ") + existsAccount(QStringLiteral("COD_CTRP"))
        + QStringLiteral(")") + item + QStringLiteral(")");
}

QString generalExpense(const QString &rule)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM NM_GACON G WHERE G.COD_EMPR = %1.COD_EMPR AND "
                          "G.COD_GAST = %1.COD_GAST AND G.TIP_GAST = 'G' AND G.COD_GAST > 0)")
        .arg(rule);
}

QString generalBesideOthersStatement()
{
    return QStringLiteral("SELECT ") + ruleColumns + ofTheType + QStringLiteral("AND ")
        + generalExpense(QStringLiteral("R"))
        + QStringLiteral(" AND EXISTS (SELECT 1 FROM NM_ICIMP O WHERE O.COD_EMPR = R.COD_EMPR "
                         "AND O.COD_CONC = R.COD_CONC AND O.TIP_CONC = R.TIP_CONC AND "
                         "O.COD_GAST <> R.COD_GAST)");
}

// The rules whose `column` is an account of the chart that a longer account of the same company
// begins with.
QString groupAccountStatement(const QString &column)
{
    return QStringLiteral("SELECT ") + ruleColumns + ofTheType
        + QStringLiteral("AND R.%1 IN (SELECT P.COD_CUEN FROM NM_CTACO P WHERE P.COD_EMPR = "
                         ":P_COD_EMPR AND LENGTH(P.COD_CUEN) > 0 AND EXISTS (SELECT 1 FROM "
                         "NM_CTACO D WHERE D.COD_EMPR = P.COD_EMPR AND LENGTH(D.COD_CUEN) > "
                         "LENGTH(P.COD_CUEN) AND SUBSTR(D.COD_CUEN, 1, LENGTH(P.COD_CUEN)) = "
                         "P.COD_CUEN))")
              .arg(column);
}

QString sameAccountStatement()
{
    return QStringLiteral("SELECT ") + ruleColumns + ofTheType + QStringLiteral("AND NOT ")
        + noCounterAccount + QStringLiteral(" AND R.COD_CUEN = R.COD_CTRP");
}

QString noCounterAccountStatement()
{
    return QStringLiteral("SELECT ") + ruleColumns + ofTheType + QStringLiteral("AND ")
        + noCounterAccount;
}

QString ruleOfItem(const QString &itemColumn)
{
    return QStringLiteral("SELECT 1 FROM NM_ICIMP R WHERE R.COD_EMPR = :P_COD_EMPR AND "
                          "R.COD_CONC = %1 AND R.TIP_CONC = :P_TIP_CONC")
        .arg(itemColumn);
}

// The items of the type's master (as the masters offer them) without any rule.
QString noRuleStatement(const ItemType &type)
{
    if (type.master == ItemMaster::Concepts)
        return QStringLiteral("SELECT M.COD_CONC FROM NM_CONCE M WHERE M.COD_EMPR = :P_COD_EMPR "
                              "AND M.COD_CONC > 0 AND NOT EXISTS (")
            + ruleOfItem(QStringLiteral("M.COD_CONC")) + QStringLiteral(")");
    return QStringLiteral("SELECT M.COD_PROV FROM NM_BEPRO M WHERE M.COD_EMPR = :P_COD_EMPR AND "
                          "M.COD_PROV > 0 AND M.IND_PROV = :P_TIP_CONC AND NOT EXISTS (")
        + ruleOfItem(QStringLiteral("M.COD_PROV")) + QStringLiteral(")");
}

// The items with rules for particular expenses and none for a general one, beside each
// particular expense of the company they have no rule for.
QString expenseWithoutRuleStatement()
{
    return QStringLiteral(
               "SELECT I.COD_CONC, E.COD_GAST FROM (SELECT DISTINCT R.COD_CONC FROM NM_ICIMP R ")
        + ofTheType
        + QStringLiteral("AND EXISTS (SELECT 1 FROM NM_GACON G WHERE G.COD_EMPR = R.COD_EMPR AND "
                         "G.COD_GAST = R.COD_GAST AND G.TIP_GAST = 'P' AND G.COD_GAST > 0)) I, "
                         "NM_GACON E WHERE E.COD_EMPR = :P_COD_EMPR AND E.TIP_GAST = 'P' AND "
                         "E.COD_GAST > 0 AND NOT EXISTS (")
        + ruleOfItem(QStringLiteral("I.COD_CONC"))
        + QStringLiteral(" AND R.COD_GAST = E.COD_GAST) AND NOT EXISTS (")
        + ruleOfItem(QStringLiteral("I.COD_CONC")) + QStringLiteral(" AND ")
        + generalExpense(QStringLiteral("R")) + QStringLiteral(")");
}

std::optional<int> codeOf(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional<int>(value.toInt());
}

// A stored rule as a statement above returns it.
struct StoredRule {
    std::optional<int> item;
    std::optional<int> expense;
    QString account;
    QString counterAccount;

    explicit StoredRule(const PacketRow &row)
        : item(codeOf(row.at(0)))
        , expense(codeOf(row.at(1)))
        , account(row.at(2).toString())
        , counterAccount(row.at(3).toString())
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
    Collector(DataProvider *provider, int company, RuleSetCheck::Progress progress, int total)
        : m_provider(provider)
        , m_company(company)
        , m_masters(provider)
        , m_progress(std::move(progress))
        , m_total(total)
    { }

    // The statements one item type costs.
    static constexpr int statementsPerType = 8;

    // False when the progress stopped the check part-way.
    bool checkType(const ItemType &type);
    QList<Finding> takeFindings() { return std::move(m_findings); }

private:
    DataPacket rowsOf(const QString &statement, const ItemType &type)
    {
        if (m_stopped)
            return {};
        DataPacket packet = m_provider->execute(statement,
            { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, m_company },
                { QStringLiteral("P_TIP_CONC"), FieldType::String, type.letterText() } });
        ++m_done;
        if (m_progress && !m_progress(m_done, m_total))
            m_stopped = true;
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
    void addRules(Severity severity, QStringView code, const ItemType &type,
        const QString &statement, Message message)
    {
        const DataPacket packet = rowsOf(statement, type);
        for (qsizetype r = 0; r < packet.rowCount(); ++r) {
            const StoredRule rule(packet.row(r));
            add(severity, code, type, rule.item, rule.expense, rule.account, rule.counterAccount,
                message(rule));
        }
    }
    std::optional<QString> firstMissing(const StoredRule &rule, const ItemType &type);

    DataProvider *m_provider;
    int m_company;
    BatchMasterLookup m_masters;
    RuleSetCheck::Progress m_progress;
    int m_total;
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

// The refusal the screen would give the rule, but for a missing counter-account: a rule without
// one is told so by a finding of its own, and its item is still checked.
std::optional<QString> Collector::firstMissing(const StoredRule &rule, const ItemType &type)
{
    RuleCodes codes = rule.codes();
    const RuleContext ruleContext = context(type);
    std::optional<Refusal> refusal = RuleCore::firstMissingCode(codes, ruleContext, m_masters);
    if (refusal && refusal->field == RuleField::CounterAccount
        && codes.counterAccount.trimmed().isEmpty()) {
        // The account was found: standing in for the counter-account, it lets the item be asked.
        codes.counterAccount = codes.account;
        refusal = RuleCore::firstMissingCode(codes, ruleContext, m_masters);
    }
    if (!refusal)
        return std::nullopt;
    return refusal->message;
}

bool Collector::checkType(const ItemType &type)
{
    const DataPacket missing = rowsOf(missingCodeStatement(type), type);
    for (qsizetype r = 0; r < missing.rowCount(); ++r) {
        const StoredRule rule(missing.row(r));
        if (const std::optional<QString> message = firstMissing(rule, type))
            add(Severity::Error, FindingTerms::masterCode, type, rule.item, rule.expense,
                rule.account, rule.counterAccount, *message);
    }
    addRules(Severity::Error, FindingTerms::noCounterAccountCode, type, noCounterAccountStatement(),
        [](const StoredRule &) { return FindingTerms::noCounterAccount.toString(); });
    addRules(Severity::Error, FindingTerms::generalBesideOthersCode, type,
        generalBesideOthersStatement(),
        [&type](const StoredRule &) { return FindingTerms::generalBesideOthers(type.ofItem); });
    addRules(Severity::Warning, FindingTerms::groupAccountCode, type,
        groupAccountStatement(QStringLiteral("COD_CUEN")),
        [](const StoredRule &rule) { return FindingTerms::groupAccount(rule.account); });
    addRules(Severity::Warning, FindingTerms::groupAccountCode, type,
        groupAccountStatement(QStringLiteral("COD_CTRP")), [](const StoredRule &rule) {
            return FindingTerms::groupAccount(rule.counterAccount, true);
        });
    addRules(Severity::Warning, FindingTerms::sameAccountCode, type, sameAccountStatement(),
        [](const StoredRule &rule) { return FindingTerms::sameAccount(rule.account); });

    const DataPacket uncovered = rowsOf(noRuleStatement(type), type);
    for (qsizetype r = 0; r < uncovered.rowCount(); ++r)
        add(Severity::Coverage, FindingTerms::noRuleCode, type, codeOf(uncovered.row(r).at(0)),
            std::nullopt, QString(), QString(), FindingTerms::noRule(type.ofItem));

    const DataPacket gaps = rowsOf(expenseWithoutRuleStatement(), type);
    for (qsizetype r = 0; r < gaps.rowCount(); ++r) {
        const std::optional<int> expense = codeOf(gaps.row(r).at(1));
        add(Severity::Coverage, FindingTerms::expenseWithoutRuleCode, type,
            codeOf(gaps.row(r).at(0)), expense, QString(), QString(),
            FindingTerms::expenseWithoutRule(type.ofItem, QString::number(expense.value_or(0))));
    }
    return !m_stopped;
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
    const int types = only ? 1 : int(ItemTypes::all.size());
    Collector collector(m_provider, company, progress, types * Collector::statementsPerType);
    for (const ItemType &type : ItemTypes::all)
        if (!only || only->kind == type.kind)
            if (!collector.checkType(type))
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
