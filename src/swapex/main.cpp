/*
 * Runs the companion on the current directory with the arguments after its own, returning its exit
 * code.
 */
#include "Swapex.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Swapex swapex(app.arguments().mid(1), QDir::currentPath(), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    return swapex.run();
}
