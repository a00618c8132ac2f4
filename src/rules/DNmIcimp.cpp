/*
 * Builds the client datasets behind the rule maintenance screen and ties their events to the
 * decisions of RuleCore. A new or edited record is stamped as soon as it enters that state; on
 * post, the record becomes a ProposedWrite, RuleCore::decide() weighs it against the masters and
 * the item's other rules, and a refusal is thrown with the focus on the field at fault. Names of
 * codes are calculated fields filled from the masters. The handlers share the field pointers of
 * RuleFields, the master lookups and the global item type letter. A connection, and a screen or a
 * general dataset, must be set before the decisions that query through them.
 */
#include "DNmIcimp.h"

#include "ClashingRules.h"
#include "CodePage.h"
#include "EditAnswers.h"
#include "Exceptions.h"
#include "Field.h"
#include "MaintenanceScreen.h"
#include "ReQueryMasterLookup.h"
#include "RuleCore.h"
#include "RuleMessages.h"
#include "RuleRecord.h"
#include "RuleStatements.h"
#include "Ugnlibre.h"
#include "Ugnnorma.h"
#include "Usclientdataset.h"

#include <algorithm>

// The item type letter the module works under. It goes into every RuleContext and is written into
// each rule just before posting, so changing it while a record is being edited changes the key
// that record is posted under.
QString gStTipoConc;
TDtmNmIcimp *DtmNmIcimp = nullptr;

namespace {

// The four key columns carry InKey besides the two flags the other stored columns get.
constexpr ProviderFlags keyFlags
    = ProviderFlag::InKey | ProviderFlag::InUpdate | ProviderFlag::InWhere;

// Spells out the flag at the many call sites, and as its own type keeps the short addField()
// overload distinct from the one taking a bool.
enum class Required { No, Yes };

// The dataset belongs to `owner`. An empty `filter` leaves it unfiltered; the others use the
// filter to drop rows whose code is 0 or below. Audit fields are switched on here, so a dataset
// that must not have them turns them off afterwards.
SClientDataSet *makeDataSet(
    QObject *owner, const char *name, const char *provider, const char *filter)
{
    auto *dataSet = new SClientDataSet(owner);
    dataSet->setObjectName(QString::fromLatin1(name));
    dataSet->setProviderName(QString::fromLatin1(provider));
    dataSet->setCompany(0);
    dataSet->setSAuditFields(true);
    if (*filter) {
        dataSet->setFilter(QString::fromLatin1(filter));
        dataSet->setFiltered(true);
    }
    return dataSet;
}

// The object name is the dataset's name followed by the field's, so the dataset must be named
// before its fields are added.
Field *addField(DataSet *dataSet, const QString &name, FieldType type, int size, bool required,
    const QString &label, ProviderFlags flags = ProviderFlag::InUpdate | ProviderFlag::InWhere,
    FieldKind kind = FieldKind::Data)
{
    FieldDefinition definition;
    definition.name = name;
    definition.type = type;
    definition.size = size;
    definition.kind = kind;
    definition.required = required;
    // Only stored text is marked fixed-width; calculated and looked-up names have no column behind
    // them to be padded.
    definition.fixedChar = type == FieldType::String && kind == FieldKind::Data;
    definition.displayLabel = label;
    // Whatever flags the caller passes, a field that is not stored gets none, which keeps names
    // out of the key, the updates and the where clauses.
    definition.providerFlags = kind == FieldKind::Data ? flags : ProviderFlags();
    Field *field = dataSet->addField(definition);
    field->setObjectName(dataSet->objectName() + definition.name);
    return field;
}

Field *addField(DataSet *dataSet, const char *name, FieldType type, int size, Required required,
    const char *label)
{
    return addField(dataSet, QString::fromLatin1(name), type, size, required == Required::Yes,
        QString::fromUtf8(label));
}

// The host application's tag carries the number of the company being worked on. It is read at each
// call, so a change of company counts from the next context on.
int currentCompany()
{
    return HostApplication::instance()->tag();
}

// The field would refuse such a code with a message about its width alone; the user has to
// learn that it is the login's user code that does not fit, and that nothing was cut.
void checkUserCode(const QString &code)
{
    if (const std::optional<QString> refusal = RuleCore::userCodeRefusal(code))
        throw Exception(*refusal);
}

// A name comes from the server, not from the user: whatever a master holds is shown, converted
// to the code page and cut to the name field's width, never refused. No name: the field is left.
void showName(Field *nameField, const std::optional<QString> &name)
{
    // Converted before it is cut, so the width is measured on the text as it will be stored in the
    // field: of a 45-character result, a 40-wide field keeps the first 40.
    if (name)
        nameField->setAsString(CodePage::converted(*name).left(nameField->size()));
}

// An empty code is asked for as the empty text, which a backend binds as '' (a null string
// would reach some as NULL, which matches nothing).
QString codeText(const Field *field)
{
    const QString text = field->asString();
    return text.isNull() ? QStringLiteral("") : text;
}

// The user is taken to the field to correct before reading why.
[[noreturn]] void refuse(Field *atFault, QStringView message, const QString &details = {})
{
    atFault->focusControl();
    throw Exception(message.toString(), details);
}

// Tells an empty field from one holding 0 or an empty text, which the plain value cannot. The
// caller has already read `value` by the time the field is tested; for a null field it is simply
// dropped.
template <class Value> std::optional<Value> unlessNull(const Field *field, Value value)
{
    return field->isNull() ? std::nullopt : std::optional<Value>(std::move(value));
}

Field *addNameField(DataSet *dataSet, const char *name, int size, const char *label, FieldKind kind)
{
    return addField(dataSet, QString::fromLatin1(name), FieldType::String, size, false,
        QString::fromUtf8(label), {}, kind);
}

// "A", "A y B", "A, B y C".
QString listed(const QStringList &items)
{
    // value(0) answers an empty string for an empty list, so no item needs no case of its own.
    if (items.size() < 2)
        return items.value(0);
    return QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", "))
        + QStringLiteral(" y ") + items.last();
}

} // namespace

// The fields the rules read and write; all of them persistent, so they live as long as the module.
struct TDtmNmIcimp::RuleFields {
    // The constructor fills this struct by position. All members have the same type, so a member
    // added or moved here without the same change there still compiles and points rules at the
    // wrong field.
    Field *company;
    Field *item;
    Field *account;
    Field *counterAccount;
    Field *expense;
    Field *letter;
    Field *user;
    Field *time;
    Field *operation;
    Field *expenseName;
    Field *accountName;
    Field *counterAccountName;
    Field *itemName;
};

// The steps build on each other: datasets, then their fields, then the pointers to those fields,
// then the lookups over the datasets, and the event handlers last, because they use everything
// before them.
TDtmNmIcimp::TDtmNmIcimp(QObject *owner)
    : QObject(owner)
    , m_screen(std::make_unique<MaintenanceScreenLink>())
{
    setObjectName(QStringLiteral("DtmNmIcimp"));

    QryNmIcimp = makeDataSet(this, "QryNmIcimp", "DtsPNmIcimp", "cod_empr > 0");
    QryNmIcimp->setSMainTable(QStringLiteral("NM_ICIMP"));
    QryNmIcimp->setSql({ QStringLiteral(" SELECT * FROM NM_ICIMP ") });
    // The stored fields come from RuleRecord::columns, so a column added there appears here
    // without a change; only a rule that has to read it needs a pointer in RuleFields.
    for (const RuleRecord::ColumnDefinition &column : RuleRecord::columns) {
        const ProviderFlags flags
            = column.key ? keyFlags : ProviderFlag::InUpdate | ProviderFlag::InWhere;
        addField(QryNmIcimp, column.field.toString(), column.type, column.width, column.required,
            column.label.toString(), flags);
    }
    // The lookup has no dataset yet; setCompanyDataSet() supplies it with the same key and result
    // fields.
    addNameField(QryNmIcimp, "DtfNmbEmpresa", 10, "Nombre de la Empresa", FieldKind::Lookup)
        ->setLookup(QStringLiteral("cod_empr"), nullptr, QStringLiteral("cod_empr"),
            QStringLiteral("ini_empr"));
    // This and the next three names are filled by QryNmIcimpCalcFields(). Their sizes are the
    // widths showName() cuts to.
    addNameField(QryNmIcimp, "DtfNmbGasto", 40, "Nombre del Gasto", FieldKind::Calculated);
    addNameField(QryNmIcimp, "DtfNmbCuenta", 60, "Nombre de la Cuenta", FieldKind::Calculated);
    addNameField(QryNmIcimp, "DtfNmbContrapa", 60, "Nombre de la Cuenta Contrapartida",
        FieldKind::Calculated);
    addNameField(QryNmIcimp, "DtfNmConcepto", 40, "Nombre del Concepto", FieldKind::Calculated);
    QryNmIcimp->addIndex(QStringLiteral("QryNmIcimpPKey"),
        QStringLiteral("COD_EMPR;COD_CONC;COD_GAST;TIP_CONC"), true, true);

    // This dataset and the next two set no statement here, so their parameters are declared by
    // hand. The chart of accounts further down brings its own SQL instead.
    QryNmConce = makeDataSet(this, "QryNmConce", "DtsPNmConce", "cod_conc > 0");
    QryNmConce->params().add(QStringLiteral("CODEMPR"), FieldType::SmallInt, 0);
    QryNmConce->params().add(QStringLiteral("CODCONC"), FieldType::SmallInt, 0);
    addField(QryNmConce, "COD_CONC", FieldType::SmallInt, 0, Required::Yes, "");
    addField(QryNmConce, "NOM_CONC", FieldType::String, 40, Required::No, "");

    QryNmIcgco = makeDataSet(this, "QryNmIcgco", "DtsPNmIcgco", "cod_gast > 0");
    QryNmIcgco->params().add(QStringLiteral("CODEMPR"), FieldType::SmallInt, 0);
    QryNmIcgco->params().add(QStringLiteral("CODGAST"), FieldType::SmallInt, 0);
    addField(QryNmIcgco, "COD_GAST", FieldType::SmallInt, 0, Required::Yes, "");
    addField(QryNmIcgco, "NOM_GAST", FieldType::String, 40, Required::Yes, "");
    addField(QryNmIcgco, "TIP_GAST", FieldType::String, 1, Required::Yes, "");

    QryNmBepro = makeDataSet(this, "QryNmBepro", "DtsPNmBepro", "cod_prov > 0");
    QryNmBepro->params().add(QStringLiteral("CODEMPR"), FieldType::SmallInt, 0);
    QryNmBepro->params().add(QStringLiteral("CODPROV"), FieldType::SmallInt, 0);
    QryNmBepro->params().add(QStringLiteral("INDPROV"), FieldType::String);
    addField(QryNmBepro, "COD_PROV", FieldType::SmallInt, 0, Required::Yes, "");
    addField(QryNmBepro, "NOM_PROV", FieldType::String, 40, Required::Yes, "");
    addField(QryNmBepro, "IND_PROV", FieldType::String, 1, Required::Yes, "");

    QryNmIccco = makeDataSet(this, "QryNmIccco", "DtsPNmIccco", "");
    QryNmIccco->setSAuditFields(false);
    QryNmIccco->setSql({ QStringLiteral("SELECT COD_CUEN, NOM_CUEN"),
        QStringLiteral("FROM NM_CTACO"), QStringLiteral("WHERE COD_EMPR = :P_COD_EMPR"),
        QStringLiteral("  AND COD_CUEN = :P_COD_CUEN") });
    // byName() finds these parameters because the statement naming them has already been set;
    // typing them must stay after setSql().
    QryNmIccco->params().byName(QStringLiteral("P_COD_EMPR")).setDataType(FieldType::SmallInt);
    QryNmIccco->params().byName(QStringLiteral("P_COD_CUEN")).setDataType(FieldType::String);
    addField(QryNmIccco, "COD_CUEN", FieldType::String, 16, Required::Yes, "");
    addField(QryNmIccco, "NOM_CUEN", FieldType::String, 60, Required::Yes, "");

    QryClashingRules = makeDataSet(this, "QryClashingRules", "DtsPTemporal", "");
    QryClashingRules->setSAuditFields(false);
    QryClashingRules->setSql({ ClashingRules::statement() });
    QryClashingRules->params()
        .byName(QStringLiteral("P_COD_EMPR"))
        .setDataType(FieldType::SmallInt);
    QryClashingRules->params()
        .byName(QStringLiteral("P_COD_CONC"))
        .setDataType(FieldType::SmallInt);
    QryClashingRules->params().byName(QStringLiteral("P_TIP_CONC")).setDataType(FieldType::String);
    // clashDetails() passes the values of these fields to ClashingRules::fromRow() as a plain list
    // in this order, so the order is part of the contract between the two.
    addField(QryClashingRules, "COD_GAST", FieldType::SmallInt, 0, Required::No, "");
    addField(QryClashingRules, "NOM_GAST", FieldType::String, 40, Required::No, "");
    addField(QryClashingRules, "TIP_GAST", FieldType::String, 1, Required::No, "");
    addField(QryClashingRules, "COD_CUEN", FieldType::String, 16, Required::No, "");
    addField(QryClashingRules, "COD_CTRP", FieldType::String, 16, Required::No, "");
    addField(QryClashingRules, "NOM_CONC", FieldType::String, 40, Required::No, "");
    addField(QryClashingRules, "NOM_PROV", FieldType::String, 40, Required::No, "");

    auto field = [](const DataSet *dataSet, const char *name) {
        return dataSet->fieldByName(QString::fromLatin1(name));
    };
    // Listed in the order of RuleFields' members, which is the only thing that matches a name to
    // its member.
    m_fields = std::make_unique<RuleFields>(RuleFields { field(QryNmIcimp, "cod_empr"),
        field(QryNmIcimp, "cod_conc"), field(QryNmIcimp, "cod_cuen"), field(QryNmIcimp, "cod_ctrp"),
        field(QryNmIcimp, "cod_gast"), field(QryNmIcimp, "tip_conc"), field(QryNmIcimp, "act_usua"),
        field(QryNmIcimp, "act_hora"), field(QryNmIcimp, "act_esta"),
        field(QryNmIcimp, "DtfNmbGasto"), field(QryNmIcimp, "DtfNmbCuenta"),
        field(QryNmIcimp, "DtfNmbContrapa"), field(QryNmIcimp, "DtfNmConcepto") });

    // Works on the four master datasets themselves, so each question it sends changes what they
    // hold.
    m_masters
        = std::make_unique<ReQueryMasterLookup>(QryNmIcgco, QryNmIccco, QryNmConce, QryNmBepro);
    // Keeps a reference to the lookup above, so it is made after it, and m_masters must not be
    // replaced while this one is in use.
    m_editAnswers = std::make_unique<EditAnswers>(*m_masters);

    // Connected last: the handlers dereference m_fields, m_masters and m_editAnswers without
    // testing them.
    QryNmIcimp->setOnNewRecord([this](DataSet *dataSet) { QryNmIcimpNewRecord(dataSet); });
    QryNmIcimp->setAfterEdit([this](DataSet *dataSet) { QryNmIcimpAfterEdit(dataSet); });
    QryNmIcimp->setBeforePost([this](DataSet *dataSet) { QryNmIcimpBeforePost(dataSet); });
    QryNmIcimp->setOnCalcFields([this](DataSet *dataSet) { QryNmIcimpCalcFields(dataSet); });
    QryNmIcimp->setAfterOpen([this](DataSet *dataSet) { QryNmIcimpAfterOpen(dataSet); });

    DataModuleCreate(this);
}

// Defined here because RuleFields is complete only in this file, and destroying the module's
// pointer to it needs the full type.
TDtmNmIcimp::~TDtmNmIcimp() = default;

void TDtmNmIcimp::DataModuleCreate(QObject *sender)
{
    Q_UNUSED(sender);
    QryNmIcimp->setCommandText(QStringLiteral(" SELECT * FROM NM_ICIMP N "));
}

void TDtmNmIcimp::setRemoteServer(SDCOMConnection *connection)
{
    // A dataset added to the module must be added to this list to get a connection. The general
    // dataset is not in it, since it comes from the screen or from setGeneralDataSet().
    for (SClientDataSet *dataSet :
        { QryNmIcimp, QryNmConce, QryNmIcgco, QryNmBepro, QryNmIccco, QryClashingRules })
        dataSet->setRemoteServer(connection);
}

void TDtmNmIcimp::setCompanyDataSet(DataSet *companies)
{
    QryNmIcimp->fieldByName(QStringLiteral("DtfNmbEmpresa"))
        ->setLookup(QStringLiteral("cod_empr"), companies, QStringLiteral("cod_empr"),
            QStringLiteral("ini_empr"));
}

void TDtmNmIcimp::setGeneralDataSet(DataSet *general)
{
    m_general = general;
}

DataSet *TDtmNmIcimp::generalDataSet() const
{
    // While a screen is set its answer is final, even a null one; the dataset given to
    // setGeneralDataSet() counts only without a screen.
    if (const MaintenanceScreen *screen = m_screen->get())
        return screen->generalDataSet();
    return m_general.data();
}

void TDtmNmIcimp::setMaintenanceScreen(QObject *form)
{
    m_screen->set(form);
}

QString TDtmNmIcimp::currentUserCode() const
{
    const MaintenanceScreen *screen = m_screen->get();
    // Without a screen the user is the one in the global gStCodiUsua. The code is not checked
    // here; the new-record and edit handlers do that before stamping.
    return screen ? screen->userCode() : gStCodiUsua;
}

// Turns a missing dataset into an error the user can read. It is reached only when a decision asks
// about other rules, so an edit that keeps its key posts without a general dataset.
DataSet *TDtmNmIcimp::requireGeneralDataSet() const
{
    DataSet *general = generalDataSet();
    if (!general)
        throw Exception(RuleMessages::noGeneralDataSet.toString());
    return general;
}

// Fills in the company and the stamp of an insertion. The item type is left to
// QryNmIcimpBeforePost().
void TDtmNmIcimp::QryNmIcimpNewRecord(DataSet *dataSet)
{
    Q_UNUSED(dataSet);
    // Names remembered while the previous record was typed must not answer for this one.
    m_editAnswers->forget();
    const RuleFields &rule = *m_fields;
    const RuleContext context = currentContext();
    // Checked before the first field is written, so a refused user code leaves no half-filled
    // stamp.
    checkUserCode(context.userCode);
    const AuditStamp stamp = RuleCore::insertionStamp(context);
    rule.company->setAsInteger(context.company);
    rule.user->setAsString(stamp.user);
    rule.time->setAsDateTime(stamp.time);
    rule.operation->setAsString(stamp.operation);
}

// Replaces the stamp with that of a modification. The company is left as stored, unlike in a new
// record.
void TDtmNmIcimp::QryNmIcimpAfterEdit(DataSet *dataSet)
{
    m_editAnswers->forget();
    const RuleFields &rule = *m_fields;
    const RuleContext context = currentContext();
    try {
        checkUserCode(context.userCode);
    } catch (...) {
        // The dataset is already in edit state when this handler runs. Without the cancel, the
        // refusal would leave the record open for editing with its old stamp.
        dataSet->cancel();
        throw;
    }
    const AuditStamp stamp = RuleCore::editStamp(context);
    rule.user->setAsString(stamp.user);
    rule.time->setAsDateTime(stamp.time);
    rule.operation->setAsString(stamp.operation);
}

// The other rules of the posted rule's item as the checks before posting ask for them: the
// statements, sent to the general-purpose dataset, one request a question.
class TDtmNmIcimp::GeneralDataSetRules : public ItemRules {
public:
    // Keeps references only, so the module and the context must outlive it; QryNmIcimpBeforePost()
    // declares both it and the context as locals of one call.
    GeneralDataSetRules(const TDtmNmIcimp &module, const RuleContext &context)
        : m_module(module)
        , m_context(context)
    { }

    QList<ItemRule> rules(const ProposedWrite &write, ItemQuestion question) override;

private:
    const TDtmNmIcimp &m_module;
    const RuleContext &m_context;
};

// The last gate before a rule is sent: the exception thrown by refuse() is what stops the post.
void TDtmNmIcimp::QryNmIcimpBeforePost(DataSet *dataSet)
{
    const RuleFields &rule = *m_fields;
    // Must come before proposedWrite(), which reads the letter as part of the key. A rule stored
    // under letter X and edited while the global holds Y therefore counts as moving its key,
    // though the user typed nothing in it.
    rule.letter->setAsString(gStTipoConc);
    const RuleContext context = currentContext();
    const ProposedWrite write = proposedWrite(dataSet->state());

    // A lookup made for this post alone, not the answers kept while typing, so a code removed from
    // its master since then is noticed.
    ReQueryMasterLookup masters(QryNmIcgco, QryNmIccco, QryNmConce, QryNmBepro);
    GeneralDataSetRules others(*this, context);
    // Only a clash gets details, since it alone concerns other rules that can be listed; fetching
    // them costs a further query, made after the decision.
    if (const std::optional<Refusal> refusal = RuleCore::decide(write, context, masters, others))
        refuse(fieldOf(refusal->field), refusal->message,
            RuleCore::isClash(refusal->fault) ? clashDetails(context, *refusal, write) : QString());
}

ProposedWrite TDtmNmIcimp::proposedWrite(DataSet::State state) const
{
    const RuleFields &rule = *m_fields;
    ProposedWrite write;
    // Every state but Insert is taken as an edit; deletions do not come through here.
    write.kind = state == DataSet::State::Insert ? WriteKind::Insert : WriteKind::Edit;
    write.key = { rule.company->asInteger(), rule.item->asInteger(), rule.expense->asInteger(),
        rule.letter->asString() };
    write.account = codeText(rule.account);
    write.counterAccount = codeText(rule.counterAccount);
    // The old values give the key the rule is stored under. Changing only the expense from 5 to 7
    // makes `before` differ from `key`, so the checks for a moved key run; changing only the
    // remarks leaves them equal and just the masters are asked.
    if (state == DataSet::State::Edit)
        write.before = RuleKey { rule.company->oldValue().toInt(), rule.item->oldValue().toInt(),
            rule.expense->oldValue().toInt(), rule.letter->oldValue().toString() };
    return write;
}

// Answers with one ItemRule per row the statement returns. The rows themselves are not read: the
// question already says what they have in common, and their number is enough for the decision.
QList<ItemRule> TDtmNmIcimp::GeneralDataSetRules::rules(
    const ProposedWrite &write, ItemQuestion question)
{
    DataSet *general = m_module.requireGeneralDataSet();
    // The dataset is shared and may still be open from another query, so it is closed before its
    // statement is replaced.
    general->close();
    const QString &letter = write.key.letter;
    // The statements leave out the rule an edit moves; a row they return is of the question.
    const bool besidesEdited = write.movesKey() && question != ItemQuestion::SameKey;
    // What every returned row is known to be. For AnyRule it stays blank, as the rows may have any
    // expense.
    ItemRule found;
    switch (question) {
    case ItemQuestion::AnyRule:
        general->setCommandText(besidesEdited ? RuleStatements::generalExpenseBesidesEdited(letter)
                                              : RuleStatements::generalExpense(letter));
        break;
    case ItemQuestion::GeneralExpense:
        general->setCommandText(besidesEdited
                ? RuleStatements::particularExpenseBesidesEdited(letter)
                : RuleStatements::particularExpense(letter));
        found.expenseType = QStringLiteral("G");
        break;
    // Needs no variant that leaves out the edited rule: this is asked when the key moves, and the
    // edited rule is still stored under its old key, so it cannot be the one found under the new
    // one.
    case ItemQuestion::SameKey:
        general->setCommandText(RuleStatements::duplicate());
        found.expense = write.key.expense;
        break;
    }
    // Taken after the command text is set, because the parameters bound below depend on the
    // statement chosen above.
    Params &params = general->params();
    // The context's company is used, not the one in the rule's key, as for every master.
    params.byName(QStringLiteral("P_COD_EMPR")).setAsSmallInt(m_context.company);
    params.byName(QStringLiteral("P_COD_CONC")).setAsSmallInt(write.key.item);
    // The other statements received the letter when they were built and cover all expenses of the
    // item, so only this one binds the two.
    if (question == ItemQuestion::SameKey) {
        params.byName(QStringLiteral("P_COD_GAST")).setAsSmallInt(write.key.expense);
        params.byName(QStringLiteral("P_TIP_CONC")).setAsString(letter);
    }
    // `before` holds a value here, because movesKey() is false without one.
    if (besidesEdited) {
        const RuleKey &before = *write.before;
        params.byName(QStringLiteral("P_OLD_EMPR")).setAsSmallInt(before.company);
        params.byName(QStringLiteral("P_OLD_CONC")).setAsSmallInt(before.item);
        params.byName(QStringLiteral("P_OLD_GAST")).setAsSmallInt(before.expense);
        params.byName(QStringLiteral("P_OLD_TIP_CONC")).setAsString(before.letter);
    }
    general->open();
    // Three rows give three equal copies of `found`, no rows an empty list, which the decision
    // reads as no such rule.
    return QList<ItemRule>(general->recordCount(), found);
}

// Reads the item's rules once more, this time with their names, and keeps those
// RuleCore::clashesWith() accepts, so what is listed follows the same rules as the refusal.
QString TDtmNmIcimp::clashDetails(
    const RuleContext &context, const Refusal &refusal, const ProposedWrite &write) const
{
    const QString &letter = write.key.letter;
    // The values go by position: company, item, letter.
    DtmGnLibre->ReConsultar(QryClashingRules, { context.company, write.key.item, letter });
    QList<ClashingRule> clashing;
    QVariantList row;
    for (QryClashingRules->first(); !QryClashingRules->eof(); QryClashingRules->next()) {
        row.clear();
        // Collected in the order the fields were added in the constructor, which is what fromRow()
        // expects.
        for (const Field *field : QryClashingRules->fields())
            row << field->value();
        const ClashingRule candidate = ClashingRules::fromRow(row, letter);
        if (RuleCore::clashesWith(
                refusal, write, context, { candidate.expense, candidate.expenseType }))
            clashing << candidate;
    }
    return ClashingRules::details(letter, write.key.item, clashing);
}

// Warns about stored values that cannot be shown, in one message for the whole dataset. It does
// not throw, so the rules stay open for work.
void TDtmNmIcimp::QryNmIcimpAfterOpen(DataSet *dataSet)
{
    QStringList labels;
    QList<int> rows;
    for (const Field *field : dataSet->fields()) {
        // Asked field by field, so a row with two bad fields comes back twice.
        const QList<int> found = dataSet->rowsWithUnshowableValues(field);
        if (found.isEmpty())
            continue;
        labels << field->displayLabel();
        rows << found;
    }
    if (labels.isEmpty())
        return;
    // std::unique drops only neighbouring repeats, hence the sort: rows 4, 2, 4 become 2, 4, 4 and
    // then 2, 4, counted as two rules.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QString which;
    // A single rule can be named by its key; with several, the message gives their number and
    // `which` stays empty.
    if (rows.size() == 1) {
        const auto value = [&](const Field *field) {
            // Reads the affected row by its number, since it need not be the current record.
            return dataSet->valueAt(rows.first(), field->index()).toString();
        };
        which = QStringLiteral(" (concepto %1, gasto %2, tipo %3)")
                    .arg(value(m_fields->item), value(m_fields->expense), value(m_fields->letter));
    }
    // All three texts go to a single arg() call, so a percent sign and digit inside a label or a
    // value is not taken for a placeholder. One rule with one bad field gives "Hay 1 regla ... en
    // el campo Gasto (concepto 10, gasto 5, tipo X)".
    showError(
        QStringLiteral(
            "Hay %1 con valores que no se pueden mostrar en %2%3: se muestran vacíos o como están "
            "guardados.")
            .arg(rows.size() == 1 ? QStringLiteral("1 regla")
                                  : QStringLiteral("%1 reglas").arg(rows.size()),
                (labels.size() == 1 ? QStringLiteral("el campo ") : QStringLiteral("los campos "))
                    + listed(labels),
                which));
}

// A stored row's names are asked afresh each time it is calculated; the record being typed asks
// each code's name once per edit (every field written calculates all four names again).
void TDtmNmIcimp::QryNmIcimpCalcFields(DataSet *dataSet)
{
    const RuleFields &rule = *m_fields;
    MasterLookup &masters = dataSet->isCalculatingEditedRecord()
        ? static_cast<MasterLookup &>(*m_editAnswers)
        : *m_masters;
    // An empty code becomes nullopt and is never asked for, while a typed 0 is asked and finds no
    // row. In the first case showName() leaves the name alone, in the second it writes an empty
    // text.
    const NamedCodes codes { unlessNull(rule.item, rule.item->asInteger()),
        unlessNull(rule.expense, rule.expense->asInteger()),
        unlessNull(rule.account, rule.account->asString()),
        unlessNull(rule.counterAccount, rule.counterAccount->asString()) };
    const RuleNames names = RuleCore::names(codes, currentContext(), masters);
    showName(rule.expenseName, names.expense);
    showName(rule.accountName, names.account);
    showName(rule.counterAccountName, names.counterAccount);
    showName(rule.itemName, names.item);
}

RuleContext TDtmNmIcimp::currentContext() const
{
    // Built anew at each call, so company, letter and user are those of the moment. The clock is
    // not listed and keeps its default, the current time.
    return { currentCompany(), gStTipoConc, currentUserCode() };
}

Field *TDtmNmIcimp::fieldOf(RuleField field) const
{
    // Without a default label the compiler can point out a RuleField value added later; the return
    // after the switch serves values outside the enumeration.
    switch (field) {
    case RuleField::Item:
        return m_fields->item;
    case RuleField::Expense:
        return m_fields->expense;
    case RuleField::Account:
        return m_fields->account;
    case RuleField::CounterAccount:
        return m_fields->counterAccount;
    }
    return m_fields->expense;
}
