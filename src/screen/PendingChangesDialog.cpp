/*
 * Shows the changes that wait for one company and passes the user's decisions on them to the
 * server by named calls. The list last read is kept in m_shown in the grid's row order, so a
 * button turns the current row into an id, sends the call, has the list read again and then shows
 * the answer. The check box and the date form one setting held by the server: the constructor
 * reads it with signals blocked, and later edits are sent at once.
 */
#include "PendingChangesDialog.h"

#include "AppServer.h"
#include "Exceptions.h"
#include "ModalDialogs.h"
#include "PendingTerms.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

PendingChangesDialog::PendingChangesDialog(AppServer *server, int company, QWidget *parent)
    : QDialog(parent)
    , m_server(server)
    , m_company(company)
    , m_approval(new QLabel(this))
    , m_grid(new QTableWidget(0, 3, this))
    , m_approve(new QPushButton(QStringLiteral("&Aprobar"), this))
    , m_reject(new QPushButton(QStringLiteral("&Rechazar o retirar…"), this))
    , m_renew(new QPushButton(QStringLiteral("Re&novar"), this))
    , m_dated(new QCheckBox(PendingTerms::effectiveFromLabel.toString(), this))
    , m_date(new QDateEdit(this))
{
    setObjectName(QStringLiteral("DlgCambiosPendientes"));
    setWindowTitle(PendingTerms::dialogTitle.toString());
    m_approval->setObjectName(QStringLiteral("LblAprobacion"));
    m_grid->setObjectName(QStringLiteral("GrdCambios"));
    m_grid->setHorizontalHeaderLabels(
        { QStringLiteral("Número"), QStringLiteral("Estado"), QStringLiteral("Cambio") });
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_approve->setObjectName(QStringLiteral("BtnAprobar"));
    m_reject->setObjectName(QStringLiteral("BtnRechazar"));
    m_renew->setObjectName(QStringLiteral("BtnRenovar"));
    m_dated->setObjectName(QStringLiteral("ChkVigencia"));
    m_date->setObjectName(QStringLiteral("FecVigencia"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Tomorrow is offered until a date is read or chosen; it is set before the signals are
    // connected, so it is not sent to the server.
    m_date->setDate(QDate::currentDate().addDays(1));
    auto *close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    close->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("BtnCerrar"));
    close->button(QDialogButtonBox::Close)->setText(QStringLiteral("&Cerrar"));
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_approve, &QPushButton::clicked, this, &PendingChangesDialog::approveSelected);
    connect(m_reject, &QPushButton::clicked, this, &PendingChangesDialog::rejectSelected);
    connect(m_renew, &QPushButton::clicked, this, &PendingChangesDialog::renewSelected);
    // Sends box and date as one argument: the date while the box is checked, a null value, still
    // one element, while it is not. Both signals end here, so changing either sends the whole
    // setting.
    const auto dateChosen = [this] {
        m_date->setEnabled(m_dated->isChecked());
        QVariantList arguments { m_dated->isChecked() ? QVariant(m_date->date()) : QVariant() };
        m_server->call(QStringLiteral("FijarVigencia"), arguments);
    };
    connect(m_dated, &QCheckBox::toggled, this, dateChosen);
    connect(m_date, &QDateEdit::dateChanged, this, dateChosen);

    auto *actions = new QHBoxLayout;
    actions->addWidget(m_approve);
    actions->addWidget(m_reject);
    actions->addWidget(m_renew);
    actions->addStretch();
    auto *dated = new QHBoxLayout;
    dated->addWidget(m_dated);
    dated->addWidget(m_date);
    dated->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_approval);
    layout->addWidget(m_grid);
    layout->addLayout(actions);
    layout->addLayout(dated);
    layout->addWidget(close);
    resize(720, 420);

    QVariantList none;
    const QVariant date = m_server->call(QStringLiteral("VigenciaCambios"), none);
    {
        // Filling the controls must not run dateChosen. With the 20th stored and the 11th offered,
        // checking the box would first send the 11th over the stored date.
        const QSignalBlocker quiet(m_dated);
        const QSignalBlocker quietDate(m_date);
        m_dated->setChecked(!date.isNull());
        if (!date.isNull())
            m_date->setDate(date.toDate());
        // The blocked signal did not run dateChosen, so the date box is enabled or disabled here.
        m_date->setEnabled(m_dated->isChecked());
    }
    reload();
}

void PendingChangesDialog::reload()
{
    QVariantList company { m_company };
    m_approval->setText(PendingTerms::approvalLabel(
        m_server->call(QStringLiteral("AprobacionCambios"), company).toBool()));
    // Filled afresh so that the second call gets the company alone, whatever the first one left in
    // the list.
    company = { m_company };
    // Emptied before the call: if that raises, the grid keeps its old rows but selectedId() finds
    // no change behind them.
    m_shown.clear();
    for (const QVariant &item :
        m_server->call(QStringLiteral("CambiosPendientes"), company).toList())
        m_shown << item.toMap();
    m_grid->setRowCount(int(m_shown.size()));
    for (int row = 0; row < m_shown.size(); ++row) {
        const QVariantMap &change = m_shown.at(row);
        m_grid->setItem(
            row, 0, new QTableWidgetItem(change.value(QStringLiteral("id")).toString()));
        m_grid->setItem(
            row, 1, new QTableWidgetItem(change.value(QStringLiteral("estado")).toString()));
        m_grid->setItem(row, 2,
            new QTableWidgetItem(change.value(QStringLiteral("texto")).toString().trimmed()));
    }
    m_grid->resizeRowsToContents();
    // selectRow also moves the current row, which selectedId() reads, so after a reload the
    // buttons act on the first change, not on the one selected before.
    if (!m_shown.isEmpty())
        m_grid->selectRow(0);
    m_approve->setEnabled(!m_shown.isEmpty());
    m_reject->setEnabled(!m_shown.isEmpty());
    m_renew->setEnabled(!m_shown.isEmpty());
}

// An Exception from the call becomes the answer, and the result is false. The list is read again
// then too, so a change that has meanwhile gone from the server's list also goes from the grid.
bool PendingChangesDialog::approveChange(qint64 id)
{
    try {
        QVariantList arguments { m_company, id };
        m_answer = m_server->call(QStringLiteral("AprobarCambio"), arguments).toString();
        reload();
        return true;
    } catch (const Exception &error) {
        m_answer = error.message();
        reload();
        return false;
    }
}

// Works as approveChange() does, with the reason as third argument, passed as given even when
// empty.
bool PendingChangesDialog::rejectChange(qint64 id, const QString &reason)
{
    try {
        QVariantList arguments { m_company, id, reason };
        m_answer = m_server->call(QStringLiteral("RechazarCambio"), arguments).toString();
        reload();
        return true;
    } catch (const Exception &error) {
        m_answer = error.message();
        reload();
        return false;
    }
}

bool PendingChangesDialog::renewChange(qint64 id)
{
    try {
        QVariantList arguments { m_company, id };
        m_answer = m_server->call(QStringLiteral("RenovarCambio"), arguments).toString();
        reload();
        return true;
    } catch (const Exception &error) {
        m_answer = error.message();
        reload();
        return false;
    }
}

void PendingChangesDialog::renewSelected()
{
    if (const std::optional<qint64> id = selectedId()) {
        const bool done = renewChange(*id);
        tell(m_answer, !done);
    }
}

// The date goes first so that checking the box sends the new one; the other order would send the
// old date before it. If the box is already checked, the change of date alone sends it. With
// nullopt the box is unchecked and its date stays.
void PendingChangesDialog::setEffectiveFrom(const std::optional<QDate> &date)
{
    if (date)
        m_date->setDate(*date);
    m_dated->setChecked(date.has_value());
}

std::optional<QDate> PendingChangesDialog::effectiveFrom() const
{
    return m_dated->isChecked() ? std::optional(m_date->date()) : std::nullopt;
}

std::optional<qint64> PendingChangesDialog::selectedId() const
{
    // currentRow is -1 without a current cell; the upper bound covers rows left in the grid when a
    // reload failed after emptying m_shown.
    const int row = m_grid->currentRow();
    if (row < 0 || row >= m_shown.size())
        return std::nullopt;
    return m_shown.at(row).value(QStringLiteral("id")).toLongLong();
}

void PendingChangesDialog::approveSelected()
{
    if (const std::optional<qint64> id = selectedId()) {
        const bool done = approveChange(*id);
        tell(m_answer, !done);
    }
}

void PendingChangesDialog::rejectSelected()
{
    // The id is taken before the reason is asked for, so the rejection goes to the change named in
    // the prompt, whatever row is current afterwards.
    const std::optional<qint64> id = selectedId();
    if (!id)
        return;
    QInputDialog ask(this);
    ask.setObjectName(QStringLiteral("DlgMotivo"));
    ask.setWindowTitle(PendingTerms::dialogTitle.toString());
    ask.setLabelText(QStringLiteral("Por qué se rechaza o retira el cambio %1:").arg(*id));
    ask.setOkButtonText(QStringLiteral("&Aceptar"));
    ask.setCancelButtonText(QStringLiteral("&Cancelar"));
    if (ModalDialogs::exec(ask) != QDialog::Accepted)
        return;
    const bool done = rejectChange(*id, ask.textValue());
    tell(m_answer, !done);
}

void PendingChangesDialog::tell(const QString &text, bool refused)
{
    QMessageBox box(refused ? QMessageBox::Warning : QMessageBox::Information, windowTitle(), text,
        QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("MsgCambios"));
    box.button(QMessageBox::Ok)->setText(QStringLiteral("&Aceptar"));
    ModalDialogs::exec(box);
}
