/*
 * Writes images with writePngFile and checks them against Qt's own PNG writer. Each row's image is
 * saved by both writers, both results are decoded by Qt's reader, and the pixels must match. The
 * failure test expects false, a message naming the path and, for a null image, no file left
 * behind. Output goes to one temporary folder, where the rows overwrite the same out.png.
 */
#include "PngFile.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

class TestPngFile : public QObject {
    Q_OBJECT
private slots:
    void readsBackAsQtWouldWriteIt_data();
    void readsBackAsQtWouldWriteIt();
    void refusesWhatItCannotWrite();

private:
    QTemporaryDir m_dir;
};

namespace {
// Channels wrap at 256, so colours differ across the image: pixel (40, 0) has red 280 & 0xff = 24,
// blue 40 and alpha 120.
QImage sample(QSize size, QImage::Format format)
{
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                qRgba((x * 7 + y) & 0xff, (y * 13) & 0xff, (x ^ y) & 0xff, (x * 3 + y * 5) & 0xff));
    return image.convertToFormat(format);
}

// Both sides end up in ARGB32, so a comparison sees pixels and not the format the reader chose. A
// failed load gives a null image.
QImage readBack(const QByteArray &bytes)
{
    QImage image;
    image.loadFromData(bytes, "PNG");
    return image.convertToFormat(QImage::Format_ARGB32);
}
} // namespace

void TestPngFile::readsBackAsQtWouldWriteIt_data()
{
    QTest::addColumn<QImage>("image");
    // Opaque and translucent colour, premultiplied or not, a grey and an indexed image, a
    // single pixel and a width whose rows are not a multiple of four bytes.
    QTest::newRow("opaque") << sample({ 715, 513 }, QImage::Format_RGB32);
    QTest::newRow("alpha") << sample({ 64, 40 }, QImage::Format_ARGB32);
    QTest::newRow("premultiplied") << sample({ 33, 17 }, QImage::Format_ARGB32_Premultiplied);
    QTest::newRow("grey") << sample({ 31, 9 }, QImage::Format_Grayscale8);
    QTest::newRow("indexed")
        << sample({ 20, 20 }, QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8);
    QTest::newRow("one pixel") << sample({ 1, 1 }, QImage::Format_RGB32);
    // Three pixels of three bytes make 9 bytes, which QImage pads to 12 per row.
    QTest::newRow("odd width") << sample({ 3, 5 }, QImage::Format_RGB888);
}

void TestPngFile::readsBackAsQtWouldWriteIt()
{
    QFETCH(QImage, image);
    const QString path = m_dir.filePath(QStringLiteral("out.png"));
    QString error;
    QVERIFY2(writePngFile(image, path, error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QImage ours = readBack(file.readAll());

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&buffer, "PNG"));
    const QImage qts = readBack(buffer.data());

    // Two failed loads would compare equal as null images; the size check rules that out.
    QCOMPARE(ours.size(), image.size());
    QCOMPARE(ours, qts);
}

void TestPngFile::refusesWhatItCannotWrite()
{
    QString error;
    const QString missingFolder = m_dir.filePath(QStringLiteral("no/such/folder/out.png"));
    QVERIFY(!writePngFile(sample({ 4, 4 }, QImage::Format_RGB32), missingFolder, error));
    QVERIFY2(error.contains(missingFolder), qPrintable(error));

    error.clear();
    const QString path = m_dir.filePath(QStringLiteral("empty.png"));
    QVERIFY(!writePngFile(QImage(), path, error));
    QVERIFY2(error.contains(path), qPrintable(error));
    QVERIFY(!QFile::exists(path));
}

QTEST_MAIN(TestPngFile)
#include "tst_pngfile.moc"
