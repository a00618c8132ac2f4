#include "DNmIcimp.h"

#include "CodePage.h"
#include "Exceptions.h"
#include "Field.h"
#include "RuleStatements.h"
#include "UNmIcimp.h"
#include "Ugnlibre.h"
#include "Ugnnorma.h"
#include "Usclientdataset.h"

#include <QDateTime>

QString gStTipoConc;
TDtmNmIcimp *DtmNmIcimp = nullptr;

namespace {

constexpr ProviderFlags keyFlags = ProviderFlag::InKey | ProviderFlag::InUpdate | ProviderFlag::InWhere;

enum class Required { No, Yes };

SClientDataSet *makeDataSet(QObject *owner, const char *name, const char *provider, const char *filter)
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

Field *addField(DataSet *dataSet, const char *name, FieldType type, int size, Required required, const char *label,
                ProviderFlags flags = ProviderFlag::InUpdate | ProviderFlag::InWhere, FieldKind kind = FieldKind::Data)
{
    FieldDefinition definition;
    definition.name = QString::fromLatin1(name);
    definition.type = type;
    definition.size = size;
    definition.kind = kind;
    definition.required = required == Required::Yes;
    definition.fixedChar = type == FieldType::String && kind == FieldKind::Data;
    definition.displayLabel = QString::fromUtf8(label);
    definition.providerFlags = kind == FieldKind::Data ? flags : ProviderFlags();
    Field *field = dataSet->addField(definition);
    field->setObjectName(dataSet->objectName() + definition.name);
    return field;
}

const QString expenseMissing = QStringLiteral("Gasto No Existe en Maestro de Gastos");
const QString accountMissing = QStringLiteral("Cuenta Contable No Existe en Maestro de Cuentas Contables");
const QString counterAccountMissing = QStringLiteral("Cuenta Contrapartida No Existe en Maestro de Cuentas Contables");
const QString conceptMissing = QStringLiteral("Concepto No Existe en Maestro de Conceptos");
const QString parafiscalMissing = QStringLiteral("Parafiscal No Existe en Maestro de Beneficiarios");
const QString provisionMissing = QStringLiteral("Provisión No Existe en Maestro de Beneficiarios");
const QString generalExpenseTaken =
    QStringLiteral("No puede ingresar un gasto general.\rYa existen otro gastos relacionados al mismo concepto.");
const QString particularExpenseTaken =
    QStringLiteral("No puede ingresar un gasto particular.\rYa existe un gasto general relacionado al mismo concepto.");
const QString duplicateRule = QStringLiteral("No puede ingresar un gasto particular.\rYa existe este registro!.");

int currentCompany()
{
    return HostApplication::instance()->tag();
}

QString currentUserCode()
{
    return FrmNmIcimp ? FrmNmIcimp->CodiUsua() : gStCodiUsua;
}

// The field would refuse such a code with a message about its width alone; the user has to
// learn that it is the login's user code that does not fit, and that nothing was cut.
void checkUserCode(const Field *field, const QString &code)
{
    if (code.size() > field->size())
        throw Exception(QStringLiteral("El código de usuario '%1' tiene %2 caracteres y el campo '%3' admite como máximo %4: "
                                       "no se puede registrar quién hace el cambio.")
                            .arg(code)
                            .arg(code.size())
                            .arg(field->displayLabel())
                            .arg(field->size()));
    const qsizetype bad = CodePage::firstNonWindows1252(code);
    if (bad >= 0)
        throw Exception(QStringLiteral("El código de usuario '%1' contiene el carácter '%2', que el campo '%3' no admite "
                                       "(solo caracteres de Windows-1252): no se puede registrar quién hace el cambio.")
                            .arg(code, code.at(bad), field->displayLabel()));
}

bool found(SClientDataSet *master, const QVariantList &values)
{
    DtmGnLibre->ReConsultar(master, values);
    return master->recordCount() > 0;
}

QString nameFrom(SClientDataSet *master, const QVariantList &values, const QString &resultField)
{
    DtmGnLibre->ReConsultar(master, values);
    return master->fieldByName(resultField)->asString();
}

void refuse(const QString &message)
{
    throw Exception(message);
}

Field *addNameField(DataSet *dataSet, const char *name, int size, const char *label, FieldKind kind)
{
    return addField(dataSet, name, FieldType::String, size, Required::No, label, {}, kind);
}

} // namespace

TDtmNmIcimp::TDtmNmIcimp(QObject *owner)
    : QObject(owner)
{
    setObjectName(QStringLiteral("DtmNmIcimp"));

    QryNmIcimp = makeDataSet(this, "QryNmIcimp", "DtsPNmIcimp", "cod_empr > 0");
    QryNmIcimp->setSMainTable(QStringLiteral("NM_ICIMP"));
    QryNmIcimp->setSql({QStringLiteral(" SELECT * FROM NM_ICIMP ")});
    addField(QryNmIcimp, "cod_empr", FieldType::SmallInt, 0, Required::Yes, "Empresa", keyFlags);
    addField(QryNmIcimp, "cod_conc", FieldType::SmallInt, 0, Required::Yes, "Concepto", keyFlags);
    addField(QryNmIcimp, "cod_cuen", FieldType::String, 16, Required::Yes, "Cuenta Contable");
    addField(QryNmIcimp, "cod_ctrp", FieldType::String, 16, Required::No, "Cuenta Contrapartida");
    addField(QryNmIcimp, "cod_gast", FieldType::SmallInt, 0, Required::Yes, "Gasto", keyFlags);
    addField(QryNmIcimp, "tip_conc", FieldType::String, 1, Required::Yes, "Tipo Contabilización", keyFlags);
    addField(QryNmIcimp, "nit_bene", FieldType::Float, 0, Required::No, "Beneficiario");
    addField(QryNmIcimp, "obs_erva", FieldType::String, 40, Required::No, "Observaciones");
    addField(QryNmIcimp, "act_usua", FieldType::String, 8, Required::Yes, "Usuario");
    addField(QryNmIcimp, "act_hora", FieldType::DateTime, 0, Required::Yes, "Fecha");
    addField(QryNmIcimp, "act_esta", FieldType::String, 1, Required::Yes, "Operación");
    addField(QryNmIcimp, "CAS_CONT", FieldType::Integer, 0, Required::No, "Secuencial Workflow");
    addNameField(QryNmIcimp, "DtfNmbEmpresa", 10, "Nombre de la Empresa", FieldKind::Lookup)
        ->setLookup(QStringLiteral("cod_empr"), nullptr, QStringLiteral("cod_empr"), QStringLiteral("ini_empr"));
    addNameField(QryNmIcimp, "DtfNmbGasto", 40, "Nombre del Gasto", FieldKind::Calculated);
    addNameField(QryNmIcimp, "DtfNmbCuenta", 60, "Nombre de la Cuenta", FieldKind::Calculated);
    addNameField(QryNmIcimp, "DtfNmbContrapa", 60, "Nombre de la Cuenta Contrapartida", FieldKind::Calculated);
    addNameField(QryNmIcimp, "DtfNmConcepto", 40, "Nombre del Concepto", FieldKind::Calculated);
    QryNmIcimp->addIndex(QStringLiteral("QryNmIcimpPKey"), QStringLiteral("COD_EMPR;COD_CONC;COD_GAST;TIP_CONC"), true, true);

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
    QryNmIccco->setSql({QStringLiteral("SELECT COD_CUEN, NOM_CUEN"), QStringLiteral("FROM NM_CTACO"),
                        QStringLiteral("WHERE COD_EMPR = :P_COD_EMPR"), QStringLiteral("  AND COD_CUEN = :P_COD_CUEN")});
    QryNmIccco->params().byName(QStringLiteral("P_COD_EMPR")).setDataType(FieldType::SmallInt);
    QryNmIccco->params().byName(QStringLiteral("P_COD_CUEN")).setDataType(FieldType::String);
    addField(QryNmIccco, "COD_CUEN", FieldType::String, 16, Required::Yes, "");
    addField(QryNmIccco, "NOM_CUEN", FieldType::String, 60, Required::Yes, "");

    QryNmIcimp->setOnNewRecord([this](DataSet *dataSet) { QryNmIcimpNewRecord(dataSet); });
    QryNmIcimp->setAfterEdit([this](DataSet *dataSet) { QryNmIcimpAfterEdit(dataSet); });
    QryNmIcimp->setBeforePost([this](DataSet *dataSet) { QryNmIcimpBeforePost(dataSet); });
    QryNmIcimp->setOnCalcFields([this](DataSet *dataSet) { QryNmIcimpCalcFields(dataSet); });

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
    for (SClientDataSet *dataSet : {QryNmIcimp, QryNmConce, QryNmIcgco, QryNmBepro, QryNmIccco})
        dataSet->setRemoteServer(connection);
}

void TDtmNmIcimp::setCompanyDataSet(DataSet *companies)
{
    QryNmIcimp->fieldByName(QStringLiteral("DtfNmbEmpresa"))
        ->setLookup(QStringLiteral("cod_empr"), companies, QStringLiteral("cod_empr"), QStringLiteral("ini_empr"));
}

void TDtmNmIcimp::setGeneralDataSet(DataSet *general)
{
    m_general = general;
}

DataSet *TDtmNmIcimp::generalDataSet() const
{
    if (FrmNmIcimp)
        return FrmNmIcimp->CdsGeneral();
    return m_general.data();
}

DataSet *TDtmNmIcimp::requireGeneralDataSet() const
{
    DataSet *general = generalDataSet();
    if (!general)
        throw Exception(QStringLiteral("No se puede verificar la regla: no hay conjunto de datos general para consultar el servidor."));
    return general;
}

void TDtmNmIcimp::QryNmIcimpNewRecord(DataSet *dataSet)
{
    Field *user = dataSet->fieldByName(QStringLiteral("act_usua"));
    const QString userCode = currentUserCode();
    checkUserCode(user, userCode);
    dataSet->fieldByName(QStringLiteral("cod_empr"))->setAsInteger(currentCompany());
    user->setAsString(userCode);
    dataSet->fieldByName(QStringLiteral("act_hora"))->setAsDateTime(QDateTime::currentDateTime());
    dataSet->fieldByName(QStringLiteral("act_esta"))->setAsString(QStringLiteral("A"));
}

void TDtmNmIcimp::QryNmIcimpAfterEdit(DataSet *dataSet)
{
    Field *user = dataSet->fieldByName(QStringLiteral("act_usua"));
    const QString userCode = currentUserCode();
    try {
        checkUserCode(user, userCode);
    } catch (...) {
        dataSet->cancel();
        throw;
    }
    user->setAsString(userCode);
    dataSet->fieldByName(QStringLiteral("act_hora"))->setAsDateTime(QDateTime::currentDateTime());
    dataSet->fieldByName(QStringLiteral("act_esta"))->setAsString(QStringLiteral("M"));
}

void TDtmNmIcimp::QryNmIcimpBeforePost(DataSet *dataSet)
{
    const int company = currentCompany();
    dataSet->fieldByName(QStringLiteral("tip_conc"))->setAsString(gStTipoConc);

    if (!found(QryNmIcgco, {company, dataSet->fieldByName(QStringLiteral("cod_gast"))->asInteger()}))
        refuse(expenseMissing);
    if (!found(QryNmIccco, {company, dataSet->fieldByName(QStringLiteral("cod_cuen"))->asString()}))
        refuse(accountMissing);
    // An empty counter-account is looked up as the empty code, like any other.
    if (!found(QryNmIccco, {company, dataSet->fieldByName(QStringLiteral("cod_ctrp"))->asString()}))
        refuse(counterAccountMissing);

    const int item = dataSet->fieldByName(QStringLiteral("cod_conc"))->asInteger();
    if (gStTipoConc == u"C") {
        if (!found(QryNmConce, {company, item}))
            refuse(conceptMissing);
    } else if (gStTipoConc == u"A") {
        if (!found(QryNmBepro, {company, item, QStringLiteral("A")}))
            refuse(parafiscalMissing);
    } else if (gStTipoConc == u"P") {
        if (!found(QryNmBepro, {company, item, QStringLiteral("P")}))
            refuse(provisionMissing);
    }

    if (dataSet->state() == DataSet::State::Insert)
        checkExpenseRule(dataSet, company);
    else if (dataSet->state() == DataSet::State::Edit)
        checkDuplicate(dataSet, company);
}

void TDtmNmIcimp::checkExpenseRule(DataSet *dataSet, int company)
{
    DataSet *general = requireGeneralDataSet();
    general->close();
    // The expense row the existence check left behind.
    const QString expenseType = QryNmIcgco->fieldByName(QStringLiteral("TIP_GAST"))->asString();
    QString statement;
    QString message;
    if (expenseType == u"G") {
        statement = RuleStatements::generalExpense(dataSet->fieldByName(QStringLiteral("tip_conc"))->asString());
        message = generalExpenseTaken;
    } else if (expenseType == u"P") {
        statement = RuleStatements::particularExpense(dataSet->fieldByName(QStringLiteral("tip_conc"))->asString());
        message = particularExpenseTaken;
    } else {
        return;
    }
    general->setCommandText(statement);
    general->params().byName(QStringLiteral("P_COD_EMPR")).setAsSmallInt(company);
    general->params().byName(QStringLiteral("P_COD_CONC")).setAsSmallInt(dataSet->fieldByName(QStringLiteral("cod_conc"))->asInteger());
    general->open();
    if (general->recordCount() > 0)
        refuse(message);
}

void TDtmNmIcimp::checkDuplicate(DataSet *dataSet, int company)
{
    bool keyChanged = false;
    for (const char *name : {"cod_empr", "cod_conc", "cod_gast", "tip_conc"}) {
        const Field *field = dataSet->fieldByName(QString::fromLatin1(name));
        if (field->oldValue() != field->newValue()) {
            keyChanged = true;
            break;
        }
    }
    if (!keyChanged)
        return;
    DataSet *general = requireGeneralDataSet();
    general->close();
    general->setCommandText(RuleStatements::duplicate());
    Params &params = general->params();
    params.byName(QStringLiteral("P_COD_EMPR")).setAsSmallInt(company);
    params.byName(QStringLiteral("P_COD_CONC")).setAsSmallInt(dataSet->fieldByName(QStringLiteral("cod_conc"))->asInteger());
    params.byName(QStringLiteral("P_COD_GAST")).setAsSmallInt(dataSet->fieldByName(QStringLiteral("cod_gast"))->asInteger());
    params.byName(QStringLiteral("P_TIP_CONC")).setAsString(dataSet->fieldByName(QStringLiteral("tip_conc"))->asString());
    general->open();
    if (general->recordCount() > 0)
        refuse(duplicateRule);
}

void TDtmNmIcimp::QryNmIcimpCalcFields(DataSet *dataSet)
{
    const int company = currentCompany();
    const Field *expense = dataSet->fieldByName(QStringLiteral("cod_gast"));
    if (!expense->isNull())
        dataSet->fieldByName(QStringLiteral("DtfNmbGasto"))
            ->setAsString(nameFrom(QryNmIcgco, {company, expense->asInteger()}, QStringLiteral("NOM_GAST")));
    const Field *account = dataSet->fieldByName(QStringLiteral("cod_cuen"));
    if (!account->isNull())
        dataSet->fieldByName(QStringLiteral("DtfNmbCuenta"))
            ->setAsString(nameFrom(QryNmIccco, {company, account->asString()}, QStringLiteral("nom_cuen")));
    const Field *counterAccount = dataSet->fieldByName(QStringLiteral("cod_ctrp"));
    if (!counterAccount->isNull())
        dataSet->fieldByName(QStringLiteral("DtfNmbContrapa"))
            ->setAsString(nameFrom(QryNmIccco, {company, counterAccount->asString()}, QStringLiteral("nom_cuen")));

    const Field *item = dataSet->fieldByName(QStringLiteral("cod_conc"));
    if (item->isNull())
        return;
    Field *itemName = dataSet->fieldByName(QStringLiteral("DtfNmConcepto"));
    if (gStTipoConc == u"C")
        itemName->setAsString(nameFrom(QryNmConce, {company, item->asInteger()}, QStringLiteral("NOM_CONC")));
    else if (gStTipoConc == u"A" || gStTipoConc == u"P" || gStTipoConc == u"O")
        itemName->setAsString(nameFrom(QryNmBepro, {company, item->asInteger(), gStTipoConc}, QStringLiteral("NOM_PROV")));
}
