/*
 * Parses a filter text such as "[Code] = 'A' AND Price > 5" into a tree of nodes and tests rows
 * against it. tokenize() cuts the text into tokens, FilterParser turns them into nodes by
 * recursive descent, and nodes refer to their children by index in one vector. bind() must follow
 * parse(): it resolves field names to columns and converts the literals once, so that matches()
 * need not parse them again for each row. Syntax errors come out of parse(), unknown fields and
 * unfit literals out of bind().
 */
#include "FilterExpression.h"

#include "Exceptions.h"
#include "TextFunctions.h"
#include "ValueText.h"

#include <QLocale>

namespace {

// isComparison() tests a range, so the six comparison kinds must stay together, with Equal first
// and GreaterOrEqual last.
enum class TokenKind {
    End,
    Identifier,
    Number,
    Text,
    LeftParen,
    RightParen,
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    And,
    Or,
    Not,
    Is,
    Null,
};

// The text of a quoted literal or bracketed name is held without its delimiters. The position
// counts from 0, and messages add 1.
struct Token {
    TokenKind kind = TokenKind::End;
    QString text;
    qsizetype position = 0;
};

[[noreturn]] void fail(const QString &expression, const QString &reason)
{
    throw EDatabaseError(QStringLiteral("Invalid filter expression \"%1\": %2")
                             .arg(cutForMessage(expression), reason));
}

bool isIdentifierStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isIdentifierPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Makes one pass from left to right and ends the list with an End token, which the parser needs in
// order to stop. Keywords are recognised in any letter case, but only outside brackets, so a field
// called Not can be written [Not].
std::vector<Token> tokenize(const QString &text)
{
    std::vector<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token token;
        token.position = i;
        if (isIdentifierStart(c)) {
            const qsizetype start = i;
            while (i < n && isIdentifierPart(text.at(i)))
                ++i;
            token.text = text.mid(start, i - start);
            const QString upper = token.text.toUpper();
            if (upper == u"AND")
                token.kind = TokenKind::And;
            else if (upper == u"OR")
                token.kind = TokenKind::Or;
            else if (upper == u"NOT")
                token.kind = TokenKind::Not;
            else if (upper == u"IS")
                token.kind = TokenKind::Is;
            else if (upper == u"NULL")
                token.kind = TokenKind::Null;
            else
                token.kind = TokenKind::Identifier;
        } else if (c == u'[') {
            const qsizetype close = text.indexOf(u']', i + 1);
            if (close < 0)
                fail(text, QStringLiteral("missing ']' after position %1").arg(i + 1));
            token.kind = TokenKind::Identifier;
            // Blanks are trimmed at both ends of the name but kept inside it: [ Unit Price ] names
            // the field Unit Price.
            token.text = text.mid(i + 1, close - i - 1).trimmed();
            if (token.text.isEmpty())
                fail(text, QStringLiteral("empty field name at position %1").arg(i + 1));
            i = close + 1;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && text.at(i + 1).isDigit())) {
            const qsizetype start = i;
            while (i < n && text.at(i).isDigit())
                ++i;
            if (i < n && text.at(i) == u'.') {
                ++i;
                while (i < n && text.at(i).isDigit())
                    ++i;
            }
            if (i < n && (text.at(i) == u'e' || text.at(i) == u'E')) {
                // Looks ahead with j and moves i only if a digit follows, so in 5e the e is left
                // over and the test below reports a malformed number.
                qsizetype j = i + 1;
                if (j < n && (text.at(j) == u'+' || text.at(j) == u'-'))
                    ++j;
                if (j < n && text.at(j).isDigit()) {
                    i = j;
                    while (i < n && text.at(i).isDigit())
                        ++i;
                }
            }
            // Without this, 12abc would be read as the number 12 followed by a name.
            if (i < n && isIdentifierPart(text.at(i)))
                fail(text, QStringLiteral("malformed number at position %1").arg(start + 1));
            token.kind = TokenKind::Number;
            token.text = text.mid(start, i - start);
        } else if (c == u'\'') {
            QString value;
            ++i;
            bool closed = false;
            while (i < n) {
                if (text.at(i) == u'\'') {
                    // Two quotes in a row stand for one and do not end the text: 'it''s' gives
                    // it's.
                    if (i + 1 < n && text.at(i + 1) == u'\'') {
                        value += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += text.at(i++);
            }
            if (!closed)
                fail(text,
                    QStringLiteral("quoted text opened at position %1 is not closed")
                        .arg(token.position + 1));
            token.kind = TokenKind::Text;
            token.text = value;
        } else {
            ++i;
            const QChar next = i < n ? text.at(i) : QChar();
            switch (c.unicode()) {
            case u'(':
                token.kind = TokenKind::LeftParen;
                break;
            case u')':
                token.kind = TokenKind::RightParen;
                break;
            case u'=':
                token.kind = TokenKind::Equal;
                break;
            case u'<':
                if (next == u'>') {
                    token.kind = TokenKind::NotEqual;
                    ++i;
                } else if (next == u'=') {
                    token.kind = TokenKind::LessOrEqual;
                    ++i;
                } else {
                    token.kind = TokenKind::Less;
                }
                break;
            case u'>':
                if (next == u'=') {
                    token.kind = TokenKind::GreaterOrEqual;
                    ++i;
                } else {
                    token.kind = TokenKind::Greater;
                }
                break;
            case u'-':
                // A sign belongs to the number right after it.
                if (i < n && (text.at(i).isDigit() || text.at(i) == u'.')) {
                    // The sign goes in as a number token of its own, and the digits right after it
                    // are joined to it on the next round, so -5 ends as one token placed at the
                    // minus. In "- 5" the blank makes the sign an error.
                    tokens.push_back(
                        Token { TokenKind::Number, QStringLiteral("-"), token.position });
                    continue;
                }
                [[fallthrough]];
            default:
                fail(text,
                    QStringLiteral("unexpected '%1' at position %2")
                        .arg(c)
                        .arg(token.position + 1));
            }
            token.text = text.mid(token.position, i - token.position);
        }
        // Glue a pending sign to its number.
        if (token.kind == TokenKind::Number && !tokens.empty()
            && tokens.back().kind == TokenKind::Number && tokens.back().text == u"-") {
            tokens.back().text += token.text;
            continue;
        }
        tokens.push_back(std::move(token));
    }
    tokens.push_back(Token { TokenKind::End, QString(), n });
    return tokens;
}

bool isComparison(TokenKind kind)
{
    return kind >= TokenKind::Equal && kind <= TokenKind::GreaterOrEqual;
}

QString describe(const Token &token)
{
    if (token.kind == TokenKind::End)
        return QStringLiteral("end of expression");
    if (token.kind == TokenKind::Text)
        return QStringLiteral("'%1' at position %2")
            .arg(cutForMessage(token.text), QString::number(token.position + 1));
    return QStringLiteral("\"%1\" at position %2")
        .arg(cutForMessage(token.text), QString::number(token.position + 1));
}

} // namespace

// Has one method per precedence level: OR binds loosest, then AND, then NOT, then a comparison or
// a group in parentheses. Each returns the index of its node, and children are added before their
// parent. "a = 1 OR b = 2 AND c = 3" gives nodes 0 to 2 for the comparisons, 3 for And over 1 and
// 2, and 4 for Or over 0 and 3. The text and the target are held by reference, so both must
// outlive the parser.
class FilterParser {
public:
    FilterParser(const QString &text, FilterExpression &target)
        : m_text(text)
        , m_tokens(tokenize(text))
        , m_target(target)
    { }

    // A blank text leaves m_root untouched, and matches() accepts every row while it is negative.
    // Tokens left after a full expression are an error, such as the last ) in "a = 1)".
    void run()
    {
        if (peek().kind == TokenKind::End)
            return;
        m_target.m_root = parseOr(0);
        if (peek().kind != TokenKind::End)
            fail(m_text, QStringLiteral("unexpected %1").arg(describe(peek())));
    }

private:
    using Kind = FilterExpression::Kind;
    using Node = FilterExpression::Node;

    const Token &peek() const { return m_tokens[m_position]; }
    // Taking End is allowed only where the caller then fails, since the next peek() would read
    // past the last token.
    const Token &take() { return m_tokens[m_position++]; }

    // Hands out an index, since pointers into the vector would go stale when it grows.
    int add(Node node)
    {
        m_target.m_nodes.push_back(std::move(node));
        return int(m_target.m_nodes.size()) - 1;
    }

    // Depth counts parentheses and NOTs, not the length of AND or OR chains. The limit bounds the
    // recursion of the parser and, through the depth of the tree, that of evaluate().
    void enter(int depth)
    {
        if (depth > FilterExpression::maximumNesting)
            fail(m_text,
                QStringLiteral("nested more than %1 levels deep")
                    .arg(FilterExpression::maximumNesting));
    }

    int parseOr(int depth)
    {
        enter(depth);
        Node node;
        node.kind = Kind::Or;
        node.children.push_back(parseAnd(depth));
        while (peek().kind == TokenKind::Or) {
            take();
            node.children.push_back(parseAnd(depth));
        }
        // A single operand is passed up as it is, so a plain comparison gets no Or node around it;
        // parseAnd() does the same.
        return node.children.size() == 1 ? node.children.front() : add(std::move(node));
    }

    int parseAnd(int depth)
    {
        Node node;
        node.kind = Kind::And;
        node.children.push_back(parseNot(depth));
        while (peek().kind == TokenKind::And) {
            take();
            node.children.push_back(parseNot(depth));
        }
        return node.children.size() == 1 ? node.children.front() : add(std::move(node));
    }

    // NOT takes only the next operand: "NOT a = 1 AND b = 2" reads as (NOT a = 1) AND b = 2.
    // Repeated NOTs nest, each one level deeper.
    int parseNot(int depth)
    {
        if (peek().kind == TokenKind::Not) {
            take();
            enter(depth + 1);
            Node node;
            node.kind = Kind::Not;
            node.children.push_back(parseNot(depth + 1));
            return add(std::move(node));
        }
        return parsePrimary(depth);
    }

    int parsePrimary(int depth)
    {
        if (peek().kind == TokenKind::LeftParen) {
            take();
            const int inner = parseOr(depth + 1);
            if (peek().kind != TokenKind::RightParen)
                fail(m_text, QStringLiteral("expected ')' instead of %1").arg(describe(peek())));
            take();
            return inner;
        }
        const Token left = take();
        if (left.kind != TokenKind::Identifier && left.kind != TokenKind::Number
            && left.kind != TokenKind::Text)
            fail(m_text,
                QStringLiteral("expected a field, a value or '(' instead of %1")
                    .arg(describe(left)));

        Node node;
        // IS works on field names only and NOT comes after it. "a = NULL" is refused further down,
        // because Null is no value token.
        if (peek().kind == TokenKind::Is) {
            take();
            if (left.kind != TokenKind::Identifier)
                fail(m_text, QStringLiteral("IS NULL needs a field name before it"));
            node.kind = Kind::IsNull;
            if (peek().kind == TokenKind::Not) {
                take();
                node.kind = Kind::IsNotNull;
            }
            if (take().kind != TokenKind::Null)
                fail(m_text, QStringLiteral("expected NULL after IS"));
            node.fieldName = left.text;
            return add(std::move(node));
        }

        const Token op = take();
        if (!isComparison(op.kind))
            fail(m_text,
                QStringLiteral("expected a comparison after %1 instead of %2")
                    .arg(describe(left), describe(op)));
        const Token right = take();
        if (right.kind != TokenKind::Identifier && right.kind != TokenKind::Number
            && right.kind != TokenKind::Text)
            fail(m_text,
                QStringLiteral("expected a field or a value instead of %1").arg(describe(right)));

        const bool leftIsField = left.kind == TokenKind::Identifier;
        const bool rightIsField = right.kind == TokenKind::Identifier;
        // Equal flags mean two fields or two values, and a node has room for one column and one
        // literal only.
        if (leftIsField == rightIsField)
            fail(m_text,
                QStringLiteral(
                    "a comparison needs a field on one side and a value on the other, near %1")
                    .arg(describe(left)));

        node.kind = Kind::Compare;
        node.op = toOperator(op.kind);
        const Token &field = leftIsField ? left : right;
        const Token &value = leftIsField ? right : left;
        if (!leftIsField)
            node.op = mirrored(node.op);
        node.fieldName = field.text;
        // The literal stays as written until bind() knows the column's type. The flag records that
        // it was not quoted, which matters for date columns.
        node.literalText = value.text;
        node.literalIsNumber = value.kind == TokenKind::Number;
        return add(std::move(node));
    }

    static FilterExpression::Operator toOperator(TokenKind kind)
    {
        using Op = FilterExpression::Operator;
        switch (kind) {
        case TokenKind::NotEqual:
            return Op::NotEqual;
        case TokenKind::Less:
            return Op::Less;
        case TokenKind::LessOrEqual:
            return Op::LessOrEqual;
        case TokenKind::Greater:
            return Op::Greater;
        case TokenKind::GreaterOrEqual:
            return Op::GreaterOrEqual;
        // Only Equal gets here, because parsePrimary() has already refused tokens that are no
        // comparison.
        default:
            return Op::Equal;
        }
    }

    // 5 < x is x > 5.
    static FilterExpression::Operator mirrored(FilterExpression::Operator op)
    {
        using Op = FilterExpression::Operator;
        switch (op) {
        case Op::Less:
            return Op::Greater;
        case Op::LessOrEqual:
            return Op::GreaterOrEqual;
        case Op::Greater:
            return Op::Less;
        case Op::GreaterOrEqual:
            return Op::LessOrEqual;
        default:
            return op;
        }
    }

    const QString &m_text;
    std::vector<Token> m_tokens;
    std::size_t m_position = 0;
    FilterExpression &m_target;
};

// The text is kept because bind() quotes it in its errors.
FilterExpression FilterExpression::parse(const QString &text)
{
    FilterExpression expression;
    expression.m_text = text;
    FilterParser(text, expression).run();
    return expression;
}

// Names differing only in letter case appear once, in the spelling of the first node that has
// them. And, Or and Not nodes carry no name and are skipped.
QStringList FilterExpression::fieldNames() const
{
    QStringList names;
    for (const Node &node : m_nodes) {
        if (!node.fieldName.isEmpty() && !names.contains(node.fieldName, Qt::CaseInsensitive))
            names.append(node.fieldName);
    }
    return names;
}

// Gives each leaf its column and converts its literal to the column's type. It throws at the first
// one that does not fit, leaving later nodes without a column, so the expression must then be
// bound again before use.
void FilterExpression::bind(const Resolver &resolver)
{
    for (Node &node : m_nodes) {
        if (node.kind != Kind::Compare && node.kind != Kind::IsNull && node.kind != Kind::IsNotNull)
            continue;
        const std::optional<FilterColumn> column = resolver(node.fieldName);
        if (!column)
            throw EDatabaseError(QStringLiteral("Filter expression \"%1\" names no field '%2'")
                                     .arg(cutForMessage(m_text), cutForMessage(node.fieldName)));
        node.column = *column;
        if (node.kind != Kind::Compare)
            continue;
        switch (column->type) {
        case FilterColumnType::Number: {
            bool ok = false;
            // Read in the C locale, so the point is the decimal mark whatever the user's settings.
            // Quoted numbers work too: Price > '5' equals Price > 5.
            node.number = QLocale::c().toDouble(node.literalText.trimmed(), &ok);
            if (!ok)
                throw EDatabaseError(QStringLiteral(
                    "Filter expression \"%1\": '%2' is not a number, and field '%3' holds numbers")
                                         .arg(cutForMessage(m_text),
                                             cutForMessage(node.literalText), node.fieldName));
            break;
        }
        case FilterColumnType::DateTime: {
            // A bare number is refused for a date column without trying to parse it; dates must be
            // quoted.
            std::optional<QDateTime> value
                = node.literalIsNumber ? std::nullopt : ValueText::parseDateTime(node.literalText);
            if (!value)
                throw EDatabaseError(QStringLiteral(
                    "Filter expression \"%1\": '%2' is not a date and time, and field '%3' holds them")
                                         .arg(cutForMessage(m_text),
                                             cutForMessage(node.literalText), node.fieldName));
            node.dateTime = *value;
            break;
        }
        case FilterColumnType::Text:
            // The literal is trimmed once here and the row's text in compare(), so 'AB' equals a
            // padded 'AB  '.
            if (column->ignoreTrailingBlanks)
                node.literalText = ValueText::withoutTrailingBlanks(node.literalText);
            break;
        }
    }
    m_bound = true;
}

// The span must reach every column index the resolver gave out; indexes are not checked against
// it.
bool FilterExpression::matches(std::span<const QVariant> values) const
{
    return m_root < 0 || evaluate(m_root, values);
}

// And and Or stop at the first child that settles the result. There is no third, unknown value: a
// comparison with null is false, so for a null a, "NOT a = 1" is true while "a <> 1" is false.
bool FilterExpression::evaluate(int index, std::span<const QVariant> values) const
{
    const Node &node = m_nodes[std::size_t(index)];
    switch (node.kind) {
    case Kind::And:
        for (int child : node.children) {
            if (!evaluate(child, values))
                return false;
        }
        return true;
    case Kind::Or:
        for (int child : node.children) {
            if (evaluate(child, values))
                return true;
        }
        return false;
    case Kind::Not:
        return !evaluate(node.children.front(), values);
    case Kind::IsNull:
    case Kind::IsNotNull: {
        const QVariant &value = values[std::size_t(node.column.index)];
        bool isNull = value.isNull();
        // An empty text counts as null too. The comparison of two flags below then turns the
        // answer round for IS NOT NULL.
        if (!isNull && node.column.type == FilterColumnType::Text
            && value.typeId() == QMetaType::QString)
            isNull = value.toString().isEmpty();
        return isNull == (node.kind == Kind::IsNull);
    }
    case Kind::Compare:
        return compare(node, values[std::size_t(node.column.index)]);
    }
    return false;
}

namespace {
template <class T> int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}
} // namespace

// Null, and a value that cannot be read as the column's type, fails every operator, <> included.
// Otherwise the value is ordered against the bound literal, and only the sign of that order
// counts.
bool FilterExpression::compare(const Node &node, const QVariant &value) const
{
    if (value.isNull())
        return false;
    int order = 0;
    switch (node.column.type) {
    case FilterColumnType::Number: {
        bool ok = false;
        // A number column can hold text; it is read in the C locale, like the literal in bind().
        const double number = value.typeId() == QMetaType::QString
            ? QLocale::c().toDouble(value.toString().trimmed(), &ok)
            : value.toDouble(&ok);
        if (!ok)
            return false;
        order = threeWay(number, node.number);
        break;
    }
    case FilterColumnType::DateTime: {
        // Date text that cannot be parsed turns into an invalid QDateTime, which the next test
        // refuses.
        const QDateTime dateTime = value.typeId() == QMetaType::QString
            ? ValueText::parseDateTime(value.toString()).value_or(QDateTime())
            : value.toDateTime();
        if (!dateTime.isValid())
            return false;
        order = threeWay(dateTime, node.dateTime);
        break;
    }
    case FilterColumnType::Text: {
        QString text = value.toString();
        if (node.column.ignoreTrailingBlanks)
            text = ValueText::withoutTrailingBlanks(text);
        // Text left empty is treated like null, so not even <> 'x' matches it.
        if (text.isEmpty())
            return false;
        // Compares by character code, so 'Z' comes before 'a' and, as text, '10' before '9'.
        order = text.compare(node.literalText, Qt::CaseSensitive);
        break;
    }
    }
    switch (node.op) {
    case Operator::Equal:
        return order == 0;
    case Operator::NotEqual:
        return order != 0;
    case Operator::Less:
        return order < 0;
    case Operator::LessOrEqual:
        return order <= 0;
    case Operator::Greater:
        return order > 0;
    case Operator::GreaterOrEqual:
        return order >= 0;
    }
    return false;
}
