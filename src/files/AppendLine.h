#pragma once

#include <QString>

// Appends line and CR LF to the text file path (created when missing), in the system's 8-bit
// encoding, written through at once so that a killed process leaves every line before it. false
// when the file cannot be written: a log must never stop its program.
bool AppendLine(const QString& path, const QString& line);
