#pragma once

#include "Platform.h"

#include <QList>
#include <QPair>

// Records what the program asks of the system; waits are instant (the tick count advances instead).
class FakePlatform final : public Platform {
public:
    struct Link {
        QString linkFile, target, arguments, workDir;
    };
    struct Started {
        QString program;
        QStringList arguments;
        QString workDir;
        QStringList environment;
    };

    KeyState keys;
    QString desktopDir;
    QStringList commandLine;
    QTimeZone zone = QTimeZone::systemTimeZone();
    bool startSucceeds = true;
    // StartDetached really starts the program (and records it), as the system would.
    bool startForReal = false;

    QList<QPair<int, int>> tones; // frequency, duration
    QList<Link> links;
    QList<Started> started;
    QList<int> halts;
    qint64 ticks = 0;

    void Tone(int frequencyHz, int durationMs) override;
    KeyState Keys() override { return keys; }
    qint64 TickMs() override { return ticks; }
    void BusyWaitMs(int ms) override;
    QString DesktopDir() override { return desktopDir; }
    bool WriteShellLink(const QString& linkFile, const QString& target, const QString& arguments,
                        const QString& workDir) override;
    bool StartDetached(const QString& program, const QStringList& arguments, const QString& workDir,
                       const QStringList& environment, QString* reason = nullptr) override;
    QStringList CommandLine() override { return commandLine; }
    QTimeZone LocalZone() override { return zone; }
    void Halt(int exitCode) override { halts.append(exitCode); }
};
