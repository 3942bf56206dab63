#pragma once

#include <QString>

// Every placeholder written in braces becomes a Coalesce call:
// "Select {siz} From t" -> "Select Coalesce(siz,0) From t".
//
// Mended fault (sound behaviour 1): braces inside a quoted SQL text ('...', E'...') or a quoted
// identifier ("...") are no placeholders; they are left exactly as they are, and a placeholder is
// only ever replaced outside such quotes. Everything else follows the design: an unclosed "{" is
// dropped, a "{" inside a placeholder is ignored ('{a{b}c}' yields '{ab}', which does not occur, so
// nothing changes), each placeholder replaces the first occurrence of its text, and at most
// MaxBracePlaceholders are taken from one statement: later ones stay as written.
inline constexpr int MaxBracePlaceholders = 90;

QString BraceToCoalesce(const QString& sql);
