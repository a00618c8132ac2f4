#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <span>
#include <vector>

// How a filtered column's values compare.
enum class FilterColumnType { Number, Text, DateTime };

struct FilterColumn {
    int index = -1; // position of the column's value in a row
    FilterColumnType type = FilterColumnType::Text;
    bool ignoreTrailingBlanks = false; // fixed-width text: "C" equals "C   "
};

// A client-side filter expression over the values of one row:
//   comparisons  field = <> < <= > >= value   (or value op field)
//   field IS NULL, field IS NOT NULL
//   AND, OR, NOT, parentheses
// Values are numbers (12, -3.5) or quoted text ('O''Brien': a doubled quote is one quote).
// Field names and keywords compare without regard to case; a name may be bracketed
// ([name]). A comparison with a null value is false (so NOT of it is true); an empty text
// counts as null. Text compares as text (case matters), numbers as numbers, date-times as
// date-times (literals dd/MM/yyyy [hh:mm[:ss]] or ISO 8601).
//
// A pure value: parse, bind to columns, then match rows. Every error raises EDatabaseError
// quoting the expression.
class FilterExpression {
public:
    FilterExpression() = default; // empty: every row matches

    static FilterExpression parse(const QString &text);

    const QString &text() const { return m_text; }
    bool isEmpty() const { return m_root < 0; }
    QStringList fieldNames() const; // as written, in order of appearance, no repeats

    // Gives every field name a column; nullopt for a name that is not a usable field.
    using Resolver = std::function<std::optional<FilterColumn>(const QString &name)>;
    void bind(const Resolver &resolver);
    bool isBound() const { return m_bound; }

    // True when the row passes. Requires bind(); `values` is indexed by FilterColumn::index.
    bool matches(std::span<const QVariant> values) const;

    static constexpr int maximumNesting = 200;

private:
    enum class Kind { And, Or, Not, Compare, IsNull, IsNotNull };
    enum class Operator { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };
    struct Node {
        Kind kind = Kind::And;
        std::vector<int> children;
        QString fieldName;
        Operator op = Operator::Equal;
        QString literalText;
        bool literalIsNumber = false;
        FilterColumn column;
        double number = 0;
        QDateTime dateTime;
    };
    friend class FilterParser;

    bool evaluate(int node, std::span<const QVariant> values) const;
    bool compare(const Node &node, const QVariant &value) const;

    QString m_text;
    std::vector<Node> m_nodes;
    int m_root = -1;
    bool m_bound = false;
};
