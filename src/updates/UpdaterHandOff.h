#pragma once

// The running program cannot overwrite its own file: its replacement is handed to an external
// updater in the program folder ("Swapex.exe" to take the catalogue's newer copy, "SwapexOldV.exe"
// to go back to the previous one), given a command file and six arguments, started, and the
// program ends (ExitForUpdate). Also the checks whether the catalogue holds a newer copy of a
// file, and the monitor's modes that update a program or one of its files without the window.
//
// The updater is started by its full path, without a shell: each token is one argument, so no
// character of a folder or of the command line has a meaning to anything but the updater.

#include "FileTransfer.h"
#include "SupportFiles.h"

#include <QString>
#include <QStringList>

// The process's command line as one text: the arguments joined by blanks, one that holds a blank
// (or is empty) in double quotes.
QString CommandLineText();
// Token 5 of the parameter line from the command line t and the program file name n: the text up
// to the first n, with n, blanks made "#", then the text up to a second n, trimmed, double quotes
// made "*", all in double quotes. Line breaks in t count as blanks.
QString CommandLineToken(const QString& t, const QString& n);
// The six tokens: directory (blanks made "#"), program file name, parameter file name,
// "ONLYEXE", CommandLineToken, mode word.
QStringList ParameterTokens(const QString& d, const QString& n, const QString& s, const QString& commandLine,
                            const QString& modeWord);
// Starts the updater path in d with arguments, told our process id (KOR5100_HANDOFF_PID) so
// that it can wait for the program to end; false after "Problem z Wykonaniem UPGRADE !" with the
// parameter line and the system's reason.
bool StartUpdaterProcess(const QString& path, const QStringList& arguments, const QString& d, const QString& line);
// Whether path names the running program file (ProgExe), once ".", ".." and links are resolved
// in both; letter case counts.
bool IsProgramFile(const QString& path);
// The parameter file of a sibling program's file, by how its name begins (letter case ignored),
// in the file's folder; the running program's own one when none matches.
QString SiblingParameterFile(const QString& file);

class UpdaterHandOff {
public:
    UpdaterHandOff(FileTransfer& transfer, SupportFiles& support);

    // What CheckNewerFa found.
    enum class Newer { Yes, No, Unknown };

    // Writes "Swapex.txt" and starts "Swapex.exe" in d; showConsole gives "SHOWKOM", else "NOKOM".
    // false after a message (updater missing, command file not written, start refused).
    bool StartSwapex(const QString& d, const QString& n, bool showConsole, const QString& s);
    // The same with "SwapexOldV.exe" and "SwapexOV.txt", token 6 the program file's last numbered
    // copy; false without a message when there is none.
    bool StartSwapexOldV(const QString& d, const QString& n, const QString& s);
    // Whether the catalogue's copy of path (in the running program's option) is newer, to the
    // minute, than localDate. Unknown after a message: the parameter file cannot be read, the
    // catalogue cannot be reached ("Brak dostępu do ... " unless autom) or has no such option.
    Newer CheckNewerFa(const QString& path, const QString& localDate, bool autom);

    // The modes of the monitor's Run_Modul; a hand-off sets ExitForUpdate.
    void Akt_Program(bool autom);
    void Akt_PrgPlik(const QString& nFllPlk, bool autom);
    void Akt_AnyPlik(const QString& nFllPlk);
    void Akt_OldVExe(bool autom);
    void PobPrgPlik(const QString& path);

private:
    bool StartUpdater(const QString& d, const QString& updater, const QString& commandFile, const QStringList& tokens);
    // CheckNewerFa is Yes; when it is No, "current" is told unless autom.
    bool CatalogueNewer(const QString& path, const QString& localDate, bool autom);

    FileTransfer& m_transfer;
    SupportFiles& m_support;
};

// The two texts of the program file's own protection.
extern const QString MainFileQuestion;
extern const QString MainFileRefusal;
