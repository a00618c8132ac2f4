/*
 * Turns typed criteria into an SQL condition with bound parameters. buildQbeClause matches each
 * criterion with a known field and hands it to a Builder, which sends it on by type: text to
 * addText, a bare day to addDay, numbers and dates with a time to a direct comparison. Typed
 * values go through marker, which stores a parameter and returns its placeholder, so the order of
 * those calls fixes the numbering. finish joins the conditions and adds the leading keyword. Input
 * that does not fit raises an exception, and then no clause is returned at all.
 */
#include "QbeClause.h"

#include "Exceptions.h"
#include "TextFunctions.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <limits>

namespace {

// Field names cannot be bound as parameters and go into the SQL as they are, so names that would
// need quoting or a qualifier are turned away: COD_1 passes, 1COD and T.COD do not.
bool isPlainIdentifier(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(name).hasMatch();
}

QString typeName(FieldType type)
{
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
        return QStringLiteral("un número entero");
    case FieldType::Float:
        return QStringLiteral("un número");
    case FieldType::DateTime:
        return QStringLiteral("una fecha");
    case FieldType::Blob:
        return QStringLiteral("un dato binario");
    case FieldType::String:
        break;
    }
    return QStringLiteral("un texto");
}

bool isTextOnly(QbeOperator op)
{
    return op == QbeOperator::StartsWith || op == QbeOperator::Contains;
}

// Makes the typed text match literally inside a LIKE pattern: 50% becomes 50\%% for StartsWith and
// %50\%% for Contains. It relies on the ESCAPE clause that addText writes after the pattern.
QString likePattern(const QString &value, QbeOperator op)
{
    QString escaped = value;
    // The backslash has to go first, otherwise the ones added before % and _ would be doubled as
    // well.
    escaped.replace(u'\\', QLatin1String("\\\\"))
        .replace(u'%', QLatin1String("\\%"))
        .replace(u'_', QLatin1String("\\_"));
    return op == QbeOperator::StartsWith ? escaped + u'%' : u'%' + escaped + u'%';
}

class Builder {
public:
    explicit Builder(const QbeOptions &options)
        : m_options(options)
    { }

    // The number comes from the parameters already held, so the first is QBE_1. Each call adds a
    // parameter; a placeholder needed twice must be kept by the caller, not asked for again.
    QString marker(FieldType type, const QVariant &value)
    {
        const QString name = QStringLiteral("QBE_%1").arg(m_clause.params.size() + 1);
        m_clause.params.append({ name, type, value });
        return u':' + name;
    }

    // It never returns, so number and dateTime can go on after the call as if the value were good.
    // The texts go in with a single arg call, which leaves a %2 typed by the user as it is.
    [[noreturn]] void refuse(const QbeField &field, const QString &value) const
    {
        throw EConvertError(
            QStringLiteral("El valor \"%1\" no sirve para el campo %2: debe ser %3.")
                .arg(cutForMessage(value), label(field), typeName(field.type)));
    }

    static QString label(const QbeField &field)
    {
        return field.label.isEmpty() ? field.name : field.label;
    }

    QVariant number(const QbeField &field, const QString &text) const
    {
        bool ok = false;
        if (field.type == FieldType::Float) {
            QString normalized = text;
            // A decimal comma is taken as a point, so 3,5 gives 3.5. There is no thousands
            // separator: 1.234,5 turns into 1.234.5 and is refused.
            normalized.replace(u',', u'.');
            const double value = QLocale::c().toDouble(normalized, &ok);
            if (!ok)
                refuse(field, text);
            return value;
        }
        // Parsed in 64 bits so that the range check sees the real number: 40000 fits an Integer
        // but is refused for a SmallInt. After the check the cast to int cannot lose anything.
        const qlonglong value = QLocale::c().toLongLong(text, &ok);
        const qlonglong low
            = field.type == FieldType::SmallInt ? -32768 : std::numeric_limits<int>::min();
        const qlonglong high
            = field.type == FieldType::SmallInt ? 32767 : std::numeric_limits<int>::max();
        if (!ok || value < low || value > high)
            refuse(field, text);
        return int(value);
    }

    // A typed date, with or without a time. `wholeDay` tells the caller it named a day.
    QDateTime dateTime(const QbeField &field, const QString &text, bool *wholeDay) const
    {
        const QString dateFormat = m_options.dateFormat.trimmed().isEmpty()
            ? QStringLiteral("dd/MM/yyyy")
            : m_options.dateFormat.trimmed();
        // fromString has to match the whole text, so a time without seconds fails the first format
        // and passes the second, and a bare day fails both and is parsed below.
        for (const QString &timeFormat :
            { QStringLiteral(" HH:mm:ss"), QStringLiteral(" HH:mm") }) {
            const QDateTime value = QDateTime::fromString(text, dateFormat + timeFormat);
            if (value.isValid()) {
                *wholeDay = false;
                return value;
            }
        }
        const QDate day = QDate::fromString(text, dateFormat);
        if (!day.isValid())
            refuse(field, text);
        *wholeDay = true;
        // startOfDay gives the first moment that exists on that day, which is not midnight where a
        // clock change skips it.
        return day.startOfDay();
    }

    // Adds at most one condition. The null tests come first because they need no value.
    void add(const QbeField &field, const QbeCriterion &criterion)
    {
        const QString name = field.name;
        switch (criterion.op) {
        case QbeOperator::IsEmpty:
            m_conditions << name + QStringLiteral(" IS NULL");
            return;
        case QbeOperator::IsNotEmpty:
            m_conditions << name + QStringLiteral(" IS NOT NULL");
            return;
        default:
            break;
        }
        const QString value = criterion.value.trimmed();
        // This comes before the type checks, so a blank line on a Blob field is skipped and raises
        // no error.
        if (value.isEmpty())
            return;
        if (field.type == FieldType::Blob)
            throw EConvertError(
                QStringLiteral("El campo %1 no se puede consultar por valor.").arg(label(field)));
        if (isTextOnly(criterion.op) && field.type != FieldType::String)
            throw EConvertError(
                QStringLiteral("\"%1\" sólo se aplica a campos de texto; %2 no lo es.")
                    .arg(qbeOperatorText(criterion.op), label(field)));

        if (field.type == FieldType::String) {
            // Passes the value as typed, not the trimmed copy, because addText keeps leading
            // blanks.
            addText(field, criterion.op, criterion.value);
            return;
        }
        if (field.type == FieldType::DateTime) {
            bool wholeDay = false;
            const QDateTime start = dateTime(field, value, &wholeDay);
            // A bare day stands for all its moments and needs a range; a typed time is compared as
            // one exact moment.
            if (wholeDay) {
                addDay(field, criterion.op, start);
                return;
            }
            m_conditions << name + comparison(criterion.op) + marker(field.type, start);
            return;
        }
        m_conditions << name + comparison(criterion.op) + marker(field.type, number(field, value));
    }

    // With no conditions the text stays empty, without a lone WHERE. Otherwise it starts with a
    // blank so that it can follow a statement directly, as in " WHERE A = :QBE_1 AND B IS NULL".
    QbeClause finish()
    {
        if (!m_conditions.isEmpty())
            m_clause.text = (m_options.statementHasWhere ? QStringLiteral(" AND ")
                                                         : QStringLiteral(" WHERE "))
                + m_conditions.join(QStringLiteral(" AND "));
        return m_clause;
    }

private:
    // Whatever is not listed reads as equality. Only Equal gets that far, since add and addText
    // deal with the null tests and the text matches before calling this.
    static QString comparison(QbeOperator op)
    {
        switch (op) {
        case QbeOperator::NotEqual:
            return QStringLiteral(" <> ");
        case QbeOperator::Less:
            return QStringLiteral(" < ");
        case QbeOperator::LessOrEqual:
            return QStringLiteral(" <= ");
        case QbeOperator::Greater:
            return QStringLiteral(" > ");
        case QbeOperator::GreaterOrEqual:
            return QStringLiteral(" >= ");
        default:
            break;
        }
        return QStringLiteral(" = ");
    }

    void addText(const QbeField &field, QbeOperator op, const QString &typed)
    {
        // Leading blanks may be part of a fixed-width code; trailing ones never are.
        QString value = typed;
        // add has already dropped values made only of blanks, so some text is left after this
        // loop.
        while (!value.isEmpty() && value.back().isSpace())
            value.chop(1);
        const bool caseless = m_options.upperCase;
        const QString column = caseless ? QStringLiteral("UPPER(%1)").arg(field.name) : field.name;
        // In caseless mode the database upper-cases both sides, so column and value follow the
        // same rules. UPPER leaves the \, % and _ of a pattern unchanged.
        auto bound = [&](const QString &text) {
            const QString placeholder = marker(FieldType::String, text);
            return caseless ? QStringLiteral("UPPER(%1)").arg(placeholder) : placeholder;
        };
        if (isTextOnly(op)) {
            // ESCAPE names the backslash used by likePattern; not all databases treat it as the
            // escape character by default. The SQL receives a single backslash between the quotes.
            m_conditions << column + QStringLiteral(" LIKE ") + bound(likePattern(value, op))
                    + QStringLiteral(" ESCAPE '\\'");
            return;
        }
        m_conditions << column + comparison(op) + bound(value);
    }

    // Compares against a whole day as the range from its start up to, but not including, the start
    // of the next, so a row stamped 18:30 still counts as that day. For the 5th, "<=" becomes
    // "before the 6th" and ">" becomes "from the 6th on"; "<" and ">=" need only the start of the
    // 5th.
    void addDay(const QbeField &field, QbeOperator op, const QDateTime &start)
    {
        // Steps by calendar date, not by 24 hours, because a day with a clock change is shorter or
        // longer.
        const QDateTime next = start.date().addDays(1).startOfDay();
        const QString &name = field.name;
        switch (op) {
        case QbeOperator::Equal: {
            // Kept in a variable because C++ does not fix the order in which arguments are
            // evaluated; with both marker calls inside arg, the two parameters could swap numbers.
            const QString from = marker(field.type, start);
            m_conditions << QStringLiteral("(%1 >= %2 AND %1 < %3)")
                                .arg(name, from, marker(field.type, next));
            return;
        }
        case QbeOperator::NotEqual: {
            const QString from = marker(field.type, start);
            // The parentheses matter once finish joins conditions: AND binds tighter than OR and
            // would otherwise take only the second half.
            m_conditions << QStringLiteral("(%1 < %2 OR %1 >= %3)")
                                .arg(name, from, marker(field.type, next));
            return;
        }
        case QbeOperator::Less:
        case QbeOperator::GreaterOrEqual:
            m_conditions << name + comparison(op) + marker(field.type, start);
            return;
        case QbeOperator::LessOrEqual:
            m_conditions << name + QStringLiteral(" < ") + marker(field.type, next);
            return;
        case QbeOperator::Greater:
            m_conditions << name + QStringLiteral(" >= ") + marker(field.type, next);
            return;
        default:
            return;
        }
    }

    QbeOptions m_options;
    QbeClause m_clause;
    QStringList m_conditions;
};

} // namespace

// Equal has to stay first: the criteria dialog starts and resets each line at index 0.
QList<QbeOperator> qbeOperators()
{
    return { QbeOperator::Equal, QbeOperator::NotEqual, QbeOperator::Less, QbeOperator::LessOrEqual,
        QbeOperator::Greater, QbeOperator::GreaterOrEqual, QbeOperator::StartsWith,
        QbeOperator::Contains, QbeOperator::IsEmpty, QbeOperator::IsNotEmpty };
}

// Texts for the user, also quoted in an error of Builder::add. The SQL signs come from
// Builder::comparison, so wording can change here without touching the statement.
QString qbeOperatorText(QbeOperator op)
{
    switch (op) {
    case QbeOperator::Equal:
        return QStringLiteral("=");
    case QbeOperator::NotEqual:
        return QStringLiteral("<>");
    case QbeOperator::Less:
        return QStringLiteral("<");
    case QbeOperator::LessOrEqual:
        return QStringLiteral("<=");
    case QbeOperator::Greater:
        return QStringLiteral(">");
    case QbeOperator::GreaterOrEqual:
        return QStringLiteral(">=");
    case QbeOperator::StartsWith:
        return QStringLiteral("Empieza por");
    case QbeOperator::Contains:
        return QStringLiteral("Contiene");
    case QbeOperator::IsEmpty:
        return QStringLiteral("Está vacío");
    case QbeOperator::IsNotEmpty:
        return QStringLiteral("No está vacío");
    }
    return {};
}

bool qbeOperatorTakesValue(QbeOperator op)
{
    return op != QbeOperator::IsEmpty && op != QbeOperator::IsNotEmpty;
}

QbeClause buildQbeClause(
    const QList<QbeField> &fields, const QList<QbeCriterion> &criteria, const QbeOptions &options)
{
    Builder builder(options);
    // Conditions and parameters follow the order of the criteria. Two lines on the same field give
    // two conditions, and both must hold.
    for (const QbeCriterion &criterion : criteria) {
        const QbeField *field = nullptr;
        for (const QbeField &candidate : fields)
            if (candidate.name.compare(criterion.fieldName, Qt::CaseInsensitive) == 0) {
                field = &candidate;
                break;
            }
        // Checked before the value is looked at, so an unknown field raises the error even when
        // its line is blank.
        if (!field || !isPlainIdentifier(field->name))
            throw EDatabaseError(QStringLiteral("El campo \"%1\" no se puede consultar.")
                                     .arg(cutForMessage(criterion.fieldName)));
        builder.add(*field, criterion);
    }
    return builder.finish();
}
