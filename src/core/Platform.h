#pragma once

#include <QString>
#include <QStringList>
#include <QTimeZone>

// What the program asks of the operating system beyond Qt Core: tones, keyboard state, ticks,
// the desktop folder, shell links, detached processes, the command line, the time zone, and
// ending the process. Tests install a fake that records the calls and makes waits instant.
class Platform {
public:
    struct KeyState {
        bool ctrl = false;
        bool shift = false;
        bool scrollLockOn = false;   // toggled state of the Scroll Lock light
        bool scrollLockHeld = false; // the key itself is down right now
    };

    virtual ~Platform() = default;

    // Plays one tone and returns when it has finished (or waits its length where there is no sound).
    virtual void Tone(int frequencyHz, int durationMs) = 0;
    virtual KeyState Keys() = 0;
    // Milliseconds from an arbitrary start, never wrapping.
    virtual qint64 TickMs() = 0;
    // Busy wait: returns once ms milliseconds have passed, without processing window messages.
    virtual void BusyWaitMs(int ms) = 0;
    // The current user's desktop folder.
    virtual QString DesktopDir() = 0;
    // Writes a launcher linkFile that starts target with arguments in workDir; false on failure.
    virtual bool WriteShellLink(const QString& linkFile, const QString& target, const QString& arguments,
                                const QString& workDir) = 0;
    // Starts program (a full path: no search) with an argument list, never through a shell, in
    // workDir, with environment ("NAME=value") added to this process's own; false when it could
    // not start, with the system's reason in reason when given.
    virtual bool StartDetached(const QString& program, const QStringList& arguments, const QString& workDir,
                               const QStringList& environment, QString* reason = nullptr) = 0;
    virtual QStringList CommandLine() = 0;
    virtual QTimeZone LocalZone() = 0;
    // Ends the process at once with exitCode. The fake only records the call and returns, so callers
    // must not go on with their work after it.
    virtual void Halt(int exitCode) = 0;
};

// The process-wide Platform; it must be installed before first use.
Platform& platform();
void installPlatform(Platform* p);
