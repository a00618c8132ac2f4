#pragma once

#include "MasterTables.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class Database;

// One line of the file's body: its line number (the header being line 1) and its cells in the
// header's order.
struct MasterRow {
    int line = 0;
    QStringList cells;
};

enum class LineStatus { New, Changed, Same, Refused };

struct FieldChange {
    QString field; // the file's header name
    QString before;
    QString after;
};

// What the load does with one line.
struct MasterLine {
    int line = 0;
    QString key; // how people name the row: "gasto 10", "beneficiario 3 A"
    LineStatus status = LineStatus::New;
    QList<FieldChange> changes; // of a changed line, in the file's column order
    // Why a line is refused; of a changed line used by stored rules, how many see the change.
    QString message;
};

struct MasterLoadResult {
    // How many lines a result holds, the first ones: the others are counted, and handed only to
    // whoever lists them as they are checked (MasterLoad::run's sink).
    static constexpr int heldLines = 1000;

    QString error; // the whole file refused (its header, a missing company): no line is listed
    QList<MasterLine> lines; // the first heldLines, in the file's order
    int lineCount = 0; // every line checked
    bool cancelled = false; // stopped by the progress callback: nothing written
    bool written = false; // committed

    // Counts a line: held when among the first.
    void add(const MasterLine &line);
    // Forgets every line, as a cancelled load lists none.
    void clearLines();

    int count(LineStatus status) const { return m_counts[std::size_t(status)]; }
    // Whether nothing may be written: an error, or a refused line.
    bool isRefused() const { return !error.isEmpty() || count(LineStatus::Refused) > 0; }

private:
    std::array<int, 4> m_counts {};
};

struct MasterLoadOptions {
    int company = 0; // whose rows a master under a company loads; unused for the companies
    bool dryRun = false; // check and preview only: nothing written, no write lock taken
    // Told after each line is checked and after each is written how many steps of `total` are
    // done (a line counts once checked and once written); false stops the load.
    std::function<bool(int done, int total)> progress;
};

// Loads the rows of one master from a file's lines. Every line is checked as the schema and the
// master require: codes that are 16-bit integers, numbers, texts within the column's width and
// the Windows-1252 code page, required fields, the letters a kind allows, a key repeated in the
// file; under a company, the company must exist. Each line then is new, changed (its fields old
// and new) or the same as the stored row of its key. A key is the row's identity: a line with
// another key is another row, and rows the file does not name are left as they are. A changed
// expense kind is refused when the rule core finds that it leaves a stored rule with a general
// expense beside other rules of its item, which the rule did not have; a load of expenses asks
// once every transaction writing rules of the company has ended, and holds off new ones until it
// ends. Unless a line is refused, the new and changed rows are written in one transaction, in
// which the stored rows were read.
class MasterLoad {
public:
    MasterLoad(Database &database, const MasterTable &master);

    // Hands each body row, in order, to `take`; false from `take` stops. False, with `error` the
    // Spanish reason, when the rows cannot be read to their end.
    using Rows = std::function<bool(
        const std::function<bool(const MasterRow &row)> &take, QString &error)>;
    // Told of each line once it is checked, in order.
    using LineSink = std::function<void(const MasterLine &line)>;

    // `header` is the file's header row; a required column missing, an unknown or a repeated
    // one refuses the file. Raises EDatabaseError when the database fails (nothing written).
    MasterLoadResult run(
        const QStringList &header, const QList<MasterRow> &rows, const MasterLoadOptions &options);
    // The same over `rowCount` rows read as they are checked, each line handed to `sink`: the
    // memory of a load grows with the keys of its lines and the rows it writes, not with what it
    // lists. Rows that cannot be read to their end refuse the whole file (`error`).
    MasterLoadResult run(const QStringList &header, const Rows &rows, int rowCount,
        const MasterLoadOptions &options, const LineSink &sink);

private:
    Database &m_database;
    const MasterTable &m_master;
};

namespace MasterLoadTerms {

QString statusLabel(LineStatus status); // "nueva", "cambiada", "igual", "rechazada"
QString statusKey(LineStatus status); // "new", "changed", "same", "refused"

} // namespace MasterLoadTerms
