#pragma once

#include "RuleExport.h"

#include <QDialog>

class DataProvider;
class QLabel;
class QRadioButton;
struct ItemType;

// Herramientas > "Exportar...": which of the company's rules (the current tab's or every type's),
// then the file, its format from the filter chosen or the name's suffix, written with a progress
// that can be cancelled; once written the dialog closes and a message (MsgExportado) says how
// many rules went to which file. A cancelled export leaves no file, and the dialog stays saying
// so (LblResultado).
//
// Components under their names: RbtPestana, RbtTodas, BtnExportar, BtnCerrar, LblResultado; the
// file dialog DlgExportarReglas, the progress dialog PrgExportacion, the message MsgExportado.
class RuleExportDialog : public QDialog {
    Q_OBJECT
public:
    // `provider` runs the export's statements; not owned. `currentTab` is the screen's tab.
    RuleExportDialog(
        DataProvider *provider, int company, const ItemType &currentTab, QWidget *parent = nullptr);

    // Runs the dialog through ModalDialogs.
    int choose();

    // Writes the chosen rules to `fileName` with the progress shown, then closes the dialog and
    // says what was written (MsgExportado); false when the user cancelled, which LblResultado
    // says. Raises what the export raises.
    bool exportTo(const QString &fileName, TableFormat format);

    // The format of a file the user named: its suffix when it is .csv or .xlsx, else the filter
    // chosen in the file dialog.
    static TableFormat formatOf(const QString &fileName, const QString &chosenFilter);

private:
    void askAndExport();

    RuleExport m_export;
    int m_company;
    const ItemType &m_currentTab;
    QRadioButton *m_onlyTab;
    QLabel *m_result;
};
