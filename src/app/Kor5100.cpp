#include "BusyCursor.h"
#include "DhExch.h"
#include "ExecLog.h"
#include "PosixPlatform.h"
#include "QtTranslations.h"
#include "Sys_Strt.h"
#include "WidgetPrompter.h"
#include "WindowRegistry.h"

#include "BuildConfig.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // No title of its own: message boxes carry the program file's name.
    QApplication::setApplicationVersion(QStringLiteral(KOR_VERSION));
    InstallQtTranslations(app);

    PosixPlatform posix;
    installPlatform(&posix);
    WidgetPrompter widgets;
    installPrompter(&widgets);

    SetBusyHook([](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });

    InitDhExch(QApplication::applicationFilePath());
    WriteExecLog();
    DbKind = bzPG;

    if (!CreateWindows())
        return 1;
    // For administrators rolling out many workstations: the quick installer instead of the start
    // screen; the program ends when it closes.
    if (QApplication::arguments().contains(QStringLiteral("--quick"))) {
        SysFStrt->RunQuickInstaller();
        DestroyWindows();
        return 0;
    }
    SysFStrt->show();
    const int code = QApplication::exec();
    DestroyWindows();
    return code;
}
