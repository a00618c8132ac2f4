#pragma once

#include "PostingSimulation.h"
#include "RuleSetAsOf.h"
#include "SimulationTables.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class DataProvider;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;

// The journal one company's rules would make of a payroll run's totals, before anything is
// posted. The user opens an amounts file (CSV or XLSX); the simulation shows its progress and
// can be cancelled, and a cancelled or refused run shows nothing at all, never the results of a
// part of the file. The results are on tabs, each a grid over the results themselves (a long
// journal is not copied into widgets): the totals per account and per expense, the journal and
// the findings (the first ones a result keeps, the others counted beside the balance), with the
// balance check above them; LblArchivo names the file, and the separator it was read by where
// it is a semicolon or a tab ("importes.csv (Separador: punto y coma)"). "Guardar..." writes the
// current tab's table as CSV or XLSX; "Vista previa" and "Imprimir" show and print the simulation's
// listing; "Comparar con…" compares the run with itself as the rules of an instant post it, or
// with a ledger file (JournalCompareDialog).
//
// Components under their names: BtnAbrir, LblArchivo, LblCuadre, TabResultados with the tabs
// TbShtCuentas, TbShtGastos, TbShtAsiento and TbShtHallazgos and their grids GrdCuentas,
// GrdGastos, GrdAsiento and GrdHallazgos, BtnGuardar, BtnVistaPrevia, BtnImprimir, BtnComparar,
// BtnCerrar;
// the progress dialog PrgSimulacion and the file dialogs DlgAbrirImportes and
// DlgGuardarResultados.
class SimulationDialog : public QDialog {
    Q_OBJECT
public:
    // `provider` runs the simulation's statements, `companyProvider` reads the listing's company
    // header ("DtsPRptGnEmpre"); neither is owned.
    SimulationDialog(DataProvider *provider, DataProvider *companyProvider, int company,
        QWidget *parent = nullptr);
    ~SimulationDialog() override;

    // What the listing's page footer prints as the user and the program.
    void setFooter(const QString &userCode, const QString &programName);
    // How "Comparar con…" verifies the history's seal chain before the rules of an instant; the
    // button stays disabled without it.
    void setChainCheck(RuleSetAsOf::ChainCheck chain);

    // Runs the dialog through ModalDialogs, asking for an amounts file once it is up.
    int simulate();

    // Simulates the amounts file at `path`, replacing what the tabs show. False when the user
    // cancelled; raises Exception with the engine's message (naming the line) when the file is
    // refused. Either way nothing of the run is shown then.
    bool runFile(const QString &path);

    // Writes `table` of the last run to `path`, as CSV or XLSX by `format`. Raises on failure.
    void save(SimulationTables::Table table, TableFormat format, const QString &path) const;

    // True while the dialog asks for a file or simulates one.
    bool isRunning() const { return m_running; }
    bool hasResult() const { return m_result.has_value(); }
    const std::optional<SimulationResult> &result() const { return m_result; }
    const QList<JournalLine> &journal() const { return m_journal; }
    // The table of the tab on show.
    SimulationTables::Table currentTable() const;

private:
    void askAndRun();
    void askAndSave();
    void preview();
    void print();
    void compare();
    void showResults();

    class ResultModel;

    DataProvider *m_provider;
    DataProvider *m_companyProvider;
    int m_company;
    QString m_userCode;
    QString m_programName;
    std::optional<SimulationResult> m_result;
    QList<JournalLine> m_journal;
    QString m_file;
    QString m_status;
    bool m_running = false;

    QLabel *m_fileLabel;
    QLabel *m_balanceLabel;
    QTabWidget *m_tabs;
    QList<QTableView *> m_grids;
    QList<ResultModel *> m_models;
    QPushButton *m_save;
    QPushButton *m_preview;
    QPushButton *m_print;
    QPushButton *m_compare;
    RuleSetAsOf::ChainCheck m_chain;
};
