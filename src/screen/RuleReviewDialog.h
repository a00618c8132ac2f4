#pragma once

#include "RuleSetCheck.h"

#include <QDialog>
#include <QList>

class DataProvider;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// The findings of the check of one company's rule set, in a grid the user filters by severity
// and item type, with their counts; each code is shown with what it says, and each message whole
// (wrapped, its row as tall as it needs). A double click on a finding announces it
// (findingChosen) so that the screen can go to its rule, as the line under the grid says; "Guardar
// CSV..." writes the findings as the shell's check writes them. The check shows its progress and
// can be cancelled: a cancelled check shows no findings at all, never those of a part of the rules.
//
// Components under their names: GrdHallazgos, CmbGravedad, CmbTipo, LblConteo, LblAyuda,
// BtnRevisar, BtnGuardarCsv, BtnCerrar; the progress dialog PrgRevision, the file dialog
// DlgGuardarCsv.
class RuleReviewDialog : public QDialog {
    Q_OBJECT
public:
    // `provider` runs the check's statements; not owned.
    RuleReviewDialog(DataProvider *provider, int company, QWidget *parent = nullptr);

    // Runs the dialog through ModalDialogs, checking the rules once it is up.
    int review();

    // Checks the rules again, replacing what the grid shows; false when the user cancelled (the
    // grid is empty then). Raises what the check raises.
    bool runCheck();

    // Writes every finding of the last check, whatever the filters show, to `fileName`.
    void saveCsv(const QString &fileName) const;

    // True once a check has ended, complete or cancelled.
    bool isChecked() const { return m_checked; }

    // The findings the filters let through, in the grid's order.
    QList<Finding> shownFindings() const;

signals:
    void findingChosen(const Finding &finding);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fillGrid();
    void fitColumns();
    void askAndSaveCsv();
    bool passesFilters(const Finding &finding) const;

    RuleSetCheck m_check;
    int m_company;
    QList<Finding> m_findings;
    QList<Finding> m_shown;
    bool m_cancelled = false;
    bool m_checked = false;
    QComboBox *m_severity;
    QComboBox *m_itemType;
    QTableWidget *m_grid;
    QLabel *m_counts;
    QPushButton *m_save;
};
