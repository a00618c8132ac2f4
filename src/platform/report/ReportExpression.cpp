/*
 * Splits memo text into literal and expression segments, and later joins them again with the
 * expressions replaced by their values. parseReportText() finds the brackets and classify()
 * decides what each bracketed piece is; neither knows any data. resolveReportText() gets values
 * through a callback, so one parsed text can be resolved again for each row.
 */
#include "ReportExpression.h"

#include <QRegularExpression>

namespace {

bool isIdentifier(QStringView text)
{
    if (text.isEmpty() || !(text.front().isLetter() || text.front() == u'_'))
        return false;
    for (QChar c : text) {
        if (!(c.isLetterOrNumber() || c == u'_'))
            return false;
    }
    return true;
}

TextSegment classify(const QString &source)
{
    TextSegment segment;
    segment.text = source;
    segment.kind = TextSegment::Kind::Unknown;
    // Drops the two brackets, then the blanks inside them, so "[ DATE ]" counts as DATE; the
    // segment's text keeps the original spelling for showing it unresolved.
    const QString inner = source.mid(1, source.size() - 2).trimmed();

    // The reserved words are tested before isIdentifier(), because DATE and TIME are valid
    // identifiers too and would otherwise become variables.
    if (inner.compare(u"PAGE#", Qt::CaseInsensitive) == 0) {
        segment.kind = TextSegment::Kind::PageNumber;
    } else if (inner.compare(u"DATE", Qt::CaseInsensitive) == 0) {
        segment.kind = TextSegment::Kind::Date;
    } else if (inner.compare(u"TIME", Qt::CaseInsensitive) == 0) {
        segment.kind = TextSegment::Kind::Time;
    } else if (isIdentifier(inner)) {
        segment.kind = TextSegment::Kind::Variable;
        segment.name = inner;
    } else {
        static const QRegularExpression count(QStringLiteral(R"re(^COUNT\s*\(\s*([\w]+)\s*\)$)re"),
            QRegularExpression::CaseInsensitiveOption
                | QRegularExpression::UseUnicodePropertiesOption);
        static const QRegularExpression field(
            QStringLiteral(R"re(^([\w]+)\s*\.\s*(?:"([^"]+)"|([\w]+))$)re"),
            QRegularExpression::UseUnicodePropertiesOption);
        // \w also accepts a leading digit, hence the extra isIdentifier() test on the band or
        // dataset name. For [customers."full name"] the dataset is customers and group 2 holds the
        // field; without quotes the field is in group 3.
        if (const auto match = count.match(inner);
            match.hasMatch() && isIdentifier(match.capturedView(1))) {
            segment.kind = TextSegment::Kind::Count;
            segment.name = match.captured(1);
        } else if (const auto match = field.match(inner);
                   match.hasMatch() && isIdentifier(match.capturedView(1))) {
            segment.kind = TextSegment::Kind::DataField;
            segment.dataSet = match.captured(1);
            segment.name = match.hasCaptured(2) ? match.captured(2) : match.captured(3);
        }
    }
    return segment;
}

// The index of the ']' closing the expression opened at `open`, or -1 when there is none or
// another '[' comes first.
qsizetype closingBracket(const QString &text, qsizetype open, qsizetype *nextOpen)
{
    // Brackets between quotes belong to a field name: in [t."a]b"] the first ']' is skipped and
    // the last one closes the expression.
    bool quoted = false;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && c == u']') {
            return i;
        } else if (!quoted && c == u'[') {
            *nextOpen = i;
            return -1;
        }
    }
    *nextOpen = -1;
    return -1;
}

} // namespace

bool ParsedText::isConstant() const
{
    // Unknown segments count as constant because they are shown as written. A text with no
    // segments is constant as well.
    for (const auto &segment : segments) {
        if (segment.kind != TextSegment::Kind::Literal
            && segment.kind != TextSegment::Kind::Unknown)
            return false;
    }
    return true;
}

ParsedText parseReportText(const QString &text)
{
    ParsedText parsed;
    QString literal;
    // Literal text is gathered across failed brackets and appended only before an expression or at
    // the end, so two literal segments never stand side by side.
    auto flushLiteral = [&] {
        if (!literal.isEmpty()) {
            parsed.segments.append({ TextSegment::Kind::Literal, literal, {}, {} });
            literal.clear();
        }
    };

    qsizetype position = 0;
    // For "a [b [c]" the first '[' is interrupted by the second, so "a " and "[b " join into one
    // literal and scanning resumes at "[c]", which becomes a variable. Position moves forward on
    // every pass, so the loop ends.
    while (position < text.size()) {
        const qsizetype open = text.indexOf(u'[', position);
        if (open < 0) {
            literal += QStringView(text).mid(position);
            break;
        }
        literal += QStringView(text).mid(position, open - position);
        qsizetype nextOpen = -1;
        const qsizetype close = closingBracket(text, open, &nextOpen);
        if (close < 0) {
            // Not an expression: the '[' stays literal and scanning goes on after it, or at the
            // '[' that interrupted it.
            const qsizetype resume = nextOpen >= 0 ? nextOpen : text.size();
            literal += QStringView(text).mid(open, resume - open);
            position = resume;
            continue;
        }
        flushLiteral();
        parsed.segments.append(classify(text.mid(open, close - open + 1)));
        position = close + 1;
    }
    flushLiteral();
    return parsed;
}

QString resolveReportText(const ParsedText &text, const SegmentResolver &resolver)
{
    if (text.segments.size() == 1 && text.segments.front().kind == TextSegment::Kind::Literal)
        return text.segments.front().text;
    QString result;
    for (const auto &segment : text.segments) {
        switch (segment.kind) {
        case TextSegment::Kind::Literal:
        case TextSegment::Kind::Unknown:
            result += segment.text;
            break;
        default:
            // An empty string from the resolver is a real value and prints nothing; only a missing
            // result, or having no resolver, shows the expression as written.
            result += resolver ? resolver(segment).value_or(segment.text) : segment.text;
            break;
        }
    }
    return result;
}
