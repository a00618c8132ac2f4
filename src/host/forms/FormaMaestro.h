#pragma once

#include <QChar>
#include <QList>
#include <QPointer>
#include <QWidget>

class DataSet;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class SClientDataSet;
class SDCOMConnection;
class TDBEdit;
class TDBRadioGroup;
class TDataSource;
class TVInfoAyuda;
class TVNavegador;
class TVNotas;
class TVSDBQbe;
class TVardelDBgrid;
class TVsCmbCodigo;

// The suite's base maintenance form. A module's form derives from it, is created owned by the
// host's application object and is embedded by the host, which resizes it through
// CambiarTamano and CambiarAltura.
//
// It holds, under their stored names (objectName), what every maintenance screen shares:
//   MMnFrm            menu, with Archivo1: Imprimir3 "Vista Preliminar" (the preview command),
//                     PrepararPgina1 "Preparar Página", Imprimir1 "Imprimir"
//   GridPanel1        top band: PnlMenu (navigator VNvgdrFrm, query by example DBQbe1, notes
//                     NotasVardel, spbReporte, spbPreview, the view switch spbVista and the
//                     company selector cmbEmpresa) and PnlVardel with the logo ImgVardel
//   PnlFrmPrncpal     > Panel2 > PnlGrdFrm: the grid DBGFrm and the scroll box ScBFrm holding
//                     the edit area, sharing one place; pnlAuditor (operation dbrgAuditor,
//                     user DBEUsuario, time DBEHora of the current record); PnlStatus with
//                     the record count LblRegistros
//   dtsFrm            the data source of the main dataset; CdsGnEmpre the companies;
//                     DCOMCnction the connection to the application server; CdsGeneral the
//                     general-purpose dataset (provider "DtsPGeneral")
//
// The main dataset is whatever dtsFrm is bound to. FormCreate opens it, tied to DCOMCnction when
// it is a client dataset without a connection, and shows only the current company's records:
// its statement S becomes "SELECT * FROM (S) FRM WHERE FRM.COD_EMPR = :FRM_COD_EMPR", the
// parameter holding the application object's tag (set companyField() empty to open S as it
// is). A query-by-example button bound to the main dataset is re-initialised on the company-
// restricted statement, with Tag 1, so its criteria join with AND. cmbEmpresaChange sets the
// parameter to the chosen company and reopens. Once the creation handler is through, the base
// form raises cmbEmpresaChange itself, once, for the company it opened on (the login company),
// so that whatever a derived form does on a change of company holds from the start; what that
// raises is shown, and the form stays.
//
// Typed work is never dropped without a word: before another company is chosen, before the form
// closes and on Escape, a record of the main dataset being inserted or edited is settled through
// mayLeaveRecord(); a derived form asks the same before its own ways of leaving the record.
//
// The grid and the edit area share one place: spbVista or a double click on a grid row shows
// the edit area, spbVista again the grid; inserting or editing shows the edit area, except an
// edit typed into a grid cell, which goes on in the grid. The scroll box itself takes no focus.
//
// The current company must be one of the companies: FormCreate refuses any other, naming those
// that exist. Company 0 names none, and the form opens on no company.
//
// Creation runs in two steps, so that a derived form's handler finds the form fully built: the
// constructor builds the form and then runs its creation handler FormCreate, which a derived
// form overrides and which calls the base's FormCreate itself. Since a C++ constructor cannot
// reach an override, the most derived form's constructor calls FormCreate(this) as its last
// step. An exception raised by FormCreate leaves the constructor, so whoever creates the form
// sees the failure.
//
// Key handling: every character typed in the form or any control on it goes first to
// FormKeyPress(this, key); the control then receives the key as FormKeyPress left it, and
// nothing when it became a null character.
class TfrmFormaMaestro : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int helpContext READ helpContext WRITE setHelpContext)
    Q_PROPERTY(QString companyField READ companyField WRITE setCompanyField)
public:
    // `owner` frees the form: the host's application object (which then owns it), a widget
    // (which becomes its parent), or none.
    explicit TfrmFormaMaestro(QObject *owner = nullptr);
    ~TfrmFormaMaestro() override;

    // The help topic of the form; 0 means none.
    int helpContext() const { return m_helpContext; }
    void setHelpContext(int helpContext) { m_helpContext = helpContext; }

    // The field holding the company code of the main dataset's records; "COD_EMPR" by default,
    // empty for a dataset that is not kept by company.
    QString companyField() const { return m_companyField; }
    void setCompanyField(const QString &field) { m_companyField = field; }

    // The longest side the form takes, in pixels: the window systems' own limit.
    static constexpr int largestSide = 32767;

    // The embedded form takes the new size, in pixels, width first, each side from 0 to
    // largestSide; the form sets no minimum of its own (what does not fit is cut off). A side
    // outside that range, or a size the form cannot take (a minimum or maximum set on it),
    // raises Exception and the size stays as it was.
    virtual void CambiarTamano(int width, int height);
    // As CambiarTamano with the current width.
    virtual void CambiarAltura(int height);

    // The components that produce this form's listings (a data module, a report form): their
    // client datasets without a connection are tied to DCOMCnction.
    void DwAsignarRptPreview(const QList<QObject *> &components);
    QList<QObject *> reportComponents() const;

    // Inherited components.
    TVardelDBgrid *DBGFrm() const { return m_grid; }
    QScrollArea *ScBFrm() const { return m_scrollBox; }
    TDataSource *dtsFrm() const { return m_dataSource; }
    TVSDBQbe *DBQbe1() const { return m_qbe; }
    TVNotas *NotasVardel() const { return m_notes; }
    TVNavegador *VNvgdrFrm() const { return m_navigator; }
    QToolButton *spbReporte() const { return m_reportButton; }
    QToolButton *spbPreview() const { return m_previewButton; }
    QToolButton *spbVista() const { return m_viewButton; }
    QMenuBar *MMnFrm() const { return m_menuBar; }
    QMenu *Archivo1() const { return m_fileMenu; }
    QAction *Imprimir3() const { return m_preview; }
    QAction *PrepararPgina1() const { return m_pageSetup; }
    QAction *Imprimir1() const { return m_print; }
    TVsCmbCodigo *cmbEmpresa() const { return m_companySelector; }
    SClientDataSet *CdsGnEmpre() const { return m_companies; }
    SDCOMConnection *DCOMCnction() const { return m_connection; }
    SClientDataSet *CdsGeneral() const { return m_general; }
    TDBRadioGroup *dbrgAuditor() const { return m_auditOperation; }
    TDBEdit *DBEUsuario() const { return m_auditUser; }
    TDBEdit *DBEHora() const { return m_auditTime; }
    QLabel *ImgVardel() const { return m_logo; }
    QFrame *panel(const char *name) const;

    // The preview command of the menu (Imprimir3), and whether `sender` is one of the form's two
    // preview controls (spbPreview or that command).
    QAction *previewCommand() const { return m_preview; }
    bool isPreviewSender(const QObject *sender) const;

    // The control showing the number of records; the form writes the main dataset's count
    // into it whenever its rows change, and a module may write its own text.
    QLabel *recordCountControl() const { return m_recordCount; }

    // The browse statement of the screen, as its module hands it over; kept for the host's
    // listings, never run by the form itself.
    QString browseStatement() const { return m_browseStatement; }
    void setBrowseStatement(const QString &statement) { m_browseStatement = statement; }

    // The edit area inside ScBFrm: the scroll box takes `area` and shows it when the user
    // switches to it.
    void setEditArea(QWidget *area);
    QWidget *editArea() const;
    bool isEditAreaShown() const;
    void showEditArea();
    void showGrid();

    // Read only, saying `reason` in a band over the grid (LblSoloLectura): the navigator's
    // buttons that change records are disabled, typing starts no edit, the grid takes no
    // typing, the notes buttons take no new note and the lookup buttons are disabled; browsing, the
    // listings and the tools that only read work as before. An empty reason makes the form writable
    // again.
    void setReadOnly(const QString &reason);
    bool isReadOnly() const { return !m_readOnlyReason.isEmpty(); }
    QString readOnlyReason() const { return m_readOnlyReason; }
    QLabel *readOnlyNote() const { return m_readOnlyNote; }

    // The main dataset's statement before the company condition was added.
    QString mainStatement() const { return m_mainStatement; }

    // Before the user leaves the main dataset's record being inserted or edited: when something
    // was typed into it, asks "¿Desea guardar los cambios?" (Sí, No, Cancelar) in a message box.
    // Sí posts and applies the record as the navigator's Post does (a refusal raises, and the
    // record stays as the user left it, or, changed by another user meanwhile, as it is now; a
    // text a control's field refused is said and gives false); No leaves it pending for the
    // caller to drop; Cancelar gives false: the user stays.
    // True without a question when no record is pending or nothing was typed into it.
    bool mayLeaveRecord();
    // mayLeaveRecord(), then drops what is still pending: before something that moves off the
    // record (the listing walks the rows). False when the user chose to stay.
    bool leaveRecord();

    // Closes the form for good, as an unload does: typed work not yet posted is dropped without
    // a question, since a host may unload with no user at hand (at shutdown). A host that has a
    // user asks first, by closing the form (close()) before it unloads.
    void closeForGood();

public slots:
    // The company selector's change: the chosen company becomes current (application object's
    // tag and gStCodiEmpr) and the main dataset is reopened on its records.
    virtual void cmbEmpresaChange(QObject *sender);

protected:
    // Base set-up at creation; the login globals are set by then. Connection identity (from
    // gStServerGUID/gStServerName unless set), grid colours, company list, main dataset. With
    // no server identity at all the form reads nothing (the last two are skipped).
    virtual void FormCreate(QObject *sender);
    // Key handling of the form (see above). Escape settles a pending record (mayLeaveRecord())
    // and drops it; Escape goes no further when the user chose to stay. Other keys pass as
    // they are.
    virtual void FormKeyPress(QObject *sender, QChar &key);

    bool eventFilter(QObject *watched, QEvent *event) override;
    // Refused while the user chooses to stay on a pending record (mayLeaveRecord()).
    void closeEvent(QCloseEvent *event) override;

private:
    void buildLayout();
    void loadCompanies();
    void companyChosen();
    void dropPendingRecord();
    void openMainDataSet();
    void reopenMainDataSet();
    void showRecordCount();
    void mainStateChanged();
    bool filterKey(QObject *watched, QKeyEvent *event);

    int m_helpContext = 0;
    QString m_companyField = QStringLiteral("COD_EMPR");
    QString m_browseStatement;
    QString m_mainStatement;
    QList<QPointer<QObject>> m_reportComponents;
    bool m_resending = false;
    bool m_creating = false;
    bool m_closingForGood = false;
    int m_mainCompany = -1; // the company the main dataset was opened on; -1: not opened

    QMenuBar *m_menuBar = nullptr;
    QMenu *m_fileMenu = nullptr;
    QAction *m_preview = nullptr;
    QAction *m_pageSetup = nullptr;
    QAction *m_print = nullptr;
    TVardelDBgrid *m_grid = nullptr;
    QScrollArea *m_scrollBox = nullptr;
    QStackedLayout *m_place = nullptr;
    TDataSource *m_dataSource = nullptr;
    TVSDBQbe *m_qbe = nullptr;
    TVNotas *m_notes = nullptr;
    TVNavegador *m_navigator = nullptr;
    QToolButton *m_reportButton = nullptr;
    QToolButton *m_previewButton = nullptr;
    QToolButton *m_viewButton = nullptr;
    TVsCmbCodigo *m_companySelector = nullptr;
    SClientDataSet *m_companies = nullptr;
    SDCOMConnection *m_connection = nullptr;
    SClientDataSet *m_general = nullptr;
    TDBRadioGroup *m_auditOperation = nullptr;
    TDBEdit *m_auditUser = nullptr;
    TDBEdit *m_auditTime = nullptr;
    QLabel *m_logo = nullptr;
    QLabel *m_recordCount = nullptr;
    QLabel *m_readOnlyNote = nullptr;
    QString m_readOnlyReason;
};
