#pragma once

#include <QString>

// The desktop folder that holds the suite's launchers.
inline const QString ShortcutFolder = QStringLiteral("KORVET5100");

// Writes the launcher Name.desktop into the desktop's KORVET5100 folder (made when missing, one
// level) starting kat + exe with params in kat, replacing an earlier one. A launcher that cannot be
// saved is not reported; a name that would leave the folder throws InstallError. A blank name
// writes nothing and returns an empty path; otherwise returns the launcher's path.
QString Make_Shortcut(const QString& kat, const QString& name, const QString& params, const QString& exe);
