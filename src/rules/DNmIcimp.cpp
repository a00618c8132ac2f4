/*
 * Maintains the rules stored in NM_ICIMP: it builds the main dataset with its supporting datasets,
 * then stamps, checks and names each record through the dataset's events. A new or edited record
 * is first stamped with user, time and operation. Before a post its codes are looked up in the
 * masters and the rule is compared with the stored ones through a general dataset; a refusal moves
 * the focus to the field at fault and throws. The handlers share m_fields and the global
 * gStTipoConc. The server connection and a general dataset, given directly or through a screen,
 * have to be in place before such a post.
 */
#include "DNmIcimp.h"

#include "ClashingRules.h"
#include "CodePage.h"
#include "Exceptions.h"
#include "Field.h"
#include "ItemType.h"
#include "MaintenanceScreen.h"
#include "ReQueryMasterLookup.h"
#include "RuleCore.h"
#include "RuleMessages.h"
#include "RuleStatements.h"
#include "TextFunctions.h"
#include "Ugnlibre.h"
#include "Ugnnorma.h"
#include "Usclientdataset.h"

#include <algorithm>

// The letter of the rules being maintained. Each post writes it into tip_conc and currentContext()
// hands it to the rule checks, so it has to be set before records are posted.
QString gStTipoConc;
TDtmNmIcimp *DtmNmIcimp = nullptr;

namespace {

// Marks the columns that identify a stored rule: company, item, expense and letter. The same four
// make up the index QryNmIcimpPKey and are compared by keyChanged(), so the three places must
// agree.
constexpr ProviderFlags keyFlags
    = ProviderFlag::InKey | ProviderFlag::InUpdate | ProviderFlag::InWhere;

enum class Required { No, Yes };

// The dataset becomes a child of `owner` and is freed with it. Audit fields are switched on here,
// and callers that only run a query switch them off again. An empty filter text leaves filtering
// off.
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

// Provider flags are kept for data fields only; lookup and calculated fields get none whatever the
// caller passes, since they have no column to update. The object name joins both names, so
// cod_empr of QryNmIcimp becomes "QryNmIcimpcod_empr". Types without a width pass size 0.
Field *addField(DataSet *dataSet, const char *name, FieldType type, int size, Required required,
    const char *label, ProviderFlags flags = ProviderFlag::InUpdate | ProviderFlag::InWhere,
    FieldKind kind = FieldKind::Data)
{
    FieldDefinition definition;
    definition.name = QString::fromLatin1(name);
    definition.type = type;
    definition.size = size;
    definition.kind = kind;
    definition.required = required == Required::Yes;
    definition.fixedChar = type == FieldType::String && kind == FieldKind::Data;
    // Labels are read as UTF-8 because some carry accents, such as "Operación"; the field names
    // are plain ASCII.
    definition.displayLabel = QString::fromUtf8(label);
    definition.providerFlags = kind == FieldKind::Data ? flags : ProviderFlags();
    Field *field = dataSet->addField(definition);
    field->setObjectName(dataSet->objectName() + definition.name);
    return field;
}

// Read from the application at each call, so a change of company counts from the next event on.
int currentCompany()
{
    return HostApplication::instance()->tag();
}

// The field would refuse such a code with a message about its width alone; the user has to
// learn that it is the login's user code that does not fit, and that nothing was cut.
void checkUserCode(const Field *field, const QString &code)
{
    // The limit is the field's own width: act_usua holds 8 characters, so a code of 9 is refused
    // here. The code page is checked only once the length fits.
    if (code.size() > field->size())
        throw Exception(RuleMessages::userCodeTooLong(code, field->displayLabel(), field->size()));
    const qsizetype bad = CodePage::firstNonWindows1252(code);
    if (bad >= 0)
        throw Exception(RuleMessages::userCodeNotWindows1252(
            code, characterAt(code, bad), field->displayLabel()));
}

// A name comes from the server, not from the user: whatever a master holds is shown, converted
// to the code page and cut to the name field's width, never refused. No name: the field is left.
void showName(Field *nameField, const std::optional<QString> &name)
{
    // Conversion comes before the cut, so the width is applied to the text that will really be
    // stored.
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

// Keeps "no code" apart from a real 0 or empty text. The caller has already read the value by the
// time this runs; for a null field it is simply dropped.
template <class Value> std::optional<Value> unlessNull(const Field *field, Value value)
{
    return field->isNull() ? std::nullopt : std::optional<Value>(std::move(value));
}

Field *addNameField(DataSet *dataSet, const char *name, int size, const char *label, FieldKind kind)
{
    return addField(dataSet, name, FieldType::String, size, Required::No, label, {}, kind);
}

// "A", "A y B", "A, B y C".
QString listed(const QStringList &items)
{
    // value(0) gives an empty text for an empty list, so neither zero nor one item reaches last()
    // below.
    if (items.size() < 2)
        return items.value(0);
    return QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", "))
        + QStringLiteral(" y ") + items.last();
}

} // namespace

// The fields the rules read and write; all of them persistent, so they live as long as the module.
struct TDtmNmIcimp::RuleFields {
    // The constructor fills these by position, and all have the same type, so a member moved or
    // inserted here without the same change there would compile and point at the wrong field.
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

// The order matters: fields are added first, then m_fields looks them up by name, and only then
// are the event handlers connected, because they read m_fields.
TDtmNmIcimp::TDtmNmIcimp(QObject *owner)
    : QObject(owner)
    , m_screen(std::make_unique<MaintenanceScreenLink>())
{
    setObjectName(QStringLiteral("DtmNmIcimp"));

    QryNmIcimp = makeDataSet(this, "QryNmIcimp", "DtsPNmIcimp", "cod_empr > 0");
    QryNmIcimp->setSMainTable(QStringLiteral("NM_ICIMP"));
    QryNmIcimp->setSql({ QStringLiteral(" SELECT * FROM NM_ICIMP ") });
    addField(QryNmIcimp, "cod_empr", FieldType::SmallInt, 0, Required::Yes, "Empresa", keyFlags);
    addField(QryNmIcimp, "cod_conc", FieldType::SmallInt, 0, Required::Yes, "Concepto", keyFlags);
    addField(QryNmIcimp, "cod_cuen", FieldType::String, 16, Required::Yes, "Cuenta Contable");
    addField(QryNmIcimp, "cod_ctrp", FieldType::String, 16, Required::No, "Cuenta Contrapartida");
    addField(QryNmIcimp, "cod_gast", FieldType::SmallInt, 0, Required::Yes, "Gasto", keyFlags);
    addField(QryNmIcimp, "tip_conc", FieldType::String, 1, Required::Yes, "Tipo Contabilización",
        keyFlags);
    addField(QryNmIcimp, "nit_bene", FieldType::Float, 0, Required::No, "Beneficiario");
    addField(QryNmIcimp, "obs_erva", FieldType::String, 40, Required::No, "Observaciones");
    addField(QryNmIcimp, "act_usua", FieldType::String, 8, Required::Yes, "Usuario");
    addField(QryNmIcimp, "act_hora", FieldType::DateTime, 0, Required::Yes, "Fecha");
    addField(QryNmIcimp, "act_esta", FieldType::String, 1, Required::Yes, "Operación");
    addField(QryNmIcimp, "CAS_CONT", FieldType::Integer, 0, Required::No, "Secuencial Workflow");
    // The lookup has no dataset yet; setCompanyDataSet() supplies it later with the same columns.
    addNameField(QryNmIcimp, "DtfNmbEmpresa", 10, "Nombre de la Empresa", FieldKind::Lookup)
        ->setLookup(QStringLiteral("cod_empr"), nullptr, QStringLiteral("cod_empr"),
            QStringLiteral("ini_empr"));
    // The calculated names are filled by QryNmIcimpCalcFields, and the widths given here are where
    // showName() cuts them.
    addNameField(QryNmIcimp, "DtfNmbGasto", 40, "Nombre del Gasto", FieldKind::Calculated);
    addNameField(QryNmIcimp, "DtfNmbCuenta", 60, "Nombre de la Cuenta", FieldKind::Calculated);
    addNameField(QryNmIcimp, "DtfNmbContrapa", 60, "Nombre de la Cuenta Contrapartida",
        FieldKind::Calculated);
    addNameField(QryNmIcimp, "DtfNmConcepto", 40, "Nombre del Concepto", FieldKind::Calculated);
    QryNmIcimp->addIndex(QStringLiteral("QryNmIcimpPKey"),
        QStringLiteral("COD_EMPR;COD_CONC;COD_GAST;TIP_CONC"), true, true);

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

    // Unlike the three masters above, this dataset carries its own statement. Its parameters are
    // found by name, not added, so the statement has to be set before they are given a type.
    QryNmIccco = makeDataSet(this, "QryNmIccco", "DtsPNmIccco", "");
    QryNmIccco->setSAuditFields(false);
    QryNmIccco->setSql({ QStringLiteral("SELECT COD_CUEN, NOM_CUEN"),
        QStringLiteral("FROM NM_CTACO"), QStringLiteral("WHERE COD_EMPR = :P_COD_EMPR"),
        QStringLiteral("  AND COD_CUEN = :P_COD_CUEN") });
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
    // The order of these fields matters: clashDetails() copies each row's values in field order
    // and ClashingRules::fromRow receives them as a plain list.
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
    // Same order as the members of RuleFields; fields are looked up by name once here, and the
    // handlers then use the pointers.
    m_fields = std::make_unique<RuleFields>(RuleFields { field(QryNmIcimp, "cod_empr"),
        field(QryNmIcimp, "cod_conc"), field(QryNmIcimp, "cod_cuen"), field(QryNmIcimp, "cod_ctrp"),
        field(QryNmIcimp, "cod_gast"), field(QryNmIcimp, "tip_conc"), field(QryNmIcimp, "act_usua"),
        field(QryNmIcimp, "act_hora"), field(QryNmIcimp, "act_esta"),
        field(QryNmIcimp, "DtfNmbGasto"), field(QryNmIcimp, "DtfNmbCuenta"),
        field(QryNmIcimp, "DtfNmbContrapa"), field(QryNmIcimp, "DtfNmConcepto") });

    QryNmIcimp->setOnNewRecord([this](DataSet *dataSet) { QryNmIcimpNewRecord(dataSet); });
    QryNmIcimp->setAfterEdit([this](DataSet *dataSet) { QryNmIcimpAfterEdit(dataSet); });
    QryNmIcimp->setBeforePost([this](DataSet *dataSet) { QryNmIcimpBeforePost(dataSet); });
    QryNmIcimp->setOnCalcFields([this](DataSet *dataSet) { QryNmIcimpCalcFields(dataSet); });
    QryNmIcimp->setAfterOpen([this](DataSet *dataSet) { QryNmIcimpAfterOpen(dataSet); });

    DataModuleCreate(this);
}

TDtmNmIcimp::~TDtmNmIcimp() = default;

void TDtmNmIcimp::DataModuleCreate(QObject *sender)
{
    Q_UNUSED(sender);
    QryNmIcimp->setCommandText(QStringLiteral(" SELECT * FROM NM_ICIMP N "));
}

void TDtmNmIcimp::setRemoteServer(SDCOMConnection *connection)
{
    // Holds all six datasets created in the constructor. One added there has to be added here as
    // well, or it will not be given the connection.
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
    // A connected screen takes precedence, even if its own dataset is null; the one given to
    // setGeneralDataSet() serves only when there is no screen.
    if (const MaintenanceScreen *screen = m_screen->get())
        return screen->generalDataSet();
    return m_general.data();
}

void TDtmNmIcimp::setMaintenanceScreen(QObject *form)
{
    m_screen->set(form);
}

// Same precedence as for the general dataset: the screen's user first, the global one when no
// screen is set.
QString TDtmNmIcimp::currentUserCode() const
{
    const MaintenanceScreen *screen = m_screen->get();
    return screen ? screen->userCode() : gStCodiUsua;
}

// Turns a missing dataset into an exception with a message, so the checks can use the result
// without testing it.
DataSet *TDtmNmIcimp::requireGeneralDataSet() const
{
    DataSet *general = generalDataSet();
    if (!general)
        throw Exception(RuleMessages::noGeneralDataSet.toString());
    return general;
}

void TDtmNmIcimp::QryNmIcimpNewRecord(DataSet *dataSet)
{
    Q_UNUSED(dataSet);
    const RuleFields &rule = *m_fields;
    const RuleContext context = currentContext();
    // Checked before any field is written, so a refused user code does not leave the record half
    // stamped.
    checkUserCode(rule.user, context.userCode);
    const AuditStamp stamp = RuleCore::insertionStamp(context);
    rule.company->setAsInteger(context.company);
    rule.user->setAsString(stamp.user);
    rule.time->setAsDateTime(stamp.time);
    rule.operation->setAsString(stamp.operation);
}

void TDtmNmIcimp::QryNmIcimpAfterEdit(DataSet *dataSet)
{
    const RuleFields &rule = *m_fields;
    const RuleContext context = currentContext();
    // This runs after the record has entered edit state. If the user code is refused, the edit is
    // cancelled before the exception goes on, so the record is not left open for editing without a
    // stamp.
    try {
        checkUserCode(rule.user, context.userCode);
    } catch (...) {
        dataSet->cancel();
        throw;
    }
    const AuditStamp stamp = RuleCore::editStamp(context);
    rule.user->setAsString(stamp.user);
    rule.time->setAsDateTime(stamp.time);
    rule.operation->setAsString(stamp.operation);
}

// Runs the checks from cheap to specific: the codes must exist in the masters before the rule is
// compared with the stored ones. Each refusal leaves by exception, so the first problem found is
// the only one reported.
void TDtmNmIcimp::QryNmIcimpBeforePost(DataSet *dataSet)
{
    const RuleFields &rule = *m_fields;
    // Written first because keyChanged() and the statements below read the letter from the field.
    rule.letter->setAsString(gStTipoConc);
    const RuleContext context = currentContext();
    const int company = context.company;

    ReQueryMasterLookup masters(QryNmIcgco, QryNmIccco, QryNmConce, QryNmBepro);
    // Filled by firstMissingCode while it checks the expense code; its type then decides which
    // expense rule applies, without a second lookup.
    ExpenseRow expense;
    const RuleCodes codes { rule.item->asInteger(), rule.expense->asInteger(),
        codeText(rule.account), codeText(rule.counterAccount) };
    if (const std::optional<Refusal> refusal
        = RuleCore::firstMissingCode(codes, context, masters, &expense))
        refuse(fieldOf(refusal->field), refusal->message);

    if (dataSet->state() == DataSet::State::Insert) {
        // The new rule is not stored yet, so there is no row of its own to leave out of the count.
        checkExpenseRule(company, expense.type, Counting::AllRules);
    } else if (dataSet->state() == DataSet::State::Edit && keyChanged()) {
        // An edit that keeps the key, such as a new account or remark, runs neither check. The
        // duplicate check comes first, so a rule moved onto an existing key is reported as a
        // duplicate and not as an expense clash.
        checkDuplicate(company);
        // Moving a rule to another expense or item can break the expense rule as an insert can.
        checkExpenseRule(company, expense.type, Counting::BesidesEditedRule);
    }
}

// The letter counts too: QryNmIcimpBeforePost has just overwritten it with gStTipoConc, so a rule
// stored under another letter is treated as moved.
bool TDtmNmIcimp::keyChanged() const
{
    const RuleFields &rule = *m_fields;
    for (const Field *key : { rule.company, rule.item, rule.expense, rule.letter })
        if (key->oldValue() != key->newValue())
            return true;
    return false;
}

// Type "G" is refused when its statement finds a row, explained with any rule as a clash; type "P"
// is explained with general expenses only. Any other type has no such limit and returns at once.
// Throws on a clash, returns normally otherwise.
void TDtmNmIcimp::checkExpenseRule(int company, const QString &expenseType, Counting counting)
{
    const RuleFields &rule = *m_fields;
    DataSet *general = requireGeneralDataSet();
    // The general dataset is shared with the duplicate check and possibly the screen, so it is
    // closed before its statement and parameters are replaced.
    general->close();
    const bool besidesEdited = counting == Counting::BesidesEditedRule;
    const QString letter = rule.letter->asString();
    QString statement;
    QStringView message;
    Clash clash = Clash::AnyRule;
    if (expenseType == u"G") {
        statement = besidesEdited ? RuleStatements::generalExpenseBesidesEdited(letter)
                                  : RuleStatements::generalExpense(letter);
        message = RuleMessages::generalExpenseTaken;
    } else if (expenseType == u"P") {
        statement = besidesEdited ? RuleStatements::particularExpenseBesidesEdited(letter)
                                  : RuleStatements::particularExpense(letter);
        message = RuleMessages::particularExpenseTaken;
        clash = Clash::GeneralExpense;
    } else {
        return;
    }
    general->setCommandText(statement);
    Params &params = general->params();
    params.byName(QStringLiteral("P_COD_EMPR")).setAsSmallInt(company);
    params.byName(QStringLiteral("P_COD_CONC")).setAsSmallInt(rule.item->asInteger());
    // These parameters exist only in the statements that leave out the edited rule. They hold its
    // stored key: for a rule moved from item 5 to item 7, P_OLD_CONC is 5 while P_COD_CONC is 7.
    // Without them the rule could clash with its own stored row.
    if (besidesEdited) {
        params.byName(QStringLiteral("P_OLD_EMPR")).setAsSmallInt(rule.company->oldValue().toInt());
        params.byName(QStringLiteral("P_OLD_CONC")).setAsSmallInt(rule.item->oldValue().toInt());
        params.byName(QStringLiteral("P_OLD_GAST")).setAsSmallInt(rule.expense->oldValue().toInt());
        params.byName(QStringLiteral("P_OLD_TIP_CONC"))
            .setAsString(rule.letter->oldValue().toString());
    }
    general->open();
    // The row count alone decides the refusal; clashDetails() runs its own query only to explain
    // it, and only when there is something to explain.
    if (general->recordCount() > 0)
        refuse(rule.expense, message, clashDetails(company, clash, counting));
}

// Called only when the key has changed, so the edited rule's stored row, still under the old key,
// cannot match the new one and needs no exclusion.
void TDtmNmIcimp::checkDuplicate(int company)
{
    const RuleFields &rule = *m_fields;
    DataSet *general = requireGeneralDataSet();
    general->close();
    general->setCommandText(RuleStatements::duplicate());
    Params &params = general->params();
    params.byName(QStringLiteral("P_COD_EMPR")).setAsSmallInt(company);
    params.byName(QStringLiteral("P_COD_CONC")).setAsSmallInt(rule.item->asInteger());
    params.byName(QStringLiteral("P_COD_GAST")).setAsSmallInt(rule.expense->asInteger());
    params.byName(QStringLiteral("P_TIP_CONC")).setAsString(rule.letter->asString());
    general->open();
    if (general->recordCount() > 0)
        refuse(rule.expense, RuleMessages::duplicateRule,
            clashDetails(company, Clash::SameExpense, Counting::AllRules));
}

// Reads the stored rules for the company, item and letter again, keeps those that clash and turns
// them into the details text. It never refuses anything itself, and the list it passes on may be
// empty.
QString TDtmNmIcimp::clashDetails(int company, Clash clash, Counting counting) const
{
    const RuleFields &rule = *m_fields;
    const QString letter = rule.letter->asString();
    const int item = rule.item->asInteger();
    // The edited rule is still stored under its former key; where that is of the same item it
    // is the rule itself.
    std::optional<int> moved;
    // A rule of item 5 moved from expense 10 to 12 sets `moved` to 10, so its old row can be told
    // apart among the rows of item 5. If the item changes from 5 to 7, `moved` stays empty,
    // because the old row is not among those of item 7.
    if (counting == Counting::BesidesEditedRule && rule.company->oldValue().toInt() == company
        && rule.item->oldValue().toInt() == item && rule.letter->oldValue().toString() == letter)
        moved = rule.expense->oldValue().toInt();
    DtmGnLibre->ReConsultar(QryClashingRules, { company, item, letter });
    QList<ClashingRule> clashing;
    QVariantList row;
    for (QryClashingRules->first(); !QryClashingRules->eof(); QryClashingRules->next()) {
        row.clear();
        for (const Field *field : QryClashingRules->fields())
            row << field->value();
        const ClashingRule candidate = ClashingRules::fromRow(row, letter);
        if (ClashingRules::clashes(candidate, clash, rule.expense->asInteger(), moved))
            clashing << candidate;
    }
    return ClashingRules::details(letter, item, clashing);
}

// Gathers the unshowable values of all fields into one message after opening. The data is left as
// it is and the dataset stays open.
void TDtmNmIcimp::QryNmIcimpAfterOpen(DataSet *dataSet)
{
    QStringList labels;
    QList<int> rows;
    for (const Field *field : dataSet->fields()) {
        const QList<int> found = dataSet->rowsWithUnshowableValues(field);
        if (found.isEmpty())
            continue;
        labels << field->displayLabel();
        rows << found;
    }
    if (labels.isEmpty())
        return;
    // A row with bad values in two fields was added twice. Sorting puts equal rows side by side,
    // which std::unique needs: 7, 3, 7 becomes 3, 7, and the message speaks of 2 rules.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QString which;
    // A single rule can be named by its key; with several, the message gives only their number and
    // the fields.
    if (rows.size() == 1) {
        const auto value = [&](const Field *field) {
            return dataSet->valueAt(rows.first(), field->index()).toString();
        };
        which = QStringLiteral(" (concepto %1, gasto %2, tipo %3)")
                    .arg(value(m_fields->item), value(m_fields->expense), value(m_fields->letter));
    }
    // All three texts go into one arg() call, which replaces the markers in a single pass, so a
    // percent sign inside a label or a stored value is not taken for a marker.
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

// Looks up the four names for the current record. A null code is passed as absent, and a name that
// comes back absent leaves its field untouched.
void TDtmNmIcimp::QryNmIcimpCalcFields(DataSet *dataSet)
{
    Q_UNUSED(dataSet);
    const RuleFields &rule = *m_fields;
    ReQueryMasterLookup masters(QryNmIcgco, QryNmIccco, QryNmConce, QryNmBepro);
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

// Built anew at each call from the application, the global letter and the user, so no handler
// works with values kept from an earlier event.
RuleContext TDtmNmIcimp::currentContext() const
{
    return { currentCompany(), gStTipoConc, currentUserCode() };
}

// Maps the field named by a refusal to the one that gets the focus. The switch has no default,
// which lets a compiler warn when a new RuleField value is not handled; the final return covers a
// value outside the list.
Field *TDtmNmIcimp::fieldOf(RuleField field) const
{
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
