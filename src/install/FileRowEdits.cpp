/*
 * Carries out the console's edits of file rows: reading a source file from disk, adding,
 * replacing, deleting and copying rows, fetching a body to a folder, and moving source folders.
 * Every database edit opens a Transaction, first locks the affected option (by id, through a row,
 * or by symbols), then writes, then stores versd where it returns one, and commits last. Checks
 * that need no database, such as name safety, directory rows and column widths, run before the
 * transaction, so a refused edit writes nothing. ReadSourceFile is the one path by which bytes,
 * name, folder and date reach AddFileRow and ReplaceFileRow.
 */
#include "FileRowEdits.h"

#include "BodyStream.h"
#include "CatalogueWidths.h"
#include "ConsoleEditSql.h"
#include "DateTimeText.h"
#include "DbConnection.h"
#include "DbError.h"
#include "DhExch.h"
#include "FetchFileRow.h"
#include "FileDates.h"
#include "FileError.h"
#include "FileInstall.h"
#include "FileRoutines.h"
#include "TextRoutines.h"
#include "Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// Thrown when the option id no longer locks or inserts a row.
EditRefused OptionGoneRefusal()
{
    return EditRefused(QStringLiteral("Opcji programu nie ma już w katalogu (usunięta w innym miejscu)."));
}

// The body a source is stored with: an empty file is an empty body, never NULL.
QByteArray storedBody(const SourceFile& source) { return source.bytes.isNull() ? QByteArray("") : source.bytes; }

// The limit in this message matches MaxSourceBytes.
FileError tooLarge(const QString& path)
{
    return FileError(native(path), QStringLiteral("plik ma 1 GiB lub więcej; katalog przyjmuje mniejsze"));
}

EditRefused DirectoryRowRefusal() { return EditRefused(QStringLiteral("Wskazany wiersz opisuje katalog, nie plik.")); }

EditRefused UnsafeNameRefusal(const QString& name)
{
    return EditRefused(QStringLiteral("Odrzucono nazwę pliku \"") + name
                       + QStringLiteral("\": nazwa pliku nie może zawierać katalogu ani \"..\""));
}

// Counts QString characters against the catalogue's column width; for example, a 61-character name
// against a width of 60 is refused with the label and the text.
void checkWidth(const QString& text, int width, const QString& what)
{
    if (text.size() > width)
        throw EditRefused(what + QStringLiteral(" jest dłuższy niż %1 znaków: ").arg(width) + text);
}

// Locks the option of row rowId; its id.
int lockOptionOfRow(DbConnection& connection, qint64 rowId)
{
    const QueryResult r = connection.query(ConsoleEditSql::LockOptionOfRow(), {rowId});
    if (r.rows.isEmpty())
        throw RowGoneRefusal();
    return r.rows.first().value(0).toInt();
}

// Unlike lockOptionOfRow, the option id is already known, so only its presence is checked.
void lockOption(DbConnection& connection, int optionId)
{
    if (connection.query(ConsoleEditSql::LockOption(), {optionId}).rows.isEmpty())
        throw OptionGoneRefusal();
}

// Returns an empty string when the statement yields no row, for instance when the option is gone.
QString storeVersd(DbConnection& connection, int optionId)
{
    const QueryResult r = connection.query(ConsoleEditSql::StoreVersd(), {optionId});
    return r.rows.isEmpty() ? QString() : r.rows.first().value(0).toString();
}

// The folder text as it leads a path: "C:\Prog" leads "C:\Prog" and "C:\Prog\Bin", not "C:\Programs".
bool leads(const QString& folder, const QString& path)
{
    // The comparison is case-sensitive, so "c:\prog" does not lead "C:\Prog\Bin". A folder ending
    // in a separator, such as "C:\", leads every path that starts with it.
    if (!path.startsWith(folder))
        return false;
    if (path.size() == folder.size() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return true;
    const QChar next = path.at(folder.size());
    return next == QLatin1Char('/') || next == QLatin1Char('\\');
}

}

// Shared with FileOrder, which throws it when a position can no longer be read.
EditRefused RowGoneRefusal()
{
    return EditRefused(QStringLiteral("Wiersza pliku nie ma już w katalogu (usunięty w innym miejscu)."));
}

QString NoDefinitionsSetText()
{
    return QStringLiteral("Brak zestawu Definicji (") + DefinitionsSet + QStringLiteral(") w katalogu !");
}

SourceFile ReadSourceFile(const QString& path)
{
    const QFileInfo info(path);
    // Directories are refused before the widths are checked and before anything is opened.
    if (info.isDir())
        throw FileError(native(path), QStringLiteral("to katalog, nie plik"));
    SourceFile source;
    source.naz = info.fileName();
    // The folder is the absolute parent path in native separators, passed through NoBackslash.
    source.katsrc = NoBackslash(native(info.absolutePath()));
    checkWidth(source.naz, CatalogueWidths::naz, QStringLiteral("Nazwa pliku"));
    checkWidth(source.katsrc, CatalogueWidths::katsrc, QStringLiteral("Katalog źródłowy"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(native(path), file.errorString());
    // The size on disk is checked before readAll, so a file of 1 GiB or more is never loaded.
    if (file.size() >= MaxSourceBytes)
        throw tooLarge(path);
    qint64 size = 0;
    // Only the date is kept; the size returned here is not used, and the stored size comes from
    // the bytes actually read.
    GetFileSizeDate(path, size, source.data);
    source.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError(native(path), file.errorString());
    // Checked again on the bytes read, because the file may have grown between open and read.
    if (source.bytes.size() >= MaxSourceBytes)
        throw tooLarge(path);
    return source;
}

AddedRow AddFileRow(DbConnection& connection, int optionId, const SourceFile& source, const QDateTime& now)
{
    // Sent together: the insert locks the option row, so versd is computed after any other change
    // of its rows has committed. An option gone meanwhile takes no row, and versd finds no option.
    const QList<QueryResult> r = connection.queryInTransaction(
        {{ConsoleEditSql::InsertFileRow(),
          {optionId, source.naz, source.katsrc, PrgToken, qint64(source.bytes.size()), source.data, now,
           storedBody(source)}},
         {ConsoleEditSql::StoreVersd(), {optionId}}});
    // The insert returns the new row; no row means the option was gone, and then nothing was
    // inserted.
    if (r.first().rows.isEmpty())
        throw OptionGoneRefusal();
    // The versd is empty when StoreVersd yields no row.
    return {r.first().rows.first(), r.last().rows.isEmpty() ? QString() : r.last().rows.first().value(0).toString()};
}

QString ReplaceFileRow(DbConnection& connection, qint64 rowId, const SourceFile& source)
{
    Transaction tx(connection);
    // Locks the option and yields its id, or throws RowGoneRefusal before anything is replaced.
    const int optionId = lockOptionOfRow(connection, rowId);
    connection.execute(ConsoleEditSql::ReplaceFileRow(),
                       {rowId, source.naz, qint64(source.bytes.size()), source.data, storedBody(source)});
    // Computed after the replace and inside the same transaction, so the returned versd already
    // reflects the new bytes.
    const QString versd = storeVersd(connection, optionId);
    tx.commit();
    return versd;
}

qint64 FetchToFolder(DbConnection& connection, qint64 rowId, const QString& naz, const QDateTime& data,
                     const QString& folder)
{
    // Both refusals happen before any database access or file write.
    if (IsDirectoryRow(naz))
        throw DirectoryRowRefusal();
    if (IsUnsafeFileName(naz))
        throw UnsafeNameRefusal(naz);
    // The path is folder, then a backslash from WithBackslash, then naz; only the size from
    // FetchFileRow's result is returned.
    return FetchFileRow(connection, rowId, WithBackslash(folder) + naz, data, false).bytes;
}

void RefreshFileDate(DbConnection& connection, qint64 rowId, const QString& katsrc, const QString& naz)
{
    if (IsDirectoryRow(naz))
        throw DirectoryRowRefusal();
    // The date is read from disk before the transaction opens, so no lock is held while the file
    // is examined; a missing file throws there.
    const QString path = LocalPath(WithBackslash(katsrc) + naz);
    const QDateTime date = ParseDateTimeText(FileDateText(path));
    Transaction tx(connection);
    // The returned option id is not needed; the lock only makes a vanished row throw
    // RowGoneRefusal.
    lockOptionOfRow(connection, rowId);
    connection.execute(ConsoleEditSql::SetFileDate(), {rowId, date});
    tx.commit();
}

AddedRow AddParameterFile(DbConnection& connection, int optionId, const QString& naz, const OptionSymbols& symbols,
                          const QString& progDir, const QDateTime& now)
{
    // Case-insensitive and anywhere in the name, so "prog.exe" and "PROG.EXE.BAK" both pass.
    if (!naz.toUpper().contains(QLatin1String(".EXE")))
        throw EditRefused(QStringLiteral("Wskazany plik nie jest aplikacją !"));
    const QString name = ParameterFileName(TrimSpaces(naz));
    if (IsUnsafeFileName(name))
        throw UnsafeNameRefusal(name);
    // QTemporaryDir removes its folder when it goes out of scope, after the file has been read
    // back into memory.
    QTemporaryDir scratch(TempDir + QStringLiteral("Kor5100-src-XXXXXX"));
    if (!scratch.isValid())
        throw FileError(native(scratch.path()), scratch.errorString());
    const QString path = scratch.filePath(name);
    if (!WriteParameterFile(path, symbols))
        throw FileError(native(path), QStringLiteral("nie można zapisać pliku parametrów"));
    // Reading the written file back applies the same size and width checks as for any source.
    SourceFile source = ReadSourceFile(path);
    // The scratch folder is replaced by progDir, so it never reaches the catalogue; the width is
    // checked again for that folder.
    source.katsrc = NoBackslash(progDir);
    checkWidth(source.katsrc, CatalogueWidths::katsrc, QStringLiteral("Katalog źródłowy"));
    return AddFileRow(connection, optionId, source, now);
}

QString CopyToDefinitions(DbConnection& connection, qint64 rowId, const QString& naz)
{
    // Symbols are taken before the transaction opens; the name is the file part of naz, trimmed.
    const OptionSymbols set = DefinitionsSymbols();
    const QString name = TrimSpaces(QFileInfo(LocalPath(naz)).fileName());
    Transaction tx(connection);
    // Locks the set's option by its three symbols. Column 0 is its id, and columns 1 to 3 form the
    // returned text.
    const QueryResult target = connection.query(ConsoleEditSql::LockOptionBySymbols(), {set.firsmb, set.syssmb, set.opcsmb});
    if (target.rows.isEmpty())
        throw EditRefused(NoDefinitionsSetText());
    const Row& t = target.rows.first();
    const int targetId = t.value(0).toInt();
    // The source row's option is locked after the set, and the row must still exist.
    const int sourceOption = lockOptionOfRow(connection, rowId);
    connection.execute(ConsoleEditSql::DeleteNamedRows(), {targetId, name, rowId});
    // When the row already belongs to the set, it is only kept, not copied onto itself.
    if (sourceOption != targetId)
        connection.execute(ConsoleEditSql::CopyFileRow(), {targetId, rowId});
    // Stores the set's versd; the value is not returned.
    storeVersd(connection, targetId);
    tx.commit();
    const QString dash = QStringLiteral("-");
    // For example, the columns "ABC", "SYS" and "STD" give "ABC-SYS-STD".
    return t.value(1).toString() + dash + t.value(2).toString() + dash + t.value(3).toString();
}

QString DeleteFileRow(DbConnection& connection, qint64 rowId)
{
    Transaction tx(connection);
    const int optionId = lockOptionOfRow(connection, rowId);
    connection.execute(ConsoleEditSql::DeleteFileRow(), {rowId});
    const QString versd = storeVersd(connection, optionId);
    tx.commit();
    return versd;
}

int MoveSourceFolder(DbConnection& connection, int optionId, const QString& newFolder)
{
    Transaction tx(connection);
    lockOption(connection, optionId);
    // Each row gives id in column 0, katsrc in column 1 and kattar in column 2, in the statement's
    // order.
    const QueryResult rows = connection.query(ConsoleEditSql::SourceFolders(), {optionId});
    QString old;
    for (const Row& r : rows.rows) {
        if (r.value(2).toString() == PrgToken) {
            old = r.value(1).toString();
            break;
        }
    }
    // A blank katsrc on the "<prg>" row is refused just like no such row.
    if (IsBlank(old))
        throw EditRefused(QStringLiteral("Brak definicji katalogu \"<prg>\" !"));
    // Every new path is built and width-checked before the first update, so a too-wide one refuses
    // the whole move.
    QList<QPair<qint64, QString>> changes;
    for (const Row& r : rows.rows) {
        const QString katsrc = r.value(1).toString();
        if (!leads(old, katsrc))
            continue;
        // With old "C:\Prog", "C:\Prog\Bin" becomes newFolder + "\Bin". When old ends in a
        // separator, the remainder starts without one, so WithBackslash supplies it.
        QString moved = newFolder + katsrc.mid(old.size());
        if (old.endsWith(QLatin1Char('/')) || old.endsWith(QLatin1Char('\\')))
            moved = WithBackslash(newFolder) + katsrc.mid(old.size());
        checkWidth(moved, CatalogueWidths::katsrc, QStringLiteral("Katalog źródłowy"));
        changes.append({r.value(0).toLongLong(), moved});
    }
    for (const auto& [id, katsrc] : changes)
        connection.execute(ConsoleEditSql::SetSourceFolder(), {id, katsrc});
    tx.commit();
    // Counts only the rows that old leads, not every row of the option.
    return int(changes.size());
}

QString RefreshOptionVersd(DbConnection& connection, int optionId)
{
    Transaction tx(connection);
    // Throws OptionGoneRefusal when the option is gone, before versd is computed.
    lockOption(connection, optionId);
    const QString versd = storeVersd(connection, optionId);
    tx.commit();
    return versd;
}
