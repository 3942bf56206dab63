#include "DesktopEntry.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

// A quoted argument of the Exec key: backslash, quote, backquote and dollar are escaped.
QString quotedExecArgument(const QString& s)
{
    QString r;
    for (const QChar c : s) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            r += QLatin1Char('\\');
        r += c;
    }
    return QLatin1Char('"') + r + QLatin1Char('"');
}

// Values of the entry are single lines with the string escapes of the format (a backslash is
// written twice; in Exec this comes on top of the argument quoting); a field code sign is doubled
// so it is taken literally.
QString entryValue(QString s)
{
    s.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    return s.replace(QLatin1String("%"), QLatin1String("%%"));
}

}

bool WriteDesktopEntry(const QString& linkFile, const QString& target, const QString& arguments,
                       const QString& workDir)
{
    QString exec = quotedExecArgument(target);
    if (!arguments.trimmed().isEmpty())
        exec += QLatin1Char(' ') + arguments.trimmed();
    QString name = QFileInfo(linkFile).fileName();
    if (name.endsWith(QLatin1String(".desktop")))
        name.chop(8);
    const QString text = QLatin1String("[Desktop Entry]\nType=Application\nName=") + entryValue(name)
        + QLatin1String("\nExec=") + entryValue(exec) + QLatin1String("\nPath=") + entryValue(workDir)
        + QLatin1String("\nTerminal=false\n");

    QSaveFile file(linkFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    if (!file.commit())
        return false;
    QFile::setPermissions(linkFile, QFile::permissions(linkFile) | QFileDevice::ExeOwner | QFileDevice::ExeUser
                                        | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    return true;
}
