/*
 * Reads sizes and last-write times through FileCalls::Lstat, so a link is described itself, and
 * turns its whole seconds into local QDateTime values; setting a date also goes by seconds since
 * the epoch.
 */
#include "FileDates.h"

#include "DateTimeText.h"
#include "FileCalls.h"
#include "FileError.h"

#include <QFile>

namespace {

QDateTime LocalTime(qint64 secs) { return QDateTime::fromSecsSinceEpoch(secs); }

}

bool GetFileSizeDate(const QString& file, qint64& size, QDateTime& date)
{
    const FileCalls::EntryInfo info = FileCalls::Lstat(file);
    if (!info.exists) {
        size = 0;
        // A missing file is no error here: the caller gets zero size, the fixed 1900 date and
        // true.
        date = QDateTime(QDate(1900, 1, 1), QTime(0, 0));
        return true;
    }
    size = info.size;
    date = LocalTime(info.modifiedSecs);
    return date.isValid();
}

qint64 FileSizeOpen(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return f.size();
}

qint64 FileSize64(const QString& file)
{
    const FileCalls::EntryInfo info = FileCalls::Lstat(file);
    return info.exists ? info.size : -1;
}

QString FileDateText(const QString& file)
{
    const FileCalls::EntryInfo info = FileCalls::Lstat(file);
    if (!info.exists)
        throw FileError(file, QStringLiteral("brak pliku"));
    return DateTimeText(LocalTime(info.modifiedSecs));
}

bool SetFileDate(const QString& file, const QDateTime& date)
{
    // An invalid date, or one outside the years 1980 to 2107, is refused before any system call is
    // made.
    if (!date.isValid() || date.date().year() < 1980 || date.date().year() > 2107)
        return false;
    return FileCalls::SetModifiedAt(file, date.toSecsSinceEpoch()).isEmpty();
}
