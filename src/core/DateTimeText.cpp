#include "DateTimeText.h"

namespace {

// The number written by n digits at text[from]; -1 when one of them is no digit.
int Digits(QStringView text, qsizetype from, int n)
{
    int value = 0;
    for (qsizetype i = from; i < from + n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// value in n digits, with leading zeros, at out.
void PutDigits(char16_t* out, int value, int n)
{
    for (int i = n - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
}

}

const QTimeZone& WorkstationZone()
{
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    return zone;
}

QString DateTimeText(const QDateTime& dt)
{
    if (!dt.isValid())
        return {};
    const QDate d = dt.date();
    // To the whole second: a fraction must not turn a midnight into a text that sorts after it.
    const QTime t = dt.time();
    const bool midnight = t.hour() == 0 && t.minute() == 0 && t.second() == 0;
    if (d.year() < 0 || d.year() > 9999)
        return midnight ? d.toString(QStringLiteral("yyyy-MM-dd")) : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Written digit by digit: the fill of the monitor writes one for every file.
    char16_t text[19] = {u'0', u'0', u'0', u'0', u'-', u'0', u'0', u'-', u'0', u'0',
                         u' ', u'0', u'0', u':', u'0', u'0', u':', u'0', u'0'};
    PutDigits(text, d.year(), 4);
    PutDigits(text + 5, d.month(), 2);
    PutDigits(text + 8, d.day(), 2);
    if (midnight)
        return QString(reinterpret_cast<const QChar*>(text), 10);
    PutDigits(text + 11, t.hour(), 2);
    PutDigits(text + 14, t.minute(), 2);
    PutDigits(text + 17, t.second(), 2);
    return QString(reinterpret_cast<const QChar*>(text), 19);
}

bool ReadDateTimeParts(QStringView text, QDate& date, QTime& time)
{
    const qsizetype n = text.size();
    if ((n != 10 && n != 16 && n != 19) || text.at(4) != u'-' || text.at(7) != u'-')
        return false;
    const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    int hour = 0, minute = 0, second = 0;
    if (n > 10) {
        if (text.at(10) != u' ' || text.at(13) != u':' || (n == 19 && text.at(16) != u':'))
            return false;
        hour = Digits(text, 11, 2);
        minute = Digits(text, 14, 2);
        second = n == 19 ? Digits(text, 17, 2) : 0;
    }
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return false;
    date = QDate(year, month, day);
    time = QTime(hour, minute, second);
    return date.isValid() && time.isValid();
}

QDateTime ParseDateTimeText(const QString& text, Qt::TimeSpec clock)
{
    QDate date;
    QTime time;
    if (!ReadDateTimeParts(QStringView(text).trimmed(), date, time))
        return {};
    const QDateTime dt(date, time, clock);
    return dt.isValid() ? dt : QDateTime();
}
