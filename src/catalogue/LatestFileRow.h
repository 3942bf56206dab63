#pragma once

// The newest catalogue copy of one file of an option, as the updater companion needs it.

#include "PgConnection.h"

#include <QDateTime>
#include <QString>

#include <optional>

struct LatestFileRow {
    qint64 id = 0;
    QDateTime data;              // invalid when NULL
    std::optional<qint64> siz;   // none when NULL
    QString sha256;              // empty when the catalogue keeps no hash of the file
};

// The row of env."PLKS0000" named naz in option optionId with the latest data, then the highest id;
// none when there is no such row. sha256 is read when the table has that optional column (asked
// once per call). Throws EDatabaseError.
std::optional<LatestFileRow> FindLatestFileRow(PgConnection& connection, int optionId, const QString& naz);
