/*
 * Tests how memo text with bracketed expressions is split into segments and put together again
 * with values. Parsing knows neither datasets nor bands: it sorts what is in the brackets by its
 * form, and a resolver passed in later supplies the values. The table checks both steps for one
 * text at a time, and a random test covers the rule they share: whatever gets no value reads back
 * exactly as it was written.
 */
#include "ReportExpression.h"

#include <QRandomGenerator>
#include <QtTest>

using Kind = TextSegment::Kind;

namespace {
// A compact picture of the parse: one entry per segment, "kind:detail".
QStringList describe(const ParsedText &parsed)
{
    QStringList result;
    // The kinds that carry a name show it, so a wrong split is seen in the comparison. Unknown
    // segments show their source text with its brackets, unlike fields, which show the parts
    // found.
    for (const auto &segment : parsed.segments) {
        switch (segment.kind) {
        case Kind::Literal:
            result.append("text:" + segment.text);
            break;
        case Kind::DataField:
            result.append("field:" + segment.dataSet + "|" + segment.name);
            break;
        case Kind::Variable:
            result.append("var:" + segment.name);
            break;
        case Kind::PageNumber:
            result.append("page");
            break;
        case Kind::Date:
            result.append("date");
            break;
        case Kind::Time:
            result.append("time");
            break;
        case Kind::Count:
            result.append("count:" + segment.name);
            break;
        case Kind::Unknown:
            result.append("unknown:" + segment.text);
            break;
        }
    }
    return result;
}

// Stands in for a report with one field, one variable and one band. An empty optional means "no
// answer", and the text is then shown as written; names are compared with their case.
std::optional<QString> resolver(const TextSegment &segment)
{
    switch (segment.kind) {
    case Kind::DataField:
        if (segment.dataSet == QLatin1String("Qry") && segment.name == QLatin1String("NOM"))
            return QStringLiteral("ACME");
        return std::nullopt;
    case Kind::Variable:
        if (segment.name == QLatin1String("gStCodUsua"))
            return QStringLiteral("ADMIN");
        return std::nullopt;
    case Kind::PageNumber:
        return QStringLiteral("3");
    case Kind::Date:
        return QStringLiteral("07/03/2024");
    case Kind::Time:
        return QStringLiteral("14:05:09");
    case Kind::Count:
        if (segment.name == QLatin1String("MasterData1"))
            return QStringLiteral("12");
        return std::nullopt;
    // Literal and unknown segments have no value to look up: they print their own text.
    default:
        return std::nullopt;
    }
}
} // namespace

class TestReportExpression : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void segmentsKeepTheirSource();
    void constantTextNeedsNoResolving();
    void anyTextComesBackWhole();
};

// Gives for each text the expected segments, in the notation of describe, and the result with the
// answers of resolver.
void TestReportExpression::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("segments");
    QTest::addColumn<QString>("resolved");

    QTest::newRow("plain text") << "Concepto" << QStringList { "text:Concepto" } << "Concepto";
    // No segment at all, rather than one empty literal.
    QTest::newRow("empty text") << "" << QStringList {} << "";
    QTest::newRow("quoted field") << "[Qry.\"NOM\"]" << QStringList { "field:Qry|NOM" } << "ACME";
    QTest::newRow("field with text around it")
        << "NIT: [Qry.\"NOM\"]!" << QStringList { "text:NIT: ", "field:Qry|NOM", "text:!" }
        << "NIT: ACME!";
    QTest::newRow("unquoted field") << "[Qry.NOM]" << QStringList { "field:Qry|NOM" } << "ACME";
    // Inside quotes a closing bracket belongs to the name and does not end the expression. The
    // resolver has no such field, so the text also comes back with its quotes.
    QTest::newRow("quoted field name with blanks and a bracket")
        << "[Qry.\"Nombre ]raro\"]" << QStringList { "field:Qry|Nombre ]raro" }
        << "[Qry.\"Nombre ]raro\"]";
    QTest::newRow("blanks inside the brackets")
        << "[ Qry . \"NOM\" ]" << QStringList { "field:Qry|NOM" } << "ACME";
    QTest::newRow("variable") << "Usuario: [gStCodUsua]"
                              << QStringList { "text:Usuario: ", "var:gStCodUsua" }
                              << "Usuario: ADMIN";
    // Parsed as a variable with the case it has; the resolver knows gStCodUsua and does not answer
    // to this spelling.
    QTest::newRow("variable name keeps its case")
        << "[gstcodusua]" << QStringList { "var:gstcodusua" } << "[gstcodusua]";
    QTest::newRow("page number") << "Página: [PAGE#]" << QStringList { "text:Página: ", "page" }
                                 << "Página: 3";
    // Unlike variable names, the built-in words are recognised in any case. The blanks between the
    // expressions remain as literals of their own.
    QTest::newRow("built-ins in any case")
        << "[page#] [Date] [time]" << QStringList { "page", "text: ", "date", "text: ", "time" }
        << "3 07/03/2024 14:05:09";
    QTest::newRow("count of a band")
        << "Cantidad de registros: [COUNT(MasterData1)]"
        << QStringList { "text:Cantidad de registros: ", "count:MasterData1" }
        << "Cantidad de registros: 12";
    QTest::newRow("count with blanks")
        << "[count ( MasterData1 )]" << QStringList { "count:MasterData1" } << "12";
    // The form is right, so it is parsed as a count; that the band does not exist comes out when
    // resolving.
    QTest::newRow("count of an unknown band shows as written")
        << "[COUNT(Nada)]" << QStringList { "count:Nada" } << "[COUNT(Nada)]";
    QTest::newRow("unknown field shows as written")
        << "[Qry.\"OTRO\"]" << QStringList { "field:Qry|OTRO" } << "[Qry.\"OTRO\"]";
    QTest::newRow("arithmetic is unknown") << "[1+2]" << QStringList { "unknown:[1+2]" } << "[1+2]";
    // Brackets without an expression still make a segment of their own, which splits the text
    // around them in two.
    QTest::newRow("empty brackets are unknown")
        << "a[]b" << QStringList { "text:a", "unknown:[]", "text:b" } << "a[]b";
    QTest::newRow("blank brackets are unknown")
        << "[  ]" << QStringList { "unknown:[  ]" } << "[  ]";
    QTest::newRow("count without a band is unknown")
        << "[COUNT()]" << QStringList { "unknown:[COUNT()]" } << "[COUNT()]";
    QTest::newRow("field without a name is unknown")
        << "[Qry.]" << QStringList { "unknown:[Qry.]" } << "[Qry.]";
    QTest::newRow("empty quoted field is unknown")
        << "[Qry.\"\"]" << QStringList { "unknown:[Qry.\"\"]" } << "[Qry.\"\"]";
    // A name cannot start with a digit, so this is not taken as a field even though the rest has
    // the right form.
    QTest::newRow("dataset must be a name")
        << "[1Qry.\"NOM\"]" << QStringList { "unknown:[1Qry.\"NOM\"]" } << "[1Qry.\"NOM\"]";
    // With no closing bracket there is no expression, and the text before and after the bracket
    // stays in one literal.
    QTest::newRow("an opening bracket without its close stays text")
        << "Total [PAGE#" << QStringList { "text:Total [PAGE#" } << "Total [PAGE#";
    QTest::newRow("a lone closing bracket stays text")
        << "a]b[PAGE#]" << QStringList { "text:a]b", "page" } << "a]b3";
    // The second opening bracket drops the first attempt: "[a " turns into text and parsing starts
    // again at "[PAGE#]".
    QTest::newRow("a bracket interrupted by another starts again there")
        << "[a [PAGE#]" << QStringList { "text:[a ", "page" } << "[a 3";
    // The inner pair is the expression and the outer brackets are text around it, so page 3 prints
    // as "[3]".
    QTest::newRow("doubled brackets")
        << "[[PAGE#]]" << QStringList { "text:[", "page", "text:]" } << "[3]";
    // The quote never ends, so the bracket after NOM counts as part of the name and the expression
    // has no close.
    QTest::newRow("an unterminated quote leaves the rest as text")
        << "[Qry.\"NOM]" << QStringList { "text:[Qry.\"NOM]" } << "[Qry.\"NOM]";
    QTest::newRow("only brackets") << "[[[" << QStringList { "text:[[[" } << "[[[";
    // Nothing stands between the two, so no empty literal appears there: 3 and 3 give "33".
    QTest::newRow("several expressions in a row")
        << "[PAGE#][PAGE#]" << QStringList { "page", "page" } << "33";
    // Letters outside ASCII are allowed in a name. The resolver does not know this one, hence the
    // unchanged text.
    QTest::newRow("accented variable name") << "[año]" << QStringList { "var:año" } << "[año]";
    QTest::newRow("line breaks stay")
        << "uno\n[PAGE#]" << QStringList { "text:uno\n", "page" } << "uno\n3";
}

void TestReportExpression::parse()
{
    QFETCH(QString, text);
    QFETCH(QStringList, segments);
    QFETCH(QString, resolved);

    const ParsedText parsed = parseReportText(text);
    // The segments are checked before the result, because a wrong split could still give the right
    // text when nothing is resolved.
    QCOMPARE(describe(parsed), segments);
    QCOMPARE(resolveReportText(parsed, resolver), resolved);
}

void TestReportExpression::segmentsKeepTheirSource()
{
    // Whatever the resolver cannot answer comes back exactly as written.
    const QString text = QStringLiteral("[ Qry . \"X\" ] [gStNada] [COUNT( B )] [PAGE#]");
    // The empty resolver answers nothing, not even the page number. The odd blanks show that the
    // source text is kept, and not rebuilt from the parsed names.
    QCOMPARE(resolveReportText(parseReportText(text), {}), text);
}

void TestReportExpression::constantTextNeedsNoResolving()
{
    QVERIFY(parseReportText("Concepto").isConstant());
    // An unknown expression counts as constant, since no resolver can change what it prints; the
    // open bracket at the end is plain text.
    QVERIFY(parseReportText("[1+2] y [").isConstant());
    QVERIFY(!parseReportText("Página [PAGE#]").isConstant());
}

void TestReportExpression::anyTextComesBackWhole()
{
    // Whatever the text, parsing loses nothing: unresolved, it reads back exactly as written.
    QRandomGenerator random(20240307);
    // The characters are those the parser treats specially, plus the letters of COUNT and PAGE, so
    // that random texts often come close to a valid expression. The fixed seed above repeats the
    // same texts in each run, so a failure can be reproduced.
    const QString alphabet = QStringLiteral("[]\"().# aZ_9ñ\nCOUNTPAGE");
    for (int round = 0; round < 5000; ++round) {
        QString text;
        // The upper bound is exclusive: lengths run from 0 to 23, which includes the empty text.
        const int length = random.bounded(0, 24);
        for (int i = 0; i < length; ++i)
            text += alphabet.at(random.bounded(alphabet.size()));
        QCOMPARE(resolveReportText(parseReportText(text), {}), text);
    }
}

QTEST_MAIN(TestReportExpression)
#include "tst_reportexpression.moc"
