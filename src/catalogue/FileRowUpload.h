#pragma once

// A local file sent into an option of the catalogue as one file row of env."PLKS0000", replacing
// the option's rows of the same name, with the option's version date kept in step.
//
//   UploadedFileRow row{optionId, QStringLiteral("UPD"), name, PrgToken, folder, fileDate, now};
//   const qint64 id = UploadFileRow(ZConFa, row, localPath, true);
//
// Everything happens in one transaction: the replaced rows go, the new row comes with its whole
// body, versd is refreshed, then the commit. A failure (or a program killed on the way) leaves the
// old rows as they were, and other sessions see the old rows until the new one is complete. The
// body goes to the server as a binary COPY in slices, so memory holds about one slice however
// large the file.

#include "PgConnection.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <stdexcept>

// A file row as an upload writes it; the columns not named here keep the catalogue's defaults.
struct UploadedFileRow {
    int stmsId = 0;
    QString oper;
    QString naz;
    QString kattar;
    QString katsrc;
    QDateTime data;   // the file's last write
    QDateTime dz;     // when it was sent
    QDateTime crtdat; // invalid: none
    QString crtinf;   // empty: none
};

// A row the catalogue cannot take as it is (a name with a folder in it, a text wider than its
// column): nothing was changed.
class UploadRefused : public std::runtime_error {
public:
    explicit UploadRefused(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// Bytes of the body sent so far, of total; called after each slice.
using UploadProgress = std::function<void(qint64 sent, qint64 total)>;

constexpr qint64 UploadSliceBytes = 1024 * 1024;

// Replaces the rows of option row.stmsId named row.naz (also those named row.naz trimmed) by
// row, its siz and body taken from localPath, and sets the option's versd to the newest data of
// its files. carryCritical: a row without crtdat/crtinf takes them from the first replaced row
// that has them. Returns the new row's id. Throws FileError (localPath cannot be read, is too
// large for the catalogue, or changes while it is sent), UploadRefused, EDatabaseError.
qint64 UploadFileRow(PgConnection& connection, UploadedFileRow row, const QString& localPath, bool carryCritical,
                     const UploadProgress& progress = {}, qint64 sliceBytes = UploadSliceBytes);
