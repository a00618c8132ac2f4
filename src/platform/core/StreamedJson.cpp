#include "StreamedJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// `value` as QJsonDocument writes it indented, nested `depth` levels deep.
QByteArray text(const QJsonValue &value, int depth)
{
    QByteArray written;
    if (value.isObject())
        written = QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented);
    else if (value.isArray())
        written = QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented);
    else // a document holds an object or an array: the value is the array's one item
        return QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact).chopped(1).mid(1);
    written.chop(1);
    return written.replace("\n", "\n" + QByteArray(4 * depth, ' '));
}

QByteArray quoted(QStringView name)
{
    return text(QJsonValue(name.toString()), 0);
}

} // namespace

StreamedJson::StreamedJson(QIODevice &output)
    : m_output(output)
{ }

void StreamedJson::open()
{
    if (!m_open)
        m_output.write("{");
    m_open = true;
}

void StreamedJson::separate()
{
    open();
    m_output.write(m_members ? ",\n    " : "\n    ");
    m_members = true;
}

void StreamedJson::member(QStringView name, const QJsonValue &value)
{
    separate();
    m_output.write(quoted(name) + ": " + text(value, 1));
}

void StreamedJson::beginArray(QStringView name)
{
    separate();
    m_output.write(quoted(name) + ": [");
    m_items = false;
}

void StreamedJson::item(const QJsonValue &value)
{
    m_output.write((m_items ? ",\n        " : "\n        ") + text(value, 2));
    m_items = true;
}

void StreamedJson::endArray()
{
    m_output.write("\n    ]"); // an empty array too, as QJsonDocument writes it
}

void StreamedJson::finish()
{
    open();
    m_output.write("\n}\n");
}
