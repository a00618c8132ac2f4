#pragma once

#include "RuleCopy.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPair>

#include <array>

class DataProvider;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

// The choices of a copy of the current company's rules to another company: the target (any
// registered company but the source), the item types (one check box per tab), the codes the
// target lacks with a grid per master where the user writes each one's equivalent (the target's
// code of the same name already written in), or loads them from a map of codes, and whether the
// target's rules of those types are replaced, saying how many go. "Vista previa..." checks the
// copy and shows its preview; the dialog is accepted once that preview is applied.
//
// The source company is named by code and name (LblOrigen); what the copy wrote (result()) says
// which company it went to.
//
// Components under their names: LblOrigen, CmbEmpresaDestino, ChkTipoC, ChkTipoA, ChkTipoP,
// ChkTipoO, TabCorrespondencias with one GrdCorrespondencias_<master> per master with missing codes
// (columns: source code, source name, target code, the suggestion by name; only the target
// code is edited), LblFaltantes, BtnCargarCorrespondencias (its file dialog
// DlgCargarCorrespondencias), ChkReemplazar, LblReemplazo, BtnVistaPrevia, BtnCancelar.
class RuleCopyDialog : public QDialog {
    Q_OBJECT
public:
    using Company = QPair<int, QString>; // code, name

    // `provider` runs the copy's statements; not owned. `companies` are the registered ones.
    // Raises what the first look at the target raises.
    RuleCopyDialog(DataProvider *provider, int source, const QString &userCode,
        const QList<Company> &companies, QWidget *parent);

    // Runs the dialog through ModalDialogs.
    int run();

    // The copy as the dialog stands: target, types, replace and the codes written in the grids.
    CopyRequest request() const;

    // Reads a map of codes and writes its equivalents into the grids; raises, changing nothing,
    // for a file the map cannot be read from.
    void loadMap(const QString &fileName);

    // Checks the copy and runs its preview; true once the preview was applied (the dialog is
    // accepted then). Raises what the check raises.
    bool preview();

    // What the applied preview wrote.
    const ApplyResult &result() const { return m_result; }

private:
    void refreshTarget();
    void refreshReplaceCount();
    void keepEdits();
    void askAndLoadMap();
    QList<const ItemType *> chosenTypes() const;

    DataProvider *m_provider;
    RuleCopy m_copy;
    int m_source;
    QString m_userCode;
    QList<MissingCode> m_missing;
    // What was written for each missing code, by master and code: kept while the choices move.
    QHash<QPair<int, QString>, QString> m_written;
    ApplyResult m_result;
    QComboBox *m_target;
    std::array<QCheckBox *, 4> m_types {};
    QTabWidget *m_remap;
    QLabel *m_missingText;
    QCheckBox *m_replace;
    QLabel *m_replaceText;
    QPushButton *m_previewButton;
};
