#pragma once

// The console's changes to an option's file rows, without widgets. Each change is one transaction
// that locks the option row first and is rolled back on any error, so a failure leaves the
// catalogue as it was; add, replace and delete store the option's versd in the same transaction.
// Values go as bind parameters. Errors: EditRefused (a clear message, nothing changed),
// FileError (the path and the cause), EDatabaseError.

#include "CatalogueOps.h"
#include "RowSource.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <stdexcept>

class DbConnection;

// A change refused before anything was written; the text is for the user.
class EditRefused : public std::runtime_error {
public:
    explicit EditRefused(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The refusal of a change to a file row that was deleted elsewhere meanwhile.
EditRefused RowGoneRefusal();

// A source file read whole before any row changes.
struct SourceFile {
    QString naz;    // its name
    QString katsrc; // its folder, native, without a trailing separator
    QDateTime data; // its last-write time, to the whole second
    QByteArray bytes;
};

// A source of this size or more is refused: the catalogue's size column holds less.
constexpr qint64 MaxSourceBytes = qint64(1) << 30;

// Reads path whole. FileError when it cannot be read or is a directory or of MaxSourceBytes or
// more; EditRefused when its name or folder is wider than the catalogue's column.
SourceFile ReadSourceFile(const QString& path);

// A new row as the console's list holds it (the FileListColumns, in order) and its option's versd.
struct AddedRow {
    Row row;
    QString versd;
};

// A new row of option optionId from source: oper "UPD", kattar "<prg>", siz the bytes stored,
// dz now. EditRefused when the option is gone.
AddedRow AddFileRow(DbConnection& connection, int optionId, const SourceFile& source, const QDateTime& now);

// Row rowId takes source's name, size, date and bytes (katsrc, kattar and dz stay); returns the
// option's versd. EditRefused when the row is gone.
QString ReplaceFileRow(DbConnection& connection, qint64 rowId, const SourceFile& source);

// The body of row rowId (name naz, date data) as folder/naz, by FetchFileRow: an existing file
// kept under the first free numbered name. Returns the size written; 0 (an empty body) replaces
// nothing. EditRefused for a directory row or a name that leaves the folder.
qint64 FetchToFolder(DbConnection& connection, qint64 rowId, const QString& naz, const QDateTime& data,
                     const QString& folder);

// data of row rowId := the date of katsrc/naz as it lies ("<prg>" is not resolved); versd stays.
// FileError when there is no such file, EditRefused for a directory row.
void RefreshFileDate(DbConnection& connection, qint64 rowId, const QString& katsrc, const QString& naz);

// The parameter file of program naz (".EXE" anywhere in it; the last extension becomes ".src")
// with the option's symbols, added as a row of option optionId with katsrc progDir. The file is
// written in a private temporary folder: a file of that name in progDir is not touched.
AddedRow AddParameterFile(DbConnection& connection, int optionId, const QString& naz, const OptionSymbols& symbols,
                          const QString& progDir, const QDateTime& now);

// Copies row rowId (named naz) into the definitions set, replacing the set's rows of the same
// name; the body is copied on the server. A row of the set itself stays its own one copy. Returns
// the set's firm + "-" + syst + "-" + opcja. EditRefused when there is no definitions set.
QString CopyToDefinitions(DbConnection& connection, qint64 rowId, const QString& naz);

// Deletes row rowId; returns its option's versd.
QString DeleteFileRow(DbConnection& connection, qint64 rowId);

// katsrc of every row of option optionId: the folder old (katsrc of the first row, in list order,
// whose kattar is exactly "<prg>") replaced by newFolder where it leads the path as whole
// components. Returns the number of rows changed. EditRefused when there is no such row or a new
// katsrc would be wider than its column.
int MoveSourceFolder(DbConnection& connection, int optionId, const QString& newFolder);

// versd of option optionId from its rows, in a transaction of its own; returns it.
QString RefreshOptionVersd(DbConnection& connection, int optionId);

// The message shown when the definitions set is missing.
QString NoDefinitionsSetText();
