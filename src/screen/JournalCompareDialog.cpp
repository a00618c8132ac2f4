/*
 * Simulates the postings of an amounts file and compares the journal line by line: the rules as of
 * an instant against those of now, or those of now against a ledger file. Either way both sides
 * are gathered in a JournalComparison, whose result goes to m_result; LineModel reads that same
 * member, and refresh() brings the grid, the verdict and the save button in line with it.
 * m_instant is set only by a comparison of rules, and saveAdjustment() needs both it and m_result.
 */
#include "JournalCompareDialog.h"

#include "AsOfTerms.h"
#include "BatchMasterLookup.h"
#include "ComparisonListing.h"
#include "ComparisonRun.h"
#include "Exceptions.h"
#include "Guarded.h"
#include "JournalAdjustment.h"
#include "ModalDialogs.h"
#include "Money.h"

#include <QAbstractTableModel>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

// The comparison's lines, in its order, with where each stands; read as the grid paints.
class JournalCompareDialog::LineModel : public QAbstractTableModel {
public:
    // The model keeps a reference to the dialog's optional, not a copy, so it sees a new result at
    // once. The view does not, so each change of m_result must be followed by reload().
    LineModel(const std::optional<ComparisonResult> &result, QObject *parent)
        : QAbstractTableModel(parent)
        , m_result(result)
    {
        for (QStringView title : AsOfTerms::lineTitles)
            m_header << title.toString();
        // The column saying on which side a line stands follows the line's own, so its index
        // equals lineTitles.size(); data() counts on that.
        m_header << AsOfTerms::whereTitle.toString();
    }

    void reload()
    {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() || !m_result ? 0 : int(m_result->lines.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_header.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // With no result rowCount() is 0, so this test also keeps the code below from reading an
        // empty optional.
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const ComparedLine &line = m_result->lines.at(index.row());
        switch (role) {
        case Qt::DisplayRole: {
            if (index.column() == int(AsOfTerms::lineTitles.size()))
                return (line.onlyFirst()    ? AsOfTerms::inFirst
                        : line.onlySecond() ? AsOfTerms::inSecond
                                            : AsOfTerms::inBoth)
                    .toString();
            // The line's cells are built anew for each cell asked for, and only the one at this
            // column is used; value() gives a null variant beyond the end, shown as an empty text.
            const QVariant cell = ComparisonListing::cells(line, SimulationTables::Reader::Person)
                                      .value(index.column());
            return cell.isNull() ? QString() : cell.toString();
        }
        case Qt::BackgroundRole:
            return line.differs() ? QVariant(differenceColour()) : QVariant();
        case Qt::TextAlignmentRole:
            // Columns 0 and 1 go to the left, those from 2 to the last of the line's own to the
            // right, and the final column, with the side, to the left again.
            return int((index.column() >= 2 && index.column() < int(AsOfTerms::lineTitles.size())
                               ? Qt::AlignRight
                               : Qt::AlignLeft)
                | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return m_header.value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    const std::optional<ComparisonResult> &m_result;
    QStringList m_header;
};

JournalCompareDialog::JournalCompareDialog(DataProvider *provider, int company,
    const QString &amounts, RuleSetAsOf::ChainCheck chain, QWidget *parent)
    : QDialog(parent)
    , m_provider(provider)
    , m_company(company)
    , m_amounts(amounts)
    , m_chain(std::move(chain))
{
    setObjectName(QStringLiteral("DlgComparar"));
    setWindowTitle(AsOfTerms::compareCaption.toString().remove(u'…'));
    resize(1000, 520);

    m_byInstant = new QRadioButton(AsOfTerms::compareWithDate.toString(), this);
    m_byInstant->setObjectName(QStringLiteral("RbFecha"));
    // Both radio buttons have the dialog as parent, which is enough for checking one to uncheck
    // the other.
    m_byInstant->setChecked(true);
    m_instantEdit = new QDateTimeEdit(QDateTime::currentDateTime(), this);
    m_instantEdit->setObjectName(QStringLiteral("EdtFecha"));
    m_instantEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    m_instantEdit->setCalendarPopup(true);
    m_byLedger = new QRadioButton(AsOfTerms::compareWithLedger.toString(), this);
    m_byLedger->setObjectName(QStringLiteral("RbMayor"));
    m_ledger = new QLineEdit(this);
    m_ledger->setObjectName(QStringLiteral("EdtMayor"));
    auto *chooseLedger = new QPushButton(QStringLiteral("..."), this);
    chooseLedger->setObjectName(QStringLiteral("BtnElegirMayor"));
    auto *compare = new QPushButton(QStringLiteral("&Comparar"), this);
    compare->setObjectName(QStringLiteral("BtnComparar"));
    compare->setDefault(true);
    m_verdict = new QLabel(this);
    m_verdict->setObjectName(QStringLiteral("LblVeredicto"));
    m_verdict->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_verdict->setWordWrap(true);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("GrdComparacion"));
    m_model = new LineModel(m_result, m_grid);
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);

    auto *buttons = new QDialogButtonBox(this);
    m_saveAdjustment = buttons->addButton(
        AsOfTerms::saveAdjustmentCaption.toString(), QDialogButtonBox::ActionRole);
    m_saveAdjustment->setObjectName(QStringLiteral("BtnGuardarAjuste"));
    QPushButton *close
        = buttons->addButton(QStringLiteral("&Cerrar"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("BtnCerrar"));

    auto *choice = new QGridLayout;
    choice->addWidget(m_byInstant, 0, 0);
    choice->addWidget(m_instantEdit, 0, 1);
    choice->addWidget(m_byLedger, 1, 0);
    choice->addWidget(m_ledger, 1, 1);
    choice->addWidget(chooseLedger, 1, 2);
    choice->addWidget(compare, 0, 3, 2, 1);
    choice->setColumnStretch(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(choice);
    layout->addWidget(m_verdict);
    layout->addWidget(m_grid);
    layout->addWidget(buttons);

    connect(
        compare, &QPushButton::clicked, this, guarded(this, &JournalCompareDialog::compareChosen));
    connect(
        chooseLedger, &QPushButton::clicked, this, guarded(this, &JournalCompareDialog::askLedger));
    connect(m_saveAdjustment, &QPushButton::clicked, this,
        guarded(this, &JournalCompareDialog::askAndSaveAdjustment));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    refresh();
}

JournalCompareDialog::~JournalCompareDialog() = default;

QColor JournalCompareDialog::differenceColour()
{
    return QColor(255, 214, 153);
}

int JournalCompareDialog::choose()
{
    return ModalDialogs::exec(*this);
}

void JournalCompareDialog::compareWithInstant(const QDateTime &instant)
{
    // Cleared and shown as cleared before any work, so that a failure below cannot leave the
    // former lines in the grid or the save button enabled.
    m_result.reset();
    m_instant.reset();
    refresh();
    QString message;
    const std::optional<RulesAsOf> rules
        = RuleSetAsOf(m_provider).read(m_company, instant, m_chain, message);
    if (!rules) {
        // The message stays in the dialog after the exception is raised, since refresh() does not
        // touch the verdict without a result.
        m_verdict->setText(message);
        throw Exception(message);
    }
    // Kept as m_comparedAt: saveAdjustment() later asks for the changes between the instant and
    // this moment.
    const QDateTime now = QDateTime::currentDateTime();
    const DataPacket packet = rules->packet();
    JournalComparison comparison;
    // The rules as of the instant go in as a packet on the first side; the second side gets none
    // and is the one named as now. If the first simulation fails, the second is not run and
    // `message` is the first one's.
    if (!ComparisonRun::simulation(m_provider, m_company, m_amounts, &packet, comparison,
            JournalComparison::Side::First, message)
        || !ComparisonRun::simulation(m_provider, m_company, m_amounts, nullptr, comparison,
            JournalComparison::Side::Second, message)) {
        m_verdict->setText(message);
        throw Exception(message);
    }
    BatchMasterLookup masters(m_provider);
    m_result = comparison.result(&masters, m_company);
    m_instant = instant;
    m_comparedAt = now;
    m_first = AsOfTerms::asOfSide(instant);
    m_second = AsOfTerms::nowSide();
    refresh();
}

void JournalCompareDialog::compareWithLedger(const QString &path)
{
    m_result.reset();
    m_instant.reset();
    refresh();
    QString message;
    JournalComparison comparison;
    // Here the journal of now is the first side, where compareWithInstant() has it as the second;
    // the names set below follow that order.
    if (!ComparisonRun::simulation(m_provider, m_company, m_amounts, nullptr, comparison,
            JournalComparison::Side::First, message)
        || !ComparisonRun::ledger(path, comparison, JournalComparison::Side::Second, message)) {
        m_verdict->setText(message);
        throw Exception(message);
    }
    BatchMasterLookup masters(m_provider);
    // m_instant stays empty, which keeps the adjustment from being saved: it is made only from a
    // comparison of two sets of rules.
    m_result = comparison.result(&masters, m_company);
    m_first = AsOfTerms::nowSide();
    m_second = AsOfTerms::ledgerSide(QFileInfo(path).fileName());
    refresh();
}

void JournalCompareDialog::saveAdjustment(TableFormat format, const QString &path) const
{
    if (!m_result || !m_instant)
        throw Exception(AsOfTerms::adjustmentNeedsRules.toString());
    const QList<JournalLine> lines = JournalAdjustment::lines(*m_result);
    // An adjustment whose balance is not zero is refused before the file is written; the exception
    // carries the amount left over.
    if (const qint64 balance = JournalAdjustment::balance(lines); balance != 0)
        throw Exception(AsOfTerms::adjustmentUnbalanced(Money::format(balance)));
    const QString heading = JournalAdjustment::heading(QFileInfo(m_amounts).fileName(), m_first,
        m_second, JournalAdjustment::changes(m_provider, m_company, *m_instant, m_comparedAt));
    QString error;
    if (!JournalAdjustment::save(format, path, heading, lines, error))
        throw Exception(error);
}

void JournalCompareDialog::compareChosen()
{
    if (m_byLedger->isChecked()) {
        compareWithLedger(m_ledger->text());
        return;
    }
    // The edit shows seconds: the instant is the end of the second it shows.
    const QDateTime shown = m_instantEdit->dateTime();
    // The milliseconds already in the value are made up to 999, whatever they are: 10:15:30.250
    // gets 749 more and becomes 10:15:30.999. Adding a plain 999 would give 10:15:31.249, in the
    // next second.
    compareWithInstant(shown.addMSecs(999 - shown.time().msec()));
}

void JournalCompareDialog::askLedger()
{
    QFileDialog dialog(this, AsOfTerms::compareWithLedger.toString(), QString(),
        QStringLiteral("Asientos (*.csv *.xlsx)"));
    dialog.setObjectName(QStringLiteral("DlgAbrirMayor"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (ModalDialogs::exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    m_ledger->setText(dialog.selectedFiles().constFirst());
    // Choosing a file also selects the comparison with the ledger, but does not start it. A
    // cancelled dialog leaves the path and the choice as they were.
    m_byLedger->setChecked(true);
}

void JournalCompareDialog::askAndSaveAdjustment()
{
    QFileDialog dialog(this, AsOfTerms::saveAdjustmentCaption.toString().remove(u'…'), QString(),
        QStringLiteral("Archivos CSV (*.csv);;Libros XLSX (*.xlsx)"));
    dialog.setObjectName(QStringLiteral("DlgGuardarAjuste"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (ModalDialogs::exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString path = dialog.selectedFiles().constFirst();
    // Either the filter or the name is enough to ask for a workbook: ajuste.xlsx typed under the
    // CSV filter is written as XLSX.
    const bool xlsx = dialog.selectedNameFilter().contains(u"xlsx")
        || path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
    // A name without an extension gets the one of the chosen format, so ajuste under the XLSX
    // filter becomes ajuste.xlsx.
    if (QFileInfo(path).suffix().isEmpty())
        path += xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".csv");
    saveAdjustment(xlsx ? TableFormat::Xlsx : TableFormat::Csv, path);
}

void JournalCompareDialog::refresh()
{
    m_model->reload();
    m_grid->resizeColumnsToContents();
    if (m_result)
        m_verdict->setText(AsOfTerms::sides(m_first, m_second) + u'\n'
            + (m_result->agree() ? AsOfTerms::agree.toString()
                                 : AsOfTerms::differ(m_result->differing())));
    // Two equal journals leave nothing to adjust, and a comparison with a ledger has no instant;
    // in both cases the button is off.
    m_saveAdjustment->setEnabled(m_result && m_instant && !m_result->agree());
}
