#pragma once

#include "DataSet.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class EditAnswers;
class Field;
class MaintenanceScreenLink;
class ReQueryMasterLookup;
struct ProposedWrite;
struct Refusal;
struct RuleContext;
enum class RuleField;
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
//   QryClashingRules  the rules of an item with their names, by (P_COD_EMPR, P_COD_CONC,
//               P_TIP_CONC); read only once a check has refused, for the refusal's details
// None is opened here. They reach the server once the maintenance form, created after this
// module, hands over its connection (setRemoteServer) and its company dataset
// (setCompanyDataSet).
//
// The rules on QryNmIcimp's events take the company from the application object's tag, the
// user from the maintenance form's user code (gStCodiUsua while there is no form) and the item
// type from gStTipoConc, never from the rule itself, and hand them to the rule core (RuleCore.h)
// with the masters asked through the auxiliary datasets (ReQueryMasterLookup): the screen reaches
// the server only through its datasets' providers, one request per question, and a rule's own
// fields cannot change the company, user or item type a write is checked for. They raise
// Exception with the message the user reads; QryNmIcimp calls them directly (they act on its
// fields whatever dataset they are given), so they must never be connected to a signal.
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
    SClientDataSet *QryClashingRules = nullptr;

    // Ties the six datasets to `connection` (the maintenance form's DCOMCnction); null unties
    // them. The connection must outlive the ties or be untied first.
    void setRemoteServer(SDCOMConnection *connection);
    // The dataset DtfNmbEmpresa looks the company's initials up in (the form's CdsGnEmpre,
    // by cod_empr, result ini_empr); null leaves the name empty.
    void setCompanyDataSet(DataSet *companies);

    // The maintenance form, which implements MaintenanceScreen; it hands itself over when it is
    // created and is forgotten when it goes. Null: no form.
    void setMaintenanceScreen(QObject *form);

    // The general-purpose dataset the checks before posting send their statements to: the
    // maintenance form's while it is handed over, else the one given here (not owned; null:
    // none, and a post that needs a statement is refused). Returns null when none.
    void setGeneralDataSet(DataSet *general);
    DataSet *generalDataSet() const;

    // New rule: cod_empr, act_usua, act_hora (now, to the millisecond), act_esta "A", in that
    // order. A user code that does not fit act_usua raises and the insertion does not start.
    void QryNmIcimpNewRecord(DataSet *dataSet);
    // Rule entering edit mode: act_usua, act_hora, act_esta "M". A user code that does not fit
    // act_usua cancels the edit (an edit must never be posted under another user's stamp) and
    // raises.
    void QryNmIcimpAfterEdit(DataSet *dataSet);
    // Sets tip_conc from gStTipoConc, then asks the rule core whether the write may go: a code
    // missing from its master, an edit of the key that turns the rule into a copy of another, a
    // break of the general/particular expense rule (insertion, and an edit of its key, the edited
    // rule not counted). The statements that fetch the item's other rules go to the
    // general-purpose dataset. Raises the first refusal, with the rules it clashes with as its
    // details; the dataset stays in insert or edit mode with what was typed.
    void QryNmIcimpBeforePost(DataSet *dataSet);
    // The names of the expense, the account, the counter-account and the item; empty for a
    // null code (no request), a code without a master row, or a letter outside C, A, P, O.
    void QryNmIcimpCalcFields(DataSet *dataSet);
    // After an opening, one message for every rule whose stored values their fields cannot
    // show (another tool's: shown empty or as stored), naming the fields and, when it is one,
    // the rule. Never raises: the opening goes on.
    void QryNmIcimpAfterOpen(DataSet *dataSet);

public slots:
    // Run at creation: the main dataset's command text becomes every rule under alias N.
    void DataModuleCreate(QObject *sender);

private:
    class GeneralDataSetRules;

    DataSet *requireGeneralDataSet() const;
    QString currentUserCode() const;
    // The company of the application object's tag, gStTipoConc and the form's user code.
    RuleContext currentContext() const;
    Field *fieldOf(RuleField field) const;
    // The rule being posted in `state` (insert or edit), as the rule core weighs it.
    ProposedWrite proposedWrite(DataSet::State state) const;
    // The rules of the posted rule's item that it clashes with, as a refusal's details.
    QString clashDetails(
        const RuleContext &context, const Refusal &refusal, const ProposedWrite &write) const;

    struct RuleFields;
    std::unique_ptr<RuleFields> m_fields;
    QPointer<DataSet> m_general;
    std::unique_ptr<MaintenanceScreenLink> m_screen;
    // The masters as the calculated names ask them, and what the record being typed was told.
    std::unique_ptr<ReQueryMasterLookup> m_masters;
    std::unique_ptr<EditAnswers> m_editAnswers;
};

// The item-type letter of the active tab: "C", "A", "P", "O", or empty before the form sets it.
extern QString gStTipoConc;

// Set while the data module exists (see the module's load and unload entry points).
extern TDtmNmIcimp *DtmNmIcimp;
