#pragma once

#include <QString>

#include <exception>

// What follows the program's own message in the one box of a failure: the cause in Polish, with
// the server or the file it concerns, and a library's own words last, as a detail.
QString FailureText(const std::exception& e);

// The box of a failed step: message, then FailureText on lines of its own.
QString FailureMessage(const QString& message, const std::exception& e);

// What a failed install step (the DLLs, the program's files, the shortcut) says before its cause.
extern const QString DllStepFailed;
extern const QString ProgramStepFailed;
extern const QString ShortcutStepFailed;
