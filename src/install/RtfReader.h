#pragma once

#include <QString>

class QTextDocument;

// Notes of the catalogue are RTF as the suite's rich-text editors write it. The reader takes what a
// note can show: fonts, sizes, bold, italic, underline, strike-out, sub- and superscript, text and
// highlight colours, paragraphs with their alignment, indents, spacing and tab stops, bullets and
// numbering (\pn paragraphs, and \ls paragraphs by their marker text), tabs and line breaks.
// Escaped bytes \'xx are read in the code page of the font's character set, else in \ansicpg
// (1250 when the note names none); \uN is the Unicode character and its \ucN fall-back is skipped.
// Document information, style sheets, pictures and unknown \* groups are left out.

// True when the text starts with "{\rtf".
bool IsRtfText(const QString& text);
// Replaces the document's content with the note. A final paragraph mark ends the last paragraph;
// it does not start an empty one.
void ReadRtf(const QString& rtf, QTextDocument& document);
