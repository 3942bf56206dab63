#pragma once

#include <QString>

class QTextDocument;

// A note as the catalogue stores it: RTF in code page 1250, as the suite's editors write it. It
// keeps what ReadRtf reads: font, size, bold, italic, underline, strike-out, sub- and superscript,
// text and highlight colours; paragraph alignment, indents, spacing and tab stops; bullets and
// numbering (as \pn paragraphs, with their marker text for readers without lists); tabs and line
// breaks. Characters outside the code page are written as \uN with "?" as their fall-back.
QString WriteRtf(const QTextDocument& document);
