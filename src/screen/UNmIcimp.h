#pragma once

#include "DataSet.h"
#include "FormaMaestro.h"
#include "MaintenanceScreen.h"
#include "RuleToolsHost.h"

#include <QString>

#include <memory>
#include <optional>

namespace Ui {
class TFrmNmIcimp;
}

class QLabel;
class QTabBar;
class PendingRuleMark;
class RuleTools;
class TDBEdit;
class TPageControl;
class TVInfoAyuda;
class TVPField;
class UpgradeProgressDialog;

// The maintenance screen of the accounting-imputation rules (table NM_ICIMP): the one window of
// the module, embedded by the host. Its stored layout (UNmIcimp.ui) holds the caption, help
// context, client size (715 x 491) and the edit area that ScBFrm shows: the panel PnlPrincipal
// (expense, account, counter-account, remarks), the page control PgCtrlTipo with one tab per
// item type (payroll concept C, parafiscal A, provision P, other O) and the hidden group
// GrpBoxConcepto. The inherited components take the settings of this screen at construction.
//
// Starting a new rule puts the cursor in the item code of the active tab. While the list is shown
// (the edit area, and so the page control, hidden), the status line carries tabs of the four
// item types, TabTipoLista, which show and switch the page control's active tab.
//
// Every component is found under its stored name (findChild). The record-rules data module
// (DtmNmIcimp) and the report data module (DtmReporte) must exist before the form is built:
// the form ties their datasets to its connection DCOMCnction.
//
// The Herramientas menu and its tools are RuleTools', which reach the form as their host
// (RuleToolsHost).
//
// Handlers: each takes its sender and raises what it raises; the form connects its controls to
// them through guarded(), which shows the errors through the application's error display.
class TFrmNmIcimp final : public TfrmFormaMaestro, public MaintenanceScreen, public RuleToolsHost {
    Q_OBJECT
    Q_INTERFACES(MaintenanceScreen)
public:
    // Builds the form from its stored layout, then runs its creation handler; raises what the
    // creation raises.
    explicit TFrmNmIcimp(QObject *owner = nullptr);
    ~TFrmNmIcimp() override;

    // The logged-in user's code, as the host holds it now.
    QString CodiUsua() const;
    // The program name the form gave the host at creation ("VNmIcimp").
    QString NombProg() const;

    TPageControl *PgCtrlTipo() const;
    TVInfoAyuda *VInfoAyuda1() const;

    // Makes the tab of item type `letter` (C, A, P or O) the active one, through the tabs' own
    // change handlers, as a click on it would; false, changing nothing, for any other letter.
    // For hosts that print a listing without showing the screen.
    bool selectItemType(const QString &letter) override;

    // What the data modules ask of the form (MaintenanceScreen): CodiUsua, NombProg,
    // CdsGeneral and DCOMCnction.
    QString userCode() const override { return CodiUsua(); }
    QString programName() const override { return NombProg(); }
    DataSet *generalDataSet() const override;
    SDCOMConnection *serverConnection() const override { return DCOMCnction(); }

    // What the tools ask of the form (RuleToolsHost): the form itself, the application object's
    // company, CdsGnEmpre, whether the form is writable, the record-rules module's QryNmIcimp, the
    // item type of PgCtrlTipo's active tab, a switch of tab, mayLeaveRecord() and leaveRecord().
    QWidget *toolsWindow() override { return this; }
    int company() const override;
    SClientDataSet *companyDataSet() const override { return CdsGnEmpre(); }
    bool writesRules() const override { return !isReadOnly(); }
    SClientDataSet *ruleDataSet() const override;
    const ItemType &itemTypeInView() const override;
    bool showItemType(const QString &letter) override;
    bool settleTypedWork() override { return mayLeaveRecord(); }
    void rulesRewritten() override;
    bool leaveTypedWork() override { return leaveRecord(); }

    // The Herramientas menu's tools.
    RuleTools *tools() const { return m_tools; }
    // What waits for the current rule, beside it (null in a form without the module's server).
    PendingRuleMark *pendingMark() const { return m_pendingMark; }

    // The row each tab was left on (page index 0 to 3: C, A, P, O); a null bookmark when none was
    // recorded. Any other index gives a null bookmark.
    Bookmark currentRec(int pageIndex) const;

    // Preview (spbPreview, the preview command) or print (any other sender) of the listing.
    void BtnReporteClick(QObject *sender);
    // The printer set-up of the listing form; its answer is not used.
    void PrepararPgina1Click(QObject *sender);
    // Leaving a tab: settles a rule being entered or edited (mayLeaveRecord()), refusing the
    // switch when the user stays or the rule is refused, then remembers the tab's row.
    void PgCtrlTipoChanging(QObject *sender, bool &allowChange);
    // Entering a tab: drops what is still unposted, filters the rules by the tab's item type, sets
    // gStTipoConc, titles the name column and goes back to the tab's remembered row.
    void PgCtrlTipoChange(QObject *sender);

public slots:
    // After the base form's switch: arms the label links with the master programs' paths the
    // application server answers, and reloads the listing's company header.
    void cmbEmpresaChange(QObject *sender) override;

protected:
    void FormCreate(QObject *sender) override;
    void FormKeyPress(QObject *sender, QChar &key) override;

private:
    void applyInheritedSettings();
    void bindStoredReferences();
    void bindHandlers();
    // A lookup button's click: the statement for the current company written into the button,
    // and the lookup dialog run on it.
    using LookupStatement = QStringList (*)();
    void runLookup(TVPField *button, LookupStatement statement);
    void buildListTabs();
    void showListTab();
    void mainStateChanged();
    TDBEdit *codeEditOfActiveTab() const;

    std::unique_ptr<Ui::TFrmNmIcimp> m_ui;
    QTabBar *m_listTabs = nullptr; // the item type in view, while the list is shown
    RuleTools *m_tools = nullptr; // a child of the form
    std::unique_ptr<UpgradeProgressDialog> m_upgradeProgress;
    PendingRuleMark *m_pendingMark = nullptr; // a child of the form
    Bookmark CurrentRecC;
    Bookmark CurrentRecA;
    Bookmark CurrentRecP;
    Bookmark CurrentRecO;
    DataSet::State m_mainState = DataSet::State::Inactive;
};

// Set while the form exists (see the module's load and unload entry points).
extern TFrmNmIcimp *FrmNmIcimp;
