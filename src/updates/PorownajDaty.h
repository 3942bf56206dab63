#pragma once

#include <QString>

// The comparison rule of the update monitor: catalogue date text C against local date text L
// (the program's date-time texts, whole or cut to the minute) and the two sizes. "G": the
// catalogue's file is newer; "E": the same version; "L": the catalogue's is older.
//
// Equal texts are the same version whatever the sizes. A catalogue date after the local one is
// the same version when the sizes agree and the dates lie at most 4 s apart (copies that lost
// their seconds) or 3596 to 3604 s apart (a file dated across a daylight-saving change); the
// seconds are counted on the clock as written, so no zone change shifts them. A newer local file
// needs no tolerance.
QString PorownajDaty(const QString& C, const QString& L, qint32 lcsiz, qint32 fasiz);
