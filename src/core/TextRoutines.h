#pragma once

#include <QString>
#include <stdexcept>

// Raised by ToIntOrZero for a text that looks numeric but is not an integer.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QString TrimSpaces(const QString& s);
bool IsBlank(const QString& s);
QString StringOfChars(QChar ch, int n);
bool HasText(const QString& s, const QString& sub);
QString ReplaceFirst(const QString& s, const QString& oldText, const QString& newText);
QString ReplaceAll(const QString& s, const QString& oldText, const QString& newText);
QString ReplaceChar(const QString& s, QChar oldChar, QChar newChar);
QString FormatMask(const QString& value, const QString& mask);
QString UpperText(const QString& s);
bool IsNumericText(const QString& s);
bool IsDigits(const QString& s);
int ToIntOrZero(const QString& s); // throws ConversionError
QString IntText(qint64 n);
QString IntToWidth(qint64 n, int width);
QString ZeroPad(qint64 n, int width);
QString GetField(const QString& s, int n, QChar sep);
// 'S' with embedded apostrophes doubled, so a value never breaks a statement.
QString Quoted(const QString& s);
QString QuotedComma(const QString& s);
QString TimeZoneText();
