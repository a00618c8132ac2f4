// The faces a report is drawn with: a family the listings' layouts name resolves to the
// installed face of the same metrics, in every style, for measuring and for drawing alike,
// whatever other faces the machine's font configuration offers for that name.

#include "ReportFonts.h"
#include "ReportObjects.h"

#include <QFontInfo>
#include <QtTest>

namespace {

ReportFont reportFont(const QString &family, bool bold, bool italic)
{
    ReportFont font;
    font.family = family;
    font.sizePt = 8;
    font.bold = bold;
    font.italic = italic;
    return font;
}

} // namespace

class TestReportFonts : public QObject {
    Q_OBJECT

private slots:
    void familiesResolveToTheirFaceOfTheSameMetrics_data();
    void familiesResolveToTheirFaceOfTheSameMetrics();
};

void TestReportFonts::familiesResolveToTheirFaceOfTheSameMetrics_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<QString>("face");

    const QString sans = QStringLiteral("Liberation Sans");
    QTest::newRow("Arial is drawn with Liberation Sans")
        << QStringLiteral("Arial") << false << false << sans;
    QTest::newRow("bold Arial is drawn with bold Liberation Sans")
        << QStringLiteral("Arial") << true << false << sans;
    QTest::newRow("italic Arial is drawn with italic Liberation Sans")
        << QStringLiteral("Arial") << false << true << sans;
    QTest::newRow("bold italic Arial is drawn with bold italic Liberation Sans")
        << QStringLiteral("Arial") << true << true << sans;
    QTest::newRow("Arial written in capitals is the same family")
        << QStringLiteral("ARIAL") << false << false << sans;
    QTest::newRow("Times New Roman is drawn with Liberation Serif") << QStringLiteral(
        "Times New Roman") << false << false << QStringLiteral("Liberation Serif");
    QTest::newRow("Courier New is drawn with Liberation Mono")
        << QStringLiteral("Courier New") << false << false << QStringLiteral("Liberation Mono");
    QTest::newRow("an installed family without a stand-in is drawn as named")
        << QStringLiteral("DejaVu Sans") << false << false << QStringLiteral("DejaVu Sans");
}

void TestReportFonts::familiesResolveToTheirFaceOfTheSameMetrics()
{
    QFETCH(QString, family);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(QString, face);
    const ReportFont font = reportFont(family, bold, italic);
    TextMeasurer measurer;
    const TextMeasurer::Metrics &metrics = measurer.metrics(font);
    // The painter asks for the same font at the scale of its device.
    const QFont drawn = toQFont(font, font.sizePt * 3.5);

    for (const QFont &qfont : { metrics.font, drawn }) {
        // Asked for by name, so that no font configuration picks another face for the family...
        QCOMPARE(qfont.family(), face);
        // ...and found installed.
        const QFontInfo resolved(qfont);
        QCOMPARE(resolved.family(), face);
        QCOMPARE(resolved.bold(), bold);
        QCOMPARE(resolved.italic(), italic);
    }
    // Text measures as in the face itself, asked for by its own name.
    const QString text = QStringLiteral("INDUSTRIAS ANDINAS DEL VALLE S.A.S. 900123456");
    const TextMeasurer::Metrics &own = measurer.metrics(reportFont(face, bold, italic));
    QCOMPARE(measurer.widthMm(metrics, text), measurer.widthMm(own, text));
    QCOMPARE(metrics.lineSpacingMm, own.lineSpacingMm);
}

QTEST_MAIN(TestReportFonts)
#include "tst_reportfonts.moc"
