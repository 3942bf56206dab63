/*
 * Builds the catalogue's SQL texts over the option table env."STMS0000" and the file-row table
 * env."PLKS0000". It also reads and writes the one-line parameter files that name an option by
 * three symbols, and turns those symbols into an option id. The statement builders only assemble
 * strings. The operations pass the statements to OpenSql/ExecSql on a caller's Dataset, so failure
 * shows in LastOpFailed as well as in the return value. A usual path is ParameterFileName, then
 * ReadParameterFile, then OptionIdBySymbols. The two body transfers hand the row id and path to
 * the body-stream calls and keep a busy cursor for the whole transfer.
 */
#include "CatalogueOps.h"

#include "BusyCursor.h"
#include "DateTimeText.h"
#include "DhExch.h"
#include "FileBatch.h"
#include "FileError.h"
#include "FileRoutines.h"
#include "QueryHelpers.h"
#include "TextRoutines.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const QString Stms = QStringLiteral("env.\"STMS0000\"");
const QString Plks = QStringLiteral("env.\"PLKS0000\"");

// Each symbol goes through Quoted, so an apostrophe inside a symbol is doubled and cannot end the
// literal. The two leading spaces separate the clause from the table name it is appended to.
QString SymbolConditions(const OptionSymbols& s)
{
    return QStringLiteral("  Where (firsmb=") + Quoted(s.firsmb) + QStringLiteral(") and (syssmb=") + Quoted(s.syssmb)
           + QStringLiteral(") and (opcsmb=") + Quoted(s.opcsmb) + QStringLiteral(")");
}

}

// ---- conventions

OptionSymbols SplitSymbols(const QString& line)
{
    const QChar sep = QLatin1Char(';');
    return {GetField(line, 0, sep), GetField(line, 1, sep), GetField(line, 2, sep)};
}

OptionSymbols DefinitionsSymbols() { return SplitSymbols(DefinitionsSet); }

QString ResolvePrg(const QString& kattar, const QString& progDir)
{
    // Only the first token is replaced, and the trailing separator comes off progDir first. So
    // "<prg>\bin" with a progDir ending in a separator does not get a doubled separator.
    return ReplaceFirst(kattar, PrgToken, NoBackslash(progDir));
}

QString TargetDirectory(const QString& kattar, const QString& progDir)
{
    // Order matters: the token is expanded before trimming, so blanks around the whole resolved
    // text are removed, and the one trailing separator is added last, whatever the row held.
    return WithBackslash(LocalPath(TrimSpaces(ResolvePrg(kattar, progDir))));
}

bool IsDirectoryRow(const QString& naz) { return IsBlank(naz); }

QString ParameterFileName(const QString& programFile)
{
    const QFileInfo info(programFile);
    const QString name = info.fileName();
    // With dot > 0, a name whose only dot is its first character counts as having no extension.
    // ".profile" therefore becomes ".profile.src".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    // The folder is cut by length from programFile itself, so its separators and relative form are
    // kept exactly as given.
    const QString folder = programFile.left(programFile.size() - name.size());
    return folder + stem + QStringLiteral(".src");
}

bool ReadParameterFile(const QString& path, OptionSymbols& symbols)
{
    // Cleared before the open, so a file that cannot be opened leaves empty symbols.
    symbols = {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Only the first line is read. readLine keeps the terminator, so trailing CR/LF are stripped
    // before any inner CR cuts the line.
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (const qsizetype cr = line.indexOf('\r'); cr >= 0) // a bare CR also ends the line
        line.truncate(cr);
    // The system code page matches the encoder WriteParameterFile uses, so 8-bit symbols survive a
    // write and a read.
    QStringDecoder decode(QStringDecoder::System);
    symbols = SplitSymbols(decode(line));
    return true;
}

bool WriteParameterFile(const QString& path, const OptionSymbols& symbols)
{
    QStringEncoder encode(QStringEncoder::System);
    const QByteArray bytes = encode(symbols.firsmb + QLatin1Char(';') + symbols.syssmb + QLatin1Char(';')
                                    + symbols.opcsmb + QStringLiteral("\r\n"));
    // WriteWholeFile reports trouble by throwing FileError; here that becomes a false result.
    try {
        WriteWholeFile(path, bytes);
        return true;
    } catch (const FileError&) {
        return false;
    }
}

QString SqlDateTime(const QDateTime& dt) { return Quoted(DateTimeText(dt)); }

QString SqlBool(bool value) { return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }

// ---- statements

QString OptionLookupSql(const OptionSymbols& symbols)
{
    return QStringLiteral("Select * From ") + Stms + SymbolConditions(symbols);
}

QString OptionReleaseSql(const OptionSymbols& symbols)
{
    return QStringLiteral("Select akt,versd From ") + Stms + SymbolConditions(symbols);
}

QString OptionTreeSql() { return QStringLiteral("Select * From ") + Stms + QStringLiteral(" Order by firm,syst,opcja,id"); }

QString OptionSql(int optionId) { return QStringLiteral("Select * From  ") + Stms + QStringLiteral(" Where id=") + IntText(optionId); }

QString AllOptionsSql() { return QStringLiteral("Select * From  ") + Stms + QLatin1Char(' '); }

QString OptionFilesSql(int optionId)
{
    return QStringLiteral("Select ") + FileListColumns + QStringLiteral(" From  ") + Plks + QStringLiteral(" Where stms_id=")
           + IntText(optionId) + QStringLiteral(" Order by lpk");
}

QString FileRowsSql(int optionId)
{
    return QStringLiteral("Select ") + FileRowColumns + QStringLiteral(" From ") + Plks + QStringLiteral("  Where (stms_id=")
           + IntText(optionId) + QStringLiteral(")") + QStringLiteral(" Order by id");
}

QString NormalizeExtensionsSql()
{
    const QString extn = QStringLiteral("Lower(substring(naz from Position('.' in naz)+1 for 8))");
    return QStringLiteral(" Update ") + Plks + QStringLiteral("  Set  extn= ") + extn + QStringLiteral(" Where extn IS DISTINCT FROM ")
           + extn;
}

QString CriticalMarkSql()
{
    return QStringLiteral("Update ") + Plks + QStringLiteral(" Set crtdat=$1, crtinf=$2 Where id=$3");
}

QString MaxDataSql(int optionId)
{
    return QStringLiteral("Select Max(data) as mxd From ") + Plks + QStringLiteral(" Where stms_id=") + IntText(optionId);
}

QString SetVersdSql(int optionId, const QString& versd)
{
    return QStringLiteral("Update ") + Stms + QStringLiteral(" Set versd=") + Quoted(versd) + QStringLiteral(" Where id=")
           + IntText(optionId);
}

// ---- operations

namespace {

// No catalogue text holds a NUL character; in a statement's text it would end the statement.
bool NamesNoOption(const OptionSymbols& symbols)
{
    const QChar nul(0);
    return symbols.firsmb.contains(nul) || symbols.syssmb.contains(nul) || symbols.opcsmb.contains(nul);
}

}

int OptionIdBySymbols(Dataset& query, const OptionSymbols& symbols)
{
    // A NUL symbol closes the query and clears LastOpFailed, so the caller sees "no option" rather
    // than a failure or an earlier open result.
    if (NamesNoOption(symbols)) {
        query.close();
        LastOpFailed = false;
        return 0;
    }
    // A count of zero or less covers both "no row" and "failed statement"; LastOpFailed tells them
    // apart.
    if (OpenSql(query, OptionLookupSql(symbols), false, false) <= 0)
        return 0;
    // When several options share the symbols, the first row returned is used, and the query stays
    // on it.
    query.first();
    return FieldInt(query, QStringLiteral("id"));
}

bool OptionRelease(Dataset& query, const OptionSymbols& symbols, bool& akt, QString& versd)
{
    // Outputs and LastOpFailed are reset first, so the NUL case returns true with false and empty,
    // just as a missing option does.
    akt = false;
    versd.clear();
    LastOpFailed = false;
    if (NamesNoOption(symbols))
        return true;
    if (OpenSql(query, OptionReleaseSql(symbols)) > 0) {
        query.first();
        akt = FieldBool(query, QStringLiteral("akt"));
        versd = FieldStr(query, QStringLiteral("versd"));
    }
    // Closed on every path, including when no row came back.
    query.close();
    return !LastOpFailed;
}

int OptionIdByParameterFile(Dataset& query, const QString& parameterFile)
{
    OptionSymbols symbols;
    if (!ReadParameterFile(parameterFile, symbols))
        return 0;
    return OptionIdBySymbols(query, symbols);
}

QString VersionDateText(Dataset& query, int optionId)
{
    if (OpenSql(query, MaxDataSql(optionId), false, false) <= 0)
        return {};
    query.first();
    return FieldStr(query, QStringLiteral("mxd"));
}

bool RefreshVersionDate(Dataset& query, int optionId)
{
    const QString versd = VersionDateText(query, optionId);
    // An empty text is a valid result for an option without rows, so only LastOpFailed marks
    // failure. In that empty case versd is set to ''.
    if (LastOpFailed)
        return false;
    return ExecSql(query, SetVersdSql(optionId, versd), skUpdate, true);
}

qint64 ReadBodyToFile(DbConnection& connection, qint64 rowId, const QString& path, const BodyProgress& progress)
{
    // The cursor object lives until the function returns, covering the whole transfer.
    BusyCursor busy;
    return fetchBodyToFile(connection, rowId, path, BodyColumn{}, progress);
}

qint64 WriteBodyFromFile(DbConnection& connection, qint64 rowId, const QString& path)
{
    BusyCursor busy;
    return storeBodyFromFile(connection, rowId, path, BodyColumn{});
}
