/*
 * Fills a temporary table with a packet of rules in the constructor and drops it in the
 * destructor. The constructor removes any earlier table of that name, copies the columns of
 * NM_ICIMP without rows, and then inserts the packet in batches. The object keeps a reference to
 * the Database, which must outlive it.
 */
#include "AsOfRuleTable.h"

#include "Database.h"
#include "Exceptions.h"

namespace {

// Rows an INSERT writes at a time: few statements, well within each engine's limit of bound
// parameters.
constexpr qsizetype rowsPerInsert = 200;

} // namespace

AsOfRuleTable::AsOfRuleTable(Database &database, int company, const DataPacket &rules)
    : m_database(database)
    , m_name(database.dialect().temporaryTable(QStringLiteral("NM_ICIMP_FECHA")))
{
    m_database.run(QStringLiteral("DROP TABLE IF EXISTS %1").arg(m_name));
    m_database.run(QStringLiteral(
        "CREATE TEMPORARY TABLE NM_ICIMP_FECHA AS SELECT * FROM NM_ICIMP WHERE 1 = 0"));
    // COD_EMPR is put first and filled from `company` in every row, so the packet must not bring
    // that column itself.
    QStringList columns { QStringLiteral("COD_EMPR") };
    for (const ColumnDescription &column : rules.columns)
        columns << column.name;
    const qsizetype width = rules.columns.size();
    // For 450 rows the batches hold 200, 200 and 50. Full batches produce the same text, so
    // prepare() can hand back its cached statement; an empty packet runs no INSERT and leaves the
    // table empty.
    for (qsizetype first = 0; first < rules.rowCount(); first += rowsPerInsert) {
        const qsizetype count = std::min(rowsPerInsert, rules.rowCount() - first);
        QStringList rows;
        QList<ParamValue> params;
        for (qsizetype r = 0; r < count; ++r) {
            // Names carry the row within the batch and the column: row 0 of two columns becomes
            // (:P_0_E, :P_0_0, :P_0_1). The parameters are appended in that same order, the one
            // Database::execute() tries first before searching the whole list.
            QStringList markers { QStringLiteral(":P_%1_E").arg(r) };
            params.append({ QStringLiteral("P_%1_E").arg(r), FieldType::SmallInt, company });
            const PacketRow row = rules.row(first + r);
            for (qsizetype c = 0; c < width; ++c) {
                const QString marker = QStringLiteral("P_%1_%2").arg(r).arg(c);
                markers << u':' + marker;
                params.append({ marker, rules.columns.at(c).type, row.at(c) });
            }
            rows << u'(' + markers.join(QStringLiteral(", ")) + u')';
        }
        const auto insert = m_database.prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                .arg(m_name, columns.join(QStringLiteral(", ")), rows.join(QStringLiteral(", "))));
        m_database.execute(*insert, params);
        insert->finish();
    }
}

AsOfRuleTable::~AsOfRuleTable()
{
    try {
        m_database.run(QStringLiteral("DROP TABLE IF EXISTS %1").arg(m_name));
    } catch (const Exception &) {
        // The session's end drops it anyway.
    }
}
