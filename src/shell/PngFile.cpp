#include "PngFile.h"

#include "Exceptions.h"
#include "ReplacingFile.h"

#include <QByteArray>

#include <png.h>

#include <csetjmp>

namespace {

void appendToBuffer(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

void flushNothing(png_structp)
{ }

// libpng reports failures by long jump: nothing here may need a destructor between the jump's
// set-up and its target, hence the plain C shape of this function. `rows` is RGB32 or ARGB32:
// its rows go to the encoder as they are, the encoder dropping the unused byte and swapping
// blue and red, so no converted copy of the image is made.
bool encode(const QImage &rows, bool alpha, QByteArray *out, const char **failure)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        *failure = "no hay memoria para el codificador de PNG.";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        *failure = "el codificador de PNG falló.";
        return false;
    }
    png_set_write_fn(png, out, appendToBuffer, flushNothing);
    // Row filters cost more than they save on a screen's flat areas; level 1 keeps the file small.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(rows.width()), png_uint_32(rows.height()), 8,
        alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    // A pixel 0xAARRGGBB lies in memory as B, G, R, A.
    png_set_bgr(png);
    if (!alpha)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < rows.height(); ++y)
        png_write_row(png, rows.constScanLine(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool writePngFile(const QImage &image, const QString &fileName, QString &error)
{
    if (image.isNull()) {
        error = QStringLiteral("No se puede escribir %1: la imagen está vacía.").arg(fileName);
        return false;
    }
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "pixels are handed over in little-endian order");
    const bool alpha = image.hasAlphaChannel();
    // A screenshot is RGB32 already; anything else is converted once.
    const QImage rows = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QByteArray encoded;
    const char *failure = nullptr;
    if (!encode(rows, alpha, &encoded, &failure)) {
        error = QStringLiteral("No se puede escribir %1: %2")
                    .arg(fileName, QString::fromUtf8(failure));
        return false;
    }
    try {
        replaceFileWith(fileName, encoded);
    } catch (const Exception &failure) {
        error = failure.message();
        return false;
    }
    return true;
}
