#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// One entry of an MLSD listing.
struct FtpEntry {
    QString name;
    qint64 size = -1;    // "size" fact; -1 when the server gave none or no byte count
    QDateTime modified;  // "modify" fact in UTC, whole seconds; invalid when absent or malformed
    QString type;        // "type" fact in lower case ("file", "dir", ...); empty when absent
};

// The entries of an MLSD reply (RFC 3659: "fact=value;...; name" per line, names in UTF-8),
// without the folder itself and its parent ("cdir", "pdir", ".", "..").
QList<FtpEntry> ParseMlsd(const QByteArray& reply);
