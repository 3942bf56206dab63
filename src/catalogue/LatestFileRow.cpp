/*
 * Reads the newest file row of one name in an option, choosing the select list by whether the
 * table has a sha256 column.
 */
#include "LatestFileRow.h"

std::optional<LatestFileRow> FindLatestFileRow(PgConnection& connection, int optionId, const QString& naz)
{
    const bool hasHash = !connection
                              .query(QStringLiteral("SELECT 1 FROM information_schema.columns WHERE table_schema='env' "
                                                    "AND table_name='PLKS0000' AND column_name='sha256'"))
                              .rows.isEmpty();
    // Without that column NULL::text takes its place, so column 3 exists either way and reads as
    // an empty sha256.
    const QueryResult r = connection.query(
        QStringLiteral("SELECT id, data, siz, ") + (hasHash ? QStringLiteral("sha256::text") : QStringLiteral("NULL::text"))
            + QStringLiteral(" FROM env.\"PLKS0000\" WHERE stms_id=$1 AND naz=$2 ORDER BY data DESC NULLS LAST, id DESC LIMIT 1"),
        {optionId, naz});
    if (r.rows.isEmpty())
        return std::nullopt;
    const Row& row = r.rows.first();
    LatestFileRow found;
    found.id = row.value(0).toLongLong();
    found.data = row.value(1).toDateTime();
    // A NULL siz decodes to an invalid QVariant and leaves siz empty.
    if (row.value(2).isValid())
        found.siz = row.value(2).toLongLong();
    found.sha256 = row.value(3).toString().trimmed();
    return found;
}
