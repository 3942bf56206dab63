#pragma once

class QCoreApplication;

// Installs Qt's own Polish texts (qtbase_pl from Qt's translations folder) into the application,
// so that Qt's dialogs (print, font, file, standard buttons) speak Polish like the program. A
// missing translation is logged and leaves Qt's English texts; false then.
bool InstallQtTranslations(QCoreApplication& app);
