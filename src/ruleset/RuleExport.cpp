/*
 * Writes a company's rules to a table file, with the masters' names beside the codes. One run()
 * queries the rules, the other filters rules it is given, and both end in write(), which looks up
 * the names and writes row by row. Rows are read by position, in the order of
 * RuleColumns::recordColumns, and written in that of RuleColumns::all, so those lists and the code
 * here must change together. A progress callback that returns false ends the export with nullopt,
 * while a writer's error is thrown.
 */
#include "RuleExport.h"

#include "BatchMasterLookup.h"
#include "DataProvider.h"
#include "Exceptions.h"
#include "RuleColumns.h"
#include "RuleCore.h"
#include "TableWriter.h"

#include <QDateTime>

#include <cmath>

namespace {

// The tabs' order, in the statement: the letters are the item-type table's constants.
QString tabOrder()
{
    // Gives each letter its tab's index, so the database sorts by tab and not alphabetically by
    // letter.
    QString order = QStringLiteral("CASE TIP_CONC");
    for (const ItemType &type : ItemTypes::all)
        order += QStringLiteral(" WHEN '%1' THEN %2")
                     .arg(type.letterText())
                     .arg(ItemTypes::indexOf(type));
    return order + QStringLiteral(" END");
}

QString browseStatement(bool oneType)
{
    QStringList letters;
    for (const ItemType &type : ItemTypes::all)
        letters << QStringLiteral("'%1'").arg(type.letterText());
    // The IN list keeps to known types, so the CASE in the ordering has a branch for every row.
    // :P_TIP_CONC appears only with `oneType`, and run() must bind it under the same condition.
    return QStringLiteral("SELECT %1 FROM NM_ICIMP WHERE COD_EMPR = :P_COD_EMPR AND TIP_CONC IN "
                          "(%2)%3 ORDER BY %4, COD_CONC, COD_GAST")
        .arg(RuleColumns::recordColumnList(), letters.join(QStringLiteral(", ")),
            oneType ? QStringLiteral(" AND TIP_CONC = :P_TIP_CONC") : QString(), tabOrder());
}

// No name gives a null cell, not an empty text.
QVariant nameCell(const std::optional<QString> &name)
{
    return name ? QVariant(*name) : QVariant();
}

// A whole number as one ("900123456", never "900123456.0"); text stored in the column as it is.
QVariant beneficiaryCell(const QVariant &stored)
{
    if (stored.isNull() || stored.typeId() != QMetaType::Double)
        return stored.isNull() ? QVariant() : QVariant(stored.toString());
    const double number = stored.toDouble();
    // Below 9.0e15 a double holds every whole number exactly, so the conversion loses nothing.
    // Fractions and larger values stay doubles: 12.5 is written as 12.5.
    if (std::trunc(number) == number && std::fabs(number) < 9.0e15)
        return QVariant(qint64(number));
    return number;
}

QVariant timeCell(const QVariant &stored)
{
    // Written to the second; milliseconds are dropped.
    if (stored.typeId() == QMetaType::QDateTime)
        return stored.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return stored.isNull() ? QVariant() : QVariant(stored.toString());
}

std::optional<int> codeOf(const QVariant &value)
{
    // NULL stays "no code" and doesn't turn into code 0.
    return value.isNull() ? std::nullopt : std::optional<int>(value.toInt());
}

std::optional<QString> accountOf(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
}

QStringList header()
{
    QStringList names;
    for (const QStringView column : RuleColumns::all)
        names << column.toString();
    return names;
}

// Rows written between two calls of the progress.
constexpr int progressBlock = 1000;

} // namespace

RuleExport::RuleExport(DataProvider *provider)
    : m_provider(provider)
{ }

std::optional<int> RuleExport::run(int company, const ItemType *only, TableFormat format,
    const QString &path, const Progress &progress)
{
    QList<ParamValue> params { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, company } };
    if (only)
        params.append({ QStringLiteral("P_TIP_CONC"), FieldType::String, only->letterText() });
    return write(company, m_provider->execute(browseStatement(only != nullptr), params), format,
        path, progress);
}

std::optional<int> RuleExport::run(int company, const DataPacket &given, const ItemType *only,
    TableFormat format, const QString &path, const Progress &progress)
{
    // The statement above picks the rows itself; rules handed over are picked here alike.
    DataPacket rules;
    rules.columns = given.columns;
    for (qsizetype r = 0; r < given.rowCount(); ++r) {
        // `only` is compared by address, so it must be the pointer ItemTypes::find() returns. The
        // rows keep the order they were given in.
        const ItemType *type = ItemTypes::find(given.row(r).at(0).toString());
        if (type && (!only || type == only))
            rules.appendRow(given.row(r).toList());
    }
    return write(company, rules, format, path, progress);
}

std::optional<int> RuleExport::write(int company, const DataPacket &rules, TableFormat format,
    const QString &path, const Progress &progress)
{
    const int total = int(rules.rowCount());
    // Asked before the writer is created, so stopping here leaves the path untouched.
    if (progress && !progress(0, total))
        return std::nullopt;

    QString error;
    const std::unique_ptr<TableWriter> writer = TableWriter::create(format, path, error);
    if (!writer || !writer->writeHeader(header(), error))
        throw Exception(error);
    BatchMasterLookup masters(m_provider);
    QVariantList cells;
    for (int r = 0; r < total; ++r) {
        const PacketRow rule = rules.row(r);
        const QString letter = rule.at(0).toString();
        const NamedCodes codes { codeOf(rule.at(1)), codeOf(rule.at(2)), accountOf(rule.at(3)),
            accountOf(rule.at(4)) };
        const RuleNames names = RuleCore::names(codes, { company, letter, QString() }, masters);
        // One cell per column of RuleColumns::all, in the same order as header(); a cell out of
        // place would land under another column's title.
        cells = { letter, rule.at(1), nameCell(names.item), rule.at(2), nameCell(names.expense),
            rule.at(3), nameCell(names.account), rule.at(4), nameCell(names.counterAccount),
            beneficiaryCell(rule.at(5)), rule.at(6), rule.at(7), timeCell(rule.at(8)), rule.at(9) };
        if (!writer->writeRow(cells, error))
            throw Exception(error);
        // With 2500 rows the progress hears 0, 1000, 2000 and, after the loop, 2500.
        if (progress && (r + 1) % progressBlock == 0 && !progress(r + 1, total))
            return std::nullopt;
    }
    // The last chance to stop: once this call agrees, the file is finished.
    if (progress && !progress(total, total))
        return std::nullopt;
    if (!writer->finish(error))
        throw Exception(error);
    return total;
}
