#include "DNmIcimp.h"

#include "Field.h"
#include "Usclientdataset.h"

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
