#include "HistoryChain.h"

#include "ChainMessages.h"
#include "Database.h"
#include "Schema.h"
#include "UpgradeProgress.h"

#include <QCryptographicHash>

#include <charconv>
#include <iterator>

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
        text("CAM_HIST"), text("VAL_ANTE"), text("VAL_NUEV"), text("ROL_HIST"), text("ORI_HIST"),
        text("PRO_HIST", FieldType::Integer) }
        .join(QStringLiteral(", "));
}

// The texts every row's seal covers, and the role, the origin and the proposal, which a row
// covers only when it has them.
constexpr int contentCount = 11;
constexpr int columnCount = contentCount + 3;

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

// Rows sealed at a time: a batch's seals are written in one statement.
constexpr int sealingBatch = 30000;

// The content's texts of the rows :DESDE (excluded) to :HASTA, a batch of them, in order.
QString sealingPageStatement(const SqlDialect &dialect)
{
    return QStringLiteral("SELECT %1 FROM NM_ICIMP_HIST H WHERE H.SEC_HIST > :DESDE AND "
                          "H.SEC_HIST <= :HASTA ORDER BY H.SEC_HIST LIMIT %2")
        .arg(contentColumns(dialect), QString::number(sealingBatch));
}

struct HistoryRow {
    qint64 sequence = 0;
    QVariantList content;
    QVariant origin;
    QVariant proposal;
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
        row.proposal = statement->value(3 + contentCount);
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
    // Kept prepared: every seal asks, and parsing the table's definition each time cost a tenth
    // of the seal.
    const auto statement = database.prepare(
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (UNO INTEGER PRIMARY KEY CHECK "
                       "(UNO = 1), SEC_HIST INTEGER NOT NULL)")
            .arg(QLatin1String(sealedUpTo)));
    database.execute(*statement, {});
    statement->finish();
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
    const auto note = database.prepare(
        QStringLiteral("INSERT INTO %1 (UNO, SEC_HIST) VALUES (1, :SEC_HIST) ON CONFLICT (UNO) DO "
                       "UPDATE SET SEC_HIST = excluded.SEC_HIST")
            .arg(QLatin1String(sealedUpTo)));
    database.execute(*note, { { QStringLiteral("SEC_HIST"), FieldType::Integer, sequence } });
    note->finish();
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
    // The unsealed rows through their index, as cheap as what is left to seal; the last row;
    // the row before the first unsealed one and its seal.
    const auto unsealed = database.prepare(QStringLiteral(
        "SELECT U.F, U.L, U.C, (SELECT MAX(SEC_HIST) FROM NM_ICIMP_HIST), (SELECT P.SEC_HIST FROM "
        "NM_ICIMP_HIST P WHERE P.SEC_HIST < U.F ORDER BY P.SEC_HIST DESC LIMIT 1), (SELECT "
        "P.HAS_HIST FROM NM_ICIMP_HIST P WHERE P.SEC_HIST < U.F ORDER BY P.SEC_HIST DESC LIMIT 1) "
        "FROM (SELECT MIN(SEC_HIST) AS F, MAX(SEC_HIST) AS L, COUNT(*) AS C FROM NM_ICIMP_HIST "
        "WHERE HAS_HIST IS NULL) AS U"));
    database.execute(*unsealed, {});
    unsealed->next();
    run.first = unsealed->value(0).toLongLong();
    run.last = unsealed->value(1).toLongLong();
    const qint64 count = unsealed->value(2).toLongLong();
    const qint64 lastRow = unsealed->value(3).toLongLong();
    const bool hasPrevious = !unsealed->value(4).isNull();
    const qint64 previousRow = unsealed->value(4).toLongLong();
    if (hasPrevious)
        run.previous = unsealed->value(5);
    unsealed->finish();
    if (count == 0)
        return run;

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
                    && HistoryChain::sealOf(suspect->seal, row.content, row.origin, row.proposal)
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
            if (HistoryChain::sealOf(previous, row.content, row.origin, row.proposal)
                != row.seal.toString())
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

// The text a seal covers, written as UTF-8 as it comes, and its seal.
class SealText {
public:
    void addNull() { m_text += '-'; }
    void add(QStringView item)
    {
        // The length in characters, as the engines count them: a surrogate pair is one.
        qsizetype characters = item.size();
        bool ascii = true;
        for (qsizetype i = 0; i < item.size(); ++i) {
            const char16_t unit = item[i].unicode();
            if (unit >= 0x80)
                ascii = false;
            if (QChar::isHighSurrogate(unit) && i + 1 < item.size()
                && QChar::isLowSurrogate(item[i + 1].unicode())) {
                --characters;
                ++i;
            }
        }
        char digits[24];
        const auto end = std::to_chars(std::begin(digits), std::end(digits), characters).ptr;
        m_text.append(digits, end - digits);
        m_text += ':';
        if (ascii) {
            const qsizetype start = m_text.size();
            m_text.resize(start + item.size());
            char *out = m_text.data() + start;
            for (const QChar character : item)
                *out++ = char(character.unicode());
        } else {
            m_text += item.toUtf8();
        }
    }
    void add(const QVariant &value)
    {
        if (value.isNull())
            addNull();
        else if (value.typeId() == QMetaType::QString)
            add(QStringView(*static_cast<const QString *>(value.constData())));
        else
            add(QStringView(value.toString()));
    }
    // Where the write came from, marked, only when the row records it.
    void addOrigin(const QVariant &origin)
    {
        if (origin.isNull())
            return;
        m_text += HistoryChain::originMark.toLatin1();
        add(origin);
    }
    // The proposal the write applied, marked, only when the row records one.
    void addProposal(const QVariant &proposal)
    {
        if (proposal.isNull())
            return;
        m_text += HistoryChain::proposalMark.toLatin1();
        add(proposal);
    }
    // The seal of what was added, which then starts again empty.
    QString seal()
    {
        const QByteArray hex = QCryptographicHash::hash(m_text, QCryptographicHash::Sha256).toHex();
        m_text.clear();
        return QString::fromLatin1(hex);
    }

private:
    QByteArray m_text;
};

// Seals the rows of `run` in order, a batch at a time: each batch read, sealed here and written
// in one statement, telling `progress` the rows sealed of the run's.
void sealRows(Database &database, const SealingRun &run, UpgradeProgress *progress)
{
    const FieldHistory history = Schema::ruleHistory();
    const auto update
        = database.prepare(database.dialect().schemaWriter().historySealBatchStatement(history));
    const QString page = sealingPageStatement(database.dialect());
    const qint64 total = run.last - run.first + 1;
    SealText text;
    QByteArray seals;
    QVariant previous = run.previous;
    qint64 after = run.first - 1;
    if (progress)
        progress->baselineWritten(0, total);
    while (after < run.last) {
        const auto rows = database.prepare(page);
        database.execute(*rows,
            { { QStringLiteral("DESDE"), FieldType::Integer, after },
                { QStringLiteral("HASTA"), FieldType::Integer, run.last } });
        seals.clear();
        qint64 last = after;
        while (rows->next()) {
            text.add(previous);
            for (int i = 0; i < contentCount; ++i)
                text.add(rows->value(i));
            if (const QVariant role = rows->value(contentCount); !role.isNull())
                text.add(role);
            text.addOrigin(rows->value(contentCount + 1));
            text.addProposal(rows->value(contentCount + 2));
            const QString seal = text.seal();
            seals += seal.toLatin1();
            previous = seal;
            last = rows->value(0).toLongLong();
        }
        rows->finish();
        if (last == after)
            break;
        database.execute(*update,
            { { QStringLiteral("SELLOS"), FieldType::Blob, seals },
                { QStringLiteral("DESDE"), FieldType::Integer, after },
                { QStringLiteral("HASTA"), FieldType::Integer, last } });
        update->finish();
        after = last;
        if (progress)
            progress->baselineWritten(after - run.first + 1, total);
    }
    setLastSealedByServer(database, run.last);
}

} // namespace

QString HistoryChain::sealOf(const QVariant &previous, const QVariantList &content,
    const QVariant &origin, const QVariant &proposal)
{
    SealText text;
    text.add(previous);
    for (const QVariant &value : content)
        text.add(value);
    text.addOrigin(origin);
    text.addProposal(proposal);
    return text.seal();
}

namespace {

// Seals what `run` says may be sealed, or raises EDatabaseError saying where the history was
// altered, so that the transaction writes nothing.
void sealOrRefuse(Database &database, const SealingRun &run, UpgradeProgress *progress)
{
    if (run.verdict == SealingRun::Verdict::Altered) {
        // Sealing past a removed seal or a gap would make it hold again: refused, and the walk
        // says where, as the verification would.
        const ChainCheck check = walk(database, lastSealedByServer(database));
        throw EDatabaseError(ChainMessages::sealingRefused(
            check.breaks ? check.breaks->message : ChainMessages::sealRemoved(run.first),
            database.description()));
    }
    if (run.verdict == SealingRun::Verdict::Seal)
        sealRows(database, run, progress);
    else if (progress)
        progress->baselineWritten(0, 0);
}

} // namespace

void HistoryChain::seal(Database &database)
{
    sealOrRefuse(database, sealingRun(database), nullptr);
}

void HistoryChain::writeBaseline(Database &database, UpgradeProgress *progress)
{
    const FieldHistory history = Schema::ruleHistory();
    const SchemaWriter &writer = database.dialect().schemaWriter();
    const QStringList function
        = writer.historyBaselineFunctionStatements(history, database.schema());
    if (function.isEmpty()) {
        // One statement, then the seals here, a batch at a time, with what other programs
        // appended before it.
        database.run(writer.historyBaselineStatement(history));
        sealOrRefuse(database, sealingRun(database), progress);
        return;
    }
    // What other programs appended unsealed is sealed, or refused, as it would have been beside
    // the baseline.
    seal(database);
    const auto statement = database.prepare(
        QStringLiteral("SELECT SEC_HIST FROM NM_ICIMP_HIST ORDER BY SEC_HIST DESC LIMIT 1"));
    database.execute(*statement, {});
    const qint64 base = statement->next() ? statement->value(0).toLongLong() : 0;
    statement->finish();
    for (const QString &text : function)
        database.run(text);
    const auto count = database.prepare(writer.historyBaselineRowCountStatement(history));
    database.execute(*count, {});
    const qint64 rows = count->next() ? count->value(0).toLongLong() : 0;
    count->finish();
    if (progress)
        progress->baselineWritten(0, rows);
    const auto batch = database.prepare(writer.historyBaselineBatchStatement(history));
    for (qint64 done = 0; done < rows;) {
        const qint64 until = qMin(rows, done + sealingBatch);
        database.execute(*batch,
            { { QStringLiteral("BASE"), FieldType::Integer, base },
                { QStringLiteral("DESDE"), FieldType::Integer, done },
                { QStringLiteral("HASTA"), FieldType::Integer, until } });
        batch->finish();
        done = until;
        if (progress)
            progress->baselineWritten(done, rows);
    }
    for (const QString &text : writer.historyBaselineEndStatements(history))
        database.run(text);
    if (rows > 0) {
        keepSealedUpTo(database);
        setLastSealedByServer(database, base + rows);
    }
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
