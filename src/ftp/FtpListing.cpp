#include "FtpListing.h"

#include <QRegularExpression>

namespace {

// A byte count of digits only; -1 ("none") for anything else, a sign or a negative value included.
qint64 ParseSize(const QString& value)
{
    bool ok = !value.isEmpty();
    for (const QChar c : value)
        ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const qint64 size = ok ? value.toLongLong(&ok) : -1;
    return ok ? size : -1;
}

// "YYYYMMDDHHMMSS" with optional ".sss"; fractions are dropped (file times are whole seconds here).
QDateTime ParseModify(const QString& value)
{
    // Date and time parsed apart: read as one local text, an hour skipped by summer time would fail.
    const QDate date = QDate::fromString(value.left(8), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(value.mid(8, 6), QStringLiteral("HHmmss"));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

FtpEntry ParseLine(const QString& line)
{
    FtpEntry e;
    // Fact values hold no space, so the name starts after the first one.
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    e.name = line.mid(space + 1);
    const QString facts = space < 0 ? QString() : line.left(space);
    for (const QString& fact : facts.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = fact.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = fact.left(eq).toLower();
        const QString value = fact.mid(eq + 1);
        if (key == QLatin1String("size")) {
            e.size = ParseSize(value);
        } else if (key == QLatin1String("modify")) {
            e.modified = ParseModify(value);
        } else if (key == QLatin1String("type")) {
            e.type = value.toLower();
        }
    }
    return e;
}

// The lines of a listing reply, without line ends and empty lines. A bare CR ends a line too: no
// name taken from a listing holds a line break.
QStringList Lines(const QByteArray& reply)
{
    QByteArray text = reply;
    text.replace('\r', '\n');
    QStringList lines;
    for (const QByteArray& raw : text.split('\n')) {
        if (!raw.isEmpty())
            lines.append(QString::fromUtf8(raw));
    }
    return lines;
}

bool IsSelfOrParent(const FtpEntry& e)
{
    return e.name == QLatin1String(".") || e.name == QLatin1String("..") || e.name.isEmpty();
}

// "ls -l": mode, links, owner and group (either may be missing), size, month, day, time or year,
// one blank and the name. The first date-like run wins, so a name may hold one too.
bool ParseUnixLine(const QString& line, const QDate& today, FtpEntry& e)
{
    static const QRegularExpression form(
        QStringLiteral("^([-a-z])\\S*\\s+(?:\\S+\\s+)*?(\\d+)\\s+(jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)"
                       "\\s+(\\d{1,2})\\s+(?:(\\d{1,2}):(\\d{2})|(\\d{4})) (.*)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(line);
    if (!m.hasMatch())
        return false;
    const QChar kind = m.captured(1).at(0);
    e.type = kind == QLatin1Char('-') ? QStringLiteral("file")
        : kind == QLatin1Char('d')    ? QStringLiteral("dir")
        : kind == QLatin1Char('l')    ? QStringLiteral("link")
                                      : QStringLiteral("other");
    e.name = m.captured(8);
    if (e.type == QLatin1String("link")) {
        e.name = e.name.section(QStringLiteral(" -> "), 0, 0);
        return true;
    }
    if (e.type == QLatin1String("file"))
        e.size = ParseSize(m.captured(2));
    static const QStringList months{QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                    QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                    QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                    QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    const int month = int(months.indexOf(m.captured(3).toLower())) + 1;
    const int day = m.captured(4).toInt();
    QDate date;
    QTime time(0, 0);
    if (m.hasCaptured(7)) {
        date = QDate(m.captured(7).toInt(), month, day);
    } else {
        time = QTime(m.captured(5).toInt(), m.captured(6).toInt());
        date = QDate(today.year(), month, day);
        if (!date.isValid() || date > today.addDays(1))
            date = QDate(today.year() - 1, month, day);
    }
    if (date.isValid() && time.isValid())
        e.modified = QDateTime(date, time, Qt::UTC);
    return true;
}

// DOS and IIS: month-day-year (two or four digits), time with or without AM/PM, "<DIR>" or the
// size, the name.
bool ParseDosLine(const QString& line, FtpEntry& e)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{2})-(\\d{2})-(\\d{2}|\\d{4})\\s+(\\d{1,2}):(\\d{2})\\s*([ap]m)?\\s+(?:<dir>\\s+|(\\d+) )(.*)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(line);
    if (!m.hasMatch())
        return false;
    e.name = m.captured(8);
    e.type = m.hasCaptured(7) ? QStringLiteral("file") : QStringLiteral("dir");
    if (m.hasCaptured(7))
        e.size = ParseSize(m.captured(7));
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        year += year < 70 ? 2000 : 1900;
    int hour = m.captured(4).toInt();
    if (m.hasCaptured(6)) {
        const bool pm = m.captured(6).toLower() == QLatin1String("pm");
        hour = hour > 12 ? -1 : hour % 12 + (pm ? 12 : 0);
    }
    const QDate date(year, m.captured(1).toInt(), m.captured(2).toInt());
    const QTime time(hour, m.captured(5).toInt());
    if (date.isValid() && time.isValid())
        e.modified = QDateTime(date, time, Qt::UTC);
    return true;
}

}

QList<FtpEntry> ParseMlsd(const QByteArray& reply)
{
    QList<FtpEntry> entries;
    for (const QString& line : Lines(reply)) {
        FtpEntry e = ParseLine(line);
        if (e.type == QLatin1String("cdir") || e.type == QLatin1String("pdir") || IsSelfOrParent(e))
            continue;
        entries.append(e);
    }
    return entries;
}

QList<FtpEntry> ParseList(const QByteArray& reply, const QDate& today)
{
    QList<FtpEntry> entries;
    for (const QString& line : Lines(reply)) {
        FtpEntry e;
        if ((ParseUnixLine(line, today, e) || ParseDosLine(line, e)) && !IsSelfOrParent(e))
            entries.append(e);
    }
    return entries;
}
