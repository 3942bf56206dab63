#pragma once

#include <QString>

QString Md5Hex(const QString& s);       // 32 upper-case hex digits over the 7-bit ASCII bytes of s
QString ReverseText(const QString& s);
QString ReversedMd5(const QString& s);
