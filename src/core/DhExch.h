#pragma once

#include <QString>

// Database kind: the error-display switch DbKind and the monitor's store choice.
enum TBazSQL { bzPG, bzSQ, bzMS, bzNULL };

// Operation mode passed to dialogs.
enum TOpZmn {
    opzDops, opzUsun, opzPopr, opzPgld, opzNull, opzEdit, opzAnEd, opzFunk,
    opzAnul, opzAkcp, opzStrt, opzReDn, opzChange, opzCAkcp, opzCAktl, opzBlok
};

// Process-wide values, touched only by the GUI thread.
extern QString ProgDir;      // folder of the program file, ending in a separator
extern QString ProgExe;      // full path of the program file
extern QString ProgFileName; // file name with extension
extern QString ProgStem;     // file name without extension
extern QString TempDir;      // TEMP (else TMPDIR, else the system temporary folder), ending in a separator
extern TBazSQL DbKind;
extern bool LastOpFailed;
extern bool BraceRewrite;
extern bool ExitForUpdate;
extern QString LastPassMd5;

// Build tag ("32bit"): captions and the DLL folder follow from it.
extern const QString BuildTag;
// The installer access code.
extern const QString InstPassMd5;

// Fills the globals from the program file's path and the environment (the start-up then writes
// the execution log line: WriteExecLog).
void InitDhExch(const QString& programFile);

// "SYSTEM32" when BuildTag starts with "32", otherwise "SYSTEM64".
QString DllSegment();
