#include "HistoryChain.h"

#include "ChainMessages.h"
#include "Database.h"

#include <QCryptographicHash>

namespace {

// Rows read at a time: the walk's memory stays the same however long the history is.
constexpr int pageSize = 1000;

QString contentColumns(const SqlDialect &dialect)
{
    const auto text = [&dialect](const char *column, FieldType type = FieldType::String) {
        return dialect.historyValueText(QLatin1String(column), type);
    };
    return QStringList { text("SEC_HIST", FieldType::Integer),
        dialect.historyTimeText(QStringLiteral("FEC_HIST")), text("USU_HIST"), text("OPE_HIST"),
        text("COD_EMPR", FieldType::SmallInt), text("TIP_CONC"),
        text("COD_CONC", FieldType::SmallInt), text("COD_GAST", FieldType::SmallInt),
        text("CAM_HIST"), text("VAL_ANTE"), text("VAL_NUEV"), text("ROL_HIST"), text("ORI_HIST") }
        .join(QStringLiteral(", "));
}

// The texts every row's seal covers, and the role and the origin, which a row covers only when
// it has them.
constexpr int contentCount = 11;
constexpr int columnCount = contentCount + 2;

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

struct HistoryRow {
    qint64 sequence = 0;
    QVariantList content;
    QVariant origin;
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
        if (const QVariant role = statement->value(1 + contentCount); !role.isNull())
            row.content << role;
        row.origin = statement->value(2 + contentCount);
        row.seal = statement->value(1 + columnCount);
        rows << row;
    }
    statement->finish();
    return rows.size() == pageSize;
}

// The number of the last row the server sealed, where it seals: a seal missing up to it was
// removed, whatever follows. Whoever can write the file can change it too; it keeps a plain
// writer's tampering from being sealed over, not a writer who knows of it.
constexpr auto sealedUpTo = "NM_ICIMP_HIST_SEL";

void keepSealedUpTo(Database &database)
{
    // Also in a database made before the record: it then starts from the rows sealed so far.
    database.run(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (UNO INTEGER PRIMARY KEY CHECK "
                                "(UNO = 1), SEC_HIST INTEGER NOT NULL)")
                     .arg(QLatin1String(sealedUpTo)));
}

qint64 lastSealedByServer(Database &database)
{
    const auto statement = database.prepare(
        QStringLiteral("SELECT SEC_HIST FROM %1").arg(QLatin1String(sealedUpTo)));
    database.execute(*statement, {});
    const qint64 sequence = statement->next() ? statement->value(0).toLongLong() : 0;
    statement->finish();
    return sequence;
}

void setLastSealedByServer(Database &database, qint64 sequence)
{
    // By its key, though it is the only row: a table emptied whole is not told row by row to
    // the change watcher, which would then take it for a write to the masters.
    const auto clear = database.prepare(
        QStringLiteral("DELETE FROM %1 WHERE UNO = 1").arg(QLatin1String(sealedUpTo)));
    database.execute(*clear, {});
    clear->finish();
    const auto insert
        = database.prepare(QStringLiteral("INSERT INTO %1 (UNO, SEC_HIST) VALUES (1, :SEC_HIST)")
                               .arg(QLatin1String(sealedUpTo)));
    database.execute(*insert, { { QStringLiteral("SEC_HIST"), FieldType::Integer, sequence } });
    insert->finish();
}

// What the server may seal: the unsealed rows `first` to `last`, chained to `previous`.
struct SealingRun {
    enum class Verdict { Nothing, Seal, Altered } verdict = Verdict::Nothing;
    qint64 first = 0;
    qint64 last = 0;
    QVariant previous;
};

SealingRun sealingRun(Database &database)
{
    SealingRun run;
    // Through the index of the unsealed rows: as cheap as what is left to seal.
    const auto unsealed = database.prepare(
        QStringLiteral("SELECT MIN(SEC_HIST), MAX(SEC_HIST), COUNT(*) FROM NM_ICIMP_HIST WHERE "
                       "HAS_HIST IS NULL"));
    database.execute(*unsealed, {});
    unsealed->next();
    run.first = unsealed->value(0).toLongLong();
    run.last = unsealed->value(1).toLongLong();
    const qint64 count = unsealed->value(2).toLongLong();
    unsealed->finish();
    if (count == 0)
        return run;

    const auto end = database.prepare(QStringLiteral("SELECT MAX(SEC_HIST) FROM NM_ICIMP_HIST"));
    database.execute(*end, {});
    end->next();
    const qint64 lastRow = end->value(0).toLongLong();
    end->finish();

    const auto before = database.prepare(
        QStringLiteral("SELECT SEC_HIST, HAS_HIST FROM NM_ICIMP_HIST WHERE SEC_HIST < :HASTA "
                       "ORDER BY SEC_HIST DESC LIMIT 1"));
    database.execute(*before, { { QStringLiteral("HASTA"), FieldType::Integer, run.first } });
    const bool hasPrevious = before->next();
    const qint64 previousRow = hasPrevious ? before->value(0).toLongLong() : 0;
    if (hasPrevious)
        run.previous = before->value(1);
    before->finish();

    // The unsealed rows run without a gap to the end, right after the last sealed row, and begin
    // after the last row the server sealed.
    const bool tail = run.last == lastRow && count == lastRow - run.first + 1;
    const bool follows = hasPrevious ? previousRow == run.first - 1 : run.first == 1;
    keepSealedUpTo(database);
    run.verdict = tail && follows && run.first > lastSealedByServer(database)
        ? SealingRun::Verdict::Seal
        : SealingRun::Verdict::Altered;
    return run;
}

// `upTo`: the walk ends after that row, once a row before it whose seal is wrong has been
// weighed against the row that follows it.
ChainCheck walk(Database &database, qint64 sealedByServer, std::optional<qint64> upTo = {})
{
    const bool serverSeals = !database.dialect().sealsHistoryInTriggers();
    ChainCheck check;
    const QString page = pageStatement(database.dialect(), false);
    QList<HistoryRow> rows;
    // A row whose seal is wrong waits for the next: if that one follows it, only its content
    // was changed.
    std::optional<HistoryRow> suspect;
    // Where the server seals, the first of the rows written since it last sealed.
    std::optional<qint64> firstUnsealed;
    QVariant previous;
    qint64 expected = 1;
    qint64 after = 0;
    const auto brokenAt = [&check](ChainBreak::Kind kind, qint64 sequence, const QString &text) {
        check.breaks = ChainBreak { kind, sequence, text };
        return check;
    };
    bool more = true;
    while (more) {
        more = readPage(database, page, after, rows);
        for (const HistoryRow &row : std::as_const(rows)) {
            after = row.sequence;
            if (upTo && row.sequence > *upTo && expected > *upTo && !suspect)
                return check;
            if (suspect) {
                const bool follows = row.sequence == suspect->sequence + 1
                    && HistoryChain::sealOf(suspect->seal, row.content, row.origin)
                        == row.seal.toString();
                return brokenAt(follows ? ChainBreak::Kind::Changed : ChainBreak::Kind::OutOfTurn,
                    suspect->sequence,
                    follows ? ChainMessages::changed(suspect->sequence)
                            : ChainMessages::outOfTurn(suspect->sequence));
            }
            if (row.sequence != expected)
                return brokenAt(
                    ChainBreak::Kind::Missing, expected, ChainMessages::missing(expected));
            ++expected;
            if (row.seal.isNull()) {
                if (!serverSeals)
                    return brokenAt(ChainBreak::Kind::Unsealed, row.sequence,
                        ChainMessages::unsealed(row.sequence));
                if (row.sequence <= sealedByServer)
                    return brokenAt(ChainBreak::Kind::SealRemoved, row.sequence,
                        ChainMessages::sealRemoved(row.sequence));
                // Written since the server last sealed, or while the walk went on.
                if (!firstUnsealed)
                    firstUnsealed = row.sequence;
                continue;
            }
            // The server seals in order: a row it left without a seal lost it.
            if (firstUnsealed)
                return brokenAt(ChainBreak::Kind::SealRemoved, *firstUnsealed,
                    ChainMessages::sealRemoved(*firstUnsealed));
            ++check.rows;
            if (HistoryChain::sealOf(previous, row.content, row.origin) != row.seal.toString())
                suspect = row;
            previous = row.seal;
        }
    }
    if (suspect)
        return brokenAt(ChainBreak::Kind::OutOfTurn, suspect->sequence,
            ChainMessages::outOfTurn(suspect->sequence));
    // The last rows it had sealed were removed.
    if (expected <= (upTo ? std::min(sealedByServer, *upTo) : sealedByServer))
        return brokenAt(ChainBreak::Kind::Missing, expected, ChainMessages::missing(expected));
    return check;
}

void appendItem(QString &text, const QVariant &value)
{
    if (value.isNull()) {
        text += u'-';
        return;
    }
    const QString item = value.toString();
    text += QString::number(item.toUcs4().size()) + u':' + item;
}

} // namespace

QString HistoryChain::sealOf(
    const QVariant &previous, const QVariantList &content, const QVariant &origin)
{
    QString text;
    appendItem(text, previous);
    for (const QVariant &value : content)
        appendItem(text, value);
    if (!origin.isNull()) {
        text += originMark;
        appendItem(text, origin);
    }
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void HistoryChain::seal(Database &database)
{
    const SealingRun run = sealingRun(database);
    if (run.verdict == SealingRun::Verdict::Nothing)
        return;
    if (run.verdict == SealingRun::Verdict::Altered) {
        // Sealing past a removed seal or a gap would make it hold again: refused, and the walk
        // says where, as the verification would.
        const ChainCheck check = walk(database, lastSealedByServer(database));
        throw EDatabaseError(ChainMessages::sealingRefused(
            check.breaks ? check.breaks->message : ChainMessages::sealRemoved(run.first),
            database.description()));
    }
    const QString page = pageStatement(database.dialect(), true);
    const auto update = database.prepare(
        QStringLiteral("UPDATE NM_ICIMP_HIST SET HAS_HIST = :HAS_HIST WHERE SEC_HIST = :SEC_HIST"));
    QList<HistoryRow> rows;
    qint64 after = run.first - 1;
    QVariant previous = run.previous;
    bool more = true;
    while (more) {
        more = readPage(database, page, after, rows);
        for (const HistoryRow &row : std::as_const(rows)) {
            const QString seal = sealOf(previous, row.content, row.origin);
            database.execute(*update,
                { { QStringLiteral("HAS_HIST"), FieldType::String, seal },
                    { QStringLiteral("SEC_HIST"), FieldType::Integer, row.sequence } });
            update->finish();
            previous = seal;
            after = row.sequence;
        }
    }
    setLastSealedByServer(database, run.last);
}

ChainCheck HistoryChain::verify(Database &database, std::optional<qint64> upTo)
{
    database.reopenIfLost();
    qint64 sealedByServer = 0;
    if (!database.dialect().sealsHistoryInTriggers()) {
        keepSealedUpTo(database);
        {
            Transaction transaction(database);
            // What may not be sealed is left as it is, for the walk to report.
            if (sealingRun(database).verdict != SealingRun::Verdict::Altered)
                transaction.commit();
        }
        sealedByServer = lastSealedByServer(database);
    }
    return walk(database, sealedByServer, upTo);
}
