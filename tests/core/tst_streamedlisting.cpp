// Listings written as they come, for any number of lines: an aligned table that measures its
// first rows only, and a JSON object written member by member.

#include "AlignedRows.h"
#include "StreamedJson.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Both writers are given an open buffer, so a test can look at the bytes between calls and tell
// what is held back from what is already written.
class TestStreamedListing : public QObject {
    Q_OBJECT
private slots:
    void aTableOfFewRowsIsAlignedWhole();
    void rowsPastTheMeasuredOnesKeepTheirWidths();
    void rowsAreWrittenOnceMeasured();
    void aStreamedObjectIsWrittenAsADocumentWouldBe_data();
    void aStreamedObjectIsWrittenAsADocumentWouldBe();
};

void TestStreamedListing::aTableOfFewRowsIsAlignedWhole()
{
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    // Three rows are fewer than the ten to be measured, so the table holds them all and the buffer
    // stays empty until flush.
    AlignedRows table(output, 10);
    table.add({ QStringLiteral("línea"), QStringLiteral("estado"), QStringLiteral("detalle") });
    table.add({ QStringLiteral("2"), QStringLiteral("rechazada"), QStringLiteral("uno\ndos") });
    table.add({ QStringLiteral("30"), QStringLiteral("nueva"), QString() });
    QCOMPARE(output.data(), QByteArray());
    table.flush();
    // Widths count characters, not UTF-8 bytes: "línea" takes 5 and "rechazada" 9, and a gap of
    // two puts the next columns at 7 and 18. The line break inside a cell becomes a space, which
    // keeps a record on one line, and the empty last cell leaves no trailing spaces.
    QCOMPARE(QString::fromUtf8(output.data()),
        QStringLiteral("línea  estado     detalle\n"
                       "2      rechazada  uno dos\n"
                       "30     nueva\n"));
}

void TestStreamedListing::rowsPastTheMeasuredOnesKeepTheirWidths()
{
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    AlignedRows table(output, 2);
    table.add({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    table.add({ QStringLiteral("aa"), QStringLiteral("b"), QStringLiteral("c") });
    // Too late to be measured: the second column is 1 wide, so "bbbb" is written whole and pushes
    // "c" to the right, while "a" is still padded to 2.
    table.add({ QStringLiteral("a"), QStringLiteral("bbbb"), QStringLiteral("c") });
    table.flush();
    QCOMPARE(QString::fromUtf8(output.data()),
        QStringLiteral("a   b  c\n"
                       "aa  b  c\n"
                       "a   bbbb  c\n"));
}

void TestStreamedListing::rowsAreWrittenOnceMeasured()
{
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    AlignedRows table(output, 2);
    table.add({ QStringLiteral("a") });
    QCOMPARE(output.data(), QByteArray());
    // The second row completes the measuring, so this add writes both rows; the third goes out at
    // once, with no flush.
    table.add({ QStringLiteral("b") });
    QCOMPARE(output.data(), QByteArray("a\nb\n"));
    table.add({ QStringLiteral("c") });
    QCOMPARE(output.data(), QByteArray("a\nb\nc\n"));
}

void TestStreamedListing::aStreamedObjectIsWrittenAsADocumentWouldBe_data()
{
    QTest::addColumn<QJsonArray>("items");
    QTest::newRow("an empty array") << QJsonArray();
    // Covers an empty array inside an object, a null, quotes and a line break to escape, a
    // fraction, and nesting deep enough to show wrong indentation.
    QTest::newRow("items of every kind") << QJsonArray {
        QJsonObject { { QStringLiteral("línea"), 2 }, { QStringLiteral("cambios"), QJsonArray {} },
            { QStringLiteral("nota"), QJsonValue() } },
        QStringLiteral("texto \"entre comillas\"\n"), 3.5, true,
        QJsonArray { 1, QJsonObject { { QStringLiteral("a"), QJsonArray { 2 } } } }
    };
}

void TestStreamedListing::aStreamedObjectIsWrittenAsADocumentWouldBe()
{
    QFETCH(QJsonArray, items);
    // Members in the order a document sorts them, so that the texts compare.
    const QJsonObject whole { { QStringLiteral("a"), 1 }, { QStringLiteral("b"), items },
        { QStringLiteral("c"), QJsonObject { { QStringLiteral("d"), QStringLiteral("e") } } },
        { QStringLiteral("f"), QJsonValue() } };

    QBuffer output;
    output.open(QIODevice::WriteOnly);
    StreamedJson json(output);
    QCOMPARE(output.data(), QByteArray());
    json.member(u"a", 1);
    json.beginArray(u"b");
    for (const QJsonValue &item : std::as_const(items))
        json.item(item);
    json.endArray();
    json.member(u"c", whole.value(QStringLiteral("c")));
    json.member(u"f", QJsonValue());
    json.finish();

    // The whole text is compared, down to the line break that an indented document ends with.
    QCOMPARE(QString::fromUtf8(output.data()),
        QString::fromUtf8(QJsonDocument(whole).toJson(QJsonDocument::Indented)));
}

QTEST_GUILESS_MAIN(TestStreamedListing)
#include "tst_streamedlisting.moc"
