#pragma once

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class AppServer;
class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

// Herramientas > "Cambios pendientes…": the company's changes that wait, for a second user's
// approval or for their date, as the application server lists them, each with what it changes
// and its conflicts; the selected one approved or, with a reason, rejected (withdrawn when the
// user proposed it). Below, the date the user's next writes take effect from ("Vigente desde"):
// while it is checked, every post, import, copy or restore waits for that date.
//
// Components under their names: LblAprobacion, GrdCambios, BtnAprobar, BtnRechazar, BtnRenovar,
// ChkVigencia, FecVigencia, BtnCerrar; the reason's dialog DlgMotivo, the answers MsgCambios.
class PendingChangesDialog : public QDialog {
    Q_OBJECT
public:
    // `server` answers the calls; not owned.
    PendingChangesDialog(AppServer *server, int company, QWidget *parent = nullptr);

    // Reads the list again. Raises what the server raises.
    void reload();
    // What the grid shows, in its order.
    const QList<QVariantMap> &shown() const { return m_shown; }
    // Approves, or rejects with `reason`, change `id`; true when the server did, with its answer
    // in lastAnswer(); false with the refusal there. The list is read again either way.
    bool approveChange(qint64 id);
    bool rejectChange(qint64 id, const QString &reason);
    // Renews change `id`, the user's own, over the rule in force now.
    bool renewChange(qint64 id);
    const QString &lastAnswer() const { return m_answer; }
    // The date the next writes take effect from; nullopt: at once.
    void setEffectiveFrom(const std::optional<QDate> &date);
    std::optional<QDate> effectiveFrom() const;

private:
    std::optional<qint64> selectedId() const;
    void approveSelected();
    void rejectSelected();
    void renewSelected();
    void tell(const QString &text, bool refused);

    AppServer *m_server;
    int m_company;
    QList<QVariantMap> m_shown;
    QString m_answer;
    QLabel *m_approval;
    QTableWidget *m_grid;
    QPushButton *m_approve;
    QPushButton *m_reject;
    QPushButton *m_renew;
    QCheckBox *m_dated;
    QDateEdit *m_date;
};
