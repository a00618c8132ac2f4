/*
 * Asks which rules to export and to which file, then runs the export behind a progress dialog that
 * can be cancelled. The export button leads to askAndExport, which takes a file name, settles the
 * format with formatOf and hands both to exportTo. A finished export accepts the dialog and
 * reports in a separate message box, while a cancelled one leaves it open for another try.
 */
#include "RuleExportDialog.h"

#include "Exceptions.h"
#include "ExportTerms.h"
#include "Guarded.h"
#include "ItemType.h"
#include "ModalDialogs.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

RuleExportDialog::RuleExportDialog(
    DataProvider *provider, int company, const ItemType &currentTab, QWidget *parent)
    : QDialog(parent)
    , m_export(provider)
    , m_company(company)
    , m_currentTab(currentTab)
{
    setObjectName(QStringLiteral("DlgExportar"));
    setWindowTitle(ExportTerms::dialogTitle.toString());

    // The '&' in a tab caption marks its shortcut key. It is removed so that the caption does not
    // bring a shortcut into the radio button's text: "&Items" is inserted as "Items".
    m_onlyTab = new QRadioButton(
        ExportTerms::currentTabChoice.toString().arg(currentTab.tabCaption.toString().remove(u'&')),
        this);
    m_onlyTab->setObjectName(QStringLiteral("RbtPestana"));
    m_onlyTab->setChecked(true);
    auto *allTypes = new QRadioButton(ExportTerms::allTypesChoice.toString(), this);
    allTypes->setObjectName(QStringLiteral("RbtTodas"));
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("LblResultado"));
    m_result->setWordWrap(true);

    auto *buttons = new QDialogButtonBox(this);
    // ActionRole neither accepts nor rejects the dialog, so a click leaves it open until
    // exportTo() calls accept().
    QPushButton *save
        = buttons->addButton(QStringLiteral("&Exportar..."), QDialogButtonBox::ActionRole);
    save->setObjectName(QStringLiteral("BtnExportar"));
    save->setDefault(true);
    QPushButton *close
        = buttons->addButton(QStringLiteral("&Cerrar"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("BtnCerrar"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(ExportTerms::choiceQuestion.toString(), this));
    layout->addWidget(m_onlyTab);
    layout->addWidget(allTypes);
    layout->addWidget(m_result);
    layout->addWidget(buttons);

    connect(save, &QPushButton::clicked, this, guarded(this, &RuleExportDialog::askAndExport));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int RuleExportDialog::choose()
{
    return ModalDialogs::exec(*this);
}

// The suffix decides first, in upper or lower case: "rules.XLSX" is Xlsx even under the CSV
// filter. With another suffix or none, as in "rules.txt", the filter decides, and a filter text
// other than the xlsx one gives Csv.
TableFormat RuleExportDialog::formatOf(const QString &fileName, const QString &chosenFilter)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"xlsx")
        return TableFormat::Xlsx;
    if (suffix == u"csv")
        return TableFormat::Csv;
    return chosenFilter == ExportTerms::fileFilterXlsx ? TableFormat::Xlsx : TableFormat::Csv;
}

void RuleExportDialog::askAndExport()
{
    const QString csv = ExportTerms::fileFilterCsv.toString();
    const QString xlsx = ExportTerms::fileFilterXlsx.toString();
    QFileDialog dialog(
        this, ExportTerms::dialogTitle.toString(), QString(), csv + QStringLiteral(";;") + xlsx);
    dialog.setObjectName(QStringLiteral("DlgExportarReglas"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (ModalDialogs::exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString fileName = dialog.selectedFiles().constFirst();
    // Settled before a suffix is added, since a bare name depends on the filter: "rules" under the
    // xlsx filter becomes "rules.xlsx". A name such as "rules.txt" is kept as typed and only its
    // content follows the filter.
    const TableFormat format = formatOf(fileName, dialog.selectedNameFilter());
    // A name without a suffix gets the format's, chosen by the filter.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += format == TableFormat::Xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".csv");
    exportTo(fileName, format);
}

bool RuleExportDialog::exportTo(const QString &fileName, TableFormat format)
{
    QProgressDialog progress(
        ExportTerms::progressLabel.toString(), ExportTerms::cancel.toString(), 0, 1, this);
    progress.setObjectName(QStringLiteral("PrgExportacion"));
    progress.setWindowTitle(ExportTerms::dialogTitle.toString());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // Reaching the maximum would otherwise reset and hide the progress dialog while the export may
    // still be at work.
    progress.setAutoReset(false);
    // Shown at once: it keeps the dialog below from a second export while events run.
    progress.show();
    m_result->clear();
    // A null type stands for the choice of all types. The result is empty for a cancelled export,
    // which differs from a count of 0: that is a finished export and takes the path to the message
    // box.
    const std::optional<int> written
        = m_export.run(m_company, m_onlyTab->isChecked() ? &m_currentTab : nullptr, format,
            fileName, [&progress](int done, int total) {
                // A range of 0 to 0 would turn the bar into a busy indicator, so the maximum is at
                // least 1; a call with 0 of 0 shows as 0 of 1.
                progress.setMaximum(qMax(total, 1));
                progress.setValue(done);
                // An export calls back a few times only: the cancel button is let through here.
                QCoreApplication::processEvents();
                // Read after the events were processed, so a click on cancel delivered just now
                // already stops the export at this call.
                return !progress.wasCanceled() && !ModalDialogs::isClosing();
            });
    // From here on only `written` tells whether the export was cancelled: closing a
    // QProgressDialog counts as cancelling it, so wasCanceled() no longer says what the user did.
    progress.close();
    if (!written) {
        // The user stays to export again; the dialog grows to the message.
        m_result->setText(ExportTerms::cancelled.toString());
        adjustSize();
        return false;
    }
    // Done: the dialog goes, and the message, which names the whole file, has a box of its own
    // that fits it.
    accept();
    // The parent is this dialog's own parent, because accept() has already hidden this one.
    QMessageBox box(QMessageBox::Information, windowTitle(),
        ExportTerms::written(*written, fileName), QMessageBox::Ok, parentWidget());
    box.setObjectName(QStringLiteral("MsgExportado"));
    box.button(QMessageBox::Ok)->setText(QStringLiteral("&Aceptar"));
    ModalDialogs::exec(box);
    return true;
}
