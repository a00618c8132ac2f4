#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The expressions a memo's text may hold, each in square brackets:
//
//   [dataset."field"]   a field of a dataset's current row (also [dataset.field])
//   [name]              a report variable, or a value the report's value handler supplies
//   [PAGE#]             the page number, from 1
//   [DATE], [TIME]      when the report run started
//   [COUNT(band)]       the master blocks of band printed so far
//
// PAGE#, DATE, TIME and COUNT are recognised in any letter case; dataset, field, variable and
// band names are kept exactly as written.
//
// Parsing never fails. An expression runs from a '[' to the next ']' outside double quotes and
// may not contain another '[' (which then starts the expression instead). Whatever is not a
// complete expression stays literal text: a '[' without its ']', a lone ']'. A complete
// expression of any other form ("[1+2]", "[]", "[COUNT()]") is Unknown and is shown as
// written, brackets included; so is a known form that cannot be resolved (an unknown dataset,
// field or band, an unanswered undeclared name).

struct TextSegment {
    enum class Kind { Literal, DataField, Variable, PageNumber, Date, Time, Count, Unknown };

    Kind kind = Kind::Literal;
    QString text; // Literal: the text; otherwise the expression as written
    QString dataSet; // DataField
    QString name; // DataField: field; Variable: variable; Count: band

    friend bool operator==(const TextSegment &, const TextSegment &) = default;
};

class ParsedText {
public:
    QList<TextSegment> segments;

    bool isConstant() const; // literal text only: resolving gives the same every time
};

ParsedText parseReportText(const QString &text);

// Gives the text of an expression segment, or nothing when it cannot be resolved.
using SegmentResolver = std::function<std::optional<QString>(const TextSegment &segment)>;

// Joins the literal text and the resolved expressions; what does not resolve is shown as
// written.
QString resolveReportText(const ParsedText &text, const SegmentResolver &resolver);
