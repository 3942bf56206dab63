#pragma once

// The file-set verification without widgets: the loaded option's file rows compared with the
// files of a program folder (a status and a direction for each), the marks, and the
// synchronisation of the marked rows both ways ("FTP" is the catalogue, "LOC" the folder).
//
//   FileSetCheck check;
//   connect(&check, &FileSetCheck::finished, ...);
//   check.Analyse(console->QPlks_, folder, noDll, subDir);   // catalogue rows now, the scan's later
//   check.Spr_Zazn(QString());                                // every row marked
//   const SyncResult r = check.Synchronise(connection, optionId, folder, plkexe);
//
// Statuses: "BR" a catalogue file missing in the folder (or not a readable file there), "NF" the
// catalogue's newer, "NL" the folder's newer, "OK" the same date (date texts to the whole second;
// sizes are not compared), "NW" a file of the folder the option lacks.
//
// Each synchronised row is one transaction of the catalogue or one whole file: a failure leaves
// that row's catalogue state and file as they were and ends the run; the rows before it stay done.

#include "FolderScan.h"
#include "MemTable.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class DbConnection;

// How a synchronisation ended.
struct SyncResult {
    bool done = true;       // every marked row synchronised
    bool catalogueChanged = false; // a row was added to or replaced in the catalogue
    QString failedFile;     // the row it stopped at
    QString failure;        // why, for the user
};

class FileSetCheck : public QObject {
    Q_OBJECT

public:
    explicit FileSetCheck(QObject* parent = nullptr);

    // The result (in status order once the scan has finished) and the new files of the scan (in
    // the order of plk), with the columns id, zazn, stat, plk, katt, kats, datd, datf, opst, siz,
    // qplk_id, rpl.
    MemTable MPl_;
    MemTable MLc_;

    // Empties both tables, compares every row of files (the console's list: naz, data, siz,
    // katsrc, kattar, id) with folder and starts the scan of folder (subfolders when subDir);
    // finished() follows once its files are in MPl_. false, nothing done, while a scan runs.
    // Throws FileError, nothing done, when folder is no folder that can be read.
    bool Analyse(const RowSet& files, const QString& folder, bool noDll, bool subDir);
    bool isScanning() const { return m_scan.isRunning(); }

    // Marks every row of status stat (every row when blank) but those of kind "DIR" or "DLL";
    // unmarks every row of status stat (every row when blank).
    void Spr_Zazn(const QString& stat);
    void Spr_Odzn(const QString& stat);

    // The marked rows, first to last, into the catalogue (option optionId) or into folder:
    // "NW" added, "NL" replaced by folder's file, "NF" and "BR" written from the catalogue when
    // the folder's file is missing or older than the row's catalogue date; a new file that is a
    // program or named programFile becomes executable. pump runs after each row.
    SyncResult Synchronise(DbConnection& connection, int optionId, const QString& folder, const QString& programFile,
                           const std::function<void()>& pump = {});

    // Stops a scan and closes both tables.
    void Close();

signals:
    void finished();

private:
    struct Entry {
        QString stat, opst, plk, katt, kats;
        QDateTime datd, datf;
        qint64 siz = 0;
        QVariant qplk_id;
    };
    void appendTo(MemTable& table, int& id, const Entry& e);
    // Spr_Zazn (marked) or Spr_Odzn.
    void setMarks(const QString& stat, bool marked);
    void Spr_Plik(const QString& naz, const QDateTime& data, qint64 siz, const QString& katsrc,
                  const QString& kattar, qint64 id);
    void FGrepFound(const QList<FoundFile>& files);
    void FGrepFinished();
    // The current row of table (MPl_ or MLc_) as values.
    static Entry current(MemTable& table);
    void Spr_Dodaj(DbConnection& connection, int optionId, const Entry& row);
    void Spr_Aktual(DbConnection& connection, const QString& folder, const Entry& row);
    void Spr_Pobierz(DbConnection& connection, const QString& kat, const Entry& row, const QString& programFile);

    FolderScan m_scan;
    QString m_folder;
    bool m_noDll = true;
    QSet<QString> m_catalogueNames; // the names among MPl_'s plk before the scan
    int m_plId = 0;
    int m_lcId = 0;
};
