#include "FtpListing.h"

namespace {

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
            bool ok = false;
            const qint64 size = value.toLongLong(&ok);
            e.size = ok && size >= 0 ? size : -1; // anything but a real size is "none"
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
