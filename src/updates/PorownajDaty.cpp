/*
 * Compares catalogue and local date texts into G, E or L, first as plain texts, then as parsed UTC
 * date-times checked with the two sizes.
 */
#include "PorownajDaty.h"

#include "DateTimeText.h"

QString PorownajDaty(const QString& C, const QString& L, qint32 lcsiz, qint32 fasiz)
{
    if (C == L)
        return QStringLiteral("E");
    if (C < L)
        return QStringLiteral("L");
    const QDateTime catalogue = ParseDateTimeText(C, Qt::UTC);
    const QDateTime local = ParseDateTimeText(L, Qt::UTC);
    // A text that is no date cannot prove the two sides equal.
    if (!catalogue.isValid() || !local.isValid())
        return QStringLiteral("G");
    const qint64 seconds = qAbs(local.secsTo(catalogue));
    const bool sameSize = lcsiz == fasiz;
    if (seconds <= 4 && sameSize)
        return QStringLiteral("E");
    // Example: 3600 s apart with equal sizes passes this test and gives E; 3590 s gives G.
    if (seconds < 3596 || seconds > 3604 || !sameSize)
        return QStringLiteral("G");
    return QStringLiteral("E");
}
