/*
 * Writes the history of rule changes as text, CSV or JSON, in two ways. The functions text(),
 * csv() and json() take a whole list and return the whole output, while Writer takes one entry at
 * a time and passes bytes to a write function. A Writer opens its output when constructed, then
 * expects add() per entry and finish() once. CSV and JSON go out as entries arrive, but text waits
 * for finish(). Once the write function refuses, nothing more is written.
 */
#include "HistoryListing.h"

#include "HistoryTerms.h"
#include "ListingText.h"
#include "PendingTerms.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The columns of numbers, by columnTitles(): the sequence, the item's code and the expense's.
const QList<qsizetype> numberColumns { 0, 7, 8 };

// Null and empty strings stay apart: only a null one becomes JSON null.
QJsonValue jsonText(const QString &text)
{
    return text.isNull() ? QJsonValue() : QJsonValue(text);
}

QList<QStringList> rowsOf(const QList<HistoryEntry> &entries)
{
    QList<QStringList> rows { HistoryListing::columnTitles() };
    for (const HistoryEntry &entry : entries)
        rows << HistoryListing::columnsOf(entry);
    return rows;
}

// The user of a write, and for one that applied a proposal, its number, proposer and approver.
QString userOf(const HistoryEntry &entry)
{
    // Proposal number 0 marks a write made without a proposal.
    if (entry.proposal == 0)
        return entry.user;
    return QStringLiteral("%1 (%2)").arg(
        entry.user, PendingTerms::historyProposal(entry.proposal, entry.proposer, entry.approver));
}

// Shared by json() and Writer, so both give an entry the same keys. Codes and the sequence are
// numbers, and the operation and origin are the stored values, not the labels the table shows. The
// company appears here but has no column in the table.
QJsonObject jsonObject(const HistoryEntry &entry)
{
    QJsonObject object {
        { QStringLiteral("sequence"), entry.sequence },
        { QStringLiteral("time"),
            entry.time.isValid() ? QJsonValue(entry.time.toString(Qt::ISODateWithMs))
                                 : QJsonValue() },
        { QStringLiteral("user"), entry.user },
        { QStringLiteral("role"), jsonText(entry.role) },
        { QStringLiteral("origin"), jsonText(entry.origin) },
        { QStringLiteral("operation"), entry.operation },
        { QStringLiteral("company"), entry.key.company },
        { QStringLiteral("item_type"), entry.key.itemType },
        { QStringLiteral("item_code"), entry.key.item },
        { QStringLiteral("expense_code"), entry.key.expense },
        { QStringLiteral("field"), jsonText(entry.field) },
        { QStringLiteral("field_label"),
            entry.field.isEmpty() ? QJsonValue() : HistoryTerms::fieldLabel(entry.field) },
        { QStringLiteral("old_value"), jsonText(entry.oldValue) },
        { QStringLiteral("new_value"), jsonText(entry.newValue) },
        { QStringLiteral("old_name"), jsonText(entry.oldName) },
        { QStringLiteral("new_name"), jsonText(entry.newName) },
    };
    // These three keys are left out altogether for a direct write, so a reader must test for their
    // presence and not for null.
    if (entry.proposal != 0) {
        object.insert(QStringLiteral("proposal"), entry.proposal);
        object.insert(QStringLiteral("proposer"), entry.proposer);
        object.insert(QStringLiteral("approver"), jsonText(entry.approver));
    }
    return object;
}

} // namespace

namespace HistoryListing {

QStringList columnTitles()
{
    QStringList titles;
    for (QStringView title : HistoryTerms::columnTitles)
        titles << title.toString();
    return titles;
}

// The sequence, item and expense land at 0, 7 and 8, as numberColumns states; a column inserted
// before them means changing that list. An invalid time gives an empty cell.
QStringList columnsOf(const HistoryEntry &entry)
{
    return { QString::number(entry.sequence),
        entry.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), userOf(entry), entry.role,
        HistoryTerms::originLabel(entry.origin), HistoryTerms::operationLabel(entry.operation),
        entry.key.itemType, QString::number(entry.key.item), QString::number(entry.key.expense),
        HistoryTerms::fieldLabel(entry.field),
        HistoryTerms::codeWithName(entry.oldValue, entry.oldName),
        HistoryTerms::codeWithName(entry.newValue, entry.newName) };
}

QString text(const QList<HistoryEntry> &entries)
{
    return ListingText::aligned(rowsOf(entries));
}

QString csv(const QList<HistoryEntry> &entries)
{
    return ListingText::csv(rowsOf(entries), numberColumns);
}

QByteArray json(const QList<HistoryEntry> &entries)
{
    QJsonArray array;
    for (const HistoryEntry &entry : entries)
        array.append(jsonObject(entry));
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

// The CSV titles and the JSON bracket are written at once, so even a history without entries gives
// a complete output. A refusal here cannot be returned; m_stopped keeps it for add() and finish()
// to report.
Writer::Writer(Format format, SpoolFile::Write write)
    : m_format(format)
    , m_write(std::move(write))
{
    switch (m_format) {
    case Format::Text:
        m_text.add(columnTitles());
        break;
    case Format::Csv:
        put(ListingText::csvLine(columnTitles()).toUtf8());
        break;
    case Format::Json:
        put("[\n");
        break;
    }
}

bool Writer::put(const QByteArray &bytes)
{
    // The order of the test matters: once stopped, the write function is not called again, and the
    // refusal is never forgotten.
    m_stopped = m_stopped || !m_write(bytes);
    return !m_stopped;
}

bool Writer::add(const HistoryEntry &entry)
{
    if (m_stopped)
        return false;
    switch (m_format) {
    case Format::Text:
        // Only gathered, since a column's width depends on rows still to come; finish() writes
        // them.
        m_text.add(columnsOf(entry));
        return true;
    case Format::Csv:
        return put(ListingText::csvLine(columnsOf(entry), numberColumns).toUtf8());
    case Format::Json: {
        // Laid out as json() lays out the whole array: an element is the document of an array
        // of one without its brackets' lines.
        QByteArray element
            = QJsonDocument(QJsonArray { jsonObject(entry) }).toJson(QJsonDocument::Indented);
        // Cuts the "[\n" in front, 2 bytes, and the "\n]\n" behind, 3 bytes: of a document of 100
        // bytes, the 95 from position 2 remain, with the indentation of an array element.
        element = element.mid(2, element.size() - 5);
        const bool first = std::exchange(m_first, false);
        // The comma goes before every element but the first, as it is not known on writing one
        // whether another follows.
        return put(first ? element : ",\n" + element);
    }
    }
    return false;
}

bool Writer::finish(QString &error)
{
    // A refused write ends here with `error` left as it was.
    if (m_stopped)
        return false;
    switch (m_format) {
    case Format::Text:
        return m_text.writeTo(m_write, error);
    case Format::Csv:
        return true;
    case Format::Json:
        // The last element was written without a line end, so the closing bracket brings one. With
        // no elements the line end of the opening bracket is enough, and the output is "[\n]\n".
        return put(m_first ? "]\n" : "\n]\n");
    }
    return false;
}

} // namespace HistoryListing
