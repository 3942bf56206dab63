/*
 * Normalises a password entry by trimming it and passing it through the system codec and back,
 * then derives from that text the lower-case MD5 digest and the code shown.
 */
#include "PassCode.h"

#include "Md5Helpers.h"
#include "TextRoutines.h"

#include <QStringDecoder>
#include <QStringEncoder>

QString PassText(const QString& entry)
{
    QStringEncoder encode(QStringConverter::System);
    QStringDecoder decode(QStringConverter::System);
    const QByteArray bytes = encode(TrimSpaces(entry));
    return decode(bytes);
}

QString PassDigest(const QString& entry) { return Md5Hex(PassText(entry)).toLower(); }

QString PassCodeShown(const QString& entry) { return ReversedMd5(PassText(entry)); }

bool PassMatches(const QString& digest, const QString& accessCode) { return digest == ReverseText(accessCode); }
