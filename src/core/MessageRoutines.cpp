/*
 * Routes messages and questions to the installed Prompter, and sounds, key state and delays to the
 * installed Platform. Numbered signal kinds map to fixed tone sequences. A question or report
 * sounds its signal before its box is shown.
 */
#include "MessageRoutines.h"

#include "Platform.h"
#include "Prompter.h"

#include <initializer_list>
#include <utility>

namespace {

void playTones(std::initializer_list<std::pair<int, int>> tones)
{
    for (const auto& [frequency, duration] : tones)
        platform().Tone(frequency, duration);
}

// Twenty tones of 35 ms from one frequency to another in steps of 20 Hz.
void playSweep(int fromHz, int stepHz)
{
    // Kind 6 rises from 200 to 580 Hz and kind 7 falls from 580 to 200 Hz, each over 700 ms.
    for (int i = 0; i < 20; ++i)
        platform().Tone(fromHz + i * stepHz, 35);
}

}

void ShowMsg(const QString& msg) { prompter().ShowMsg(msg); }

void InfoMsg(const QString& msg) { prompter().InfoMsg(msg); }

bool AskYesNo(const QString& msg, int sound, int dlgType)
{
    if (sound != NoSignal)
        PlaySignal(sound);
    return prompter().AskYesNo(msg, dlgType);
}

bool ReportIf(bool cond, const QString& msg, int sound, int dlgType, bool show)
{
    // The result is cond itself, so a caller can test, report and leave in one statement.
    if (!cond)
        return false;
    if (sound != NoSignal)
        PlaySignal(sound);
    if (show)
        prompter().TypedMsg(msg, dlgType);
    return true;
}

void PlaySignal(int kind)
{
    // Kinds outside 0..7 play nothing, and NoSignal is one of them.
    switch (kind) {
    case 0:
        playTones({{55, 200}});
        break;
    case 1:
        playTones({{2456, 185}, {1081, 19}, {975, 74}, {2319, 88}});
        break;
    case 2:
        playTones({{600, 102}, {1100, 185}, {800, 88}, {800, 5}});
        break;
    case 3:
        playTones({{300, 74}, {1800, 33}, {462, 46}, {600, 5}});
        break;
    case 4:
        playTones({{300, 150}, {1800, 80}, {600, 100}});
        break;
    case 5:
        for (int round = 0; round < 2; ++round)
            playTones({{800, 90}, {250, 30}, {55, 60}, {1600, 70}});
        break;
    case 6:
        playTones({{55, 300}});
        playSweep(200, 20);
        break;
    case 7:
        playSweep(580, -20);
        playTones({{55, 300}});
        break;
    default:
        break;
    }
}

void DelayMs(int ms)
{
    Platform& p = platform();
    const qint64 start = p.TickMs();
    // The remaining time is worked out again from TickMs on each round, so the delay follows the
    // tick clock. Zero or negative ms returns without waiting.
    for (qint64 elapsed = 0; elapsed < ms; elapsed = p.TickMs() - start)
        p.BusyWaitMs(static_cast<int>(ms - elapsed));
}

bool ServiceKeysDown()
{
    const Platform::KeyState k = platform().Keys();
    // Ctrl and Shift must be held while Scroll Lock is on but not pressed.
    return k.ctrl && k.shift && k.scrollLockOn && !k.scrollLockHeld;
}
