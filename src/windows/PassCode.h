#pragma once

#include <QString>

// The entry as the password check sees it: spaces trimmed, then through the system's 8-bit code page.
QString PassText(const QString& entry);
// Lower-case MD5 of the entry: what LastPassMd5 holds after an accepted entry.
QString PassDigest(const QString& entry);
// The access code shown in coding mode for the entry.
QString PassCodeShown(const QString& entry);
// Whether the entry's digest equals the access code read backwards (letter case counts).
bool PassMatches(const QString& digest, const QString& accessCode);
