#pragma once

#include <QList>
#include <QObject>

#include <optional>

class DataProvider;
class QAction;
class QMenu;
class QMenuBar;
class RuleToolsHost;
struct ApplyResult;
struct Finding;
struct HistoryKey;
struct RuleVersion;

// The Herramientas menu of the maintenance screen (Herramientas1) and the work behind its
// items: the review of the rules' check, the history of a rule and of the company with its
// restore, the posting simulation, the export, the import and the copy to another company. The
// screen hands itself as the host (RuleToolsHost) and the menu bar the menu goes into; the tools
// reach the screen through the host alone. Each item runs as one user action: what it raises is
// shown and goes no further.
//
// The items, under their object names, in the menu's order: RevisionReglas1, HistorialRegla1,
// HistorialEmpresa1, SimulacionContabilizacion1, ReglasFecha1, Exportar1, Importar1,
// CopiarEmpresa1 and CambiosPendientes1. Importar1 and CopiarEmpresa1 write rules, and are
// disabled where the host does not (setWritable()); the changes that wait are listed for every
// role and decided where the database lets the session.
//
// A tool is one item added in the constructor (addTool(): its text, its object name, whether it
// writes) and one handler here.
class RuleTools final : public QObject {
    Q_OBJECT
public:
    // Builds the menu in `menuBar`; `host` outlives the tools, which its window owns.
    RuleTools(RuleToolsHost &host, QMenuBar *menuBar, QObject *parent);

    QMenu *menu() const { return m_menu; }
    // Enables the items that write rules, or disables them.
    void setWritable(bool writable);

    // "Revisión de reglas...": the findings of the check of the host's company, after what is
    // being typed is settled; a finding chosen brings the screen to its rule (showFinding()).
    void review();
    // "Historial de la regla": the history of the current rule; "Historial de la empresa": the
    // company's, through filters, with every rule's history, a deleted one's too, reachable from
    // it. Both after what is being typed is settled; a version chosen there is restored
    // (restoreVersion()) where the host writes rules.
    void ruleHistory();
    void companyHistory();
    // "Simulación de contabilización...": the journal the company's rules would make of a payroll
    // run's totals. The rules are read as stored: nothing typed is posted.
    void simulate();
    // "Reglas a una fecha…": the company's rules as the sealed history holds them at an instant,
    // read-only, with the masters' names of now, and their export (RulesAsOfDialog).
    void rulesAsOf();
    // "Exportar...": the company's stored rules, the tab's or every type's, to a CSV or XLSX file.
    void exportRules();
    // "Importar...": a file of rules chosen in DlgImportar, checked into the company, its preview,
    // and once applied the rules read again and what was written said (MsgGrabado).
    void importRules();
    // "Copiar a otra empresa...": the company's rules into another, with the same preview; what
    // was written is said.
    void copyRules();
    // "Cambios pendientes…": the company's changes that wait, their approval, rejection or
    // renewal, and the date the next writes take effect from (PendingChangesDialog); the rules
    // are read again after it, as some may have come into force.
    void pendingChanges();

    // Brings the screen to the rule of `finding`: its tab, then the rule; a finding about an item
    // without the rule (coverage) only to the tab. Nothing moves when the tab switch is refused.
    void showFinding(const Finding &finding);
    // Writes `version` back on its tab as the user's post would, with its checks and stamp: as an
    // edit of the rule that holds `current`, or as a new rule when `current` is nullopt or holds
    // none. A refused post is dropped, so that nothing is written, and its refusal raised.
    void restoreVersion(const RuleVersion &version, const std::optional<HistoryKey> &current);

private:
    enum class Access { Reads, Writes };
    QAction *addTool(const QString &text, const char *objectName, void (RuleTools::*handler)(),
        Access access = Access::Reads);
    DataProvider *rulesProvider() const;
    void showHistory(const std::optional<HistoryKey> &rule);
    void showWritten(const ApplyResult &result);

    RuleToolsHost &m_host;
    QMenu *m_menu = nullptr;
    QList<QAction *> m_writing;
};
