#include "FileRoutines.h"

#include "DateTimeText.h"
#include "MessageRoutines.h"
#include "Platform.h"
#include "TextRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QChar Sep = QDir::separator();

// File times are kept to the whole second on this platform; counted on the epoch so that an hour
// repeated at the end of summer time keeps its offset. Local time.
QDateTime wholeSecond(const QDateTime& dt)
{
    const qint64 ms = dt.toMSecsSinceEpoch();
    return QDateTime::fromSecsSinceEpoch(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
}

// The text of the path up to and including its last separator (empty for a bare name).
QString folderOf(const QString& file) { return file.left(file.lastIndexOf(Sep) + 1); }

// The file name part of the path.
QString nameOf(const QString& file) { return file.mid(file.lastIndexOf(Sep) + 1); }

// The path without the extension of its file name (the last dot of the name onwards).
QString withoutExtension(const QString& file)
{
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    return dot > file.lastIndexOf(Sep) ? file.left(dot) : file;
}

bool entryExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The shared answer of BackupRename and LastNumberedCopy for a missing file.
QString reportMissing(const QString& file, bool report)
{
    if (report)
        ShowMsg(QLatin1String("Brak pliku ") + file + QLatin1String(" !"));
    return {};
}

}

QString WithBackslash(const QString& path)
{
    const QString p = TrimSpaces(path);
    return p.endsWith(Sep) ? p : p + Sep;
}

QString NoBackslash(const QString& path)
{
    if (IsBlank(path))
        return path;
    QString p = TrimSpaces(path);
    if (p.endsWith(Sep))
        p.chop(1);
    return p;
}

QString LocalPath(const QString& text)
{
    QString p = text;
    return p.replace(QLatin1Char('\\'), Sep);
}

bool GetFileSizeDate(const QString& file, qint64& size, QDateTime& date)
{
    const QFileInfo info(file);
    if (!info.exists()) {
        size = 0;
        date = QDateTime(QDate(1900, 1, 1), QTime(0, 0));
        return true;
    }
    size = info.isFile() ? info.size() : 0;
    date = wholeSecond(info.lastModified());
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
    const QFileInfo info(file);
    return info.exists() ? info.size() : -1;
}

QString FileDateText(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(QString(file + QLatin1String(": ") + f.errorString()).toStdString());
    const QDateTime written = f.fileTime(QFileDevice::FileModificationTime);
    if (!written.isValid())
        throw FileError(QString(file + QLatin1String(": the time of the last write cannot be read")).toStdString());
    return DateTimeText(wholeSecond(written));
}

bool SetFileDate(const QString& file, const QDateTime& date)
{
    if (!date.isValid())
        return false;
    const QDateTime local = wholeSecond(date);
    if (local.date().year() < 1980 || local.date().year() > 2107)
        return false;
    // Opened for writing only to set its time: Append keeps the content, ExistingOnly creates nothing.
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly))
        return false;
    return f.setFileTime(local, QFileDevice::FileModificationTime);
}

QString BackupRename(const QString& file, bool report)
{
    if (!QFileInfo::exists(file))
        return reportMissing(file, report);
    const QString stem = withoutExtension(file);
    for (int n = 1; n <= 999; ++n) {
        const QString candidate = stem + QLatin1Char('.') + ZeroPad(n, 3);
        if (entryExists(candidate))
            continue;
        // Callers take the result as the saved copy: a name is returned only once the file bears it.
        return QFile::rename(file, candidate) ? candidate : QString();
    }
    return {};
}

QString LastNumberedCopy(const QString& file, bool report)
{
    if (!QFileInfo::exists(file))
        return reportMissing(file, report);
    const QString folder = folderOf(file);
    const QString prefix = nameOf(withoutExtension(file)) + QLatin1Char('.');
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);

    QString best;
    qint64 bestNumber = 0;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (!name.startsWith(prefix))
            continue;
        const QString ext = name.mid(prefix.size());
        if (ext.isEmpty() || !IsDigits(ext))
            continue;
        bool ok = false;
        const qint64 number = ext.toLongLong(&ok);
        if (!ok || number <= 0)
            continue;
        // Highest number wins, whatever order the folder lists its entries in.
        if (number > bestNumber) {
            bestNumber = number;
            best = name;
        }
    }
    return folder + best;
}

void CreateShortcut(const QString& linkFile, const QString& target, const QString& arguments, const QString& workDir)
{
    platform().WriteShellLink(linkFile, target, arguments, workDir);
}
