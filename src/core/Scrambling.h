#pragma once

#include <QString>
#include <optional>

// Plain text of a stored scrambled constant.
QString Descramble(const QString& text, const QString& key, bool sections);
// The build-time inverse: the stored form of plain so that Descramble(result, key, true) == plain;
// empty when plain cannot be stored in that form (see the implementation for the limits).
std::optional<QString> Scramble(const QString& plain, const QString& key);
