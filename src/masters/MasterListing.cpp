/*
 * Writes the outcome of a load to a device, either as an aligned Spanish table or as one JSON
 * object. Both writers take the lines one at a time and close with finish(), which adds what is
 * known only at the end: the totals, the error and whether anything was written. The separator has
 * to be set before the first line, because the JSON puts it ahead of its array. The base class
 * counts nothing itself: each line() raises m_listed, and finish() compares that with the result's
 * line count.
 */
#include "MasterListing.h"

#include "AlignedRows.h"
#include "ImportTerms.h"
#include "StreamedJson.h"
#include "TextFunctions.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace {

QString detailOf(const MasterLine &line)
{
    // A changed line that rules use gives both parts, as in "nombre: A -> B; 1 regla lo usa y verá
    // el cambio".
    QStringList parts;
    for (const FieldChange &change : line.changes)
        parts << QStringLiteral("%1: %2 -> %3")
                     .arg(change.field, onOneLine(change.before), onOneLine(change.after));
    if (!line.message.isEmpty())
        parts << line.message;
    return parts.join(QStringLiteral("; "));
}

QString counted(int count, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromUtf8(count == 1 ? one : many));
}

class TextWriter : public MasterListing::Writer {
public:
    // The device is kept by reference and must outlive the writer. The heading is a row of the
    // table too, hence the one added to heldLines.
    explicit TextWriter(QIODevice &output)
        : m_output(output)
        , m_table(output, MasterLoadResult::heldLines + 1)
    {
        m_table.add({ QStringLiteral("línea"), QStringLiteral("estado"), QStringLiteral("clave"),
            QStringLiteral("detalle") });
    }

    void line(const MasterLine &line) override
    {
        m_table.add({ QString::number(line.line), MasterLoadTerms::statusLabel(line.status),
            onOneLine(line.key), detailOf(line) });
        ++m_listed;
    }

    void finish(const MasterLoadResult &result, bool dryRun) override
    {
        if (!result.error.isEmpty()) {
            // Lines listed of a file found unreadable past them stay; none are otherwise.
            m_table.discard();
            say(result.error + QStringLiteral("\nNo se escribió nada."));
            return;
        }
        m_table.flush();
        // These differ when only a result's held lines were listed: with 500 lines counted and 200
        // listed, the text speaks of 300 more.
        if (m_listed < result.lineCount)
            say(ImportTerms::moreLines(result.lineCount - m_listed));
        if (!m_separatorNote.isEmpty())
            say(m_separatorNote);
        QString counts
            = QStringLiteral("%1, %2, %3, %4. ")
                  .arg(counted(result.count(LineStatus::New), "nueva", "nuevas"),
                      counted(result.count(LineStatus::Changed), "cambiada", "cambiadas"),
                      counted(result.count(LineStatus::Same), "igual", "iguales"),
                      counted(result.count(LineStatus::Refused), "rechazada", "rechazadas"));
        // The order matters: a refused line explains why nothing was written even in a dry run, so
        // it is tested first. Only new and changed lines count as rows written, so 3 new, 2
        // changed and 4 equal lines give 5.
        if (result.isRefused())
            counts += QStringLiteral("Hay líneas rechazadas: no se escribió nada.");
        else if (result.cancelled)
            counts += QStringLiteral("Carga cancelada: no se escribió nada.");
        else if (dryRun)
            counts += QStringLiteral("Prueba: no se escribió nada.");
        else if (const int rows = result.count(LineStatus::New) + result.count(LineStatus::Changed);
                 rows == 1)
            counts += QStringLiteral("Se escribió 1 fila.");
        else
            counts += QStringLiteral("Se escribieron %1 filas.").arg(rows);
        say(counts);
    }

private:
    void say(const QString &text) { m_output.write(text.toUtf8() + '\n'); }

    QIODevice &m_output;
    AlignedRows m_table;
};

class JsonWriter : public MasterListing::Writer {
public:
    JsonWriter(QIODevice &output, const QString &master)
        : m_json(output)
        , m_master(master)
    { }

    void line(const MasterLine &line) override
    {
        begin();
        QJsonArray changes;
        // The values go in as they are, line breaks included, since JSON escapes them; only the
        // table needs them on one line.
        for (const FieldChange &change : line.changes)
            changes.append(QJsonObject { { QStringLiteral("field"), change.field },
                { QStringLiteral("before"), change.before },
                { QStringLiteral("after"), change.after } });
        m_json.item(QJsonObject {
            { QStringLiteral("line"), line.line },
            { QStringLiteral("status"), MasterLoadTerms::statusKey(line.status) },
            { QStringLiteral("key"), line.key },
            { QStringLiteral("changes"), changes },
            { QStringLiteral("message"),
                line.message.isEmpty() ? QJsonValue() : QJsonValue(line.message) },
        });
        ++m_listed;
    }

    void finish(const MasterLoadResult &result, bool) override
    {
        // A file without lines never reached line(), so the members before the array and the array
        // itself are opened here.
        begin();
        m_json.endArray();
        m_json.member(u"unlisted", result.lineCount - m_listed);
        m_json.member(u"error", result.error.isEmpty() ? QJsonValue() : QJsonValue(result.error));
        m_json.member(u"written", result.written);
        m_json.finish();
    }

private:
    void begin()
    {
        // Runs its body once, at the first line or at finish(). Opening in the constructor would
        // be too early, as the separator is set on a writer that already exists.
        if (m_begun)
            return;
        m_begun = true;
        m_json.member(u"master", m_master);
        m_json.member(
            u"separator", m_separator ? QJsonValue(QString(QChar(m_separator))) : QJsonValue());
        m_json.beginArray(u"lines");
    }

    StreamedJson m_json;
    QString m_master;
    bool m_begun = false;
};

} // namespace

namespace MasterListing {

std::unique_ptr<Writer> Writer::text(QIODevice &output)
{
    return std::make_unique<TextWriter>(output);
}

std::unique_ptr<Writer> Writer::json(QIODevice &output, const QString &master)
{
    return std::make_unique<JsonWriter>(output, master);
}

void Writer::write(const MasterLoadResult &result, bool dryRun)
{
    // A streamed load must not come through here after its lines were sent to line(), or the held
    // ones would be listed twice.
    for (const MasterLine &held : result.lines)
        line(held);
    finish(result, dryRun);
}

} // namespace MasterListing
