/*
 * Platform for a POSIX desktop: keys come from the window system and the kernel's LED files, time
 * from a monotonic timer started on construction, and starts and desktop links go through the
 * shared helpers.
 */
#pragma once

#include "Platform.h"

#include <QElapsedTimer>

// This machine: a POSIX desktop under X11 or Wayland.
class PosixPlatform final : public Platform {
public:
    PosixPlatform();

    void Tone(int frequencyHz, int durationMs) override;
    KeyState Keys() override;
    // Milliseconds since this object was made, never going backwards.
    qint64 TickMs() override { return clock.elapsed(); }
    void BusyWaitMs(int ms) override;
    QString DesktopDir() override;
    bool WriteShellLink(const QString& linkFile, const QString& target, const QString& arguments,
                        const QString& workDir) override;
    bool StartDetached(const QString& program, const QStringList& arguments, const QString& workDir,
                       const QStringList& environment, QString* reason = nullptr) override;
    QStringList CommandLine() override;
    QTimeZone LocalZone() override { return QTimeZone::systemTimeZone(); }
    void Halt(int exitCode) override;

private:
    QElapsedTimer clock;
};
