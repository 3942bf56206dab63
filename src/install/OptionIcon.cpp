/*
 * Converts between the catalogue's option pictures and icon files on disk. A picture is masked,
 * scaled, encoded as ICO in memory, and written only if it differs from the file already there.
 * Icons are read back onto a white RGB picture, and BitmapBytes encodes a picture as BMP bytes for
 * storage.
 */
#include "OptionIcon.h"

#include "FileBatch.h"
#include "FileError.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSet>

namespace {

constexpr int MaxIconSide = 256;

QImage maskedByTransparentColour(const QImage& picture)
{
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    // The alpha channel is forced opaque on both sides of the comparison, so only the colour
    // decides.
    const QRgb transparent = image.pixel(0, image.height() - 1) | 0xFF000000u;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] | 0xFF000000u) == transparent)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    // Scaling runs after masking, so smoothing blends edges with transparent pixels rather than
    // the key colour.
    if (image.width() > MaxIconSide || image.height() > MaxIconSide)
        image = image.scaled(MaxIconSide, MaxIconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

}

bool Bitmap_To_Icon(const QImage& picture, const QString& fileName, QString& error)
{
    if (picture.isNull()) {
        error = fileName + QStringLiteral(": brak obrazu do zapisania");
        return false;
    }
    // Encoding happens in memory first, so a failed encode leaves the file untouched.
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    QImageWriter writer(&bytes, "ico");
    if (!writer.write(maskedByTransparentColour(picture))) {
        error = fileName + QStringLiteral(": ") + writer.errorString();
        return false;
    }
    // Written at every click on an option: the same picture again is left as it lies.
    QFile old(fileName);
    if (old.open(QIODevice::ReadOnly) && old.size() == bytes.size() && old.readAll() == bytes.data())
        return true;
    try {
        // Any FileError thrown here is turned into the false result with its text.
        WriteWholeFile(fileName, bytes.data());
        return true;
    } catch (const FileError& e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
}

bool WriteOptionIcon(const QByteArray& ikona, const QImage& picture, const QString& fileName, QString& error)
{
    if (ikona.isEmpty())
        return true;
    if (picture.isNull()) {
        // The console writes the icon at every click on the option: one line per picture is enough.
        static QSet<size_t> logged;
        // Keyed by the hash of the bytes, for the life of the process.
        if (!logged.contains(qHash(ikona))) {
            logged.insert(qHash(ikona));
            qWarning().noquote() << QStringLiteral("Obrazu opcji (%1 B) nie można odczytać; %2 pozostaje bez zmian.")
                                        .arg(ikona.size())
                                        .arg(fileName);
        }
        return true;
    }
    return Bitmap_To_Icon(picture, fileName, error);
}

bool Icon_To_Bitmap(QImage& bitmap, const QString& fileName, QString& error)
{
    QImageReader reader(fileName, "ico");
    const QImage icon = reader.read();
    if (icon.isNull()) {
        error = fileName + QStringLiteral(": nie jest to plik ikony (") + reader.errorString() + QLatin1Char(')');
        return false;
    }
    // Transparent icon pixels come out white because the icon is painted onto an opaque white
    // picture.
    QImage drawn(icon.size(), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    painter.drawImage(0, 0, icon);
    painter.end();
    bitmap = drawn;
    return true;
}

QByteArray BitmapBytes(const QImage& bitmap)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bitmap.save(&buffer, "BMP");
    return bytes;
}
