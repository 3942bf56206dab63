#include "FtpListing.h"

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

}

QList<FtpEntry> ParseMlsd(const QByteArray& reply)
{
    QList<FtpEntry> entries;
    for (const QByteArray& raw : reply.split('\n')) {
        const QString line = QString::fromUtf8(raw.endsWith('\r') ? raw.chopped(1) : raw);
        if (line.isEmpty())
            continue;
        FtpEntry e = ParseLine(line);
        if (e.type == QLatin1String("cdir") || e.type == QLatin1String("pdir") || e.name == QLatin1String(".")
            || e.name == QLatin1String("..") || e.name.isEmpty())
            continue;
        entries.append(e);
    }
    return entries;
}
