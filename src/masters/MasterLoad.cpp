/*
 * Checks the rows of a master's file against the stored rows, reports each as new, changed, same
 * or refused, and writes the new and changed ones if none was refused. The header is matched to
 * the master's fields first; then the stored rows and the use that rules make of them are read
 * into hashes by key, and each row is parsed, compared and passed to the sink as it arrives.
 * Writing starts only after the last row was checked, in the transaction the stored rows were read
 * in. A dry run follows the same checks without a transaction and ends before the writing.
 */
#include "MasterLoad.h"

#include "CodePage.h"
#include "Database.h"
#include "FindingTerms.h"
#include "ItemType.h"
#include "RuleCore.h"
#include "Schema.h"
#include "TextFunctions.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace {

const QString companyColumn = QStringLiteral("COD_EMPR");

// The text that tells keys apart, from values already typed.
QString keyText(const QVariantList &keyValues)
{
    // The separator keeps the parts of a key apart: "1" and "23" would otherwise read the same as
    // "12" and "3". Typed values are needed because a SmallInt cell "007" has to find the stored
    // 7.
    QStringList parts;
    for (const QVariant &value : keyValues)
        parts << value.toString();
    return parts.join(QChar(0x1f));
}

QString shown(const QVariant &value, FieldType type)
{
    if (value.isNull())
        return QStringLiteral("(vacío)");
    // Fifteen significant digits hide the noise of binary fractions: 0.30000000000000004 is shown
    // as 0.3.
    if (type == FieldType::Float)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

bool sameValue(const QVariant &stored, const QVariant &loaded, FieldType type)
{
    // Nulls are settled before the conversions, which turn a null into 0 or an empty text and
    // would make it equal to a stored 0.
    if (stored.isNull() || loaded.isNull())
        return stored.isNull() == loaded.isNull();
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
        return stored.toLongLong() == loaded.toLongLong();
    case FieldType::Float:
        return stored.toDouble() == loaded.toDouble();
    default:
        return stored.toString() == loaded.toString();
    }
}

QString quoted(const QString &text)
{
    return QStringLiteral("«%1»").arg(cutForMessage(text));
}

// The cell's value as the column stores it, or nullopt with `problem` set.
std::optional<QVariant> parsedCell(const MasterField &field, const QString &cell, QString &problem)
{
    const SchemaColumn &column = field.schemaColumn();
    // An empty cell loads as null, never as an empty text or 0, and a key field may not be empty
    // even where its column allows null.
    if (cell.isEmpty()) {
        if (column.required || field.key) {
            problem = QStringLiteral("«%1» está vacío y es obligatorio").arg(field.header);
            return std::nullopt;
        }
        return QVariant();
    }
    switch (column.type) {
    case FieldType::SmallInt: {
        static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
        bool ok = false;
        const int value = cell.toInt(&ok);
        // The pattern fixes the form, ok catches what does not fit an int and the limits narrow it
        // to 16 bits: 99999999999 fails at ok, while 40000 passes it and fails at the upper limit.
        if (!integer.match(cell).hasMatch() || !ok || value < std::numeric_limits<qint16>::min()
            || value > std::numeric_limits<qint16>::max()) {
            problem = QStringLiteral(
                "%1 no es un código en «%2»: se espera un número entero de -32768 a 32767")
                          .arg(quoted(cell), field.header);
            return std::nullopt;
        }
        return QVariant(value);
    }
    case FieldType::Float: {
        bool ok = false;
        const double value = cell.toDouble(&ok);
        if (!ok || !std::isfinite(value)) {
            problem = QStringLiteral("%1 no es un número en «%2»").arg(quoted(cell), field.header);
            return std::nullopt;
        }
        return QVariant(value);
    }
    default:
        break;
    }
    // From here on the cell is kept as text. A character outside the basic plane takes two UTF-16
    // units, so both are cut out for the message; half a pair would not be readable.
    if (const qsizetype at = CodePage::firstNonWindows1252(cell); at >= 0) {
        problem = QStringLiteral(
            "«%1» tiene el carácter «%2», que no es de la página de códigos Windows-1252")
                      .arg(field.header, cell.mid(at, cell.at(at).isHighSurrogate() ? 2 : 1));
        return std::nullopt;
    }
    // A size of 0 sets no limit. The units counted are characters, because whatever passed the
    // code page test takes one unit each.
    if (column.size > 0 && cell.size() > column.size) {
        problem = QStringLiteral("«%1» tiene %2 caracteres y caben %3")
                      .arg(field.header)
                      .arg(cell.size())
                      .arg(column.size);
        return std::nullopt;
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // The code stays text after this test, so the zeros at the left of "007" are kept.
    if (field.digitsOnly && !digits.match(cell).hasMatch()) {
        problem = QStringLiteral("%1 no es un código en «%2»: solo lleva dígitos")
                      .arg(quoted(cell), field.header);
        return std::nullopt;
    }
    // An empty list allows any value; otherwise the match is exact, upper and lower case included.
    if (!field.allowed.isEmpty() && !field.allowed.contains(cell)) {
        problem = QStringLiteral("%1 no vale en «%2»: debe ser %3")
                      .arg(quoted(cell), field.header, field.allowedMeaning);
        return std::nullopt;
    }
    return QVariant(cell);
}

// The rules of every item of `company` that has a rule with expense `expense`, with the type
// each rule's expense has in the master, in key order.
struct ItemOfExpense {
    QString letter;
    int item = 0;
    QList<ItemRule> rules;
};

QList<ItemOfExpense> itemsWithExpense(Database &database, int company, int expense)
{
    // The EXISTS picks the items that use the expense, while the outer query returns all the rules
    // of those items, since a rule is judged beside its neighbours. The LEFT JOIN keeps a rule
    // whose expense is not in the master.
    const auto statement = database.prepare(QStringLiteral(
        "SELECT R.TIP_CONC, R.COD_CONC, R.COD_GAST, G.TIP_GAST FROM NM_ICIMP R LEFT JOIN NM_GACON "
        "G ON G.COD_EMPR = R.COD_EMPR AND G.COD_GAST = R.COD_GAST AND G.COD_GAST > 0 WHERE "
        "R.COD_EMPR = :COD_EMPR AND EXISTS (SELECT 1 FROM NM_ICIMP U WHERE U.COD_EMPR = "
        "R.COD_EMPR AND U.TIP_CONC = R.TIP_CONC AND U.COD_CONC = R.COD_CONC AND U.COD_GAST = "
        ":COD_GAST) ORDER BY R.TIP_CONC, R.COD_CONC, R.COD_GAST"));
    database.execute(*statement,
        { { companyColumn, FieldType::SmallInt, company },
            { QStringLiteral("COD_GAST"), FieldType::SmallInt, expense } });
    QList<ItemOfExpense> items;
    while (statement->next()) {
        const QString letter = statement->value(0).toString().trimmed();
        const int item = statement->value(1).toInt();
        // The ORDER BY puts the rules of an item together, so comparing with the last item is
        // enough to group them. For rows A 1, A 1, A 2 this makes two items, the first with two
        // rules.
        if (items.isEmpty() || items.last().letter != letter || items.last().item != item)
            items.append({ letter, item, {} });
        // An expense the master does not have leaves a null type, passed on as an empty one.
        items.last().rules.append({ statement->value(2).toInt(),
            statement->value(3).isNull() ? QString() : statement->value(3).toString().trimmed() });
    }
    statement->finish();
    return items;
}

// The first rule of `item` the rule core finds with a general expense beside others.
std::optional<int> generalBesideOthers(
    const ItemOfExpense &item, int company, const std::function<QString(const ItemRule &)> &typeOf)
{
    const RuleContext context { company, item.letter, QString() };
    for (const ItemRule &rule : item.rules) {
        // The others are told by expense code, not by position. Types come through typeOf on both
        // sides, so the same walk can judge an item as it is stored and as it would be after a
        // change.
        QList<ItemRule> others;
        for (const ItemRule &other : item.rules)
            if (other.expense != rule.expense)
                others << ItemRule { other.expense, typeOf(other) };
        if (RuleCore::generalBesideOthers(typeOf(rule), others, context))
            return rule.expense;
    }
    return std::nullopt;
}

// Why giving expense `expense` the type `kind` breaks the rules that use it: a rule left with a
// general expense beside other rules of its item, which it did not have; nullopt when none is.
std::optional<QString> brokenByKind(
    Database &database, int company, int expense, const QString &kind)
{
    for (const ItemOfExpense &item : itemsWithExpense(database, company, expense)) {
        const auto before = [](const ItemRule &rule) { return rule.expenseType; };
        const auto after = [&](const ItemRule &rule) {
            // Only the expense being loaded takes the new type; its neighbours keep the stored
            // one.
            return rule.expense == expense ? kind : rule.expenseType;
        };
        // An item already in breach before the change is not blamed on it, so the load is not
        // refused for it.
        if (generalBesideOthers(item, company, before))
            continue;
        if (const std::optional<int> broken = generalBesideOthers(item, company, after)) {
            const ItemType *type = ItemTypes::find(item.letter);
            // The expense named is that of the rule found in breach, which can be another than the
            // one whose type changes. A letter that no item type has is worded as the type Other.
            return QStringLiteral("la regla %1 %2 con el gasto %3 quedaría con un gasto general "
                                  "junto a otras reglas (%4)")
                .arg((type ? *type : ItemTypes::of(ItemKind::Other)).ofItem)
                .arg(item.item)
                .arg(*broken)
                .arg(FindingTerms::generalBesideOthersCode);
        }
    }
    return std::nullopt;
}

} // namespace

void MasterLoadResult::add(const MasterLine &line)
{
    // Every line is counted, but only the first heldLines are kept, so the totals stay right while
    // memory stays bounded.
    ++lineCount;
    ++m_counts[std::size_t(line.status)];
    if (lines.size() < heldLines)
        lines << line;
}

void MasterLoadResult::clearLines()
{
    // The list and the counts are reset together, so that the totals agree with the empty list
    // after a cancelled or unreadable load.
    lines.clear();
    lineCount = 0;
    m_counts = {};
}

MasterLoad::MasterLoad(Database &database, const MasterTable &master)
    : m_database(database)
    , m_master(master)
{ }

MasterLoadResult MasterLoad::run(
    const QStringList &header, const QList<MasterRow> &rows, const MasterLoadOptions &options)
{
    // Wraps the list as a row source. It returns true even when take asked to stop, since true
    // only means that the source could be read; the stop itself is noted by the other run().
    return run(header,
        [&rows](const std::function<bool(const MasterRow &)> &take, QString &) {
            for (const MasterRow &row : rows)
                if (!take(row))
                    break;
            return true;
        },
        int(rows.size()), options, {});
}

MasterLoadResult MasterLoad::run(const QStringList &header, const Rows &rows, int rowCount,
    const MasterLoadOptions &options, const LineSink &sink)
{
    // Every return ahead of the commit at the end leaves the result without written set, and a
    // header fault returns before the database is touched.
    MasterLoadResult result;
    const QString columnsList = m_master.headers().join(QStringLiteral(", "));

    // The file's columns, in its order.
    QList<const MasterField *> fields;
    for (const QString &name : header) {
        // The pointer leads into the master's own list of fields. That lets contains() find a
        // column given twice and lets a field's index be worked out from its address.
        const MasterField *field = m_master.field(name.trimmed());
        if (!field) {
            result.error
                = QStringLiteral("Línea 1: la columna %1 no es de %2; sus columnas son: %3.")
                      .arg(quoted(name.trimmed()), m_master.name, columnsList);
            return result;
        }
        if (fields.contains(field)) {
            result.error = QStringLiteral("Línea 1: la columna «%1» está más de una vez.")
                               .arg(field->header);
            return result;
        }
        fields << field;
    }
    // A column that is neither key nor required may be missing: it is then not compared, and an
    // update leaves its stored value alone.
    for (const MasterField &field : m_master.fields)
        if ((field.key || field.schemaColumn().required) && !fields.contains(&field)) {
            result.error = QStringLiteral(
                "Línea 1: falta la columna «%1», que es obligatoria; las columnas de %2 son: %3.")
                               .arg(field.header, m_master.name, columnsList);
            return result;
        }
    // The distance from the first field is the index, so this holds only for pointers into
    // m_master.fields. Stored rows and loaded values share that order, whatever the order of the
    // file's columns.
    const auto indexOf
        = [this](const MasterField *field) { return field - m_master.fields.constData(); };
    QList<const MasterField *> keyFields;
    // Taken in the master's order, not the file's, because the keys of the stored rows are built
    // in that order and the two texts must match.
    for (const MasterField &field : m_master.fields)
        if (field.key)
            keyFields << &field;

    // Read where the rows are written, so that what the preview says is what is written.
    std::optional<Transaction> transaction;
    // A dry run leaves this empty, and the lock and the commit depend on it.
    if (!options.dryRun)
        transaction.emplace(m_database);
    const QList<ParamValue> companyParam
        = { { companyColumn, FieldType::SmallInt, options.company } };
    // What the rules' general and particular expenses mean depends on the expenses' kinds: the
    // rules that use one are read after every writer of the company's rules has ended, and none
    // writes until the load ends.
    const bool kindsOfRules = m_master.table == u"NM_GACON";
    // Taken before the stored rows and the uses are read, so both are seen as the earlier writers
    // left them. An empty statement means the engine's dialect has no such lock to run.
    if (const QString lock = m_database.dialect().companyRulesLockStatement();
        transaction && kindsOfRules && !lock.isEmpty()) {
        const auto statement = m_database.prepare(lock);
        m_database.execute(*statement, companyParam);
        statement->finish();
    }
    if (m_master.underCompany) {
        const auto exists = m_database.prepare(
            QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE WHERE COD_EMPR = :COD_EMPR"));
        m_database.execute(*exists, companyParam);
        const bool found = exists->next() && exists->value(0).toInt() > 0;
        exists->finish();
        if (!found) {
            result.error = QStringLiteral("La empresa %1 no existe: cargue primero las empresas.")
                               .arg(options.company);
            return result;
        }
    }

    // Selected in the order of the master's fields, so that column i of the result is field i in
    // the loop that reads it.
    QStringList columns;
    for (const MasterField &field : m_master.fields)
        columns << field.column;
    const QString ofCompany
        = m_master.underCompany ? QStringLiteral(" WHERE COD_EMPR = :COD_EMPR") : QString();
    QHash<QString, QVariantList> stored;
    {
        // The whole table, or the company's part of it, is read once into the hash, which spares a
        // query per line of the file. The row lock is asked for only when the load will write.
        const auto read = m_database.prepare(
            QStringLiteral("SELECT %1 FROM %2%3%4")
                .arg(columns.join(QStringLiteral(", ")), m_master.table, ofCompany,
                    options.dryRun ? QString() : m_database.dialect().lockRowsClause()));
        m_database.execute(*read, companyParam);
        while (read->next()) {
            QVariantList values;
            QVariantList keyValues;
            for (qsizetype i = 0; i < m_master.fields.size(); ++i) {
                const MasterField &field = m_master.fields.at(i);
                values << read->typedValue(int(i), field.schemaColumn().type, m_database.dialect());
                if (field.key)
                    keyValues << values.last();
            }
            stored.insert(keyText(keyValues), values);
        }
        read->finish();
    }
    QHash<QString, int> uses;
    {
        const auto usage = m_database.prepare(m_master.usageStatement);
        m_database.execute(*usage, companyParam);
        while (usage->next()) {
            QVariantList keyValues;
            for (qsizetype i = 0; i < keyFields.size(); ++i)
                keyValues << usage->typedValue(
                    int(i), keyFields.at(i)->schemaColumn().type, m_database.dialect());
            // The usage statement has to return the key columns in the master's order, with the
            // number of rules in the column right after them.
            uses.insert(keyText(keyValues), usage->value(int(keyFields.size())).toInt());
        }
        usage->finish();
    }

    // A real load passes over each row twice, to check it and to write it: 100 rows make 200
    // steps, or 100 in a dry run.
    const int total = rowCount * (options.dryRun ? 1 : 2);
    int done = 0;
    const auto stopped = [&] {
        // Each call is one step of the progress, so it must be made once per line and phase for
        // the count to end at the total. A false answer from the callback cancels the load, and
        // without a callback nothing stops it.
        if (!options.progress || options.progress(++done, total))
            return false;
        result.clearLines();
        result.cancelled = true;
        return true;
    };

    // The rows to write, each with the value of every field of the master the file has (null
    // where it has not) and how many lines before it write nothing: kept only while they can be
    // written.
    struct Written {
        int skippedBefore = 0;
        LineStatus status = LineStatus::New;
        QVariantList values;
    };
    QList<Written> writes;
    // Lines that write nothing since the last queued row. For same, same, new, same, the new row
    // takes 2 and 1 is left over for the end.
    int skipped = 0;
    // The line on which each key was first seen.
    QHash<QString, int> lineOfKey;
    bool cancelled = false;
    QString unread;
    // A line as its cells, the stored rows and the file's earlier keys say; `values` is set.
    const auto checked = [&](const MasterRow &row, QVariantList &values) {
        MasterLine line;
        line.line = row.line;
        QStringList problems;
        QStringList keyShown;
        QVariantList keyValues;
        for (qsizetype c = 0; c < fields.size(); ++c) {
            const MasterField *field = fields.at(c);
            // A row shorter than the header is read as if its missing cells were empty, so a
            // required column there is refused like any empty one.
            const QString cell = c < row.cells.size() ? row.cells.at(c).trimmed() : QString();
            QString problem;
            if (const std::optional<QVariant> value = parsedCell(*field, cell, problem))
                values[indexOf(field)] = *value;
            else
                problems << problem;
        }
        for (const MasterField *field : std::as_const(keyFields)) {
            const QVariant &value = values.at(indexOf(field));
            // The key is shown from the cell's text, so a line refused for a bad code still shows
            // what the file says, where the typed value would be null.
            const QString cell = row.cells.value(fields.indexOf(field)).trimmed();
            keyShown << QStringLiteral("%1 %2").arg(field->header, cutForMessage(cell));
            keyValues << value;
        }
        line.key = keyShown.join(QStringLiteral(", "));
        const QString key = keyText(keyValues);
        if (problems.isEmpty()) {
            if (const auto earlier = lineOfKey.constFind(key); earlier != lineOfKey.constEnd())
                problems << QStringLiteral("repite %1 de la línea %2").arg(line.key).arg(*earlier);
            else
                lineOfKey.insert(key, row.line);
        }
        // Tested again because the search for a repeated key may just have added a problem.
        if (problems.isEmpty()) {
            const auto found = stored.constFind(key);
            if (found == stored.constEnd()) {
                line.status = LineStatus::New;
            } else {
                // Only the file's columns are compared, so a difference in a column it does not
                // have cannot appear as a change.
                for (const MasterField *field : std::as_const(fields)) {
                    const qsizetype i = indexOf(field);
                    const FieldType type = field->schemaColumn().type;
                    if (!sameValue(found->at(i), values.at(i), type))
                        line.changes.append({ field->header, shown(found->at(i), type),
                            shown(values.at(i), type) });
                }
                line.status = line.changes.isEmpty() ? LineStatus::Same : LineStatus::Changed;
                const int usedBy = uses.value(key);
                // Use by rules matters only to a line that changes. A change of "tipo" in the
                // expenses is put to the rule core and may refuse the line; other changes only add
                // a notice of how many rules will see them.
                if (line.status == LineStatus::Changed && usedBy > 0) {
                    // The rules' general and particular expenses depend on the kind: the rule
                    // core says whether the new one breaks them.
                    const bool kindChanged = kindsOfRules
                        && std::any_of(line.changes.cbegin(), line.changes.cend(),
                            [](const FieldChange &change) { return change.field == u"tipo"; });
                    const qsizetype kind = indexOf(m_master.field(QStringLiteral("tipo")));
                    const std::optional<QString> broken = kindChanged
                        ? brokenByKind(m_database, options.company,
                            values.at(indexOf(m_master.field(QStringLiteral("gasto")))).toInt(),
                            values.at(kind).toString())
                        : std::nullopt;
                    if (broken)
                        problems << QStringLiteral(
                            "el tipo no puede cambiar de %1 a %2: %3; cambie antes esas reglas")
                                        .arg(found->at(kind).toString(), values.at(kind).toString(),
                                            *broken);
                    else
                        line.message = usedBy == 1
                            ? QStringLiteral("1 regla lo usa y verá el cambio")
                            : QStringLiteral("%1 reglas lo usan y verán el cambio").arg(usedBy);
                }
            }
        }
        // A refusal replaces what was found so far: the changes are dropped and the message holds
        // only the problems.
        if (!problems.isEmpty()) {
            line.status = LineStatus::Refused;
            line.changes.clear();
            line.message = problems.join(QStringLiteral("; "));
        }
        return line;
    };
    const bool read = rows(
        [&](const MasterRow &row) {
            // One null per field of the master, so the fields the file does not have keep their
            // place and stay null.
            QVariantList values(m_master.fields.size());
            const MasterLine line = checked(row, values);
            result.add(line);
            if (sink)
                sink(line);
            // After one refused line nothing will be written, so the queue is freed and stays
            // empty. The remaining rows are still checked, to list every problem of the file in
            // one go.
            if (options.dryRun || result.isRefused()) {
                writes = {};
            } else if (line.status == LineStatus::New || line.status == LineStatus::Changed) {
                writes.append({ skipped, line.status, std::move(values) });
                skipped = 0;
            } else {
                ++skipped;
            }
            // Asked after the line was counted and sent to the sink, so a cancelled load has
            // already listed the line it stopped at.
            cancelled = stopped();
            return !cancelled;
        },
        unread);
    // Tested before the source's own answer, so that a source which returns false after being
    // stopped is not reported as unreadable.
    if (cancelled)
        return result;
    // Lines may have been accepted before the source failed; they are cleared, since a file read
    // in part is refused whole.
    if (!read) {
        result.clearLines();
        result.error = unread;
        return result;
    }
    if (result.isRefused() || options.dryRun)
        return result;

    // Every column the file has, on insert and on update alike: one statement of each.
    QStringList written;
    QStringList markers;
    QStringList assignments;
    QStringList keyConditions;
    if (m_master.underCompany) {
        written << companyColumn;
        markers << QStringLiteral(":COD_EMPR");
        keyConditions << QStringLiteral("COD_EMPR = :COD_EMPR");
    }
    for (const MasterField *field : std::as_const(fields)) {
        written << field->column;
        markers << u':' + field->column;
        // Key columns select the row to update and are left out of the SET list; the INSERT takes
        // them like the rest.
        if (field->key)
            keyConditions << QStringLiteral("%1 = :%1").arg(field->column);
        else
            assignments << QStringLiteral("%1 = :%1").arg(field->column);
    }
    const auto insert
        = m_database.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(m_master.table, written.join(QStringLiteral(", ")),
                                     markers.join(QStringLiteral(", "))));
    // A file with key columns alone has nothing to set. It gives no changed lines either, since a
    // row found by its key has equal key values, so the null statement is not reached.
    const auto update = assignments.isEmpty()
        ? nullptr
        : m_database.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                 .arg(m_master.table, assignments.join(QStringLiteral(", ")),
                                     keyConditions.join(QStringLiteral(" AND "))));
    const auto stoppedAfter = [&stopped](int lines) {
        // Lines that write nothing still take their step here, one by one, so the progress keeps
        // pace with the file and can be stopped among them.
        for (int i = 0; i < lines; ++i)
            if (stopped())
                return true;
        return false;
    };
    // Has to list the columns in the order in which valuesOf gives the values: the company first
    // where there is one, then the file's columns.
    QList<Database::RowColumn> rowColumns;
    if (m_master.underCompany)
        rowColumns.append({ companyColumn, companyParam.constFirst().type });
    for (const MasterField *field : std::as_const(fields))
        rowColumns.append({ field->column, field->schemaColumn().type });
    const auto valuesOf = [&](const Written &row) {
        QVariantList values;
        if (m_master.underCompany)
            values << companyParam.constFirst().value;
        for (const MasterField *field : std::as_const(fields))
            values << row.values.at(indexOf(field));
        return values;
    };
    for (qsizetype at = 0; at < writes.size();) {
        // A run of new rows goes in one statement where the engine takes many at once, told
        // line by line as rows written one by one are; a stop leaves the run unsent.
        qsizetype end = at;
        // For new, new, changed, new the first pass ends at 2 and sends two rows together. The
        // changed row then gives an empty run and the last a run of one, and both are left to the
        // loop below.
        while (m_database.insertsRowsAtOnce() && end < writes.size()
            && end - at < SqlDialect::insertRowsAtOnce && writes.at(end).status == LineStatus::New)
            ++end;
        bool told = false;
        if (end - at > 1) {
            told = true;
            QList<QVariantList> rows;
            for (qsizetype i = at; i < end; ++i) {
                if (stoppedAfter(writes.at(i).skippedBefore) || stopped())
                    return result;
                rows << valuesOf(writes.at(i));
            }
            // On false the same run goes on to the loop below and is sent row by row; told keeps
            // its lines from being counted twice in the progress.
            if (m_database.insertRows(m_master.table, rowColumns, rows)) {
                at = end;
                continue;
            }
        }
        // At least one row is taken, even when the run above is empty, so the outer loop always
        // advances.
        for (end = std::max(end, at + 1); at < end; ++at) {
            const Written &row = writes.at(at);
            if (!told && stoppedAfter(row.skippedBefore))
                return result;
            // The companies' own code is a column of the file.
            QList<ParamValue> params = m_master.underCompany ? companyParam : QList<ParamValue>();
            for (const MasterField *field : std::as_const(fields))
                params.append(
                    { field->column, field->schemaColumn().type, row.values.at(indexOf(field)) });
            // Only new and changed rows are queued, so whatever is not new is an update.
            PreparedStatement &statement = row.status == LineStatus::New ? *insert : *update;
            m_database.execute(statement, params);
            statement.finish();
            if (!told && stopped())
                return result;
        }
    }
    // The unchanged lines after the last queued row complete the count, and a stop among them
    // still prevents the commit.
    if (stoppedAfter(skipped))
        return result;
    // The transaction exists here, because a dry run returned once the rows were checked.
    transaction->commit();
    result.written = true;
    return result;
}

namespace MasterLoadTerms {

QString statusLabel(LineStatus status)
{
    // With no default, a compiler can warn when a status is added and not handled; Refused leaves
    // the switch so that the function ends in a return.
    switch (status) {
    case LineStatus::New:
        return QStringLiteral("nueva");
    case LineStatus::Changed:
        return QStringLiteral("cambiada");
    case LineStatus::Same:
        return QStringLiteral("igual");
    case LineStatus::Refused:
        break;
    }
    return QStringLiteral("rechazada");
}

// The words a program reads in the JSON. They are part of its format, so they stay apart from the
// Spanish labels, which can be reworded freely.
QString statusKey(LineStatus status)
{
    switch (status) {
    case LineStatus::New:
        return QStringLiteral("new");
    case LineStatus::Changed:
        return QStringLiteral("changed");
    case LineStatus::Same:
        return QStringLiteral("same");
    case LineStatus::Refused:
        break;
    }
    return QStringLiteral("refused");
}

} // namespace MasterLoadTerms
