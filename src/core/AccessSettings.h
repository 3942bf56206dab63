#pragma once

// Access settings: the catalogue's built-in connection values and the DLL server's FTP values.
//
// The built-in values are stored scrambled (AccessConstants.h, generated at build time) and turned
// into text with Descramble. At run time the environment overrides them:
//   KOR5100_CATALOGUE  a libpq connection string, read by the data module (Unv_DM.h), which has
//                      libpq at hand;
//   KOR5100_FTP        ftp://user:password@host:port/  (each part given replaces the built-in one;
//                      a text that is no ftp URL leaves the built-in values).
//
// Credentials never appear in a message, a log line or an error text.

#include <QList>
#include <QPair>
#include <QString>

using ConnParams = QList<QPair<QString, QString>>; // libpq keyword, value; in order

struct FtpAccess {
    QString host;
    int port = 21;
    QString user;
    QString password;
};

// The built-in catalogue values as libpq keywords, in the design's order (Server, Database, Port,
// User_Name, Password): host, dbname, port, user, password. Empty values are kept here.
ConnParams BuiltInCatalogueParams();

// The final FTP values: built-in, KOR5100_FTP over them.
FtpAccess FtpAccessSettings();
