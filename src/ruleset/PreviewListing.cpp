#include "PreviewListing.h"

#include "ImportTerms.h"
#include "TextFunctions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>

namespace {

constexpr std::array<QStringView, 4> keys { ImportTerms::newKey, ImportTerms::changedKey,
    ImportTerms::sameKey, ImportTerms::refusedKey };
constexpr std::array<QStringView, 4> labels { ImportTerms::newLabel, ImportTerms::changedLabel,
    ImportTerms::sameLabel, ImportTerms::refusedLabel };

// A message's line break would break a table's line.
QString oneLine(QString text)
{
    return text.replace(u'\r', u' ').replace(u'\n', u' ');
}

QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

} // namespace

namespace PreviewListing {

QString outcomeKey(LineOutcome outcome)
{
    return keys[std::size_t(outcome)].toString();
}

QString outcomeLabel(LineOutcome outcome)
{
    return labels[std::size_t(outcome)].toString();
}

QString detail(const PreviewLine &line)
{
    QStringList parts;
    if (!line.message.isEmpty())
        parts << oneLine(line.message);
    if (!line.details.isEmpty())
        parts << oneLine(line.details);
    for (const FieldChange &change : line.changes)
        parts << ImportTerms::change(
            change.column, onOneLine(change.before), onOneLine(change.after));
    for (const QString &warning : line.warnings)
        parts << onOneLine(warning);
    return parts.join(QStringLiteral("; "));
}

QString text(const ImportPreview &preview)
{
    QList<QStringList> rows { { ImportTerms::lineTitle.toString(),
        ImportTerms::outcomeTitle.toString(), ImportTerms::typeTitle.toString(),
        ImportTerms::itemTitle.toString(), ImportTerms::expenseTitle.toString(),
        ImportTerms::accountTitle.toString(), ImportTerms::counterAccountTitle.toString(),
        ImportTerms::detailTitle.toString() } };
    for (const PreviewLine &line : preview.lines) {
        const IncomingRule &in = line.incoming;
        rows << QStringList { QString::number(line.line), outcomeLabel(line.outcome),
            onOneLine(in.itemType), onOneLine(in.item), onOneLine(in.expense),
            onOneLine(in.account), onOneLine(in.counterAccount), detail(line) };
    }
    QList<qsizetype> widths(rows.first().size(), 0);
    for (const QStringList &row : rows)
        for (qsizetype c = 0; c < row.size(); ++c)
            widths[c] = qMax(widths[c], row.at(c).size());
    QString listing;
    if (!preview.refusal.isNull())
        listing += oneLine(preview.refusal) + u'\n';
    for (const QStringList &row : rows) {
        QString line;
        for (qsizetype c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? row.at(c).leftJustified(widths[c]) + QStringLiteral("  ")
                                       : row.at(c);
        listing += line.trimmed() + u'\n';
    }
    for (const CodeSuggestion &suggestion : preview.suggestions)
        listing += ImportTerms::sameNameSuggestion(
                       suggestion.master, suggestion.code, suggestion.suggested, suggestion.name)
            + u'\n';
    if (!preview.replaced.isEmpty())
        listing += ImportTerms::replacing(int(preview.replaced.size())) + u'\n';
    listing += ImportTerms::summary(preview.count(LineOutcome::New),
                   preview.count(LineOutcome::Changed), preview.count(LineOutcome::Same),
                   preview.count(LineOutcome::Refused), preview.warningCount())
        + u'\n';
    return listing;
}

QByteArray json(const ImportPreview &preview, const ApplyResult *result)
{
    QJsonArray lines;
    for (const PreviewLine &line : preview.lines) {
        const IncomingRule &in = line.incoming;
        QJsonArray changes;
        for (const FieldChange &change : line.changes)
            changes.append(QJsonObject { { QStringLiteral("column"), change.column },
                { QStringLiteral("before"), change.before },
                { QStringLiteral("after"), change.after } });
        lines.append(QJsonObject {
            { QStringLiteral("line"), line.line },
            { QStringLiteral("outcome"), outcomeKey(line.outcome) },
            { QStringLiteral("item_type"), in.itemType },
            { QStringLiteral("item"), in.item },
            { QStringLiteral("expense"), in.expense },
            { QStringLiteral("account"), in.account },
            { QStringLiteral("counter_account"), in.counterAccount },
            { QStringLiteral("message"), textOrNull(line.message) },
            { QStringLiteral("details"), textOrNull(line.details) },
            { QStringLiteral("changes"), changes },
            { QStringLiteral("warnings"), QJsonArray::fromStringList(line.warnings) },
        });
    }
    QJsonArray suggestions;
    for (const CodeSuggestion &suggestion : preview.suggestions)
        suggestions.append(QJsonObject { { QStringLiteral("master"), suggestion.master },
            { QStringLiteral("code"), suggestion.code },
            { QStringLiteral("suggested"), suggestion.suggested },
            { QStringLiteral("name"), suggestion.name } });
    const QJsonObject summary {
        { QStringLiteral("new"), preview.count(LineOutcome::New) },
        { QStringLiteral("changed"), preview.count(LineOutcome::Changed) },
        { QStringLiteral("same"), preview.count(LineOutcome::Same) },
        { QStringLiteral("refused"), preview.count(LineOutcome::Refused) },
        { QStringLiteral("warnings"), preview.warningCount() },
        { QStringLiteral("replaced"), int(preview.replaced.size()) },
    };
    const QJsonObject document {
        { QStringLiteral("company"), preview.company },
        { QStringLiteral("summary"), summary },
        { QStringLiteral("refusal"), textOrNull(preview.refusal) },
        { QStringLiteral("lines"), lines },
        { QStringLiteral("suggestions"), suggestions },
        { QStringLiteral("applied"), result && result->status == ApplyResult::Status::Applied },
        { QStringLiteral("result"), result ? textOrNull(result->message) : QJsonValue() },
        { QStringLiteral("details"), result ? textOrNull(result->details) : QJsonValue() },
    };
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

} // namespace PreviewListing
