#include "Schema.h"

#include "PendingTerms.h"
#include "RuleMessages.h"
#include "RuleRecord.h"
#include "SqlDialect.h"

namespace {

// The defaults differ between these helpers: small integers, texts and date-times are NOT NULL
// unless told otherwise, integers and reals may be null, and a blob can always be null.
SchemaColumn smallInt(const char *name, bool required = true)
{
    return { QString::fromLatin1(name), FieldType::SmallInt, 0, required };
}

SchemaColumn integer(const char *name, bool required = false)
{
    return { QString::fromLatin1(name), FieldType::Integer, 0, required };
}

SchemaColumn text(const char *name, int size, bool required = true)
{
    return { QString::fromLatin1(name), FieldType::String, size, required };
}

SchemaColumn real(const char *name, bool required = false)
{
    return { QString::fromLatin1(name), FieldType::Float, 0, required };
}

SchemaColumn dateTime(const char *name, bool required = true)
{
    return { QString::fromLatin1(name), FieldType::DateTime, 0, required };
}

SchemaColumn blob(const char *name)
{
    return { QString::fromLatin1(name), FieldType::Blob, 0, false };
}

// Imputation rules: which account and counter-account a payroll item posts to.
SchemaTable ruleTable()
{
    SchemaTable rules { RuleRecord::table.toString(), {}, RuleRecord::keyNames() };
    for (const RuleRecord::ColumnDefinition &column : RuleRecord::columns)
        rules.columns << SchemaColumn { column.name.toString(), column.type, column.width,
            column.required };
    return rules;
}

QList<SchemaTable> makeTables()
{
    return {
        ruleTable(),
        // Payroll concepts; TIP_CONC here is the concept's kind: "D" earning, "R" deduction.
        { QStringLiteral("NM_CONCE"),
            { smallInt("COD_EMPR"), smallInt("COD_CONC"), text("NOM_CONC", 40),
                text("TIP_CONC", 1) },
            { QStringLiteral("COD_EMPR"), QStringLiteral("COD_CONC") } },
        // Beneficiaries of parafiscal contributions ("A"), provisions ("P") and other items ("O").
        { QStringLiteral("NM_BEPRO"),
            { smallInt("COD_EMPR"), smallInt("COD_PROV"), text("NOM_PROV", 40), text("IND_PROV", 1),
                real("NIT_PROV") },
            { QStringLiteral("COD_EMPR"), QStringLiteral("COD_PROV"),
                QStringLiteral("IND_PROV") } },
        // Expenses: "G" general, "P" particular.
        { QStringLiteral("NM_GACON"),
            { smallInt("COD_EMPR"), smallInt("COD_GAST"), text("NOM_GAST", 40),
                text("TIP_GAST", 1) },
            { QStringLiteral("COD_EMPR"), QStringLiteral("COD_GAST") } },
        // Chart of accounts.
        { QStringLiteral("NM_CTACO"),
            { smallInt("COD_EMPR"), text("COD_CUEN", 16), text("NOM_CUEN", 60) },
            { QStringLiteral("COD_EMPR"), QStringLiteral("COD_CUEN") } },
        // Companies, with the logo printed on reports (PNG).
        { QStringLiteral("GN_EMPRE"),
            { smallInt("COD_EMPR"), text("NOM_EMPR", 80), real("NIT_EMPR", true),
                text("INI_EMPR", 10), blob("BMP_REPO") },
            { QStringLiteral("COD_EMPR") } },
        // The suite's programs and where each lives.
        { QStringLiteral("GN_PROGR"),
            { text("COD_PROG", 20), text("NOM_PROG", 80, false), text("PAT_PROG", 255, false) },
            { QStringLiteral("COD_PROG") } },
        // The rules' history, one row per field a write changed, written by the database
        // itself (see Schema::ruleHistory()). Each row's HAS_HIST seals it to the one before.
        // USU_HIST is the user the session says; ROL_HIST the database role it logged in as
        // (PostgreSQL; SQLite has no roles), which it cannot choose; ORI_HIST where the write
        // came from (WriteOrigin), as the session says too. Both NULL in rows written before
        // the history recorded them. PRO_HIST the proposal (NM_ICIMP_PROP, of the row's company)
        // the write applied, none for a direct write.
        { QStringLiteral("NM_ICIMP_HIST"),
            { integer("SEC_HIST", true), dateTime("FEC_HIST"), text("USU_HIST", 64),
                text("ROL_HIST", 64, false), text("ORI_HIST", 16, false), text("OPE_HIST", 1),
                smallInt("COD_EMPR"), text("TIP_CONC", 1), smallInt("COD_CONC"),
                smallInt("COD_GAST"), text("CAM_HIST", 8), text("VAL_ANTE", 4000, false),
                text("VAL_NUEV", 4000, false), text("HAS_HIST", 64, false), integer("PRO_HIST") },
            { QStringLiteral("SEC_HIST") } },
        // A company's controls on changes to its rules: APR_CONF "S" when a change waits for a
        // second user's approval. A company without a row has none.
        { QStringLiteral("NM_ICIMP_CONF"), { smallInt("COD_EMPR"), text("APR_CONF", 1) },
            { QStringLiteral("COD_EMPR") } },
        // Changes to the rules that wait, for an approval, a date or both, numbered per company:
        // the rule as the write would leave it (the key it leaves, the values it gives), the
        // stored rule it was proposed over (ANT_*; none for an insertion), the date it takes
        // effect from, who proposed it and who decided on it (user code and role), and its state
        // (PendingTerms), and where the write came from (ORI_PROP, WriteOrigin), which the
        // history records when it is applied. NM_ICIMP holds only the rules in force.
        { QStringLiteral("NM_ICIMP_PROP"),
            { smallInt("COD_EMPR"), integer("SEC_PROP", true), text("OPE_PROP", 1),
                text("TIP_CONC", 1), smallInt("COD_CONC"), smallInt("COD_GAST"),
                smallInt("ANT_CONC", false), smallInt("ANT_GAST", false),
                text("COD_CUEN", 16, false), text("COD_CTRP", 16, false), real("NIT_BENE"),
                text("OBS_ERVA", 40, false), text("ANT_CUEN", 16, false),
                text("ANT_CTRP", 16, false), real("ANT_BENE"), text("ANT_OBSE", 40, false),
                dateTime("ANT_HORA", false), dateTime("VIG_PROP", false), text("USU_PROP", 64),
                text("ROL_PROP", 64, false), dateTime("FEC_PROP"), text("EST_PROP", 1),
                text("USU_APRO", 64, false), text("ROL_APRO", 64, false),
                dateTime("FEC_APRO", false), text("MOT_PROP", 400, false),
                dateTime("FEC_APLI", false), text("ORI_PROP", 16, false) },
            { QStringLiteral("COD_EMPR"), QStringLiteral("SEC_PROP") } },
        // Users' notes on a field of a record: form, field, key value of the record, user, time.
        { QStringLiteral("GN_NOTAS"),
            { text("FOR_NOTA", 40), text("CAM_NOTA", 40), text("LLA_NOTA", 100),
                text("USU_NOTA", 8), dateTime("HOR_NOTA"), text("TEX_NOTA", 4000) },
            { QStringLiteral("FOR_NOTA"), QStringLiteral("CAM_NOTA"), QStringLiteral("LLA_NOTA"),
                QStringLiteral("USU_NOTA"), QStringLiteral("HOR_NOTA") } },
    };
}

} // namespace

// The pointer leads into this table's own list, so it lasts only as long as the table and its list
// stay unchanged.
const SchemaColumn *SchemaTable::column(const QString &columnName) const
{
    for (const SchemaColumn &candidate : columns)
        if (candidate.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &candidate;
    return nullptr;
}

const QList<SchemaTable> &Schema::tables()
{
    // Built on the first call and constant from then on, so the pointers table() and column() give
    // out stay good until the program's static objects are destroyed.
    static const QList<SchemaTable> all = makeTables();
    return all;
}

const SchemaTable *Schema::table(const QString &name)
{
    for (const SchemaTable &candidate : tables())
        if (candidate.name.compare(name, Qt::CaseInsensitive) == 0)
            return &candidate;
    return nullptr;
}

const SchemaColumn *Schema::column(const QString &name)
{
    for (const SchemaTable &candidate : tables())
        if (const SchemaColumn *found = candidate.column(name))
            return found;
    return nullptr;
}

// For GN_PROGR on either engine: CREATE TABLE GN_PROGR (COD_PROG VARCHAR(20) NOT NULL, NOM_PROG
// VARCHAR(80), PAT_PROG VARCHAR(255), PRIMARY KEY (COD_PROG)).
QString Schema::createStatement(const SchemaTable &table, const SqlDialect &dialect)
{
    QStringList parts;
    for (const SchemaColumn &column : table.columns)
        parts << QStringLiteral("%1 %2%3").arg(column.name,
            dialect.columnType(column.type, column.size),
            column.required ? QStringLiteral(" NOT NULL") : QString());
    if (!table.primaryKey.isEmpty())
        parts
            << QStringLiteral("PRIMARY KEY (%1)").arg(table.primaryKey.join(QStringLiteral(", ")));
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, parts.join(QStringLiteral(", ")));
}

QString Schema::addColumnStatement(
    const SchemaTable &table, const SchemaColumn &column, const SqlDialect &dialect)
{
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
        .arg(table.name, column.name, dialect.columnType(column.type, column.size));
}

QStringList Schema::watchedMasters()
{
    return { QStringLiteral("NM_CONCE"), QStringLiteral("NM_BEPRO"), QStringLiteral("NM_GACON"),
        QStringLiteral("NM_CTACO"), QStringLiteral("GN_EMPRE") };
}

namespace {

// The codes the guards raise, fixed once given: a database made by an earlier version raises them
// still, with the texts of its time. Each stands for a fault of the rule core and this version's
// words for it.
struct GuardCode {
    const char *code;
    RuleFault fault;
    QStringView message;
};
// A rule written beside the other rules of its item.
constexpr GuardCode generalBesideOthers
    = { "VD001", RuleFault::GeneralBesideOthers, RuleMessages::generalExpenseTaken };
constexpr GuardCode particularBesideGeneral
    = { "VD002", RuleFault::ParticularBesideGeneral, RuleMessages::particularExpenseTaken };
// An expense's new kind that leaves stored rules with a general expense beside others.
constexpr GuardCode kindBreaksRules
    = { "VD003", RuleFault::GeneralBesideOthers, RuleMessages::expenseKindBreaksRules };
constexpr const GuardCode *guardCodes[]
    = { &generalBesideOthers, &particularBesideGeneral, &kindBreaksRules };

// A proposal's refusals: none is a fault of a rule.
struct ProposalCode {
    QStringView code;
    QStringView message;
};
constexpr ProposalCode proposalCodes[] = {
    { PendingTerms::ownProposalCode, PendingTerms::ownProposal },
    { PendingTerms::sessionRoleCode, PendingTerms::notSessionRole },
    { PendingTerms::decidedCode, PendingTerms::decided },
    { PendingTerms::approvalNeededCode, PendingTerms::approvalNeeded },
};

GuardRefusal proposalRefusal(const QString &condition, QStringView code, QStringView message)
{
    return { condition, code.toString(), message.toString() };
}

const GuardCode *knownCode(const QString &code)
{
    for (const GuardCode *known : guardCodes)
        if (code == QLatin1String(known->code))
            return known;
    return nullptr;
}

GuardRefusal refusedWith(const QString &condition, const GuardCode &code)
{
    return { condition, QString::fromLatin1(code.code), code.message.toString() };
}

} // namespace

std::optional<RuleFault> Schema::guardFault(const QString &code)
{
    if (const GuardCode *known = knownCode(code))
        return known->fault;
    return std::nullopt;
}

QString Schema::guardRefusal(const QString &code)
{
    if (const GuardCode *known = knownCode(code))
        return known->message.toString();
    for (const ProposalCode &known : proposalCodes)
        if (code == known.code)
            return known.message.toString();
    return {};
}

QList<WriteGuard> Schema::proposalGuards(const SqlDialect &dialect)
{
    const QString table = QStringLiteral("NM_ICIMP_PROP");
    const QString role = dialect.sessionRoleExpression();
    const QString awaiting = PendingTerms::awaitingApproval.toString();
    const QString approved = PendingTerms::approved.toString();
    const QString applied = PendingTerms::applied.toString();
    // The approval: a proposal leaves "awaiting approval" for approved or applied.
    const QString approval = QStringLiteral("OLD.EST_PROP = '%1' AND NEW.EST_PROP IN ('%2', '%3')")
                                 .arg(awaiting, approved, applied);
    const QString ownCode = PendingTerms::ownProposalCode.toString();
    const QString roleCode = PendingTerms::sessionRoleCode.toString();
    const QString decidedCode = PendingTerms::decidedCode.toString();

    WriteGuard inserted { QStringLiteral("NM_ICIMP_PROP_ALTA"), table, {}, {}, {}, {}, false };
    inserted.refusals << proposalRefusal(
        QStringLiteral("NEW.EST_PROP <> '%1' AND EXISTS (SELECT 1 FROM NM_ICIMP_CONF C WHERE "
                       "C.COD_EMPR = NEW.COD_EMPR AND C.APR_CONF = '%2')")
            .arg(awaiting, PendingTerms::approvalOn.toString()),
        PendingTerms::approvalNeededCode, PendingTerms::approvalNeeded);
    if (!role.isEmpty())
        inserted.refusals << proposalRefusal(
            QStringLiteral("NEW.ROL_PROP IS DISTINCT FROM %1").arg(role), roleCode,
            PendingTerms::notSessionRole);

    WriteGuard decided { QStringLiteral("NM_ICIMP_PROP_ESTADO"), table,
        { QStringLiteral("EST_PROP") }, {}, {}, {}, false };
    decided.refusals << proposalRefusal(
        QStringLiteral("OLD.EST_PROP NOT IN ('%1', '%2')").arg(awaiting, approved), decidedCode,
        PendingTerms::decided);
    decided.refusals << proposalRefusal(
        approval + QStringLiteral(" AND NEW.USU_APRO = OLD.USU_PROP"), ownCode,
        PendingTerms::ownProposal);
    if (!role.isEmpty()) {
        decided.refusals << proposalRefusal(
            approval + QStringLiteral(" AND OLD.ROL_PROP = %1").arg(role), ownCode,
            PendingTerms::ownProposal);
        decided.refusals << proposalRefusal(
            QStringLiteral("OLD.EST_PROP = '%1' AND NEW.ROL_APRO IS DISTINCT FROM %2")
                .arg(awaiting, role),
            roleCode, PendingTerms::notSessionRole);
    }

    // What a proposal says never changes once written; only its decision is added to it.
    WriteGuard content { QStringLiteral("NM_ICIMP_PROP_CONTENIDO"), table,
        { QStringLiteral("COD_EMPR"), QStringLiteral("SEC_PROP"), QStringLiteral("OPE_PROP"),
            QStringLiteral("TIP_CONC"), QStringLiteral("COD_CONC"), QStringLiteral("COD_GAST"),
            QStringLiteral("ANT_CONC"), QStringLiteral("ANT_GAST"), QStringLiteral("COD_CUEN"),
            QStringLiteral("COD_CTRP"), QStringLiteral("NIT_BENE"), QStringLiteral("OBS_ERVA"),
            QStringLiteral("ANT_CUEN"), QStringLiteral("ANT_CTRP"), QStringLiteral("ANT_BENE"),
            QStringLiteral("ANT_OBSE"), QStringLiteral("ANT_HORA"), QStringLiteral("VIG_PROP"),
            QStringLiteral("USU_PROP"), QStringLiteral("ROL_PROP"), QStringLiteral("FEC_PROP"),
            QStringLiteral("ORI_PROP") },
        {}, {}, {}, false };
    content.refusals << proposalRefusal(
        QStringLiteral("1 = 1"), decidedCode, PendingTerms::decided);
    return { inserted, decided, content };
}

QList<WriteGuard> Schema::allGuards(const SqlDialect &dialect)
{
    return writeGuards() + proposalGuards(dialect);
}

// A trigger keeps the wording it was created with, while guardRefusalIn() looks for the present
// one. If the wording changes, the guards have to be created again or their refusals are no longer
// recognised.
QString Schema::generalExpenseRefusal()
{
    return RuleMessages::generalExpenseTaken.toString();
}

QString Schema::particularExpenseRefusal()
{
    return RuleMessages::particularExpenseTaken.toString();
}

QString Schema::expenseKindRefusal()
{
    return RuleMessages::expenseKindBreaksRules.toString();
}

QList<WriteGuard> Schema::writeGuards()
{
    const QStringList ruleKey = RuleRecord::keyNames();
    const QStringList item = { QStringLiteral("COD_EMPR"), QStringLiteral("COD_CONC") };
    // `others` narrows the rules R that count beside the new row.
    const auto refusals = [](const QString &others) {
        const auto newExpenseIs = [](const char *kind) {
            return QStringLiteral(
                "EXISTS (SELECT 1 FROM NM_GACON G WHERE G.COD_EMPR = NEW.COD_EMPR AND G.COD_GAST = "
                "NEW.COD_GAST AND G.TIP_GAST = '%1')")
                .arg(QLatin1String(kind));
        };
        const QString sameItem
            = QStringLiteral("R.COD_EMPR = NEW.COD_EMPR AND R.COD_CONC = NEW.COD_CONC AND "
                             "R.TIP_CONC = NEW.TIP_CONC")
            + others;
        return QList<GuardRefusal> {
            refusedWith(newExpenseIs("G")
                    + QStringLiteral(" AND EXISTS (SELECT 1 FROM NM_ICIMP R WHERE %1)")
                          .arg(sameItem),
                generalBesideOthers),
            refusedWith(newExpenseIs("P")
                    + QStringLiteral(
                        " AND EXISTS (SELECT 1 FROM NM_ICIMP R, NM_GACON G WHERE R.COD_EMPR = G.COD_EMPR AND "
                        "R.COD_GAST = G.COD_GAST AND G.TIP_GAST = 'G' AND %1)")
                          .arg(sameItem),
                particularBesideGeneral),
        };
    };
    // Before an update the table still holds the row as it was, which is the rule being moved.
    QStringList sameAsOld;
    for (const QString &column : ruleKey)
        sameAsOld << QStringLiteral("R.%1 = OLD.%1").arg(column);
    const QString notTheOldRow
        = QStringLiteral(" AND NOT (%1)").arg(sameAsOld.join(QStringLiteral(" AND ")));
    // A new kind of an expense breaks a rule R of it, as the masters' load asks the rule core,
    // when it makes R's expense general beside another rule O of R's item, which had no general
    // expense before (the expense master still holds the old kind).
    const QString kindBreaksItem = QStringLiteral(
        "NEW.TIP_GAST = 'G' AND EXISTS (SELECT 1 FROM NM_ICIMP R, NM_ICIMP O WHERE R.COD_EMPR = "
        "OLD.COD_EMPR AND R.COD_GAST = OLD.COD_GAST AND O.COD_EMPR = R.COD_EMPR AND O.COD_CONC = "
        "R.COD_CONC AND O.TIP_CONC = R.TIP_CONC AND O.COD_GAST <> R.COD_GAST AND NOT EXISTS "
        "(SELECT 1 FROM NM_ICIMP B, NM_GACON G WHERE B.COD_EMPR = R.COD_EMPR AND B.COD_CONC = "
        "R.COD_CONC AND B.TIP_CONC = R.TIP_CONC AND G.COD_EMPR = B.COD_EMPR AND G.COD_GAST = "
        "B.COD_GAST AND G.COD_GAST > 0 AND G.TIP_GAST = 'G'))");
    // A rule's checks read its company's expense kinds: they share the company's lock, which a
    // change of a kind takes whole.
    const QString ruleCompany = QStringLiteral("NEW.COD_EMPR");
    return {
        { QStringLiteral("NM_ICIMP_GASTOS"), QStringLiteral("NM_ICIMP"), {}, item,
            refusals(QString()), ruleCompany },
        { QStringLiteral("NM_ICIMP_GASTOS_CAMBIO"), QStringLiteral("NM_ICIMP"), ruleKey, item,
            refusals(notTheOldRow), ruleCompany },
        { QStringLiteral("NM_GACON_TIPO"), QStringLiteral("NM_GACON"),
            { QStringLiteral("TIP_GAST") }, {}, { refusedWith(kindBreaksItem, kindBreaksRules) },
            QStringLiteral("OLD.COD_EMPR"), true },
    };
}

QList<SchemaIndex> Schema::indexes()
{
    // The rules of an expense, which a change of its kind looks for. The expense leads: led by
    // the company, SQLite would read a company's rules by it rather than by the key, and the
    // screen would show them in another order.
    return { { QStringLiteral("NM_ICIMP_GASTO"), QStringLiteral("NM_ICIMP"),
        { QStringLiteral("COD_GAST"), QStringLiteral("COD_EMPR") } } };
}

QString Schema::createIndexStatement(const SchemaIndex &index)
{
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
        .arg(index.name, index.table, index.columns.join(QStringLiteral(", ")));
}

FieldHistory Schema::ruleHistory()
{
    FieldHistory history;
    history.table = QStringLiteral("NM_ICIMP");
    history.historyTable = QStringLiteral("NM_ICIMP_HIST");
    history.key = { QStringLiteral("COD_EMPR"), QStringLiteral("TIP_CONC"),
        QStringLiteral("COD_CONC"), QStringLiteral("COD_GAST") };
    // The audit stamp is left out: the history row carries its own user and time.
    for (const RuleRecord::ColumnDefinition &column : RuleRecord::columns)
        if (!RuleRecord::isStamp(column.column))
            history.fields << HistoryField { column.name.toString(), column.type };
    return history;
}
