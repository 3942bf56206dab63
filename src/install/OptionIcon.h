#pragma once

#include <QImage>
#include <QString>

// Writes picture as an icon file: the bitmap's transparent colour (its bottom-left pixel, as the
// bitmaps of the catalogue are drawn) becomes transparent, a picture larger than an icon may be
// is scaled down to 256 pixels. The file is replaced as a whole or not at all. false with the
// path and the cause in error when it cannot be written.
bool Bitmap_To_Icon(const QImage& picture, const QString& fileName, QString& error);
