/*
 * Computes and checks the hash chain over the rules' history. seal() and verify() both read the
 * rows by rising SEC_HIST through readPage() and hash them with sealOf(), which joins the seal
 * before a row to the row's own texts; seal() stores the result in rows that have none, while
 * verify() compares it with what is stored. Both depend on contentColumns() giving the same texts
 * in the same order each time. seal() leaves the transaction to its caller.
 */
#include "HistoryChain.h"

#include "ChainMessages.h"
#include "Database.h"

#include <QCryptographicHash>

namespace {

// Rows read at a time: the walk's memory stays the same however long the history is.
constexpr int pageSize = 1000;

// The order and format of these texts are what the seals cover: changing either makes the seals
// already stored fail in verify().
QString contentColumns(const SqlDialect &dialect)
{
    const auto text = [&dialect](const char *column, FieldType type = FieldType::String) {
        return dialect.historyValueText(QLatin1String(column), type);
    };
    return QStringList { text("SEC_HIST", FieldType::Integer),
        dialect.historyTimeText(QStringLiteral("FEC_HIST")), text("USU_HIST"), text("OPE_HIST"),
        text("COD_EMPR", FieldType::SmallInt), text("TIP_CONC"),
        text("COD_CONC", FieldType::SmallInt), text("COD_GAST", FieldType::SmallInt),
        text("CAM_HIST"), text("VAL_ANTE"), text("VAL_NUEV") }
        .join(QStringLiteral(", "));
}

// Must equal the number of texts in contentColumns(): readPage() takes columns 1 to 11 as content
// and column 12 as the seal.
constexpr int contentCount = 11;

// One page of rows from `after` on, optionally only the unsealed ones: SEC_HIST, the content's
// texts and HAS_HIST.
QString pageStatement(const SqlDialect &dialect, bool unsealedOnly)
{
    // Qualified: each cast keeps its column's name on PostgreSQL, and an ORDER BY of a bare
    // name would be ambiguous.
    return QStringLiteral("SELECT H.SEC_HIST, %1, H.HAS_HIST FROM NM_ICIMP_HIST H WHERE "
                          "H.SEC_HIST > :DESDE%2 ORDER BY H.SEC_HIST LIMIT %3")
        .arg(contentColumns(dialect),
            unsealedOnly ? QStringLiteral(" AND H.HAS_HIST IS NULL") : QString(),
            QString::number(pageSize));
}

// `sequence` is SEC_HIST as a number, for paging and finding gaps; the same value is also the
// first text of `content`, for hashing. `seal` stays a QVariant so that a null can be told from a
// text.
struct HistoryRow {
    qint64 sequence = 0;
    QVariantList content;
    QVariant seal;
};

// Reads a page into `rows`; returns whether it was full.
bool readPage(Database &database, const QString &text, qint64 after, QList<HistoryRow> &rows)
{
    rows.clear();
    const auto statement = database.prepare(text);
    database.execute(*statement, { { QStringLiteral("DESDE"), FieldType::Integer, after } });
    while (statement->next()) {
        HistoryRow row;
        row.sequence = statement->value(0).toLongLong();
        for (int i = 0; i < contentCount; ++i)
            row.content << statement->value(1 + i);
        row.seal = statement->value(1 + contentCount);
        rows << row;
    }
    statement->finish();
    // A full page only means there may be more: with exactly 1000 rows, a second read finds none
    // and ends the walk.
    return rows.size() == pageSize;
}

// Takes the nearest lower row, not `sequence` - 1, so a gap in the numbers is stepped over. Null
// when there is no earlier row.
QVariant sealBefore(Database &database, qint64 sequence)
{
    const auto statement = database.prepare(QStringLiteral(
        "SELECT HAS_HIST FROM NM_ICIMP_HIST WHERE SEC_HIST < :HASTA ORDER BY SEC_HIST DESC "
        "LIMIT 1"));
    database.execute(*statement, { { QStringLiteral("HASTA"), FieldType::Integer, sequence } });
    const QVariant seal = statement->next() ? statement->value(0) : QVariant();
    statement->finish();
    return seal;
}

// The length in front keeps neighbours apart: "ab", "c" gives "2:ab1:c" but "a", "bc" gives
// "1:a2:bc". An empty text is "0:", so it differs from a null.
void appendItem(QString &text, const QVariant &value)
{
    if (value.isNull()) {
        text += u'-';
        return;
    }
    const QString item = value.toString();
    // Counts code points, not UTF-16 units: a character outside the basic plane counts as 1, where
    // QString::size() would say 2.
    text += QString::number(item.toUcs4().size()) + u':' + item;
}

} // namespace

// For the first row the text starts with "-" for the null seal, then "1:1" for SEC_HIST 1; later
// rows start with "64:" and the previous hex digest.
QString HistoryChain::sealOf(const QVariant &previous, const QVariantList &content)
{
    QString text;
    appendItem(text, previous);
    for (const QVariant &value : content)
        appendItem(text, value);
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void HistoryChain::seal(Database &database)
{
    const QString page = pageStatement(database.dialect(), true);
    const auto update = database.prepare(
        QStringLiteral("UPDATE NM_ICIMP_HIST SET HAS_HIST = :HAS_HIST WHERE SEC_HIST = :SEC_HIST"));
    QList<HistoryRow> rows;
    qint64 after = 0;
    // No row follows -1, as the walk starts above 0, so the first row found looks up its
    // predecessor's seal.
    qint64 lastSealed = -1;
    QVariant previous;
    bool more = true;
    while (more) {
        more = readPage(database, page, after, rows);
        for (const HistoryRow &row : std::as_const(rows)) {
            // In a run of unsealed rows the seal just made is the next one's predecessor. With 5,
            // 6 and 9 unsealed, 5 and 9 query the table and 6 uses the seal of 5.
            if (row.sequence != lastSealed + 1)
                previous = sealBefore(database, row.sequence);
            const QString seal = sealOf(previous, row.content);
            database.execute(*update,
                { { QStringLiteral("HAS_HIST"), FieldType::String, seal },
                    { QStringLiteral("SEC_HIST"), FieldType::Integer, row.sequence } });
            update->finish();
            previous = seal;
            lastSealed = row.sequence;
            after = row.sequence;
        }
    }
}

ChainCheck HistoryChain::verify(Database &database)
{
    database.reopenIfLost();
    if (!database.dialect().sealsHistoryInTriggers()) {
        // A transaction with no work of its own: the server seals waiting rows in its writing
        // transactions, so this one seals what other programs left.
        Transaction transaction(database);
        transaction.commit();
    }
    ChainCheck check;
    const QString page = pageStatement(database.dialect(), false);
    QList<HistoryRow> rows;
    // A row whose seal is wrong waits for the next: if that one follows it, only its content
    // was changed.
    std::optional<HistoryRow> suspect;
    QVariant previous;
    qint64 expected = 1;
    qint64 after = 0;
    // The result keeps the rows counted so far: 4 when number 5 is missing, but 5 when row 5 is
    // changed, as a suspect is counted before it is judged.
    const auto brokenAt = [&check](ChainBreak::Kind kind, qint64 sequence, const QString &text) {
        check.breaks = ChainBreak { kind, sequence, text };
        return check;
    };
    bool more = true;
    while (more) {
        more = readPage(database, page, after, rows);
        for (const HistoryRow &row : std::as_const(rows)) {
            after = row.sequence;
            if (suspect) {
                // If only the content of row 5 was altered, row 6 still follows from the seal
                // stored in 5, so 5 is Changed. If that seal was replaced too, or 6 is gone, 5 is
                // OutOfTurn.
                const bool follows = row.sequence == suspect->sequence + 1
                    && sealOf(suspect->seal, row.content) == row.seal.toString();
                return brokenAt(follows ? ChainBreak::Kind::Changed : ChainBreak::Kind::OutOfTurn,
                    suspect->sequence,
                    follows ? ChainMessages::changed(suspect->sequence)
                            : ChainMessages::outOfTurn(suspect->sequence));
            }
            // Rows come in rising order, so a number other than the expected one means the
            // expected one is absent.
            if (row.sequence != expected)
                return brokenAt(
                    ChainBreak::Kind::Missing, expected, ChainMessages::missing(expected));
            if (row.seal.isNull()) {
                // Where the server seals, a row without a seal was written after the walk began.
                if (!database.dialect().sealsHistoryInTriggers())
                    return check;
                return brokenAt(ChainBreak::Kind::Unsealed, row.sequence,
                    ChainMessages::unsealed(row.sequence));
            }
            ++check.rows;
            if (sealOf(previous, row.content) != row.seal.toString())
                suspect = row;
            previous = row.seal;
            ++expected;
        }
    }
    // The last row has no successor to show that its seal is the original, so it is reported as
    // out of turn.
    if (suspect)
        return brokenAt(ChainBreak::Kind::OutOfTurn, suspect->sequence,
            ChainMessages::outOfTurn(suspect->sequence));
    return check;
}
