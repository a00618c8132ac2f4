/*
 * Writes the findings of a check as an aligned table, CSV or JSON. The text and CSV forms share
 * columnTitles() and columnsOf(), which must agree position by position. JSON reads the finding
 * directly, because there an absent value has to be null and a code a number, a difference the
 * text columns lose.
 */
#include "FindingListing.h"

#include "ListingText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

// An absent code gives an empty cell, while code 0 gives "0".
QString codeText(const std::optional<int> &code)
{
    return code ? QString::number(*code) : QString();
}

// Tests for a null string, not an empty one: QString() becomes JSON null, "" stays an empty
// string.
QJsonValue jsonText(const QString &text)
{
    return text.isNull() ? QJsonValue() : QJsonValue(text);
}

QJsonValue jsonCode(const std::optional<int> &code)
{
    return code ? QJsonValue(*code) : QJsonValue();
}

} // namespace

namespace FindingListing {

QStringList columnTitles()
{
    QStringList titles;
    for (QStringView title : FindingTerms::columnTitles)
        titles << title.toString();
    return titles;
}

// The item's code stands at 3 and the expense's at 5, the positions csv() names as numbers; moving
// a column means changing them too.
QStringList columnsOf(const Finding &finding)
{
    return { FindingTerms::severityLabel(finding.severity), finding.code, finding.itemType,
        codeText(finding.itemCode), finding.itemName, codeText(finding.expenseCode),
        finding.expenseName, finding.account, finding.counterAccount, finding.message };
}

QString text(const QList<Finding> &findings)
{
    QList<QStringList> rows { columnTitles() };
    for (const Finding &finding : findings)
        rows << columnsOf(finding);
    // With no findings this is the title row followed by a summary of zeros. The counts go to
    // summary() in the order errors, warnings, coverage.
    return ListingText::aligned(rows)
        + FindingTerms::summary(RuleSetFindings::count(findings, Severity::Error),
            RuleSetFindings::count(findings, Severity::Warning),
            RuleSetFindings::count(findings, Severity::Coverage))
        + u'\n';
}

QString csv(const QList<Finding> &findings)
{
    QList<QStringList> rows { columnTitles() };
    for (const Finding &finding : findings)
        rows << columnsOf(finding);
    // The codes of the item and of the expense.
    return ListingText::csv(rows, { 3, 5 });
}

QByteArray json(const QList<Finding> &findings)
{
    QJsonArray array;
    // Severity is written as its key, not the label people read in the other forms. Severity,
    // code, item type and message are strings in every object; the remaining fields may be null.
    for (const Finding &finding : findings)
        array.append(QJsonObject {
            { QStringLiteral("severity"), FindingTerms::severityKey(finding.severity) },
            { QStringLiteral("code"), finding.code },
            { QStringLiteral("item_type"), finding.itemType },
            { QStringLiteral("item_code"), jsonCode(finding.itemCode) },
            { QStringLiteral("item_name"), jsonText(finding.itemName) },
            { QStringLiteral("expense_code"), jsonCode(finding.expenseCode) },
            { QStringLiteral("expense_name"), jsonText(finding.expenseName) },
            { QStringLiteral("account"), jsonText(finding.account) },
            { QStringLiteral("counter_account"), jsonText(finding.counterAccount) },
            { QStringLiteral("message"), finding.message },
        });
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

} // namespace FindingListing
