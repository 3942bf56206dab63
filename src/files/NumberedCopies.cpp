#include "NumberedCopies.h"

#include "FileCalls.h"
#include "FileCopy.h"
#include "MessageRoutines.h"
#include "TextRoutines.h"

#include <QDir>

namespace {

const QChar Sep = QDir::separator();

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

// The first "<file without extension>.001" ... ".999" that names nothing yet; empty when all do.
QString firstFreeNumberedName(const QString& file)
{
    const QString stem = withoutExtension(file);
    for (int n = 1; n <= 999; ++n) {
        const QString candidate = stem + QLatin1Char('.') + ZeroPad(n, 3);
        if (!FileCalls::Lstat(candidate).exists)
            return candidate;
    }
    return {};
}

// The shared answer of BackupRename and LastNumberedCopy for a missing file.
QString reportMissing(const QString& file, bool report)
{
    if (report)
        ShowMsg(QLatin1String("Brak pliku ") + file + QLatin1String(" !"));
    return {};
}

}

QString BackupRename(const QString& file, bool report)
{
    if (!FileCalls::Lstat(file).exists)
        return reportMissing(file, report);
    const QString candidate = firstFreeNumberedName(file);
    // Callers take the result as the saved copy: a name is returned only once the file bears it.
    if (candidate.isEmpty() || !FileCalls::RenameOver(file, candidate).isEmpty())
        return {};
    return candidate;
}

QString BackupLink(const QString& file, QString& cause)
{
    const QString candidate = firstFreeNumberedName(file);
    if (candidate.isEmpty()) {
        cause = QStringLiteral("wszystkie nazwy kopii od .001 do .999 są zajęte");
        return {};
    }
    const QString linkCause = FileCalls::HardLink(file, candidate);
    if (linkCause.isEmpty() || CopyFileTo(file, candidate, true))
        return candidate;
    cause = linkCause;
    return {};
}

QString LastNumberedCopy(const QString& file, bool report)
{
    if (!FileCalls::Lstat(file).exists)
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
