#pragma once

#include "DataSet.h"
#include "FormaMaestro.h"
#include "MaintenanceScreen.h"

#include <QString>

#include <memory>
#include <optional>

namespace Ui {
class TFrmNmIcimp;
}

class QAction;
class QLabel;
class QMenu;
class QTabBar;
struct ApplyResult;
struct Finding;
struct HistoryKey;
struct RuleVersion;
class TDBEdit;
class TPageControl;
class TVInfoAyuda;
class TVPField;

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
// Handlers: each slot without arguments is what Qt calls (bound by name, errors shown through
// the application's error display); the overload taking the sender is the handler itself, whose
// errors propagate to the caller.
class TFrmNmIcimp final : public TfrmFormaMaestro, public MaintenanceScreen {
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
    // Herramientas > "Revisión de reglas...": the findings of the check of the current company,
    // after what is being typed is settled.
    void RevisionReglasClick(QObject *sender);
    // Brings the screen to the rule of `finding`: its tab, then the rule; a finding about an item
    // without the rule (coverage) only to the tab. Nothing moves when the tab switch is refused.
    void showFinding(const Finding &finding);
    // Herramientas > "Importar...": a file of rules chosen in DlgImportar, checked into the
    // current company, its preview, and once applied the rules read again and what was written
    // said.
    void ImportarClick(QObject *sender);
    // Herramientas > "Copiar a otra empresa...": the current company's rules into another, with
    // the same preview; what was written is said.
    void CopiarEmpresaClick(QObject *sender);
    QMenu *Herramientas1() const { return m_toolsMenu; }
    QAction *RevisionReglas1() const { return m_ruleReview; }
    // Herramientas > "Historial de la regla": the history of the current rule; "Historial de la
    // empresa": the company's, through filters, with every rule's history, a deleted one's too,
    // reachable from it. Both after what is being typed is settled.
    void HistorialReglaClick(QObject *sender);
    void HistorialEmpresaClick(QObject *sender);
    QAction *HistorialRegla1() const { return m_ruleHistory; }
    QAction *HistorialEmpresa1() const { return m_companyHistory; }
    // Herramientas > "Exportar...": the company's stored rules, the current tab's or every
    // type's, to a CSV or XLSX file.
    void ExportarClick(QObject *sender);
    QAction *Exportar1() const { return m_export; }
    // Writes `version` back on its tab as the user's post would, with its checks and stamp: as an
    // edit of the rule that holds `current`, or as a new rule when `current` is nullopt or holds
    // none. A refused post is dropped, so that nothing is written, and its refusal raised.
    void restoreVersion(const RuleVersion &version, const std::optional<HistoryKey> &current);
    // Herramientas > "Simulación de contabilización...": the journal the current company's rules
    // would make of a payroll run's totals. The rules are read as stored: nothing typed is posted.
    void SimulacionContabilizacionClick(QObject *sender);
    QAction *SimulacionContabilizacion1() const { return m_simulation; }
    QAction *Importar1() const { return m_import; }
    QAction *CopiarEmpresa1() const { return m_copy; }
    // The lookups: each writes its statement for the current company into its button and runs
    // the lookup dialog on it.
    void VPFldcod_gastClick(QObject *sender);
    void VPFldcod_cuenClick(QObject *sender);
    void VPFldcod_ctrpClick(QObject *sender);
    void VPFldcod_concClick(QObject *sender);
    void VPFldcod_paraClick(QObject *sender);
    void VPFldcod_provClick(QObject *sender);
    void VPFldcod_otroClick(QObject *sender);

public slots:
    // After the base form's switch: arms the label links with the master programs' paths the
    // application server answers, and reloads the listing's company header.
    void cmbEmpresaChange(QObject *sender) override;

    void BtnReporteClick();
    void PrepararPgina1Click();
    void RevisionReglasClick();
    void HistorialReglaClick();
    void HistorialEmpresaClick();
    void SimulacionContabilizacionClick();
    void ImportarClick();
    void CopiarEmpresaClick();
    void ExportarClick();
    // A failure refuses the switch.
    void PgCtrlTipoChanging(bool &allowChange);
    void PgCtrlTipoChange();
    void VPFldcod_gastClick();
    void VPFldcod_cuenClick();
    void VPFldcod_ctrpClick();
    void VPFldcod_concClick();
    void VPFldcod_paraClick();
    void VPFldcod_provClick();
    void VPFldcod_otroClick();

protected:
    void FormCreate(QObject *sender) override;
    void FormKeyPress(QObject *sender, QChar &key) override;

private:
    void applyInheritedSettings();
    void bindStoredReferences();
    void bindInheritedHandlers();
    void runLookup(TVPField *button, const QStringList &statement);
    void buildListTabs();
    void showListTab();
    void mainStateChanged();
    TDBEdit *codeEditOfActiveTab() const;

    void buildToolsMenu();
    void showHistory(const std::optional<HistoryKey> &rule);
    void showWritten(const ApplyResult &result);

    std::unique_ptr<Ui::TFrmNmIcimp> m_ui;
    QTabBar *m_listTabs = nullptr; // the item type in view, while the list is shown
    QMenu *m_toolsMenu = nullptr;
    QAction *m_ruleReview = nullptr;
    QAction *m_ruleHistory = nullptr;
    QAction *m_companyHistory = nullptr;
    QAction *m_simulation = nullptr;
    QAction *m_import = nullptr;
    QAction *m_copy = nullptr;
    QAction *m_export = nullptr;
    Bookmark CurrentRecC;
    Bookmark CurrentRecA;
    Bookmark CurrentRecP;
    Bookmark CurrentRecO;
    DataSet::State m_mainState = DataSet::State::Inactive;
};

// Set while the form exists (see the module's load and unload entry points).
extern TFrmNmIcimp *FrmNmIcimp;
