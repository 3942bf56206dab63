/*
 * Test double of Platform: each call is appended to a public list and the tick count stands in for
 * time, so tests set the inputs beforehand and read the lists afterwards.
 */
#include "FakePlatform.h"

#include "DesktopEntry.h"
#include "DetachedStart.h"

void FakePlatform::Tone(int frequencyHz, int durationMs)
{
    tones.append({frequencyHz, durationMs});
    // A tone advances the ticks by its length, as a real one would take that long.
    ticks += durationMs;
}

void FakePlatform::BusyWaitMs(int ms)
{
    if (ms > 0)
        ticks += ms;
}

bool FakePlatform::WriteShellLink(const QString& linkFile, const QString& target, const QString& arguments,
                                  const QString& workDir)
{
    links.append({linkFile, target, arguments, workDir});
    // The file itself is written as on the real system, so tests can read it back.
    return WriteDesktopEntry(linkFile, target, arguments, workDir);
}

bool FakePlatform::StartDetached(const QString& program, const QStringList& arguments, const QString& workDir,
                                 const QStringList& environment, QString* reason)
{
    started.append({program, arguments, workDir, environment});
    // With startForReal the call is still recorded, and the outcome is the system's rather than
    // startSucceeds.
    if (startForReal)
        return StartProcessDetached(program, arguments, workDir, environment, reason);
    if (!startSucceeds && reason)
        *reason = QStringLiteral("start refused by the test");
    return startSucceeds;
}
