#pragma once

#include <QString>
#include <QStringList>

// The arguments of a command tail written for the suite's Windows programs (a shortcut's
// parameters), split as those programs' C runtime splits its command line: blanks and tabs separate
// arguments; double quotes group, and "" inside quotes is a quote; backslashes are literal except
// before a quote, where each pair is one backslash and an odd one left over makes the quote literal.
QStringList SplitCommandTail(const QString& tail);
