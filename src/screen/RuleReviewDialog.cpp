/*
 * Checks one company's rules and lists the findings in a grid that two combo boxes narrow.
 * m_findings holds the whole result of the last check and m_shown the part that passes the
 * filters; runCheck() replaces the first, and fillGrid() derives the second, the grid, the counts
 * and the save button's state from it. A change of filter therefore runs fillGrid() alone, without
 * a new check. review() queues the first check before it enters the dialog's loop.
 */
#include "RuleReviewDialog.h"

#include "Exceptions.h"
#include "FindingListing.h"
#include "GridFit.h"
#include "Guarded.h"
#include "ItemType.h"
#include "ModalDialogs.h"
#include "ReplacingFile.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The column of the finding's code, by FindingTerms::columnTitles.
constexpr int codeColumn = 1;
// Pixels of the message's column at the least: some 50 characters a line.
constexpr int leastMessageWidth = 320;

// The first item carries no data, so currentData() is an invalid QVariant while it is chosen, and
// passesFilters() reads that as no filter. An item added later without data would let everything
// through as well.
QComboBox *makeFilter(QWidget *parent, const char *name, QStringView every)
{
    auto *filter = new QComboBox(parent);
    filter->setObjectName(QString::fromLatin1(name));
    filter->addItem(every.toString());
    return filter;
}

} // namespace

RuleReviewDialog::RuleReviewDialog(DataProvider *provider, int company, QWidget *parent)
    : QDialog(parent)
    , m_check(provider)
    , m_company(company)
{
    setObjectName(QStringLiteral("DlgRevisionReglas"));
    setWindowTitle(FindingTerms::reviewTitle.toString());
    // Wide enough for the messages beside their finding's columns, where the screen has the room.
    const QRect screen
        = (parent ? parent->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    // qBound() takes the least, the wished and the greatest size: an available width of 1200 gives
    // 1160, and one of 1920 gives 1280.
    resize(qBound(1100, screen.width() - 40, 1280), qBound(480, screen.height() - 60, 560));

    m_severity = makeFilter(this, "CmbGravedad", FindingTerms::everySeverity);
    for (Severity severity : { Severity::Error, Severity::Warning, Severity::Coverage })
        m_severity->addItem(FindingTerms::severityLabel(severity), int(severity));
    m_itemType = makeFilter(this, "CmbTipo", FindingTerms::everyItemType);
    for (const ItemType &type : ItemTypes::all)
        m_itemType->addItem(type.tabCaption.toString().remove(u'&'), type.letterText());

    m_grid = new QTableWidget(0, int(FindingListing::columnTitles().size()), this);
    m_grid->setObjectName(QStringLiteral("GrdHallazgos"));
    m_grid->setHorizontalHeaderLabels(FindingListing::columnTitles());
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->hide();
    m_grid->setToolTip(FindingTerms::reviewHint.toString());

    m_counts = new QLabel(this);
    m_counts->setObjectName(QStringLiteral("LblConteo"));
    auto *hint = new QLabel(FindingTerms::reviewHint.toString(), this);
    hint->setObjectName(QStringLiteral("LblAyuda"));

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *again
        = buttons->addButton(QStringLiteral("&Revisar de nuevo"), QDialogButtonBox::ActionRole);
    again->setObjectName(QStringLiteral("BtnRevisar"));
    m_save = buttons->addButton(QStringLiteral("&Guardar CSV..."), QDialogButtonBox::ActionRole);
    m_save->setObjectName(QStringLiteral("BtnGuardarCsv"));
    QPushButton *close
        = buttons->addButton(QStringLiteral("&Cerrar"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("BtnCerrar"));

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Gravedad:"), this));
    filters->addWidget(m_severity);
    filters->addWidget(new QLabel(QStringLiteral("Tipo:"), this));
    filters->addWidget(m_itemType);
    filters->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_grid);
    auto *below = new QHBoxLayout;
    below->addWidget(m_counts, 1);
    below->addWidget(hint);
    layout->addLayout(below);
    layout->addWidget(buttons);

    // Connected only once the combos are filled: the first item added to a combo changes its
    // current index, and fillGrid() would then run before the grid, the label and the save button
    // exist.
    connect(m_severity, &QComboBox::currentIndexChanged, this, [this] { fillGrid(); });
    connect(m_itemType, &QComboBox::currentIndexChanged, this, [this] { fillGrid(); });
    connect(again, &QPushButton::clicked, this, guarded(this, &RuleReviewDialog::runCheck));
    connect(m_save, &QPushButton::clicked, this, guarded(this, &RuleReviewDialog::askAndSaveCsv));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The grid's row number is the index into m_shown, because fillGrid() writes both in the same
    // order. Sorting the grid by itself would make a double click announce another finding.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (row >= 0 && row < m_shown.size())
            emit findingChosen(m_shown.at(row));
    });
    fillGrid();
}

int RuleReviewDialog::review()
{
    // Inside the dialog's own loop: an unload that comes while the check runs waits for the
    // dialog to return, and the check stops at its next statement.
    QMetaObject::invokeMethod(
        this, guarded(this, &RuleReviewDialog::runCheck), Qt::QueuedConnection);
    return ModalDialogs::exec(*this);
}

bool RuleReviewDialog::runCheck()
{
    // The old findings go before the check starts, so that a check that raises leaves an empty
    // grid and not the rows of the check before.
    m_findings.clear();
    m_cancelled = false;
    fillGrid();

    QProgressDialog progress(
        FindingTerms::reviewProgress(m_company), QStringLiteral("Cancelar"), 0, 1, this);
    progress.setObjectName(QStringLiteral("PrgRevision"));
    progress.setWindowTitle(FindingTerms::reviewTitle.toString());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // With auto reset on, reaching the maximum would reset and hide the progress dialog while
    // run() may still be at work.
    progress.setAutoReset(false);
    progress.setValue(0);
    // The callback's false stops the check, and run() then returns no list. The user's cancel and
    // the closing of the dialogs from outside end the same way, as a cancelled check.
    std::optional<QList<Finding>> findings
        = m_check.run(m_company, nullptr, [&progress](int done, int total) {
              progress.setMaximum(total);
              progress.setValue(done); // lets the cancel button be clicked
              return !progress.wasCanceled() && !ModalDialogs::isClosing();
          });
    // An empty list is a complete check that found nothing; only a missing one counts as
    // cancelled.
    m_cancelled = !findings;
    m_checked = true;
    if (findings)
        m_findings = std::move(*findings);
    fillGrid();
    return !m_cancelled;
}

// Both filters must let the finding through. With Severity::Error chosen and the type left on its
// first item, an error passes whatever its item type, and a warning does not.
bool RuleReviewDialog::passesFilters(const Finding &finding) const
{
    const QVariant severity = m_severity->currentData();
    const QVariant letter = m_itemType->currentData();
    return (!severity.isValid() || severity.toInt() == int(finding.severity))
        && (!letter.isValid() || letter.toString() == finding.itemType);
}

void RuleReviewDialog::fillGrid()
{
    m_shown.clear();
    for (const Finding &finding : std::as_const(m_findings))
        if (passesFilters(finding))
            m_shown.append(finding);
    // Rows beyond the new count are dropped with their items, and setItem() below deletes the item
    // it replaces, so refilling needs no clearing first.
    m_grid->setRowCount(int(m_shown.size()));
    for (int row = 0; row < m_shown.size(); ++row) {
        QStringList values = FindingListing::columnsOf(m_shown.at(row));
        // The code for scripts and filters, with what it says for the user.
        values[codeColumn] = FindingTerms::codeWithLabel(m_shown.at(row).code);
        for (int column = 0; column < values.size(); ++column)
            m_grid->setItem(row, column, new QTableWidgetItem(values.at(column)));
    }
    fitColumns();
    // After a cancelled check there is no list to save: the file would hold no findings and read
    // as a clean result.
    m_save->setEnabled(!m_cancelled);
    // The severity counts come from m_findings, not from the filtered rows. With 3 errors and 5
    // warnings found and the filter on errors, reviewCounts() gets 3 shown, 8 in all and the
    // summary of 3, 5 and 0.
    m_counts->setText(m_cancelled
            ? FindingTerms::reviewCancelled.toString()
            : FindingTerms::reviewCounts(int(m_shown.size()), int(m_findings.size()),
                FindingTerms::summary(RuleSetFindings::count(m_findings, Severity::Error),
                    RuleSetFindings::count(m_findings, Severity::Warning),
                    RuleSetFindings::count(m_findings, Severity::Coverage))));
}

void RuleReviewDialog::fitColumns()
{
    fitLastColumn(*m_grid, leastMessageWidth);
}

// The constructor calls resize() before it makes the grid. That is no trouble, as Qt holds back
// the resize event of a hidden widget until it is shown, when m_grid is set.
void RuleReviewDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    fitColumns();
}

QList<Finding> RuleReviewDialog::shownFindings() const
{
    return m_shown;
}

void RuleReviewDialog::saveCsv(const QString &fileName) const
{
    // The whole text is built in memory before replaceFileWith() is called, so a failure while
    // building it leaves the file untouched.
    replaceFileWith(fileName, FindingListing::csv(m_findings).toUtf8());
}

void RuleReviewDialog::askAndSaveCsv()
{
    QFileDialog dialog(this, QStringLiteral("Guardar los hallazgos"), QString(),
        QStringLiteral("Archivos CSV (*.csv)"));
    dialog.setObjectName(QStringLiteral("DlgGuardarCsv"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets this one: "hallazgos" becomes "hallazgos.csv".
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    saveCsv(dialog.selectedFiles().constFirst());
}
