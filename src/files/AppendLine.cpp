/*
 * Appends one line ending in CR LF in the system's 8-bit encoding, unbuffered so each write
 * reaches the system at once.
 */
#include "AppendLine.h"

#include <QFile>
#include <QStringEncoder>

bool AppendLine(const QString& path, const QString& line)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    QStringEncoder encoder(QStringEncoder::System);
    const QByteArray bytes = encoder.encode(line + QLatin1String("\r\n"));
    return file.write(bytes) == bytes.size();
}
