#pragma once

#include "ImportPreview.h"
#include "RuleImport.h"

#include <QColor>
#include <QDialog>

#include <functional>
#include <optional>

class DataProvider;
class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

// What an import or a copy will do, line by line, before anything is written: a grid of the
// lines the preview holds (line, outcome, type, item, expense, accounts and the detail: why it is
// refused, which fields change from what to what, the names that differ; a changed account shows
// the value before struck through beside the new one, and the detail wraps to be read whole),
// "Solo cambios y rechazos" (ChkSoloCambios) to leave out the lines that change nothing, how many
// more it only counted (LblMasLineas, "… y 6.699.000 líneas más"), the counts per outcome of every
// line, and Aplicar / Cancelar. Aplicar is disabled, and the dialog says why, while any line is
// refused: the apply writes all or nothing. The apply shows its progress and can be cancelled; a
// cancelled apply writes nothing and leaves the dialog up. The dialog is accepted once the rules
// are written.
//
// Components under their names: GrdVistaPrevia, ChkSoloCambios, LblResumen, LblMasLineas,
// LblSeparador (the file's separator where it is a semicolon or a tab: "Separador: punto y coma"),
// LblConteo, LblMotivo, BtnAplicar, BtnCancelar; the apply's progress dialog PrgAplicar.
class ImportPreviewDialog : public QDialog {
    Q_OBJECT
public:
    // `provider` applies the preview; not owned. `what` names the work in the title ("Importar
    // reglas").
    ImportPreviewDialog(
        DataProvider *provider, ImportPreview preview, const QString &what, QWidget *parent);

    // Runs `check` under a progress dialog (PrgRevisionLineas) with Cancelar, told to stop when
    // the user cancels or the module closes; nullopt when it was stopped. Raises what it raises.
    static std::optional<ImportPreview> checkWithProgress(QWidget *parent, const QString &title,
        int company,
        const std::function<std::optional<ImportPreview>(const RuleImport::Progress &)> &check);

    // The character between the fields of the CSV file the lines come from (TableSource's);
    // '\0', as before it is told, for none.
    void setSeparator(char separator);

    // Runs the dialog through ModalDialogs.
    int run();

    // Writes the preview under the progress dialog; true when written (the dialog is accepted
    // then). Raises, writing nothing, when the database refuses the changes.
    bool apply();

    const ImportPreview &preview() const { return m_preview; }
    // What the last apply said; Refused before any.
    const ApplyResult &result() const { return m_result; }

    // The grid's items of a cell whose value changes hold the value before under this role
    // (ImportDialogTerms::emptyValue for none) beside the new one, their text; the cell is drawn
    // with the one struck through beside the other, on changedBackground.
    static constexpr int previousValueRole = Qt::UserRole + 1;
    static inline const QColor changedBackground { 0xff, 0xf0, 0xc0 };

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fillGrid();
    void showLines();

    RuleImport m_import;
    ImportPreview m_preview;
    ApplyResult m_result;
    QTableWidget *m_grid;
    QCheckBox *m_onlyChanges;
    QLabel *m_separator;
    QLabel *m_reason;
    QPushButton *m_apply;
};
