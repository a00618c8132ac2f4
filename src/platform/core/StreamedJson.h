#pragma once

#include <QIODevice>
#include <QJsonValue>
#include <QStringView>

// A JSON object written to a device member by member, and the items of one of its arrays one
// by one, for listings of any length: indented as QJsonDocument indents a document it holds
// whole, and UTF-8. Nothing is written before the first member.
class StreamedJson {
public:
    explicit StreamedJson(QIODevice &output);

    void member(QStringView name, const QJsonValue &value);
    // A member whose value is an array, its items written by item() until endArray().
    void beginArray(QStringView name);
    void item(const QJsonValue &value);
    void endArray();
    // Closes the object.
    void finish();

private:
    void open();
    void separate();

    QIODevice &m_output;
    bool m_open = false;
    bool m_members = false; // a member was written
    bool m_items = false; // an item of the open array was written
};
