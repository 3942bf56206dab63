#pragma once

// A program of the suite upgrades itself with one call: Run_Modul asks the catalogue whether a
// newer version of the running program has been released (its option's akt and versd), asks the
// user and hands the replacement to the updater "Swapex.exe" in the program folder. Two direct
// transfers of the running program file go with it: sending it into its option and fetching the
// option's copy over it (the running file keeps a numbered name; the new one runs from the next
// start). All on a connection of its own, ZConU.
//
// The transfers are the update monitor's (FileTransfer) with the differences of this program's
// twin: no critical mark carried, the question always asked, the fetched body's length checked
// against the row's siz, "Koniec pobrania... " left showing until the caller's message is read.

#include "Dataset.h"
#include "FileTransfer.h"
#include "PgConnection.h"

#include <optional>

class SelfUpgrade {
public:
    // ZConU gets the catalogue parameters; VerInf the program file's last-write text.
    SelfUpgrade();

    // true after Run_Modul started the updater (the caller then ends itself).
    bool Akcept = false;
    // Not used by the operations.
    QString PlkTst;

    void Run_Modul();
    void Wyslij_ExeToKor5100();
    void Pobierz_ExeZKor5100();
    // Tests that PlkSrc exists (else "Brak pliku " + PlkSrc + " !"), finds its option and reads the
    // option's file list and the local files' dates in Kat; changes nothing.
    void Sprawdz_Kor5100(const QString& Kat, const QString& PlkSrc);

    PgConnection ZConU;
    Dataset QZbr_;
    // The transfers; their file-row query is the design's QPlks_.
    FileTransfer Transfer;
    // The running program file's last write as date-time text, read at creation.
    QString VerInf;

private:
    // directory + "Kor5100.src" := "SFD;KR5;STD".
    void ZapiszSrc(const QString& directory);
    // Whether the option that directory + s names has released a version newer than localDate,
    // with its versd; nullopt after a message (parameter file unreadable, catalogue unreachable,
    // statement failed).
    std::optional<bool> CheckVersd(const QString& directory, const QString& s, const QString& localDate, QString& versd);
    // ZConU with the catalogue parameters, connected; false after "Brak dostępu do bazy FTP-a !".
    bool ConnectFa();
    void DisconnectFa();
    // Starts "Swapex.exe" in d with the three arguments d, n, s (after offering to fetch a missing
    // updater from the option of d + "Kor5100.src"); false after a message or a declined fetch.
    bool StartSwapex(const QString& d, const QString& n, const QString& s);
};
