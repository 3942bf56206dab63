#include "FileInstall.h"

#include "CatalogueOps.h"
#include "DateTimeText.h"
#include "FileRoutines.h"

#include <QDir>
#include <QFileInfo>

bool IsUnsafeFileName(const QString& naz)
{
    const QString name = naz.trimmed();
    return name == QLatin1String(".") || name == QLatin1String("..") || naz.contains(QLatin1Char('/'))
           || naz.contains(QLatin1Char('\\'));
}

FileRowResult InstallFileRow(DbConnection& connection, qint64 id, const QString& kat, const QString& naz,
                             const QDateTime& data, const QString& progDir)
{
    const QString target = TargetDirectory(kat, progDir);
    if (IsDirectoryRow(naz)) {
        if (!QDir().mkpath(target))
            throw InstallError(QStringLiteral("Nie można utworzyć katalogu ") + target);
        return FileRowResult::DirectoryMade;
    }
    if (IsUnsafeFileName(naz))
        throw InstallError(QStringLiteral("Odrzucono nazwę pliku \"") + naz + QStringLiteral("\" (katalog ") + kat
                           + QStringLiteral("): nazwa pliku nie może zawierać katalogu ani \"..\""));

    const QString path = target + naz;
    if (QFileInfo::exists(path) && !(FileDateText(path) < DateTimeText(data)))
        return FileRowResult::UpToDate;
    ReadBodyToFile(connection, id, path);
    SetFileDate(path, data);
    return FileRowResult::Written;
}
