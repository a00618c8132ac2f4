#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace Ui {
class TCaptura;
}

class DataSet;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class SClientDataSet;
class SDCOMConnection;
class TDataSource;
class TVNavegador;
class TVPField;
class TVSDBQbe;
class TVardelDBgrid;
class TVsCmbCodigo;

// The module's generic lookup dialog: a modal dialog without border icons, client area
// 721 x 409, whose caption each launch replaces. A lookup button hands it its definition
// (MostrarCaptura); the dialog runs the button's statement on the application server through
// the temporary dataset CdsTmp (provider "DtsPTemporal", reached through the button's remote
// connection: by default the connection of the form the button sits on), lets the user
// search and browse (the focus starts in the search box; a search that finds nothing selects
// no row, and nothing can be accepted until one is), and copies the accepted row into the button's
// values list and into the current record of the button's target dataset: a browsing record is put
// into edit mode first (an empty dataset into insert mode), as a key typed into the field would.
//
// Faults in a lookup definition are reported through ShowMessage / ShowErrorMessage
// (LookupMessages.h) with texts that name the list and the line.
class TCaptura : public QDialog {
    Q_OBJECT
public:
    // When its widgets are made: now, or the first time they are needed (an accessor below, a
    // launch, a showing), for a host that may never open a lookup.
    enum class Widgets { Now, WhenNeeded };

    // `owner` frees the dialog: the host's application object (which then owns it), a widget
    // (which becomes its parent), or none.
    explicit TCaptura(QObject *owner = nullptr, Widgets widgets = Widgets::Now);
    ~TCaptura() override;

    // Runs the lookup of `button`, whose statement lines its click handler has just written:
    // Tag 0 lists every row at once, any other Tag opens the query-by-example criteria first.
    // True when the user accepted a row (Accept, Enter or a double click). Errors raised before
    // the dialog shows (a statement the server refuses) propagate and the dialog stays hidden.
    bool MostrarCaptura(TVPField *button);

    // Prepares the dialog from a lookup definition and shows it modally. `valores` receives the
    // accepted row's values, one per variable line, when at least one was taken; it is left as
    // it was otherwise.
    bool PrepararCaptura(SDCOMConnection *connection, DataSet *dataSet, const QStringList &sql,
        const QStringList &variables, const QStringList &destino, QStringList &valores,
        const QStringList &titulos, const QString &titulo);

    // Working state of the current or last lookup.
    bool boAbrir() const { return FBoAbrir; }
    const QStringList &valores() const { return *FValores; }
    const QStringList &variables() const { return *FVariables; }
    const QStringList &destino() const { return *FDestino; }
    DataSet *dataSet() const;

    // Components, under their stored names.
    SClientDataSet *CdsTmp() const { return m_cdsTmp; }
    TDataSource *Datos1() const { return m_datos1; }
    TVsCmbCodigo *CmbCampos() const;
    QLineEdit *edtBusqueda() const;
    QLineEdit *edtValor() const;
    QToolButton *SpeedButton1() const;
    TVardelDBgrid *DBGrid1() const;
    TVNavegador *VNavegador1() const;
    QPushButton *BitBtnAceptar() const;
    QPushButton *BitBtn2() const;
    TVSDBQbe *VSDBQbe1() const;
    QPushButton *BitBtn3() const;
    QLabel *ImgVardel() const;
    QLabel *LblVersion() const;

public slots:
    void FormShow();
    void CdsTmpAfterOpen();
    void Datos1DataChange();
    void CmbCamposClick();
    void edtBusquedaChange();
    void SpeedButton1Click();
    void DBGrid1DblClick();
    void BitBtnAceptarClick();

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeWidgets();
    Ui::TCaptura &ui() const; // made first when they are not yet
    void edtBusquedaKeyPress();
    // A search that found nothing: no row is selected and nothing can be accepted until the
    // user picks a row or searches again.
    void setSearchMissed(bool missed);
    // The body of BitBtnAceptarClick; raises what a field access or assignment raises.
    void acceptRow();

    std::unique_ptr<Ui::TCaptura> m_ui;
    SClientDataSet *m_cdsTmp = nullptr;
    TDataSource *m_datos1 = nullptr;

    bool m_searchMissed = false;
    bool FBoAbrir = true;
    std::unique_ptr<QStringList> FValores;
    std::unique_ptr<QStringList> FVariables;
    std::unique_ptr<QStringList> FDestino;
    QPointer<DataSet> FDataSet;
};

// Set while the dialog exists (see the module's load and unload entry points).
extern TCaptura *Captura;

// Lookup state of the module, one value for all lookups (they never overlap: the dialog is
// modal).
extern QPointer<TVPField> gBtnActual; // the button of the running (or last) lookup
extern QStringList gSlTitulos; // that button's Titulos
extern bool gBoDobleClic; // the user accepted by double-clicking the grid
extern QString gStBusqueda; // the search text before the last keystroke

// Releases the module's lookup state. The dialog's destruction calls it, so unloading the
// module (which frees the dialog) leaves nothing behind; an unload path that keeps the dialog
// must call it itself.
void releaseLookupState();
