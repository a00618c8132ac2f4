#include "SqlProvider.h"

#include "Database.h"
#include "Exceptions.h"
#include "MasterAnswerCache.h"
#include "PendingChanges.h"
#include "RepeatedRule.h"
#include "RuleRecord.h"
#include "Schema.h"

#include <QHash>

#include <QRegularExpression>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace {

// A batch of insertions the database refused: the rows are written again one by one, which
// finds the row and tells it as a single insertion does.
struct BatchRefused { };

// Shown both when the row is gone and when one of its compared values differs; the user's remedy
// is the same.
const QString conflictMessage = QStringLiteral(
    "El registro fue modificado o eliminado por otro usuario. Vuelva a leerlo e intente de nuevo.");

// Columns are typed by the schema when they carry a schema column's name, so both engines
// report the same types and widths; anything else (expressions, aliases) as the engine says.
// `complete` tells whether every column got a type the next runs can keep: an expression the
// engine types by its first value has none on a run without rows.
QList<ColumnDescription> describe(PreparedStatement &statement, const QString &text,
    const SqlDialect &dialect, bool *complete = nullptr)
{
    QList<ColumnDescription> columns;
    if (complete)
        *complete = true;
    for (const ReportedColumn &reported : statement.reportedColumns()) {
        // A schema column never makes the description incomplete, because its type comes from the
        // schema even when the engine reports none.
        if (complete && reported.untyped
            && !Schema::column(dialect.columnName(reported.name, text)))
            *complete = false;
        ColumnDescription column;
        column.name = dialect.columnName(reported.name, text);
        if (const SchemaColumn *known = Schema::column(column.name)) {
            column.type = known->type;
            column.size = known->size;
            column.required = known->required;
        } else {
            column.type = reported.type;
            column.size = reported.size;
        }
        columns << column;
    }
    return columns;
}

// Raised inside the transaction for a rule whose key is taken; told once it is rolled back.
struct KeyTaken {
    RuleKey key;
};

// Raised inside the transaction for a rule the database's guard refuses; its details are read
// once it is rolled back.
struct GuardRefused {
    QString code; // one a guard has
    // Empty when the written row yields no rule key; the refusal is then raised without details.
    std::optional<RuleKey> key;
    std::optional<RuleKey> replaced;
};

// The company of a rule an update writes (a deletion: of the rule it removes).
int companyOf(const RowUpdate &update)
{
    const QString company = RuleRecord::of(RuleRecord::Column::Company).name.toString();
    for (const UpdateField &field : update.fields)
        if (field.name.compare(company, Qt::CaseInsensitive) == 0)
            return (update.kind == UpdateKind::Delete                    ? field.oldValue
                    : update.kind == UpdateKind::Insert || field.changed ? field.newValue
                                                                         : field.oldValue)
                .toInt();
    return 0;
}

// Table and column names are joined into the SQL text, since a parameter cannot stand for them, so
// their form is checked first: A_1 matches, while 1A, "A B" and an empty name do not.
bool isIdentifier(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(name).hasMatch();
}

// A value the client read, bound again in the type it was read in rather than the field's: a
// value another tool stored (70000 in a small-integer column, text in a number column) is
// looked for as it is instead of being refused.
FieldType typeAsRead(const QVariant &value, FieldType declared)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return FieldType::Integer;
    case QMetaType::Double:
        return FieldType::Float;
    case QMetaType::QString:
        return FieldType::String;
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    default:
        // An invalid variant, as well as any type not listed above, is bound as the field
        // declares.
        return declared;
    }
}

bool isNumber(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double;
}

// Two values as the provider reads them: the same number whatever its C++ type (a NaN a float
// column holds included), or equal.
bool sameAsRead(const QVariant &read, const QVariant &again)
{
    // Null equals only null here; a null against a zero or an empty text counts as a change.
    if (read.isNull() || again.isNull())
        return read.isNull() && again.isNull();
    if (isNumber(read) && isNumber(again)) {
        // Whole numbers are compared as 64-bit integers, because a double is exact only up to
        // 2^53: as doubles, 9007199254740993 and 9007199254740992 would look equal.
        if (read.typeId() != QMetaType::Double && again.typeId() != QMetaType::Double)
            return read.toLongLong() == again.toLongLong();
        const double left = read.toDouble();
        const double right = again.toDouble();
        // NaN never equals itself in C++, so without the second test a row holding one would be
        // reported as modified on every write.
        return left == right || (std::isnan(left) && std::isnan(right));
    }
    return read == again;
}

QString describeValue(const QVariant &value, FieldType type)
{
    if (value.isNull())
        return QStringLiteral("nulo");
    if (type == FieldType::String)
        return u'\'' + value.toString() + u'\'';
    return value.toString();
}

} // namespace

SqlProvider::SqlProvider(Database &database, QString name, QString ownStatement, QString ownTable,
    MasterAnswerCache *answers)
    : m_database(database)
    , m_name(std::move(name))
    , m_ownStatement(std::move(ownStatement))
    , m_ownTable(std::move(ownTable))
    , m_answers(answers)
{ }

DataPacket SqlProvider::execute(const QString &commandText, const QList<ParamValue> &params)
{
    // An empty text counts as blank too, since all_of() is true for an empty range.
    const auto isBlank = [](const QString &candidate) {
        return std::all_of(candidate.cbegin(), candidate.cend(),
            [](QChar character) { return character.isSpace(); });
    };
    const QString &text = isBlank(commandText) ? m_ownStatement : commandText;
    if (isBlank(text))
        throw EDatabaseError(QStringLiteral(
            "El proveedor %1 no tiene sentencia propia: envíe el texto de la consulta.")
                                 .arg(m_name));
    // The cache gets read() as a callback, so a statement it has to run takes the same path as one
    // without a cache.
    if (m_answers)
        return m_answers->answer(
            text, params, [this](const QString &statement, const QList<ParamValue> &values) {
                return read(statement, values);
            });
    return read(text, params);
}

DataPacket SqlProvider::read(const QString &text, const QList<ParamValue> &params)
{
    // Comes before prepare(), because a prepared statement belongs to the connection it was
    // prepared on.
    m_database.reopenIfLost();
    const std::shared_ptr<PreparedStatement> statement = m_database.prepare(text);
    m_database.execute(*statement, params);
    if (!statement->returnsRows()) {
        statement->finish();
        throw EDatabaseError(
            QStringLiteral("La sentencia no devuelve registros:\n%1").arg(text.trimmed()));
    }
    if (!statement->described) {
        bool complete = true;
        statement->columns = describe(*statement, text, m_database.dialect(), &complete);
        // An incomplete description is made again on a later run; without clearing, the old flags
        // would stay in front and be the ones read by column index.
        statement->widthFromValues.clear();
        for (const ColumnDescription &column : std::as_const(statement->columns))
            statement->widthFromValues.append(
                column.type == FieldType::String && !Schema::column(column.name));
        // Described again by a run that brings rows.
        statement->described = complete;
    }

    DataPacket packet;
    packet.columns = statement->columns;
    const qsizetype columnCount = packet.columns.size();
    const SqlDialect &dialect = m_database.dialect();
    // Column types read once, not per cell; room for as many rows as the last run brought.
    QVarLengthArray<FieldType, 32> types;
    for (const ColumnDescription &column : std::as_const(packet.columns))
        types.append(column.type);
    packet.cells.reserve(statement->lastRowCount * columnCount);
    try {
        while (statement->next()) {
            // All rows share one flat list: with 4 columns, the third row starts at cell 8. The
            // list is resized before data() is taken, since growing it may move the cells.
            const qsizetype start = packet.cells.size();
            packet.cells.resize(start + columnCount);
            statement->readRow(
                packet.cells.data() + start, types.constData(), columnCount, dialect);
        }
    } catch (const SqlError &error) {
        statement->finish();
        // Called before the general message is built, so an error it raises for a lost connection
        // takes the place of that message.
        m_database.raiseIfLost(error.kind());
        throw EDatabaseError(
            QStringLiteral("No se pudieron leer los registros de la sentencia:\n%1\n%2\n(%3)")
                .arg(text.trimmed(), error.message(), m_database.description()));
    }
    // Ends the implicit read transaction at once: a reader must see other users' changes.
    statement->finish();
    // Only a hint for the next run's reserve(): 200 rows of 5 columns make room for 1000 cells,
    // and a wrong guess costs no more than memory or a reallocation.
    statement->lastRowCount = packet.rowCount();

    // A text column the schema does not know is as wide as its longest value.
    for (qsizetype i = 0; i < columnCount; ++i) {
        ColumnDescription &column = packet.columns[i];
        if (!statement->widthFromValues.at(i))
            continue;
        // Starts at 1 or more, so a result without rows or with only empty texts still has a
        // usable width. With a reported size of 0 and the values AB and ABCDE, the width becomes
        // 5. Only the packet's copy is widened; the statement's own description keeps the reported
        // size for the next run.
        int widest = qMax(column.size, 1);
        for (qsizetype r = 0; r < packet.rowCount(); ++r)
            widest = qMax(widest, int(packet.row(r).at(i).toString().size()));
        column.size = widest;
    }
    return packet;
}

void SqlProvider::applyUpdates(const QString &tableName, const QList<RowUpdate> &updates)
{
    // Without a callback nothing can stop the batch, so the result is always true and can be
    // dropped; failures arrive as exceptions.
    applyUpdatesWithProgress(tableName, updates, ApplyProgress());
}

bool SqlProvider::applyUpdatesWithProgress(
    const QString &tableName, const QList<RowUpdate> &updates, const ApplyProgress &progress)
{
    const QString table = tableName.trimmed().isEmpty() ? m_ownTable : tableName.trimmed();
    if (table.isEmpty())
        throw EDatabaseError(
            QStringLiteral("El proveedor %1 no sabe a qué tabla enviar los cambios.").arg(m_name));
    m_database.reopenIfLost();
    if (!isIdentifier(table) || m_database.columnsOf(table).isEmpty())
        throw EDatabaseError(QStringLiteral("La tabla \"%1\" no existe en %2.")
                                 .arg(table, m_database.description()));
    if (updates.isEmpty())
        return !progress || progress(0, 0);
    // With its company's approval on, or a date still to come, a write of a rule waits as a
    // proposal; the writer decided on it as on any write.
    const bool rules = table.compare(RuleRecord::table, Qt::CaseInsensitive) == 0;
    std::optional<PendingChanges> pending;
    QHash<int, bool> diverted;
    const auto divertsWrite = [&](const RowUpdate &update) {
        if (!rules)
            return false;
        if (!pending)
            pending.emplace(m_database);
        const int company = companyOf(update);
        auto known = diverted.constFind(company);
        if (known == diverted.constEnd())
            known = diverted.insert(
                company, pending->divertsWrites(company, m_database.effectiveFrom()));
        return known.value();
    };
    try {
        if (std::any_of(updates.cbegin(), updates.cend(), divertsWrite)) {
            // Proposals go one by one, beside the direct writes of companies that ask for none.
            Transaction transaction(m_database);
            qsizetype done = 0;
            QSet<QString> checked;
            for (const RowUpdate &update : updates) {
                if (divertsWrite(update)) {
                    pending->propose(update, m_database.effectiveFrom());
                    m_database.noteProposal();
                } else
                    applyOne(table, update, checked);
                // Stopped: the transaction rolls back as it goes.
                if (progress && !progress(++done, updates.size()))
                    return false;
            }
            transaction.commit();
            return true;
        }
        if (m_database.insertsRowsAtOnce()) {
            try {
                return applyAll(table, updates, progress, true);
            } catch (const BatchRefused &) {
                // Rolled back: told row by row below.
            }
        }
        return applyAll(table, updates, progress, false);
    } catch (const KeyTaken &taken) {
        // Read after the rollback: PostgreSQL reads nothing more in a transaction that failed.
        throw EDatabaseError(RepeatedRule::message(m_database, taken.key, updates),
            RepeatedRule::clashDetails(m_database, taken.key, RuleFault::RepeatedKey));
    } catch (const GuardRefused &refused) {
        throw EDatabaseError(Schema::guardRefusal(refused.code),
            refused.key ? RepeatedRule::clashDetails(
                m_database, *refused.key, *Schema::guardFault(refused.code), refused.replaced)
                        : QString());
    }
}

bool SqlProvider::applyAll(const QString &table, const QList<RowUpdate> &updates,
    const ApplyProgress &progress, bool inBatches)
{
    Transaction transaction(m_database);
    qsizetype done = 0;
    QSet<QString> checked;
    while (done < updates.size()) {
        const qsizetype run = inBatches ? insertionRun(updates, done) : 1;
        if (run > 1) {
            const Batch batch = insertRows(table, updates, done, run, checked, progress);
            if (batch == Batch::Stopped)
                return false;
            if (batch == Batch::Sent) {
                done += run;
                continue;
            }
        }
        for (const qsizetype end = done + run; done < end;) {
            applyOne(table, updates.at(done), checked);
            ++done;
            // Stopped: the transaction rolls back as it goes.
            if (progress && !progress(done, updates.size()))
                return false;
        }
    }
    transaction.commit();
    return true;
}

qsizetype SqlProvider::insertionRun(const QList<RowUpdate> &updates, qsizetype first) const
{
    const auto sameColumns = [](const RowUpdate &a, const RowUpdate &b) {
        if (a.fields.size() != b.fields.size())
            return false;
        for (qsizetype i = 0; i < a.fields.size(); ++i) {
            const UpdateField &left = a.fields.at(i);
            const UpdateField &right = b.fields.at(i);
            if (left.name != right.name || left.type != right.type
                || left.flags.testFlag(ProviderFlag::InUpdate)
                    != right.flags.testFlag(ProviderFlag::InUpdate))
                return false;
        }
        return true;
    };
    const RowUpdate &head = updates.at(first);
    if (head.kind != UpdateKind::Insert)
        return 1;
    qsizetype last = first + 1;
    while (last < updates.size() && last - first < SqlDialect::insertRowsAtOnce
        && updates.at(last).kind == UpdateKind::Insert && sameColumns(head, updates.at(last)))
        ++last;
    return last - first;
}

SqlProvider::Batch SqlProvider::insertRows(const QString &table, const QList<RowUpdate> &updates,
    qsizetype first, qsizetype count, QSet<QString> &checked, const ApplyProgress &progress)
{
    QList<Database::RowColumn> columns;
    for (const UpdateField &field : updates.at(first).fields)
        if (field.flags.testFlag(ProviderFlag::InUpdate))
            columns.append({ field.name, field.type });
    QList<QVariantList> rows;
    rows.reserve(count);
    for (qsizetype i = first; i < first + count; ++i) {
        const RowUpdate &update = updates.at(i);
        checkFields(table, update, checked);
        QVariantList values;
        values.reserve(columns.size());
        for (const UpdateField &field : update.fields)
            if (field.flags.testFlag(ProviderFlag::InUpdate))
                values << field.newValue;
        rows << values;
    }
    // Told row by row, as rows sent one by one are: a stop leaves the batch unsent.
    for (qsizetype i = first; i < first + count; ++i)
        if (progress && !progress(i + 1, updates.size()))
            return Batch::Stopped;
    try {
        return m_database.insertRows(table, columns, rows) ? Batch::Sent : Batch::Unsent;
    } catch (const SqlError &) {
        throw BatchRefused {};
    }
}

void SqlProvider::checkFields(const QString &table, const RowUpdate &update, QSet<QString> &checked)
{
    const QStringList columns = m_database.columnsOf(table);
    for (const UpdateField &field : update.fields) {
        if (checked.contains(field.name))
            continue;
        if (!isIdentifier(field.name) || !columns.contains(field.name, Qt::CaseInsensitive))
            throw EDatabaseError(
                QStringLiteral("El campo \"%1\" no existe en la tabla %2.").arg(field.name, table));
        checked.insert(field.name);
    }
    // SQLite would keep the character and hand it to every program that reads the text back,
    // PostgreSQL refuse it in words about its driver's statement. Old values are only compared.
    if (update.kind != UpdateKind::Delete)
        for (const UpdateField &field : update.fields)
            if (field.type == FieldType::String
                && (update.kind == UpdateKind::Insert || field.changed)
                && field.newValue.toString().contains(QChar(u'\0')))
                throw EDatabaseError(
                    QStringLiteral("El campo %1 de la tabla %2 tiene un carácter nulo (U+0000), "
                                   "que no se puede guardar. No se guardó nada.")
                        .arg(field.name, table));
}

void SqlProvider::applyOne(const QString &table, const RowUpdate &update, QSet<QString> &checked)
{
    checkFields(table, update, checked);

    QString text;
    QList<ParamValue> params;
    auto marker
        = [&params](const QString &prefix, const UpdateField &field, const QVariant &value) {
              const QString name = prefix + field.name;
              params.append({ name, field.type, value });
              return u':' + name;
          };
    // A row is found by the old values of its where-fields; a null one matches only null. A row
    // with a key is found by the key alone once lockByKey() has compared the rest.
    auto whereClause = [&](QString &into) {
        if (const QString byKey = lockByKey(table, update); !byKey.isEmpty()) {
            into += byKey;
            for (const UpdateField &field : update.fields)
                if (isKey(table, update, field))
                    params.append(oldValueParam(field));
            return;
        }
        QStringList conditions;
        for (const UpdateField &field : update.fields) {
            if (!field.flags.testFlag(ProviderFlag::InWhere))
                continue;
            conditions << (field.oldValue.isNull() ? field.name + QStringLiteral(" IS NULL")
                                                   : field.name + QStringLiteral(" = ")
                        + marker(QStringLiteral("OLD_"), field, field.oldValue));
        }
        if (conditions.isEmpty())
            throw EDatabaseError(
                QStringLiteral("No se puede identificar el registro de la tabla %1: "
                               "ningún campo sirve para buscarlo.")
                    .arg(table));
        into += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    };

    switch (update.kind) {
    case UpdateKind::Insert: {
        QStringList names;
        QStringList markers;
        for (const UpdateField &field : update.fields) {
            if (!field.flags.testFlag(ProviderFlag::InUpdate))
                continue;
            names << field.name;
            markers << marker(QStringLiteral("NEW_"), field, field.newValue);
        }
        if (names.isEmpty())
            return;
        text
            = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(table, names.join(QStringLiteral(", ")), markers.join(QStringLiteral(", ")));
        break;
    }
    case UpdateKind::Modify: {
        QStringList assignments;
        for (const UpdateField &field : update.fields)
            if (field.changed && field.flags.testFlag(ProviderFlag::InUpdate))
                assignments << field.name + QStringLiteral(" = ")
                        + marker(QStringLiteral("NEW_"), field, field.newValue);
        if (assignments.isEmpty())
            return;
        text
            = QStringLiteral("UPDATE %1 SET %2").arg(table, assignments.join(QStringLiteral(", ")));
        whereClause(text);
        break;
    }
    case UpdateKind::Delete:
        text = QStringLiteral("DELETE FROM %1").arg(table);
        whereClause(text);
        break;
    }

    const std::shared_ptr<PreparedStatement> statement = m_database.prepare(text);
    try {
        m_database.execute(*statement, params);
    } catch (const SqlError &error) {
        // The database's own refusal of the rule, known by its code and told in this version's
        // words, as the user reads it before posting.
        if (Schema::guardFault(error.guardCode()))
            throw GuardRefused { error.guardCode(), RepeatedRule::keyWritten(table, update),
                RepeatedRule::keyReplaced(table, update) };
        if (error.kind() != SqlError::Kind::UniqueViolation)
            throw;
        if (const std::optional<RuleKey> rule = RepeatedRule::keyWritten(table, update))
            throw KeyTaken { *rule };
        // Name the key the user typed, so it can be corrected.
        QStringList key;
        const SchemaTable *known = Schema::table(table);
        for (const UpdateField &field : update.fields) {
            const bool inKey = known ? known->primaryKey.contains(field.name, Qt::CaseInsensitive)
                                     : field.flags.testFlag(ProviderFlag::InKey);
            const QVariant &value = update.kind == UpdateKind::Insert || field.changed
                ? field.newValue
                : field.oldValue;
            if (inKey)
                key << QStringLiteral("%1 = %2").arg(field.name, describeValue(value, field.type));
        }
        throw EDatabaseError(QStringLiteral("Ya existe un registro en %1 con %2.")
                                 .arg(table, key.join(QStringLiteral(", "))));
    }
    const int affected = statement->rowsAffected();
    statement->finish();
    if (update.kind != UpdateKind::Insert && affected == 0)
        throw ERowChanged(conflictMessage);
}

// Flags on the update win as a whole: once any field is flagged InKey, the schema's primary key is
// ignored. A table with neither has no key, and lockByKey() then returns an empty text.
bool SqlProvider::isKey(const QString &table, const RowUpdate &update, const UpdateField &field)
{
    const bool flagged = std::any_of(update.fields.cbegin(), update.fields.cend(),
        [](const UpdateField &candidate) { return candidate.flags.testFlag(ProviderFlag::InKey); });
    if (flagged)
        return field.flags.testFlag(ProviderFlag::InKey);
    const SchemaTable *known = Schema::table(table);
    return known && known->primaryKey.contains(field.name, Qt::CaseInsensitive);
}

// Used for both the locking SELECT and the write that follows it, so the two look for the key with
// the same name, type and value.
ParamValue SqlProvider::oldValueParam(const UpdateField &field)
{
    return { QStringLiteral("OLD_") + field.name, typeAsRead(field.oldValue, field.type),
        field.oldValue };
}

QString SqlProvider::lockByKey(const QString &table, const RowUpdate &update)
{
    QStringList keyConditions;
    QStringList whereNames;
    QList<const UpdateField *> whereFields;
    QList<ParamValue> keyParams;
    for (const UpdateField &field : update.fields) {
        if (isKey(table, update, field)) {
            if (field.oldValue.isNull())
                return {};
            keyConditions << field.name + QStringLiteral(" = :OLD_") + field.name;
            keyParams << oldValueParam(field);
        }
        if (field.flags.testFlag(ProviderFlag::InWhere)) {
            whereNames << field.name;
            whereFields << &field;
        }
    }
    if (keyConditions.isEmpty() || whereNames.isEmpty())
        return {};
    const QString key = QStringLiteral(" WHERE ") + keyConditions.join(QStringLiteral(" AND "));
    const QString text = QStringLiteral("SELECT %1 FROM %2%3%4")
                             .arg(whereNames.join(QStringLiteral(", ")), table, key,
                                 m_database.dialect().lockRowsClause());

    const std::shared_ptr<PreparedStatement> statement = m_database.prepare(text);
    m_database.execute(*statement, keyParams);
    if (!statement->described) {
        statement->columns = describe(*statement, text, m_database.dialect());
        statement->described = true;
    }
    QVarLengthArray<FieldType, 16> types;
    for (const ColumnDescription &column : std::as_const(statement->columns))
        types.append(column.type);
    QList<QVariant> cells;
    int rows = 0;
    while (statement->next() && rows < 2) {
        cells.resize(types.size());
        statement->readRow(cells.data(), types.constData(), types.size(), m_database.dialect());
        ++rows;
    }
    statement->finish();
    // Not a key after all: the where-fields alone tell the rows apart.
    if (rows > 1)
        return {};
    if (rows == 0)
        throw ERowChanged(conflictMessage);
    for (qsizetype i = 0; i < whereFields.size(); ++i)
        if (!sameAsRead(whereFields.at(i)->oldValue, cells.at(i)))
            throw ERowChanged(conflictMessage);
    return key;
}
