#include "PosixPlatform.h"

#include "DesktopEntry.h"
#include "DetachedStart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>
#include <cstdlib>

PosixPlatform::PosixPlatform() { clock.start(); }

void PosixPlatform::Tone(int, int durationMs)
{
    // No speaker the program may drive: keep the rhythm of the signal by waiting its length.
    if (durationMs > 0)
        QThread::msleep(static_cast<unsigned long>(durationMs));
}

namespace {

// The Scroll Lock light as the kernel shows it; off when no keyboard reports one.
bool scrollLockLightOn()
{
    const QDir leds(QStringLiteral("/sys/class/leds"));
    const QStringList names = leds.entryList({QStringLiteral("*scrolllock")}, QDir::Dirs | QDir::System);
    for (const QString& name : names) {
        QFile f(leds.filePath(name) + QLatin1String("/brightness"));
        if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed() != "0")
            return true;
    }
    return false;
}

}

Platform::KeyState PosixPlatform::Keys()
{
    KeyState k;
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    k.ctrl = mods.testFlag(Qt::ControlModifier);
    k.shift = mods.testFlag(Qt::ShiftModifier);
    k.scrollLockOn = scrollLockLightOn();
    // The held state of Scroll Lock is not reported by the window system; it counts as released.
    k.scrollLockHeld = false;
    return k;
}

void PosixPlatform::BusyWaitMs(int ms)
{
    if (ms <= 0)
        return;
    const qint64 until = clock.elapsed() + ms;
    while (clock.elapsed() < until)
        QThread::usleep(500);
}

QString PosixPlatform::DesktopDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

bool PosixPlatform::WriteShellLink(const QString& linkFile, const QString& target, const QString& arguments,
                                   const QString& workDir)
{
    return WriteDesktopEntry(linkFile, target, arguments, workDir);
}

bool PosixPlatform::StartDetached(const QString& program, const QStringList& arguments, const QString& workDir,
                                  const QStringList& environment, QString* reason)
{
    return StartProcessDetached(program, arguments, workDir, environment, reason);
}

QStringList PosixPlatform::CommandLine() { return QCoreApplication::arguments(); }

void PosixPlatform::Halt(int exitCode)
{
    std::fflush(nullptr);
    // Static destructors still run, so the catalogue connections are closed on the way out.
    std::exit(exitCode);
}
