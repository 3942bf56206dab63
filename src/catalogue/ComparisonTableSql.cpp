/*
 * Builds the statements for the comparison table UPGF0000. The schema prefix schm is pasted
 * directly before the quoted table name, so it is either empty or ends with a dot, as in "tmp.".
 * Only creation and locking differ between the two stores: PostgreSQL gets SERIAL and TIMESTAMP
 * columns plus an advisory lock, SQLite an AUTOINCREMENT key. Ordering and insert placeholders are
 * shared.
 */
#include "ComparisonTableSql.h"

#include <QStringList>

namespace {

const QString Table = QStringLiteral("\"UPGF0000\"");

}

QString ComparisonStoreSettingsSql() { return QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL"); }

QString ComparisonDropSql(const QString& schm) { return QStringLiteral("DROP TABLE IF EXISTS ") + schm + Table; }

QString ComparisonCreateSql(const QString& schm, bool postgres)
{
    // The PostgreSQL form keeps crtdat with time zone and crtinf as unbounded TEXT. The SQLite
    // form declares crtdat timestamp and crtinf varchar(200).
    if (postgres)
        return QStringLiteral("CREATE TABLE  ") + schm + Table
               + QStringLiteral(" (id SERIAL, lcplk varchar(255),lcdat TIMESTAMP(0) WITHOUT TIME ZONE,lcsiz integer,  "
                                "faplk varchar(255),fadat TIMESTAMP(0) WITHOUT TIME ZONE,fasiz integer, typ varchar(3),"
                                "znk varchar(3), idx integer,  masid INTEGER, noupg boolean, lpk integer, extn varchar(10),  "
                                "crtdat TIMESTAMP(0) WITH TIME ZONE, crtinf TEXT ,CONSTRAINT \"UPGF0000_pkey\" PRIMARY KEY(id)) ");
    return QStringLiteral("CREATE TABLE ") + schm + Table
           + QStringLiteral(" (  id integer NOT NULL PRIMARY KEY AUTOINCREMENT, lcplk varchar(255),     lcdat DateTime,        "
                            "lcsiz integer,         faplk varchar(255),     fadat DateTime,        fasiz integer,         "
                            "typ varchar(3),        znk varchar(3),        idx integer,           masid INTEGER,         "
                            "noupg boolean,         lpk integer,           extn varchar(10),      crtdat timestamp,      "
                            "crtinf varchar(200)                          )");
}

// hashtext turns the fixed name into the lock key, so every monitor on the same database waits on
// the same lock.
QString ComparisonLockSql() { return QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('tmp.UPGF0000'))"); }

QString ComparisonOrderKey(const QString& orderCode)
{
    // SQLite puts NULL first when ascending, PostgreSQL last: both are told.
    const QString tail = QStringLiteral("NULLS LAST, id ");
    if (orderCode == QLatin1String("DAT"))
        return QStringLiteral(" fadat desc ") + tail;
    if (orderCode == QLatin1String("DTL"))
        return QStringLiteral(" lcdat desc ") + tail;
    if (orderCode == QLatin1String("EXT"))
        return QStringLiteral(" extn ") + tail;
    if (orderCode == QLatin1String("SIZ"))
        return QStringLiteral(" lcsiz desc ") + tail;
    if (orderCode == QLatin1String("ADD"))
        return QStringLiteral(" lpk desc ") + tail;
    // The fallback needs no NULLS LAST: id is the primary key in both stores and is never NULL.
    return QStringLiteral(" id ");
}

QString ComparisonSelectSql(const QString& schm, const QString& orderCode)
{
    // Each key starts with a blank, so "DAT" gives "Order by fadat desc NULLS LAST, id ".
    return QStringLiteral("Select * From ") + schm + Table + QStringLiteral(" Order by") + ComparisonOrderKey(orderCode);
}

QString ComparisonInsertSql(const QString& schm)
{
    QStringList params;
    // The placeholder count follows ComparisonInsertColumns: 13 commas give 14 columns and
    // $1..$14. A column added there extends the placeholders with no change here.
    const qsizetype count = ComparisonInsertColumns.count(QLatin1Char(',')) + 1;
    for (qsizetype i = 1; i <= count; ++i)
        params << QLatin1Char('$') + QString::number(i);
    return QStringLiteral("Insert Into ") + schm + Table + QStringLiteral(" (") + ComparisonInsertColumns
           + QStringLiteral(") Values (") + params.join(QLatin1Char(',')) + QLatin1Char(')');
}
