#pragma once

#include "RuleHistory.h"
#include "SpoolFile.h"
#include "TableSpool.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The history of the rules as a person or another program reads it.
namespace HistoryListing {

// The titles of the columns of text() and csv() (HistoryTerms::columnTitles), and an entry's
// values in them: the time to the second, the operation and the field as people read them, each
// code with its master's name beside it.
QStringList columnTitles();
QStringList columnsOf(const HistoryEntry &entry);

// An aligned table in Spanish with a title row and a line per entry.
QString text(const QList<HistoryEntry> &entries);

// RFC 4180: the column titles, then a line per entry, every line ended by CR LF; a text that a
// spreadsheet would run as a formula is written behind an apostrophe (ListingText::csv).
QString csv(const QList<HistoryEntry> &entries);

// An array of objects with the keys sequence, time (ISO 8601 with milliseconds, local time),
// user, role (the database role that wrote), origin (where the write came from: pantalla,
// importacion, copia, restauracion, carga, otro), operation ("A" created, "M" modified, "E"
// deleted, "L" initial state), company, item_type, item_code, expense_code (the rule's key after
// the write), field (the column of NM_ICIMP), field_label, old_value, new_value (stored texts) and
// old_name, new_name (the masters' names of codes); absent values null; and for a write that
// applied a proposed change, proposal (its number), proposer and approver. UTF-8.
QByteArray json(const QList<HistoryEntry> &entries);

enum class Format { Text, Csv, Json };

// The same listings of a history of any length, written as its entries come (RuleHistory's
// read*() functions): csv and json go to `write` an entry at a time; text, whose columns are as
// wide as their widest cell, waits in a temporary file until finish(). Only the text's column
// widths stay in memory.
class Writer {
public:
    Writer(Format format, SpoolFile::Write write);

    // False once `write` stopped.
    bool add(const HistoryEntry &entry);
    // Ends the listing. False where `write` stopped, or, with `error` saying why in Spanish,
    // where the text's rows were not kept.
    bool finish(QString &error);

private:
    bool put(const QByteArray &bytes);

    Format m_format;
    SpoolFile::Write m_write;
    TableSpool m_text;
    bool m_first = true;
    bool m_stopped = false;
};

} // namespace HistoryListing
