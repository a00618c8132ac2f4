#pragma once

#include "JournalComparison.h"
#include "RuleSetAsOf.h"
#include "TableReader.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <optional>

class DataProvider;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

// The simulation's run compared with another journal: the same run posted by the rules of an
// instant (then first, the rules now second), or what the ledger received (the simulation
// first, the ledger second). The comparison's lines as the shell's listing gives them, those
// that differ highlighted; "Guardar ajuste…" writes, after a comparison with an instant, the
// adjustment that brings the run as then posted to what the rules now say.
//
// Components under their names: RbFecha, EdtFecha, RbMayor, EdtMayor, BtnElegirMayor,
// BtnComparar, LblVeredicto, GrdComparacion, BtnGuardarAjuste, BtnCerrar, and the file dialogs
// DlgAbrirMayor and DlgGuardarAjuste.
class JournalCompareDialog : public QDialog {
    Q_OBJECT
public:
    // `provider` runs the simulations' statements and reads the history; not owned. `amounts`
    // is the run's file; `chain` verifies the seal chain up to a row of the history.
    JournalCompareDialog(DataProvider *provider, int company, const QString &amounts,
        RuleSetAsOf::ChainCheck chain, QWidget *parent = nullptr);
    ~JournalCompareDialog() override;

    int choose();

    // Compares the run posted by the rules at `instant` with the run posted now. Raises
    // Exception with the refusal (the history, the amounts file); nothing is shown then.
    void compareWithInstant(const QDateTime &instant);
    // Compares the run posted now with the ledger file at `path`. Raises as above.
    void compareWithLedger(const QString &path);
    // Writes the adjustment of the last comparison with an instant to `path`. Raises when there
    // is none, when it does not balance or the file cannot be written.
    void saveAdjustment(TableFormat format, const QString &path) const;

    const std::optional<ComparisonResult> &result() const { return m_result; }

    // The background a line that differs is shown on.
    static QColor differenceColour();

private:
    void compareChosen();
    void askLedger();
    void askAndSaveAdjustment();
    void refresh();

    class LineModel;

    DataProvider *m_provider;
    int m_company;
    QString m_amounts;
    RuleSetAsOf::ChainCheck m_chain;
    std::optional<ComparisonResult> m_result;
    std::optional<QDateTime> m_instant; // of the last comparison with the rules of an instant
    QDateTime m_comparedAt; // when it ran: the changes up to then are the adjustment's
    QString m_first;
    QString m_second;

    QRadioButton *m_byInstant;
    QDateTimeEdit *m_instantEdit;
    QRadioButton *m_byLedger;
    QLineEdit *m_ledger;
    QLabel *m_verdict;
    QTableView *m_grid;
    LineModel *m_model;
    QPushButton *m_saveAdjustment;
};
