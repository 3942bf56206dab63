/*
 * Compares the option's catalogue rows with the files of a program folder and keeps the outcome in
 * two in-memory tables. Analyse empties both tables, writes one MPl_ row per catalogue file at
 * once and starts a FolderScan. Each batch from the scan adds to MLc_ the folder's files that the
 * catalogue does not name. When the scan finishes, MLc_ is copied in name order to the end of
 * MPl_, which is then ordered by status before finished() is emitted. Marks live in MPl_'s zazn
 * column, and Synchronise works through copies of the marked rows one by one, stopping at the
 * first failure.
 */
#include "FileSetCheck.h"

#include "CatalogueOps.h"
#include "ConsoleEditSql.h"
#include "DateTimeText.h"
#include "DbConnection.h"
#include "DbError.h"
#include "FailureText.h"
#include "FileCalls.h"
#include "FileError.h"
#include "FileInstall.h"
#include "FileRoutines.h"
#include "FileRowEdits.h"
#include "TextRoutines.h"

#include <QDir>
#include <QFileInfo>

#include <iterator>
#include <limits>

namespace {

const QString Stat = QStringLiteral("stat");
const QString Plk = QStringLiteral("plk");

// The positions of ResultColumns: thousands of rows are written and read by position, not by name.
enum Column { ColId, ColZazn, ColStat, ColPlk, ColKatt, ColKats, ColDatd, ColDatf, ColOpst, ColSiz, ColQplkId, ColRpl };

// Both tables share these twelve columns, and their order must match Column, appendTo's values and
// current, which all address fields by position.
QList<FieldDef> ResultColumns()
{
    const auto f = [](const char* name, FieldType type) {
        FieldDef d;
        d.name = QLatin1String(name);
        d.type = type;
        return d;
    };
    // Sizes and ids are 64-bit: a file of the folder may be larger than 2 GiB.
    return {f("id", FieldType::Int64),     f("zazn", FieldType::Boolean), f("stat", FieldType::Text),
            f("plk", FieldType::Text),     f("katt", FieldType::Text),    f("kats", FieldType::Text),
            f("datd", FieldType::DateTime), f("datf", FieldType::DateTime), f("opst", FieldType::Text),
            f("siz", FieldType::Int64),    f("qplk_id", FieldType::Int64), f("rpl", FieldType::Text)};
}

// Empties a table and drops its ordering, so rows appended during an analysis keep the order they
// are posted in until FGrepFinished sets an index.
void Reopen(MemTable& table)
{
    table.close();
    table.setIndexFieldNames(QString());
    table.createDataSet();
}

}

FileSetCheck::FileSetCheck(QObject* parent)
    : QObject(parent), MPl_(QStringLiteral("MPl_")), MLc_(QStringLiteral("MLc_"))
{
    MPl_.setFieldDefs(ResultColumns());
    MLc_.setFieldDefs(ResultColumns());
    // Both signals are emitted on the thread the scan object lives on, so FGrepFound and
    // FGrepFinished fill the tables there and never on the walk's own thread.
    connect(&m_scan, &FolderScan::found, this, &FileSetCheck::FGrepFound);
    connect(&m_scan, &FolderScan::finished, this, &FileSetCheck::FGrepFinished);
}

void FileSetCheck::Close()
{
    // Cancelled first: cancel waits for the walk and discards its queued batches, so none arrives
    // after the tables are closed.
    m_scan.cancel();
    MPl_.close();
    MLc_.close();
}

void FileSetCheck::appendTo(MemTable& table, int& id, const Entry& e)
{
    // In the order of ResultColumns, up to qplk_id.
    const auto date = [](const QDateTime& d) { return d.isValid() ? QVariant(d) : QVariant(); };
    // id is pre-incremented from the table's own counter, so the first row gets 1 and each later
    // call continues from the last. zazn starts unmarked, rpl is left empty, and an invalid date
    // is stored as null.
    const QVariant values[] = {qint64(++id), false,        e.stat, e.plk,          e.katt, e.kats,
                               date(e.datd), date(e.datf), e.opst, QVariant(e.siz), e.qplk_id};
    table.append();
    for (int i = 0; i < int(std::size(values)); ++i)
        table.field(i).setValue(values[i]);
    table.post();
}

FileSetCheck::Entry FileSetCheck::current(MemTable& table)
{
    Entry e;
    e.stat = table.field(ColStat).asString();
    e.opst = table.field(ColOpst).asString();
    e.plk = table.field(ColPlk).asString();
    e.katt = table.field(ColKatt).asString();
    e.kats = table.field(ColKats).asString();
    e.datd = table.field(ColDatd).asDateTime();
    e.datf = table.field(ColDatf).asDateTime();
    e.siz = table.field(ColSiz).asLargeInt();
    e.qplk_id = table.field(ColQplkId).value();
    return e;
}

// ---- analysis

bool FileSetCheck::Analyse(const RowSet& files, const QString& folder, bool noDll, bool subDir)
{
    // Refused while a scan runs, since its later batches and finished() would land in the tables
    // emptied below.
    if (m_scan.isRunning())
        return false;
    const QFileInfo dir(folder);
    if (!dir.isDir())
        throw FileError(QDir::toNativeSeparators(folder), QStringLiteral("nie ma takiego katalogu"));
    if (!dir.isReadable() || !dir.isExecutable())
        throw FileError(QDir::toNativeSeparators(folder), QStringLiteral("brak prawa odczytu katalogu"));
    m_folder = WithBackslash(folder);
    m_noDll = noDll;
    m_catalogueNames.clear();
    m_catalogueNames.reserve(files.recordCount());
    m_plId = m_lcId = 0;
    Reopen(MPl_);
    Reopen(MLc_);
    // Each required column is looked up once before any row is read, and a missing one throws an
    // error naming the RowSet and the field.
    const auto column = [&](const char* name) {
        const int at = files.findField(QLatin1String(name));
        if (at < 0)
            throw EDatabaseError(QStringLiteral("EDatabaseError"),
                                 files.name() + QStringLiteral(": Field '") + QLatin1String(name) + QStringLiteral("' not found"));
        return at;
    };
    const int naz = column("naz"), data = column("data"), siz = column("siz"), katsrc = column("katsrc"),
              kattar = column("kattar"), id = column("id");
    for (int r = 0; r < files.recordCount(); ++r)
        Spr_Plik(files.valueAt(r, naz).toString(), files.valueAt(r, data).toDateTime(), files.valueAt(r, siz).toLongLong(),
                 files.valueAt(r, katsrc).toString(), files.valueAt(r, kattar).toString(), files.valueAt(r, id).toLongLong());
    m_scan.start(m_folder, subDir);
    return true;
}

void FileSetCheck::Spr_Plik(const QString& naz, const QDateTime& data, qint64 siz, const QString& katsrc,
                            const QString& kattar, qint64 id)
{
    if (IsBlank(naz))
        return;
    // Recorded even when the folder lacks the file, so FGrepFound never lists this name as new, in
    // whatever subfolder the scan finds it.
    m_catalogueNames.insert(naz);
    // Escaped: three question marks before "-" would read as a trigraph.
    Entry e{QStringLiteral("BR"), QStringLiteral("\?\?\?->FTP"), naz, kattar, katsrc, {}, data, siz, id};
    // Looked for in the folder itself, whatever kattar says; a name that would lead out of it is
    // not looked for at all.
    const QString path = m_folder + naz;
    const FileCalls::EntryInfo info = IsUnsafeFileName(naz) ? FileCalls::EntryInfo{} : FileCalls::Lstat(path);
    if (info.isFile && FileCalls::Readable(path)) {
        e.datd = QDateTime::fromSecsSinceEpoch(info.modifiedSecs, WorkstationZone());
        // To the whole second, as the dates are shown, but as seconds since the epoch: no text per
        // row, and right across the autumn clock change, where the shown texts repeat an hour.
        const qint64 d = info.modifiedSecs;
        // A catalogue row without a valid date gets the lowest qint64 as c, so any file found
        // counts as newer and the row becomes NL. Example: d = 1000 and c = 999 give NL, d = 999
        // and c = 1000 give NF, and equal seconds give OK.
        const qint64 c = data.isValid() ? data.toSecsSinceEpoch() : std::numeric_limits<qint64>::min();
        if (d > c) {
            e.stat = QStringLiteral("NL");
            e.opst = QStringLiteral("LOC->FTP");
        } else if (d < c) {
            e.stat = QStringLiteral("NF");
            e.opst = QStringLiteral("FTP->LOC");
        } else {
            e.stat = QStringLiteral("OK");
            e.opst = QStringLiteral("LOC==FTP");
        }
    }
    appendTo(MPl_, m_plId, e);
}

void FileSetCheck::FGrepFound(const QList<FoundFile>& files)
{
    QString dir;
    QString kats; // one text for the files of one folder
    for (const FoundFile& f : files) {
        // With noDll, a name whose upper-case form contains .DLL is skipped unless its own
        // spelling contains sqlite, which is matched case-sensitively. Empty files, names
        // containing Kor5100 and names already in the catalogue are skipped in every case, the
        // last by name alone.
        if (m_noDll && f.name.toUpper().contains(QLatin1String(".DLL")) && !f.name.contains(QLatin1String("sqlite")))
            continue;
        if (f.size == 0 || HasText(f.name, QStringLiteral("Kor5100")) || m_catalogueNames.contains(f.name))
            continue;
        // Within a batch the files of one folder lie together, so the kats text is rebuilt only
        // when the folder changes.
        if (f.dir != dir) {
            dir = f.dir;
            kats = NoBackslash(dir);
        }
        // A new file has no catalogue date and no catalogue id, so datf and qplk_id stay empty;
        // Spr_Dodaj later reads the file from kats.
        appendTo(MLc_, m_lcId,
                 {QStringLiteral("NW"), QStringLiteral("LOC->???"), f.name, PrgToken, kats,
                  QDateTime::fromSecsSinceEpoch(f.modified, WorkstationZone()), {}, f.size, {}});
    }
}

void FileSetCheck::FGrepFinished()
{
    // One sort each: rows posted into an ordered table would be sorted again one by one.
    MLc_.setIndexFieldNames(Plk);
    // MLc_'s rows go to the end of MPl_ in name order, with ids continuing after the catalogue
    // rows: with three catalogue rows, the first new file gets id 4.
    for (MLc_.first(); !MLc_.eof(); MLc_.next())
        appendTo(MPl_, m_plId, current(MLc_));
    MPl_.setIndexFieldNames(Stat);
    MPl_.first();
    emit finished();
}

// ---- marks

void FileSetCheck::Spr_Zazn(const QString& stat) { setMarks(stat, true); }

void FileSetCheck::Spr_Odzn(const QString& stat) { setMarks(stat, false); }

void FileSetCheck::setMarks(const QString& stat, bool marked)
{
    if (!MPl_.isOpen())
        return;
    const bool every = IsBlank(stat);
    Field zazn = MPl_.field(ColZazn);
    const Field status = MPl_.field(ColStat);
    const Field rpl = MPl_.field(ColRpl);
    for (MPl_.first(); !MPl_.eof(); MPl_.next()) {
        if (marked) {
            // Only marking checks the kind, so DIR and DLL rows can be unmarked but are never
            // marked here.
            const QString kind = rpl.asString();
            if (kind == QLatin1String("DIR") || kind == QLatin1String("DLL"))
                continue;
        }
        if (every || status.asString() == stat) {
            MPl_.edit();
            zazn.setBoolean(marked);
            MPl_.post();
        }
    }
    MPl_.first();
}

// ---- synchronisation

SyncResult FileSetCheck::Synchronise(DbConnection& connection, int optionId, const QString& folder,
                                     const QString& programFile, const std::function<void()>& pump)
{
    SyncResult result;
    if (!MPl_.isOpen())
        return result;
    // The marked rows taken first: the grid stays usable while the rows are worked on.
    QList<Entry> marked;
    const Field zazn = MPl_.field(ColZazn);
    for (MPl_.first(); !MPl_.eof(); MPl_.next())
        if (zazn.asBoolean())
            marked.append(current(MPl_));
    MPl_.first();
    // Marked rows of any other status, OK among them, are passed over.
    for (const Entry& row : marked) {
        try {
            if (row.stat == QLatin1String("NW")) {
                Spr_Dodaj(connection, optionId, row);
                // catalogueChanged is set only after the row's call returns, so a failing NW or NL
                // row leaves it as the earlier rows left it.
                result.catalogueChanged = true;
            } else if (row.stat == QLatin1String("NL")) {
                Spr_Aktual(connection, folder, row);
                result.catalogueChanged = true;
            } else if (row.stat == QLatin1String("NF") || row.stat == QLatin1String("BR")) {
                Spr_Pobierz(connection, folder, row, programFile);
            }
        } catch (const std::exception& e) {
            // The first failure ends the run and reports the row's name and the error text. The
            // rows already done stay done, and pump is not run for the failed row.
            result.done = false;
            result.failedFile = row.plk;
            result.failure = FailureText(e);
            return result;
        }
        if (pump)
            pump();
    }
    return result;
}

void FileSetCheck::Spr_Dodaj(DbConnection& connection, int optionId, const Entry& row)
{
    // The file is read from the folder where the scan found it (kats), which may be a subfolder
    // rather than the analysed folder.
    SourceFile source = ReadSourceFile(WithBackslash(row.kats) + row.plk);
    // The date the scan saw, as the row showed it.
    source.data = row.datd;
    AddFileRow(connection, optionId, source, QDateTime::currentDateTime());
}

void FileSetCheck::Spr_Aktual(DbConnection& connection, const QString& folder, const Entry& row)
{
    // The file that was compared, whatever katsrc says; katsrc stays.
    ReplaceFileRow(connection, row.qplk_id.toLongLong(), ReadSourceFile(WithBackslash(folder) + row.plk));
}

void FileSetCheck::Spr_Pobierz(DbConnection& connection, const QString& kat, const Entry& row, const QString& programFile)
{
    const qint64 id = row.qplk_id.toLongLong();
    try {
        InstallFileRow(connection, id, kat, row.plk, row.datf, kat, programFile);
    } catch (const EDatabaseError&) {
        // A database failure is checked against the catalogue. If no row with this id exists any
        // more, RowGoneRefusal is thrown in place of the original error; otherwise the original
        // error is rethrown.
        if (connection.query(ConsoleEditSql::PositionOf(), {id}).rows.isEmpty())
            throw RowGoneRefusal();
        throw;
    }
}
