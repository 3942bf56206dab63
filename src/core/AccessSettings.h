#pragma once

// Access settings: the catalogue's connection values and the DLL server's FTP values.
//
// The built-in values are stored scrambled (AccessConstants.h, generated at build time) and turned
// into text with Descramble. At run time the environment overrides them:
//   KOR5100_CATALOGUE  a libpq connection string ("host=db port=5433 dbname=kor5100" or a
//                      "postgresql://user@host:port/dbname?sslmode=require" URI); each key it
//                      names replaces the built-in value, keys it adds are added;
//   KOR5100_FTP        ftp://user:password@host:port/  (each part given replaces the built-in one).
// A key whose final value is empty is left out of the catalogue list, so that libpq's own
// environment (PGHOST, PGPORT, PGUSER, PGPASSWORD, ...) and ~/.pgpass apply to it; an override
// "password=''" therefore drops a built-in password (as in libpq, blanks after "=" are skipped, so
// an empty value is written '' unless it ends the text).
//
// Credentials never appear in a message, a log line or an error text: use SafeDescription.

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

// Parses a libpq connection string (keyword/value form or postgresql:// URI). false with an error
// text (never holding a value) when it is malformed.
bool ParseConnString(const QString& text, ConnParams& params, QString* error = nullptr);

// base with every key of overrides replaced (kept in base's position) or appended; then every key
// with an empty value dropped.
ConnParams MergeConnParams(const ConnParams& base, const ConnParams& overrides);

// The final catalogue parameters: built-in values, KOR5100_CATALOGUE over them, empty keys dropped.
// A malformed KOR5100_CATALOGUE is ignored (the built-in values stay) and described in *error.
ConnParams CatalogueParams(QString* error = nullptr);

// The parameters as one libpq keyword/value connection string (values quoted where needed).
QString ConnString(const ConnParams& params);

// A description for messages: the keywords and values without password (and without any other
// key that could hold a secret).
QString SafeDescription(const ConnParams& params);

// The value of a keyword; empty when absent.
QString ParamValue(const ConnParams& params, const QString& key);

// The built-in FTP values.
FtpAccess BuiltInFtpAccess();
// Applies an ftp://user:password@host:port/ text over base; false when it is no ftp URL.
bool ApplyFtpUrl(const QString& url, FtpAccess& access);
// The final FTP values: built-in, KOR5100_FTP over them.
FtpAccess FtpAccessSettings();
