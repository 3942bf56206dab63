/*
 * Makes a desktop launcher for a suite program: the name is checked, the shared shortcut folder is
 * made when missing, and the platform layer writes the launcher file.
 */
#include "DesktopShortcut.h"

#include "FileInstall.h"
#include "FileRoutines.h"
#include "Platform.h"
#include "TextRoutines.h"

#include <QDir>
#include <QFileInfo>

QString Make_Shortcut(const QString& kat, const QString& name, const QString& params, const QString& exe)
{
    // A blank name would make a hidden ".desktop" file that no desktop shows.
    if (IsBlank(name))
        return {};
    if (IsUnsafeFileName(name))
        throw InstallError(QStringLiteral("Odrzucono nazwę skrótu \"") + name
                           + QStringLiteral("\": nazwa skrótu nie może zawierać katalogu ani \"..\""));
    const QString folder = WithBackslash(platform().DesktopDir()) + ShortcutFolder;
    if (!QFileInfo::exists(folder))
        QDir().mkdir(folder);
    const QString link = WithBackslash(folder) + name + QStringLiteral(".desktop");
    // The target is kat and exe joined as they are, so kat must end with its separator.
    platform().WriteShellLink(link, kat + exe, params, kat);
    return link;
}
