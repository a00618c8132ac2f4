#pragma once

#include <QImage>
#include <QString>

// Writes `image` to `fileName` as PNG, pixel for pixel what QImage::save would write (colour
// images as 8-bit RGB, or RGBA when the image has an alpha channel), with fast compression and
// no row filters: a screenshot is written in about half of Qt's time. The file is written
// beside its target and renamed over it (ReplacingFile): only a regular file is replaced, and a
// failure leaves the old one as it was. False, with `error` set to a message naming the file
// and the system's reason, when it cannot be written.
bool writePngFile(const QImage &image, const QString &fileName, QString &error);
