/*
 * Turns the rules one company holds into the lines an import into another company reads. The
 * private lines() reads the source's rules with their masters' names, keeps the requested types,
 * sorts them, loads the target's masters, and then maps each code or looks it up there. The public
 * lines() and missingCodes() run that same walk and differ only in the list they collect, so a
 * code reported missing is also one that gives its rule a refusal. check() hands the lines to
 * RuleImport and attaches the suggestions to the preview; nothing is written here.
 */
#include "RuleCopy.h"

#include "DataProvider.h"
#include "ImportTerms.h"

#include <QHash>

#include <algorithm>
#include <tuple>

namespace {

// The source's rules with the names its masters give them.
const QString sourceRules = QStringLiteral(
    "SELECT A.TIP_CONC, A.COD_CONC, A.COD_GAST, A.COD_CUEN, A.COD_CTRP, A.NIT_BENE, A.OBS_ERVA, "
    "C.NOM_CONC, B.NOM_PROV, G.NOM_GAST, K.NOM_CUEN, Q.NOM_CUEN FROM NM_ICIMP A "
    "LEFT JOIN NM_CONCE C ON C.COD_EMPR = A.COD_EMPR AND C.COD_CONC = A.COD_CONC "
    "LEFT JOIN NM_BEPRO B ON B.COD_EMPR = A.COD_EMPR AND B.COD_PROV = A.COD_CONC "
    "AND B.IND_PROV = A.TIP_CONC "
    "LEFT JOIN NM_GACON G ON G.COD_EMPR = A.COD_EMPR AND G.COD_GAST = A.COD_GAST "
    "LEFT JOIN NM_CTACO K ON K.COD_EMPR = A.COD_EMPR AND K.COD_CUEN = A.COD_CUEN "
    "LEFT JOIN NM_CTACO Q ON Q.COD_EMPR = A.COD_EMPR AND Q.COD_CUEN = A.COD_CTRP "
    "WHERE A.COD_EMPR = :P_COD_EMPR");

// Each master's codes in the target as the masters offer them (codes of 0 or below never are),
// with their names: master, code, name.
const QString targetMasters = QStringLiteral(
    "SELECT 'cuenta', COD_CUEN, NOM_CUEN FROM NM_CTACO WHERE COD_EMPR = :P_COD_EMPR "
    "UNION ALL SELECT 'gasto', CAST(COD_GAST AS VARCHAR(6)), NOM_GAST FROM NM_GACON WHERE "
    "COD_EMPR = :P_COD_EMPR AND COD_GAST > 0 "
    "UNION ALL SELECT 'concepto', CAST(COD_CONC AS VARCHAR(6)), NOM_CONC FROM NM_CONCE WHERE "
    "COD_EMPR = :P_COD_EMPR AND COD_CONC > 0 "
    "UNION ALL SELECT IND_PROV, CAST(COD_PROV AS VARCHAR(6)), NOM_PROV FROM NM_BEPRO WHERE "
    "COD_EMPR = :P_COD_EMPR AND COD_PROV > 0");

QString text(const QVariant &value)
{
    // Trimmed because the result serves as a hash key and is compared with other codes: "12 " and
    // "12" have to be the same code. NULL stays a null string.
    return value.isNull() ? QString() : value.toString().trimmed();
}

// A name as people tell names apart: without case, accents or extra blanks.
QString normalized(const QString &name)
{
    // Form D splits an accented letter into its base and a combining mark, which the loop below
    // then drops: " Nómina  Básica" ends as "nomina basica".
    const QString decomposed = name.normalized(QString::NormalizationForm_D);
    QString plain;
    plain.reserve(decomposed.size());
    for (QChar character : decomposed)
        if (character.category() != QChar::Mark_NonSpacing)
            plain += character;
    return plain.simplified().toCaseFolded();
}

// The target's masters, read once by a single statement and then answered from memory, so that
// checking a copy's codes costs no query per rule.
class TargetMasters {
public:
    TargetMasters(DataProvider *provider, int company)
    {
        const DataPacket packet = provider->execute(
            targetMasters, { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, company } });
        for (qsizetype r = 0; r < packet.rowCount(); ++r) {
            const PacketRow row = packet.row(r);
            const std::optional<CodeRemap::Master> master = masterOf(text(row.at(0)));
            // A row whose first column names no known master is left out, and its code then counts
            // as missing.
            if (!master)
                continue;
            Codes &codes = m_codes[std::size_t(*master)];
            const QString code = text(row.at(1));
            const QString name = text(row.at(2));
            codes.names.insert(code, name);
            // A code without a name still exists for has() but can't be suggested. When several
            // codes share a normalized name, the one read last replaces the others.
            if (!name.isEmpty())
                codes.byName.insert(normalized(name), code);
        }
    }

    bool has(CodeRemap::Master master, const QString &code) const
    {
        return m_codes[std::size_t(master)].names.contains(code);
    }
    // The target's code with the same name as `name`; null for none.
    QString namedAs(CodeRemap::Master master, const QString &name) const
    {
        // A null result means no namesake; the caller tests isNull() to decide whether there is
        // anything to suggest.
        return name.isEmpty() ? QString()
                              : m_codes[std::size_t(master)].byName.value(normalized(name));
    }
    // The name as the master spells it; the normalized form serves only as a key.
    QString name(CodeRemap::Master master, const QString &code) const
    {
        return m_codes[std::size_t(master)].names.value(code);
    }

private:
    // The beneficiaries' masters come by their indicator, the item type's letter.
    static std::optional<CodeRemap::Master> masterOf(const QString &name)
    {
        // Item types are tried first, since the statement's beneficiary rows carry a letter where
        // the other rows carry a master's word.
        if (const ItemType *type = ItemTypes::find(name))
            return CodeRemap::itemMaster(*type);
        return CodeRemap::masterNamed(name);
    }

    // `names` goes from code to name, `byName` from normalized name back to code.
    struct Codes {
        QHash<QString, QString> names;
        QHash<QString, QString> byName;
    };
    // Indexed by the numeric value of CodeRemap::Master, so each master's value must stay between
    // 0 and 5; a new master needs a larger array.
    std::array<Codes, 6> m_codes;
};

} // namespace

RuleCopy::RuleCopy(DataProvider *provider)
    : m_provider(provider)
{ }

QList<IncomingRule> RuleCopy::lines(const CopyRequest &request, QList<CodeSuggestion> *suggestions)
{
    return lines(request, suggestions, nullptr);
}

QList<MissingCode> RuleCopy::missingCodes(const CopyRequest &request)
{
    // Without a suggestions list the walk only gathers the missing codes; the translated lines are
    // discarded.
    QList<MissingCode> missing;
    lines(request, nullptr, &missing);
    return missing;
}

int RuleCopy::storedRuleCount(int company, const QList<const ItemType *> &types)
{
    const DataPacket packet = m_provider->execute(
        QStringLiteral("SELECT TIP_CONC, COUNT(*) FROM NM_ICIMP WHERE COD_EMPR = :P_COD_EMPR "
                       "GROUP BY TIP_CONC"),
        { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, company } });
    // One row comes per type letter, and the wanted ones are added up: 120 rules of one type and
    // 30 of another give 150 when `types` is empty. Letters that match no item type are not
    // counted.
    int count = 0;
    for (qsizetype r = 0; r < packet.rowCount(); ++r) {
        const ItemType *type = ItemTypes::find(text(packet.row(r).at(0)));
        if (type
            && (types.isEmpty()
                || std::any_of(types.cbegin(), types.cend(),
                    [type](const ItemType *wanted) { return wanted->kind == type->kind; })))
            count += packet.row(r).at(1).toInt();
    }
    return count;
}

QList<IncomingRule> RuleCopy::lines(
    const CopyRequest &request, QList<CodeSuggestion> *suggestions, QList<MissingCode> *missing)
{
    // Types match by kind, not by address. A null type, from a letter the table doesn't know, is
    // never copied.
    const auto copied = [&request](const ItemType *type) {
        return type
            && (request.types.isEmpty()
                || std::any_of(request.types.cbegin(), request.types.cend(),
                    [type](const ItemType *wanted) { return wanted->kind == type->kind; }));
    };
    const DataPacket packet = m_provider->execute(
        sourceRules, { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, request.source } });
    // Filtering has to come before the sort: the sort key and the loop below dereference
    // ItemTypes::find() without testing it.
    QList<PacketRow> rows;
    for (qsizetype r = 0; r < packet.rowCount(); ++r)
        if (copied(ItemTypes::find(text(packet.row(r).at(0)))))
            rows << packet.row(r);
    // Codes are compared as numbers, so item 9 comes before item 10, which text order would
    // reverse.
    const auto order = [](const PacketRow &row) {
        return std::tuple(ItemTypes::indexOf(*ItemTypes::find(text(row.at(0)))), row.at(1).toInt(),
            row.at(2).toInt());
    };
    std::sort(rows.begin(), rows.end(),
        [&order](const PacketRow &a, const PacketRow &b) { return order(a) < order(b); });

    const TargetMasters target(m_provider, request.target.company);
    // Used as sets, keyed by master and code: an account missing from 40 rules refuses all 40 but
    // is suggested and listed once.
    QHash<std::pair<int, QString>, bool> suggested;
    QHash<std::pair<int, QString>, bool> listed;
    QList<IncomingRule> lines;
    for (const PacketRow &row : std::as_const(rows)) {
        const ItemType &type = *ItemTypes::find(text(row.at(0)));
        IncomingRule rule;
        // Counts the lines already added, so numbering starts at 1 and follows the sorted order.
        rule.line = int(lines.size()) + 1;
        rule.itemType = type.letterText();
        rule.item = text(row.at(1));
        rule.expense = text(row.at(2));
        rule.account = text(row.at(3));
        rule.counterAccount = text(row.at(4));
        // The optional is filled even for NULL, so the import sees a column that is present but
        // empty, not one the file lacks. Up to 17 significant digits keep a double's exact value:
        // 900123456 is written "900123456".
        rule.beneficiary
            = row.at(5).isNull() ? QString() : QString::number(row.at(5).toDouble(), 'g', 17);
        rule.remarks = text(row.at(6));
        // Both item masters are joined to every row; the type decides which name applies, column 7
        // for concepts and column 8 for the beneficiaries' master.
        rule.itemName = text(row.at(type.master == ItemMaster::Concepts ? 7 : 8));
        rule.expenseName = text(row.at(9));
        rule.accountName = text(row.at(10));
        rule.counterAccountName = text(row.at(11));

        // Each code translated, or kept when the target has it; the first one missing refuses.
        const auto translate
            = [&](CodeRemap::Master master, QString &code, const QString &name, bool checked) {
                  // The map comes before every other test, so it also translates items of an
                  // unchecked type and codes the target already has. A mapped code is not looked
                  // up in the target here.
                  if (const std::optional<QString> mapped = request.remap.find(master, code)) {
                      code = *mapped;
                      return;
                  }
                  if (!checked || target.has(master, code))
                      return;
                  // Only the first missing code becomes the refusal, but later ones still reach
                  // the lists below, so one pass reports them all.
                  if (rule.refusal.isNull())
                      rule.refusal = ImportTerms::missingInTarget(
                          CodeRemap::masterName(master), code, request.target.company);
                  const QString same = target.namedAs(master, name);
                  // Listed even without a namesake, unlike the suggestions, since a map has to
                  // cover this code too.
                  if (missing && !listed.contains({ int(master), code })) {
                      listed.insert({ int(master), code }, true);
                      missing->append({ master, code, name, same,
                          same.isNull() ? QString() : target.name(master, same) });
                  }
                  if (suggestions && !same.isNull() && !suggested.contains({ int(master), code })) {
                      suggested.insert({ int(master), code }, true);
                      suggestions->append(
                          { CodeRemap::masterName(master), code, same, target.name(master, same) });
                  }
              };
        // The order of these calls decides which code a refusal names and the order in which
        // missingCodes() lists them.
        translate(CodeRemap::Master::Expense, rule.expense, rule.expenseName, true);
        translate(CodeRemap::Master::Account, rule.account, rule.accountName, true);
        // An empty counter-account is no code at all; looked up, it would be taken for a missing
        // one.
        if (!rule.counterAccount.isEmpty())
            translate(
                CodeRemap::Master::Account, rule.counterAccount, rule.counterAccountName, true);
        translate(
            CodeRemap::itemMaster(type), rule.item, rule.itemName, type.isCheckedAgainstMaster());
        // Refused rules are kept as well, so that the preview can show them with their reason.
        lines << rule;
    }
    return lines;
}

std::optional<ImportPreview> RuleCopy::check(
    const CopyRequest &request, const RuleImport::Progress &progress)
{
    return check(request, {}, progress);
}

std::optional<ImportPreview> RuleCopy::check(const CopyRequest &request,
    const RuleImport::LineSink &sink, const RuleImport::Progress &progress)
{
    QList<CodeSuggestion> suggestions;
    const QList<IncomingRule> incoming = lines(request, &suggestions);
    ImportTarget target = request.target;
    // Whatever the caller left in replacedTypes is dropped: only `replace` and `types` decide what
    // a copy deletes.
    target.replacedTypes.clear();
    if (request.replace) {
        // An empty `types` is spelled out as every type, because an empty replacedTypes is what a
        // copy without replace passes on.
        for (const ItemType &type : ItemTypes::all)
            if (request.types.isEmpty()
                || std::any_of(request.types.cbegin(), request.types.cend(),
                    [&type](const ItemType *wanted) { return wanted->kind == type.kind; }))
                target.replacedTypes << &type;
    }
    // The source's rules are what a company holds; only their preview streams.
    std::optional<ImportPreview> preview
        = RuleImport(m_provider)
              .check(
                  target,
                  [&incoming](const std::function<bool(const IncomingRule &)> &take) {
                      // Stops feeding lines as soon as the import declines one.
                      for (const IncomingRule &rule : incoming)
                          if (!take(rule))
                              return;
                  },
                  sink, progress);
    // A stopped check has no preview to carry the suggestions, so they are dropped with it.
    if (preview) {
        preview->suggestions = std::move(suggestions);
        preview->origin = WriteOrigin::copy.toString();
    }
    return preview;
}
