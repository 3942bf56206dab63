#pragma once

// Single files moved between a local path and the catalogue's option that a parameter file names:
// send (WyslijPlik, which keeps the option's version date in step), delete (UsunPlik), fetch with
// the date checks and a numbered copy of the file it replaces (PobierzPlik). The update monitor works
// through one on its catalogue connection; the self-upgrade's twins differ only by the points of
// TransferTwin.
//
// Messages, questions and the progress window (position of 10) reach the user through Prompter;
// every way out of an operation that showed progress closes it. An operation that fails changes
// nothing in the catalogue or on the disk and shows why. On success the symbols text
// ("firm-system-option", as the parameter file gives them) is returned for the caller's message.

#include "CatalogueOps.h"
#include "Dataset.h"
#include "PgConnection.h"

#include <functional>

// The date-time text of a local file's last write, 1900-01-01 00:00:00 when there is none: the
// local side of the update subsystem's date checks.
QString LocalDateText(const QString& path);

// The option's rows of one file name: "Select <columns> From env."PLKS0000"  Where (stms_id=<id>)
// and (naz='<name>')".
QString FileRowByNameSql(const QString& columns, int optionId, const QString& name);

// What the two users of the transfers do differently.
struct TransferTwin {
    // An upload keeps the critical-update mark (crtdat, crtinf) of the row it replaces.
    bool carryCritical = true;
    // The size of the file being fetched, in the progress window's caption.
    QString downloadSizeMask = QStringLiteral("### ### ### Bjt ");
    // After a fetch, "Koniec pobrania... " stays showing (the caller closes the window).
    bool keepWindowAfterDownload = false;
    // The columns a fetch reads of the file's row.
    QString rowColumns = FileRowColumns;
    // A fetch also refuses a body whose length is not the row's siz.
    bool checkSize = false;
};

class FileTransfer {
public:
    // connection: the catalogue; lookups: the query for the option lookup and single statements
    // (the monitor's QZbf_).
    FileTransfer(PgConnection& connection, Dataset& lookups, TransferTwin twin = {});

    bool WyslijPlik(const QString& file, const QString& parameterFile, bool progress, QString& symbols);
    bool UsunPlik(const QString& name, const QString& parameterFile, bool progress, QString& symbols);
    // target: where the file goes; its name is the catalogue's name. ask: the date question first.
    bool PobierzPlik(const QString& target, const QString& parameterFile, bool ask, bool progress, QString& symbols);

    // The option's file rows of one name.
    Dataset QZbS_;
    // Pumps the message queue at the design's points; by default QCoreApplication::processEvents.
    std::function<void()> Pump;

private:
    // Reads the parameter file and finds its option: the id, or 0 after a message (missing or
    // unreadable file, no such option, a failed lookup).
    int OptionOf(const QString& parameterFile, QString& symbols, bool missingTold);
    void pump();

    PgConnection& m_connection;
    Dataset& m_lookups;
    TransferTwin m_twin;
};
