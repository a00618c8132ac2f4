#include "HistoryListing.h"

#include "HistoryTerms.h"
#include "ListingText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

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

} // namespace

namespace HistoryListing {

QStringList columnTitles()
{
    QStringList titles;
    for (QStringView title : HistoryTerms::columnTitles)
        titles << title.toString();
    return titles;
}

QStringList columnsOf(const HistoryEntry &entry)
{
    return { QString::number(entry.sequence),
        entry.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), entry.user,
        HistoryTerms::operationLabel(entry.operation), entry.key.itemType,
        QString::number(entry.key.item), QString::number(entry.key.expense),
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
    // The sequence, the item's code and the expense's code.
    return ListingText::csv(rowsOf(entries), { 0, 5, 6 });
}

QByteArray json(const QList<HistoryEntry> &entries)
{
    QJsonArray array;
    for (const HistoryEntry &entry : entries)
        array.append(QJsonObject {
            { QStringLiteral("sequence"), entry.sequence },
            { QStringLiteral("time"),
                entry.time.isValid() ? QJsonValue(entry.time.toString(Qt::ISODateWithMs))
                                     : QJsonValue() },
            { QStringLiteral("user"), entry.user },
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
        });
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

} // namespace HistoryListing
