#pragma once

#include "RuleSetAsOf.h"
#include "TableReader.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QStringList>

#include <optional>

class DataProvider;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class QTableView;

// A company's rules as they stood at an instant, put together from the sealed history and shown
// read-only, each code beside the name its master gives it now; "Exportar…" writes them as the
// export writes the stored rules. Before the history, on a broken chain, nothing is shown: the
// refusal says why.
//
// Components under their names: EdtFecha, BtnMostrar, LblReglas, GrdReglas, BtnExportar,
// BtnCerrar, and the file dialog DlgExportarReglas.
class RulesAsOfDialog : public QDialog {
    Q_OBJECT
public:
    // `provider` reads the history, the masters and the export's names; not owned. `chain`
    // verifies the seal chain up to a row of the history.
    RulesAsOfDialog(DataProvider *provider, int company, RuleSetAsOf::ChainCheck chain,
        QWidget *parent = nullptr);
    ~RulesAsOfDialog() override;

    // Runs the dialog through ModalDialogs.
    int choose();

    // Shows the rules at `instant`, to the millisecond. Raises Exception with the refusal; then
    // nothing is shown.
    void showAt(const QDateTime &instant);
    // Writes the rules on show to `path`. Raises Exception when there are none or the file cannot
    // be written.
    void exportTo(TableFormat format, const QString &path) const;

    const std::optional<RulesAsOf> &rules() const { return m_rules; }

private:
    void showChosen();
    void askAndExport();
    void refresh();

    class RuleModel;

    DataProvider *m_provider;
    int m_company;
    RuleSetAsOf::ChainCheck m_chain;
    std::optional<RulesAsOf> m_rules;
    QList<QStringList> m_rows; // the grid's cells, names included

    QDateTimeEdit *m_instant;
    QLabel *m_count;
    QTableView *m_grid;
    RuleModel *m_model;
    QPushButton *m_export;
};
