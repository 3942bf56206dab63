#pragma once

// The one way a catalogue file row is written onto the disk: the body goes into a
// staged file beside the target, is put on the disk (dated when a date is given), the file it
// replaces gets its first free numbered name as a second name (".001" ... ".999"), and only then
// is the new file renamed over the target. The target path always holds the old or the new whole
// file; nothing staged stays behind.

#include "BodyStream.h"

#include <QDateTime>
#include <QString>

struct FetchedFile {
    qint64 bytes = 0;    // the body's length
    QString backup;      // the numbered name the old file keeps; empty when there was none
    bool placed = false; // false: the body was empty or not of the expected length, nothing replaced
};

// The body of file row id as target. date valid: the file's last write; else the time of
// writing. program: a new file gets the execute bits (one it replaces keeps its mode).
// expectedBytes not negative: a body of another length replaces nothing. Throws FileError (also
// when every numbered name is taken: the old file stays) or EDatabaseError.
FetchedFile FetchFileRow(DbConnection& connection, qint64 id, const QString& target, const QDateTime& date,
                         bool program, const BodyProgress& progress = {}, qint64 expectedBytes = -1);
