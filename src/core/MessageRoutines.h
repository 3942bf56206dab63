#pragma once

#include <QString>

// The signal kind callers pass when they want no sound.
constexpr int NoSignal = 8;

void ShowMsg(const QString& msg);
void InfoMsg(const QString& msg);
bool AskYesNo(const QString& msg, int sound, int dlgType);
bool ReportIf(bool cond, const QString& msg, int sound, int dlgType, bool show);
void PlaySignal(int kind);
void DelayMs(int ms);
bool ServiceKeysDown();
