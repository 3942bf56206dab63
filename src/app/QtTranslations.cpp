/*
 * Loads qtbase_pl from Qt's translations folder and installs it, with the translator parented to
 * the application.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool InstallQtTranslations(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_pl"), folder)) {
        qWarning().noquote() << QStringLiteral("Brak polskich tekstów Qt (qtbase_pl.qm) w %1.").arg(folder);
        // A translator that failed to load is freed here and not left with the application.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
