#include "FileRoutines.h"

#include "Platform.h"
#include "TextRoutines.h"

#include <QDir>

namespace {

const QChar Sep = QDir::separator();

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

void CreateShortcut(const QString& linkFile, const QString& target, const QString& arguments, const QString& workDir)
{
    platform().WriteShellLink(linkFile, target, arguments, workDir);
}
