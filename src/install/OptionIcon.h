#pragma once

#include <QImage>
#include <QString>

// Writes picture as an icon file: the bitmap's transparent colour (its bottom-left pixel, as the
// bitmaps of the catalogue are drawn) becomes transparent, a picture larger than an icon may be
// is scaled down to 256 pixels. The file is replaced as a whole or not at all. false with the
// path and the cause in error when it cannot be written.
bool Bitmap_To_Icon(const QImage& picture, const QString& fileName, QString& error);

// Writes the option's picture as fileName: ikona is the row's bytes, picture what they decode to.
// A row without bytes writes nothing. Bytes that are no picture write nothing either, so an earlier
// icon file stays; that is logged as a warning once per such picture in the run, not shown. false
// with the path and the cause in error when the file cannot be written.
bool WriteOptionIcon(const QByteArray& ikona, const QImage& picture, const QString& fileName, QString& error);

// Loads the icon file fileName into bitmap: a picture of the icon's width and height on white,
// the icon drawn at its top-left corner. false with the path and the cause in error (a missing,
// empty or corrupt file); bitmap unchanged then.
bool Icon_To_Bitmap(QImage& bitmap, const QString& fileName, QString& error);
// A picture as the catalogue's ikona holds it: the bytes of a BMP file.
QByteArray BitmapBytes(const QImage& bitmap);
