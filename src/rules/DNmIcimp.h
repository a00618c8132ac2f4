#pragma once

#include <QObject>
#include <QString>

class DataSet;
class SClientDataSet;
class SDCOMConnection;

// The record-rules data module: the imputation-rule record, its datasets and the rules that
// act on the main dataset's events.
//
// Datasets, each tied to its provider on the application server:
//   QryNmIcimp  the rules of NM_ICIMP: twelve data fields and five name fields (a lookup of the
//               company initials and four calculated names); filter "cod_empr > 0"
//   QryNmConce  a payroll concept by (CODEMPR, CODCONC); filter "cod_conc > 0"
//   QryNmIcgco  an expense by (CODEMPR, CODGAST); filter "cod_gast > 0"
//   QryNmBepro  a beneficiary by (CODEMPR, CODPROV, INDPROV); filter "cod_prov > 0"
//   QryNmIccco  an account by (P_COD_EMPR, P_COD_CUEN); no filter
// None is opened here. They reach the server once the maintenance form, created after this
// module, hands over its connection (setRemoteServer) and its company dataset
// (setCompanyDataSet).
class TDtmNmIcimp : public QObject {
    Q_OBJECT
public:
    explicit TDtmNmIcimp(QObject *owner = nullptr);
    ~TDtmNmIcimp() override;

    SClientDataSet *QryNmIcimp = nullptr;
    SClientDataSet *QryNmConce = nullptr;
    SClientDataSet *QryNmIcgco = nullptr;
    SClientDataSet *QryNmBepro = nullptr;
    SClientDataSet *QryNmIccco = nullptr;

    // Ties the five datasets to `connection` (the maintenance form's DCOMCnction); null unties
    // them. The connection must outlive the ties or be untied first.
    void setRemoteServer(SDCOMConnection *connection);
    // The dataset DtfNmbEmpresa looks the company's initials up in (the form's CdsGnEmpre,
    // by cod_empr, result ini_empr); null leaves the name empty.
    void setCompanyDataSet(DataSet *companies);

public slots:
    // Run at creation: the main dataset's command text becomes every rule under alias N.
    void DataModuleCreate(QObject *sender);
};

// The item-type letter of the active tab: "C", "A", "P", "O", or empty before the form sets it.
extern QString gStTipoConc;

// Set while the data module exists (see the module's load and unload entry points).
extern TDtmNmIcimp *DtmNmIcimp;
