#pragma once

#include "DataProvider.h"

#include <QList>
#include <QString>

// Query by example: the criteria a user typed, turned into a clause for a dataset's statement.
// Pure: no widgets, no database.

enum class QbeOperator {
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    StartsWith, // text fields only
    Contains, // text fields only
    IsEmpty, // null; takes no value
    IsNotEmpty, // not null; takes no value
};

// The operators in the order the criteria entry offers them, and the words it shows.
QList<QbeOperator> qbeOperators();
QString qbeOperatorText(QbeOperator op);
bool qbeOperatorTakesValue(QbeOperator op);

// A field the criteria may name: its name in the statement, its type, and what the user reads.
struct QbeField {
    QString name;
    FieldType type = FieldType::String;
    QString label; // empty: the name
};

// One line of the criteria entry. A line whose operator takes a value and whose value is empty
// (after trimming) is left out.
struct QbeCriterion {
    QString fieldName;
    QbeOperator op = QbeOperator::Equal;
    QString value;
};

struct QbeOptions {
    bool statementHasWhere = false; // criteria join with " AND " instead of " WHERE "
    bool upperCase = false; // text compares without regard to letter case
    QString dateFormat; // how dates are typed; empty: "dd/MM/yyyy"
};

// The clause and the values it binds: the text names each value as :QBE_1, :QBE_2... in order.
struct QbeClause {
    QString text; // empty when no line has a criterion
    QList<ParamValue> params; // names without the colon
};

// Builds the clause. Field names reach the text only as given in `fields` (and only when
// they are plain identifiers); values only as parameters. Raises EDatabaseError for a field
// not in `fields` (or not a plain identifier), EConvertError with a message naming the field
// for a value that does not fit its type, or an operator that does not apply to it.
QbeClause buildQbeClause(const QList<QbeField> &fields, const QList<QbeCriterion> &criteria,
    const QbeOptions &options = {});
