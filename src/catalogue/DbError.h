#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The one exception of the catalogue layer: every database failure (libpq, SQLite, the dataset
// rules: unknown field, no connection, wrong state) is thrown as this type; a file that cannot be
// read or written is a FileError of the file layer. className() is the name the statement
// routines show after "Exception class name = ", message() the text shown after
// "Exception message = ".
//
// Class names used by this layer:
//   "EPgError"       a PostgreSQL error (connection, statement, server message)
//   "ESQLiteError"   an SQLite error
//   "EDatabaseError" a dataset rule: unknown field, no connection, not in edit/insert state,
//                    no key or table to write, a value of the wrong type, a missing row
// Messages never hold a password or the connection string.
class EDatabaseError : public std::exception {
public:
    EDatabaseError(QString className, QString message, QString sqlState = {});

    const QString& className() const noexcept { return m_className; }
    const QString& message() const noexcept { return m_message; }
    // Five-character SQLSTATE of a PostgreSQL server error ("42P01" missing table...), else empty.
    const QString& sqlState() const noexcept { return m_sqlState; }

    // className + ": " + message, UTF-8.
    const char* what() const noexcept override;

private:
    QString m_className;
    QString m_message;
    QString m_sqlState;
    QByteArray m_what;
};
