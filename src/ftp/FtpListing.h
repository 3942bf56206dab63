#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// One entry of a folder listing.
struct FtpEntry {
    QString name;
    qint64 size = -1;    // bytes; -1 when the server gave none or no byte count
    QDateTime modified;  // in UTC, whole seconds; invalid when absent or malformed
    QString type;        // in lower case ("file", "dir", "link", ...); empty when absent
};

// The entries of an MLSD reply (RFC 3659: "fact=value;...; name" per line, names in UTF-8),
// without the folder itself and its parent ("cdir", "pdir", ".", "..").
QList<FtpEntry> ParseMlsd(const QByteArray& reply);

// The entries of a LIST reply, in the Unix form ("-rw-r--r-- 1 ftp ftp 1234 Mar 05 14:07 name") or
// the DOS form ("03-05-24  02:07PM  1234 name", "<DIR>" for a folder), without "." and "..".
// Lines of neither form are skipped. Types are "file", "dir", "link" (a symbolic link: the name
// before " -> ", size and date left out, as they are the link's own) or "other". Sizes and dates
// are only what the listing shows: times in UTC, a date without a year taken as the latest one not
// after today (with a day's grace for clocks ahead).
QList<FtpEntry> ParseList(const QByteArray& reply, const QDate& today);
