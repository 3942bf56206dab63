#pragma once

// The files the update subsystem needs beside the programs (the comparison store, the updaters,
// parameter files), fetched from the catalogue's definitions set when the disk lacks them or holds
// an older copy (PobPlikPom), and the lookups of a program's catalogue files by name or pattern
// (LoadFaPliks) with the fetch of one of them when it is newer (PobFaPlik). All on the monitor's
// catalogue connection ZConFa; the operations that give it its parameters let it go at the end.

#include "Dataset.h"
#include "PgConnection.h"

#include <QScopeGuard>

#include <array>

// One catalogue file found by a lookup.
struct TFaPRec {
    QString src; // not filled
    qint32 sid = 0; // option id
    qint32 idx = 0; // file row id
    QString naz;
    QString dat; // the row's data as date-time text
    qint32 siz = 0;
};
using TRcPlk = std::array<TFaPRec, 99>;

// The program folder's path of a file the catalogue names, or empty (with a message) when the
// name is no plain name inside the folder.
QString ProgramFolderFile(const QString& naz);

// The reference dates of PobPlikPom for a file the disk lacks: the updaters', the other files'.
extern const QString UpdaterReferenceDate;
extern const QString SupportReferenceDate;
// "Brak pliku <path> na dysku lub w Kor5100 !": a support file that neither side holds.
QString MissingSupportText(const QString& path);

class SupportFiles {
public:
    // zConFa: the catalogue connection; qzbf: the query for lookups (the monitor's QZbf_).
    SupportFiles(PgConnection& zConFa, Dataset& qzbf);

    // Fetches path's file from the definitions set when the catalogue's copy is newer, to the
    // minute, than the file on disk or, when there is none, than referenceDate. true also when
    // nothing needed fetching; false when the set holds no such file or the fetch failed (told).
    // The fetched file keeps its time of writing.
    bool PobPlikPom(const QString& path, const QString& referenceDate);
    // PobPlikPom, then whether the file is on the disk: what the callers need, whichever side it
    // came from.
    bool OnDisk(const QString& path, const QString& referenceDate);
    // OnDisk; a file still missing is told (MissingSupportText, as information).
    bool Fetched(const QString& path, const QString& referenceDate);
    // The files of the option that parameterFile names whose upper-cased name is LIKE the
    // upper-cased wzr, the first 99 by id, into rc; their count into mx. An unreachable catalogue:
    // "Brak dostępu do Servera Aktualizacji... " unless autom.
    void LoadFaPliks(const QString& wzr, bool autom, const QString& parameterFile, TRcPlk& rc, int& mx);
    // Fetches rec into the program folder (subKat not blank: its subfolder "NewExe") when the
    // program folder's copy is older and not the same file by the hour-and-seconds rule.
    bool PobFaPlik(const TFaPRec& rec, const QString& subKat);

    // Gives ZConFa its parameters (the data module's SetFaParams); CloseFa lets it go with QZbf_.
    void SetFaParams();
    void CloseFa();
    // SetFaParams now, CloseFa when the result goes out of scope: one operation's use of ZConFa.
    [[nodiscard]] auto FaSession()
    {
        SetFaParams();
        return qScopeGuard([this] { CloseFa(); });
    }

    PgConnection& connection() { return m_connection; }
    Dataset& lookups() { return m_lookups; }

private:
    // Row id's body as path (dated date; invalid: the time of writing), a program when name is an
    // updater's; false after a message (an empty body, a failure).
    bool Fetch(qint64 id, const QString& path, const QDateTime& date, const QString& name);

    PgConnection& m_connection;
    Dataset& m_lookups;
};

// Whether a file of this name is one of the external updaters (they are programs).
bool IsUpdaterName(const QString& name);
// The parameter file GetFaPliks uses for a file name (whole names, letter case ignored), in
// progDir; empty when the running program's own parameter file is to be used.
QString FaParameterFile(const QString& wzr, const QString& progDir);
