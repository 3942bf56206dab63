#pragma once

// The catalogue's shared statements and conventions.
//
// Tables are written env."STMS0000" and env."PLKS0000". Values enter hand-built statements as
// decimal numbers, Quoted texts (apostrophes doubled: sound behaviour 1), TRUE/FALSE, and dates as
// the program's date-time text ("YYYY-MM-DD hh:mm:ss", the date alone at midnight).
// Statements run through OpenSql/ExecSql, so their errors follow the display rule of DbKind and
// set LastOpFailed; the body transfers throw EDatabaseError to their caller.

#include "BodyStream.h"
#include "Dataset.h"

#include <QDateTime>
#include <QString>

// ---- conventions

// The directory token of kattar (and katsrc): the installer's own directory.
inline const QString PrgToken = QStringLiteral("<prg>");
// The definitions set: the option holding parameter files, Bz_Ugrd.db3 and the updaters.
inline const QString DefinitionsSet = QStringLiteral("SRC;DFS;STD");
// The column lists of the file rows: the console's (also install and verification) and the
// update subsystem's longer one.
inline const QString FileListColumns = QStringLiteral("id,lpk,oper,kattar,naz,data,siz,katsrc,bl,dz,stms_id,wyr");
inline const QString FileRowColumns =
    QStringLiteral("id,stms_id,lpk,oper,kattar,naz,data,siz,katsrc,bl,dz,wyr,noupg,extn,crtdat,crtinf");

// The three symbols that name an option (firsmb, syssmb, opcsmb).
struct OptionSymbols {
    QString firsmb;
    QString syssmb;
    QString opcsmb;
    bool operator==(const OptionSymbols&) const = default;
};

// "A;B;C" split at ";" with GetField: a missing field is empty ("ABC;KSG" gives an empty opcsmb).
OptionSymbols SplitSymbols(const QString& line);
// The definitions set's symbols: SRC, DFS, STD.
OptionSymbols DefinitionsSymbols();

// kattar with the first "<prg>" (exact, case-sensitive) replaced by progDir without its trailing
// separator; a second "<prg>" and the upper-case "<PRG>" stay as they are.
QString ResolvePrg(const QString& kattar, const QString& progDir);
// The local target directory of a file row: ResolvePrg, blanks trimmed,
// backslashes read as separators, ending in one separator.
QString TargetDirectory(const QString& kattar, const QString& progDir);
// A row with a blank naz (empty, only blanks or only NUL characters) stands for a directory.
bool IsDirectoryRow(const QString& naz);

// The parameter file of a program file: its path with the extension replaced by ".src"
// ("/opt/k/Ksieg.exe" -> "/opt/k/Ksieg.src"; a name without extension gets ".src" appended).
QString ParameterFileName(const QString& programFile);
// Reads the first line of a parameter file (8-bit text in the system's code page) and splits it;
// further lines are ignored. false (and empty symbols) when the file cannot be read.
bool ReadParameterFile(const QString& path, OptionSymbols& symbols);
// Writes "firsmb;syssmb;opcsmb" + CR LF in the system's code page, replacing the file as a whole
// (never half-written); false when it cannot be written.
bool WriteParameterFile(const QString& path, const OptionSymbols& symbols);

// A date-time as it enters a statement: Quoted(DateTimeText(dt)).
QString SqlDateTime(const QDateTime& dt);
// TRUE or FALSE.
QString SqlBool(bool value);

// ---- statements

// "Select * From env."STMS0000"  Where (firsmb='..') and (syssmb='..') and (opcsmb='..')"
QString OptionLookupSql(const OptionSymbols& symbols);
// The self-upgrade's variant: "Select akt,versd From env."STMS0000"  Where (firsmb=..."
QString OptionReleaseSql(const OptionSymbols& symbols);
// "Select * From env."STMS0000" Order by firm,syst,opcja,id"
QString OptionTreeSql();
// "Select * From  env."STMS0000" Where id=<id>"
QString OptionSql(int optionId);
// "Select * From  env."STMS0000" " (every option, in the catalogue's order)
QString AllOptionsSql();
// "Select id,lpk,...,wyr From  env."PLKS0000" Where stms_id=<id> Order by lpk"
QString OptionFilesSql(int optionId);
// The update monitor's file rows: "Select <FileRowColumns> From env."PLKS0000"  Where (stms_id=<id>)
// Order by id"
QString FileRowsSql(int optionId);
// Every file row's extn := its name after the first ".", lower case, at most 8 characters (a name
// without "." its first 8); rows that hold that value already are left as they are.
QString NormalizeExtensionsSql();
// The critical-update mark of a file row: crtdat := $1 (a date-time text, NULL: none),
// crtinf := $2, of the row id $3.
QString CriticalMarkSql();
// "Select Max(data) as mxd From env."PLKS0000" Where stms_id=<id>"
QString MaxDataSql(int optionId);
// "Update env."STMS0000" Set versd='<text>' Where id=<id>"
QString SetVersdSql(int optionId, const QString& versd);

// ---- operations

// Option lookup by symbols on query: the id of the first row, 0 when there is none (or the
// statement failed: LastOpFailed tells). The query stays open on the option row. Symbols holding
// a NUL character (a binary parameter file) name no option: no catalogue text holds one.
int OptionIdBySymbols(Dataset& query, const OptionSymbols& symbols);
// The release data of the option the symbols name (OptionReleaseSql on query, closed after):
// akt and versd, false and empty when there is no such option. false when the statement failed
// (LastOpFailed; the error shown by the rule of DbKind).
bool OptionRelease(Dataset& query, const OptionSymbols& symbols, bool& akt, QString& versd);
// The same for the symbols of a parameter file (0 when it cannot be read; query untouched then).
int OptionIdByParameterFile(Dataset& query, const QString& parameterFile);

// Max(data) of the option's file rows as the program's date-time text; empty when the option has
// no rows (or the statement failed: LastOpFailed tells).
QString VersionDateText(Dataset& query, int optionId);
// The update subsystem's refresh: versd of the option := VersionDateText, by an Update statement.
// true on success.
bool RefreshVersionDate(Dataset& query, int optionId);

// The body of file row rowId into the file path (created or replaced as a whole; a NULL body
// gives an empty file). Returns the bytes written; throws EDatabaseError or FileError on failure.
qint64 ReadBodyToFile(DbConnection& connection, qint64 rowId, const QString& path,
                      const BodyProgress& progress = {});
// The bytes of the file path into the body of file row rowId (which must exist). Returns the
// file's size; throws EDatabaseError or FileError on failure.
qint64 WriteBodyFromFile(DbConnection& connection, qint64 rowId, const QString& path);
