#pragma once

#include <QString>

// Notes written by earlier workstations were stored as RTF. These turn such a note into the text
// a reader sees: no control words, groups of fonts, colours, styles, document information and
// pictures left out, \par and \line as line breaks, \'xx read in code page 1250, \uN as the
// Unicode character (its ANSI fall-back skipped).

// True when the text starts with "{\rtf".
bool IsRtfText(const QString& text);
// The plain text of an RTF text; the last line break of the document is dropped.
QString RtfToPlainText(const QString& rtf);
