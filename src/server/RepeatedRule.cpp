/*
 * Words the explanations given when one rule collides with others, and works out which rule key a
 * row update writes or replaces. The key functions look only at the update's fields, while the
 * message and the clash details query the database passed in. For a repeated key, the accounts are
 * found first, in the stored rule or else in the pending updates, because their codes are
 * parameters of the query that then fetches the names. For a clash, the stored rules of the item
 * are read and the rule core picks those that count.
 */
#include "RepeatedRule.h"

#include "Database.h"
#include "ItemType.h"
#include "RuleMessages.h"

namespace {

struct Accounts {
    QString account;
    QString counterAccount;
};

// An insert takes the new value whatever its changed flag says; any other kind falls back to the
// old value for a field not marked as changed.
QVariant written(const UpdateField &field, UpdateKind kind)
{
    return kind == UpdateKind::Insert || field.changed ? field.newValue : field.oldValue;
}

const UpdateField *fieldNamed(const RowUpdate &update, const char *name)
{
    for (const UpdateField &field : update.fields)
        if (field.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return &field;
    return nullptr;
}

// An absent field and a null value both come out as empty text.
QString textOf(const RowUpdate &update, const char *name)
{
    const UpdateField *field = fieldNamed(update, name);
    return field ? written(*field, update.kind).toString().trimmed() : QString();
}

QList<ParamValue> keyParams(const RuleKey &key)
{
    return { { QStringLiteral("E"), FieldType::SmallInt, key.company },
        { QStringLiteral("C"), FieldType::SmallInt, key.item },
        { QStringLiteral("G"), FieldType::SmallInt, key.expense },
        { QStringLiteral("T"), FieldType::String, key.letter } };
}

// The first row of `text` run with `params`, its first `columns` values as text (empty for null).
std::optional<QStringList> firstRow(
    Database &database, const QString &text, const QList<ParamValue> &params, int columns)
{
    const std::shared_ptr<PreparedStatement> statement = database.prepare(text);
    database.execute(*statement, params);
    // No row at all stays distinct from a row of nulls, which becomes a list of empty strings.
    std::optional<QStringList> row;
    if (statement->next()) {
        row.emplace();
        for (int i = 0; i < columns; ++i)
            row->append(statement->value(i).toString().trimmed());
    }
    // Only one row is fetched, so the statement is finished here; the texts are already copied
    // out.
    statement->finish();
    return row;
}

std::optional<Accounts> storedAccounts(Database &database, const RuleKey &key)
{
    const std::optional<QStringList> row = firstRow(database,
        QStringLiteral(
            "SELECT COD_CUEN, COD_CTRP FROM NM_ICIMP WHERE COD_EMPR = :E AND COD_CONC = :C AND COD_GAST = :G "
            "AND TIP_CONC = :T"),
        keyParams(key), 2);
    // A stored rule whose accounts are null still counts as found, with empty texts, so the
    // pending updates are not consulted for it.
    if (!row)
        return std::nullopt;
    return Accounts { row->at(0), row->at(1) };
}

std::optional<Accounts> pendingAccounts(const RuleKey &key, const QList<RowUpdate> &pending)
{
    for (const RowUpdate &update : pending) {
        if (update.kind == UpdateKind::Delete)
            continue;
        // The table name is supplied here, not taken from the update, so the list must hold only
        // updates of NM_ICIMP.
        if (const std::optional<RuleKey> written
            = RepeatedRule::keyWritten(QStringLiteral("NM_ICIMP"), update);
            written && *written == key)
            return Accounts { textOf(update, "COD_CUEN"), textOf(update, "COD_CTRP") };
    }
    return std::nullopt;
}

// "del concepto 1", "de la provisión 8"...; a letter of no item type reads as the last type's.
QString ofItem(const QString &letter)
{
    const ItemType *type = ItemTypes::find(letter);
    return (type ? *type : ItemTypes::all.back()).ofItem.toString();
}

bool namedInConcepts(const QString &letter)
{
    const ItemType *type = ItemTypes::find(letter);
    return type && type->master == ItemMaster::Concepts;
}

QString named(const QString &code, const QString &name)
{
    // Both texts go in with one call, so a "%1" inside a code or name is not replaced again. Code
    // 12 with name Sueldo gives "12 (Sueldo)".
    return name.isEmpty() ? code : QStringLiteral("%1 (%2)").arg(code, name);
}

} // namespace

namespace RepeatedRule {

std::optional<RuleKey> keyWritten(const QString &table, const RowUpdate &update)
{
    if (table.compare(QLatin1String("NM_ICIMP"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const UpdateField *company = fieldNamed(update, "COD_EMPR");
    const UpdateField *item = fieldNamed(update, "COD_CONC");
    const UpdateField *expense = fieldNamed(update, "COD_GAST");
    const UpdateField *letter = fieldNamed(update, "TIP_CONC");
    // Without all four key fields there is no key, rather than one with zeros in the gaps.
    if (!company || !item || !expense || !letter)
        return std::nullopt;
    return RuleKey { written(*company, update.kind).toInt(), written(*item, update.kind).toInt(),
        written(*expense, update.kind).toInt(), written(*letter, update.kind).toString() };
}

std::optional<RuleKey> keyReplaced(const QString &table, const RowUpdate &update)
{
    if (update.kind != UpdateKind::Modify)
        return std::nullopt;
    // Works on a copy, since the flags are cleared below. If the expense changes from 3 to 7,
    // keyWritten gives 7 for the update itself and 3 for this copy.
    RowUpdate before = update;
    before.kind = UpdateKind::Delete; // a row as it was: every field at its old value
    for (UpdateField &field : before.fields)
        field.changed = false;
    return keyWritten(table, before);
}

QString clashDetails(
    Database &database, const RuleKey &key, RuleFault fault, const std::optional<RuleKey> &replaced)
{
    const std::shared_ptr<PreparedStatement> statement
        = database.prepare(ClashingRules::statement());
    // The expense is not a parameter: rules of the item under other expenses are the candidates,
    // and the loop below sifts them.
    database.execute(*statement,
        { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, key.company },
            { QStringLiteral("P_COD_CONC"), FieldType::SmallInt, key.item },
            { QStringLiteral("P_TIP_CONC"), FieldType::String, key.letter } });
    ProposedWrite write;
    write.kind = replaced ? WriteKind::Edit : WriteKind::Insert;
    write.key = key;
    write.before = replaced;
    const RuleContext context { key.company, key.letter, QString() };
    const Refusal refusal { fault, RuleField::Expense, QString() };
    QList<ClashingRule> clashing;
    QVariantList row;
    while (statement->next()) {
        row.clear();
        // The count and order of these values must match the columns of the clashing rules
        // statement, as fromRow receives them by position.
        for (int i = 0; i < 7; ++i)
            row << statement->value(i);
        const ClashingRule candidate = ClashingRules::fromRow(row, key.letter);
        if (RuleCore::clashesWith(
                refusal, write, context, { candidate.expense, candidate.expenseType }))
            clashing << candidate;
    }
    statement->finish();
    return ClashingRules::details(key.letter, key.item, clashing);
}

QString message(Database &database, const RuleKey &key, const QList<RowUpdate> &pending)
{
    std::optional<Accounts> accounts = storedAccounts(database, key);
    if (!accounts)
        accounts = pendingAccounts(key, pending);
    // Blank accounts keep the dereferences below valid and still let a message be made.
    if (!accounts)
        accounts = Accounts {};
    QList<ParamValue> params = keyParams(key);
    params << ParamValue { QStringLiteral("CUEN"), FieldType::String, accounts->account }
           << ParamValue { QStringLiteral("CTRP"), FieldType::String, accounts->counterAccount };
    // A concept's name is in the concepts, any other item's in the beneficiaries of its letter.
    const QString itemName = namedInConcepts(key.letter)
        ? QStringLiteral("(SELECT NOM_CONC FROM NM_CONCE WHERE COD_EMPR = :E AND COD_CONC = :C)")
        : QStringLiteral(
            "(SELECT NOM_PROV FROM NM_BEPRO WHERE COD_EMPR = :E AND COD_PROV = :C AND IND_PROV = :T)");
    // Each name is a scalar subquery, so a code missing from its master gives a null column
    // instead of losing the whole row.
    const QStringList names = firstRow(database,
        QStringLiteral(
            "SELECT %1 AS NOM_ITEM, "
            "(SELECT NOM_GAST FROM NM_GACON WHERE COD_EMPR = :E AND COD_GAST = :G) AS NOM_GAST, "
            "(SELECT NOM_CUEN FROM NM_CTACO WHERE COD_EMPR = :E AND COD_CUEN = :CUEN) AS NOM_CUEN, "
            "(SELECT NOM_CUEN FROM NM_CTACO WHERE COD_EMPR = :E AND COD_CUEN = :CTRP) AS NOM_CTRP")
            .arg(itemName),
        params, 4)
                                  .value_or(QStringList { {}, {}, {}, {} });
    // The code is tested, not the name, so an empty counter-account never reads as a bare name in
    // brackets.
    const QString counterAccount = RuleMessages::counterAccountPhrase(
        accounts->counterAccount.isEmpty() ? QString()
                                           : named(accounts->counterAccount, names.at(3)));
    return RuleMessages::repeatedRule(ofItem(key.letter),
        named(QString::number(key.item), names.at(0)),
        named(QString::number(key.expense), names.at(1)), named(accounts->account, names.at(2)),
        counterAccount);
}

} // namespace RepeatedRule
