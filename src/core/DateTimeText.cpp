#include "DateTimeText.h"

QString DateTimeText(const QDateTime& dt)
{
    if (!dt.isValid())
        return {};
    // To the whole second: a fraction must not turn a midnight into a text that sorts after it.
    const QTime t = dt.time();
    if (t.hour() == 0 && t.minute() == 0 && t.second() == 0)
        return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime ParseDateTimeText(const QString& text, Qt::TimeSpec spec)
{
    const QString t = text.trimmed();
    const QDate date = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return {};
    QTime time(0, 0);
    if (t.size() > 10) {
        if (t.at(10) != QLatin1Char(' '))
            return {};
        time = QTime::fromString(t.mid(11), t.size() == 16 ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss"));
    }
    const QDateTime dt(date, time, spec);
    return time.isValid() && dt.isValid() ? dt : QDateTime();
}
