/*
 * Writes an import preview as an aligned text table or as one JSON document, behind a common
 * Writer. Lines arrive through line(), one at a time or from write(), and finish() closes the
 * listing with what concerns the whole preview. Both writers open with begin(), called from line()
 * and finish() alike, so a preview without lines still gets its heading. m_listed counts the lines
 * given, from which finish() tells how many were left out.
 */
#include "PreviewListing.h"

#include "AlignedRows.h"
#include "ImportTerms.h"
#include "StreamedJson.h"
#include "TabularMessages.h"
#include "TextFunctions.h"

#include <QJsonArray>
#include <QJsonObject>

#include <array>

namespace {

// outcomeKey() and outcomeLabel() index these two arrays by the value of LineOutcome: their order
// must follow the enumeration, and a new outcome needs an entry in both.
constexpr std::array<QStringView, 4> keys { ImportTerms::newKey, ImportTerms::changedKey,
    ImportTerms::sameKey, ImportTerms::refusedKey };
constexpr std::array<QStringView, 4> labels { ImportTerms::newLabel, ImportTerms::changedLabel,
    ImportTerms::sameLabel, ImportTerms::refusedLabel };

// A message's line break would break a table's line.
QString oneLine(QString text)
{
    // Each character is replaced by itself, so a CR LF pair becomes two blanks.
    return text.replace(u'\r', u' ').replace(u'\n', u' ');
}

// Empty text becomes JSON null, so a reader has a single form of "nothing" to check for.
QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

// Eight titles in the order of the cells in cellsOf(); a column added to one must be added to the
// other.
QStringList titles()
{
    return { ImportTerms::lineTitle.toString(), ImportTerms::outcomeTitle.toString(),
        ImportTerms::typeTitle.toString(), ImportTerms::itemTitle.toString(),
        ImportTerms::expenseTitle.toString(), ImportTerms::accountTitle.toString(),
        ImportTerms::counterAccountTitle.toString(), ImportTerms::detailTitle.toString() };
}

// The incoming fields are flattened here; detail() flattens its own parts.
QStringList cellsOf(const PreviewLine &line)
{
    const IncomingRule &in = line.incoming;
    return { QString::number(line.line), PreviewListing::outcomeLabel(line.outcome),
        onOneLine(in.itemType), onOneLine(in.item), onOneLine(in.expense), onOneLine(in.account),
        onOneLine(in.counterAccount), PreviewListing::detail(line) };
}

class TextWriter : public PreviewListing::Writer {
public:
    // The title row goes into the table like any other, hence one row more than the lines a
    // preview holds.
    explicit TextWriter(QIODevice &output)
        : m_output(output)
        , m_table(output, ImportPreview::heldLines + 1)
    { }

    void line(const ImportPreview &preview, const PreviewLine &line) override
    {
        begin(preview);
        m_table.add(cellsOf(line));
        ++m_listed;
    }

    void finish(const ImportPreview &preview, const ApplyResult *result) override
    {
        begin(preview);
        // say() writes straight to the output, so rows still waiting in the table must go out
        // before the first note.
        m_table.flush();
        // With 1500 lines in the preview and 1000 given to line(), the note speaks of 500 more.
        if (m_listed < preview.lineCount)
            say(ImportTerms::moreLines(preview.lineCount - m_listed));
        for (const CodeSuggestion &suggestion : preview.suggestions)
            say(ImportTerms::sameNameSuggestion(
                suggestion.master, suggestion.code, suggestion.suggested, suggestion.name));
        if (!preview.replaced.isEmpty())
            say(ImportTerms::replacing(int(preview.replaced.size())));
        if (const QString note = TabularMessages::separatorNote(m_separator); !note.isEmpty())
            say(note);
        say(ImportTerms::summary(preview.count(LineOutcome::New),
            preview.count(LineOutcome::Changed), preview.count(LineOutcome::Same),
            preview.count(LineOutcome::Refused), preview.warningCount()));
        // Without a result there was no attempt to report, and the listing ends with the summary.
        if (result) {
            // A message's line break is a carriage return, which a terminal would write over.
            say(QString(result->message).replace(u'\r', u'\n'));
            if (!result->details.isEmpty())
                say(result->details);
        }
    }

private:
    // Does its work once. A refusal is written directly and so stands above the table, whose
    // titles are added after it.
    void begin(const ImportPreview &preview)
    {
        if (m_begun)
            return;
        m_begun = true;
        if (!preview.refusal.isNull())
            say(oneLine(preview.refusal));
        m_table.add(titles());
    }
    // Encodes as UTF-8 and ends the text with a line feed; line breaks inside it are kept.
    void say(const QString &text) { m_output.write(text.toUtf8() + '\n'); }

    QIODevice &m_output;
    AlignedRows m_table;
    bool m_begun = false;
};

class JsonWriter : public PreviewListing::Writer {
public:
    explicit JsonWriter(QIODevice &output)
        : m_json(output)
    { }

    void line(const ImportPreview &preview, const PreviewLine &line) override
    {
        // Opens the "lines" array if this is the first line; item() needs it open.
        begin(preview);
        const IncomingRule &in = line.incoming;
        QJsonArray changes;
        for (const FieldChange &change : line.changes)
            changes.append(QJsonObject { { QStringLiteral("column"), change.column },
                { QStringLiteral("before"), change.before },
                { QStringLiteral("after"), change.after } });
        // The texts go in unflattened, unlike in the table: JSON escapes line breaks itself.
        // Changes and warnings are always arrays, empty where there are none.
        m_json.item(QJsonObject {
            { QStringLiteral("line"), line.line },
            { QStringLiteral("outcome"), PreviewListing::outcomeKey(line.outcome) },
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
        ++m_listed;
    }

    void finish(const ImportPreview &preview, const ApplyResult *result) override
    {
        begin(preview);
        // The array has to be closed before the members below, which belong to the outer object.
        m_json.endArray();
        QJsonArray suggestions;
        for (const CodeSuggestion &suggestion : preview.suggestions)
            suggestions.append(QJsonObject { { QStringLiteral("master"), suggestion.master },
                { QStringLiteral("code"), suggestion.code },
                { QStringLiteral("suggested"), suggestion.suggested },
                { QStringLiteral("name"), suggestion.name } });
        // Written even when it is 0, so that a program can rely on finding it.
        m_json.member(u"unlisted", preview.lineCount - m_listed);
        m_json.member(u"suggestions", suggestions);
        m_json.member(u"summary",
            QJsonObject {
                { QStringLiteral("new"), preview.count(LineOutcome::New) },
                { QStringLiteral("changed"), preview.count(LineOutcome::Changed) },
                { QStringLiteral("same"), preview.count(LineOutcome::Same) },
                { QStringLiteral("refused"), preview.count(LineOutcome::Refused) },
                { QStringLiteral("warnings"), preview.warningCount() },
                { QStringLiteral("replaced"), int(preview.replaced.size()) },
            });
        // False both without a result and with one of another status; "result" and "details" carry
        // the texts, if any, that tell more.
        m_json.member(u"applied", result && result->status == ApplyResult::Status::Applied);
        m_json.member(u"result", result ? textOrNull(result->message) : QJsonValue());
        m_json.member(u"details", result ? textOrNull(result->details) : QJsonValue());
        m_json.finish();
    }

private:
    // These members come before the lines because the document is streamed: once the array is
    // open, nothing can be put ahead of it.
    void begin(const ImportPreview &preview)
    {
        if (m_begun)
            return;
        m_begun = true;
        m_json.member(u"company", preview.company);
        m_json.member(u"refusal", textOrNull(preview.refusal));
        // A separator of '\0' stands for none and becomes null.
        m_json.member(
            u"separator", m_separator ? QJsonValue(QString(QChar(m_separator))) : QJsonValue());
        m_json.beginArray(u"lines");
    }

    StreamedJson m_json;
    bool m_begun = false;
};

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

// Joins message, details, changes and warnings in that order with "; ", skipping an empty message
// or details; a line with none of them gives an empty string.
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

// The writer keeps a reference to `output`, which must outlive it.
std::unique_ptr<Writer> Writer::text(QIODevice &output)
{
    return std::make_unique<TextWriter>(output);
}

std::unique_ptr<Writer> Writer::json(QIODevice &output)
{
    return std::make_unique<JsonWriter>(output);
}

// Lists just the lines the preview holds; finish() reports the others as a number.
void Writer::write(const ImportPreview &preview, const ApplyResult *result)
{
    for (const PreviewLine &held : preview.lines)
        line(preview, held);
    finish(preview, result);
}

} // namespace PreviewListing
