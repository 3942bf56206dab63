/*
 * Computes an upper-case hex MD5 over the 7-bit bytes of a text, and that digest reversed.
 */
#include "Md5Helpers.h"

#include <QCryptographicHash>
#include <QList>

#include <algorithm>

QString Md5Hex(const QString& s)
{
    // One byte per character: a character outside ASCII counts as "?".
    QByteArray bytes;
    // These are code points, so a surrogate pair yields one "?", not two.
    for (const char32_t c : s.toUcs4())
        bytes.append(c < 128 ? char(c) : '?');
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

QString ReverseText(const QString& s)
{
    QString r(s);
    std::reverse(r.begin(), r.end());
    return r;
}

QString ReversedMd5(const QString& s) { return ReverseText(Md5Hex(s)); }
