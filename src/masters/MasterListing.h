#pragma once

#include "MasterLoad.h"

#include <QIODevice>
#include <QString>

#include <memory>

// The preview of a load as a person or another program reads it, written to a device as the
// lines are checked (MasterLoad::run's sink), so that a load of any length is listed without
// being held: line() for each line in order, then finish(). A result's held lines alone can be
// listed too: the lines it only counted are then said in one line ("… y 6.699.000 líneas más").
namespace MasterListing {

class Writer {
public:
    virtual ~Writer() = default;

    // An aligned table in Spanish (line, status, key, detail: the changes "campo: antes ->
    // después" or the reason of a refusal; a line break in a key or a value shown as "⏎"), then
    // the separator's note, the counts per status and what was done; a file refused whole is
    // that reason alone. The columns are as wide as the widest cell of the first
    // MasterLoadResult::heldLines lines.
    static std::unique_ptr<Writer> text(QIODevice &output);
    // An object with the keys master, separator (the CSV file's: ",", ";" or a tab; null for a
    // workbook or a header of one field), lines (an array of objects with line, status (new,
    // changed, same, refused), key, changes (an array of objects with field, before, after) and
    // message (null when there is none)), unlisted (how many lines the array leaves out), error
    // (null unless the whole file was refused) and written. UTF-8.
    static std::unique_ptr<Writer> json(QIODevice &output, const QString &master);

    // The character between the file's fields ('\0' for none) and what the text says of it
    // ("Separador: punto y coma", or nothing), told before the first line.
    void setSeparator(char separator, const QString &note)
    {
        m_separator = separator;
        m_separatorNote = note;
    }

    virtual void line(const MasterLine &line) = 0;
    virtual void finish(const MasterLoadResult &result, bool dryRun) = 0;

    // The result's held lines, then finish().
    void write(const MasterLoadResult &result, bool dryRun);

protected:
    int m_listed = 0; // lines written so far
    char m_separator = '\0';
    QString m_separatorNote;
};

} // namespace MasterListing
