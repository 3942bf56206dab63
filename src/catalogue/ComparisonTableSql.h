#pragma once

// The statements of the update monitor's comparison table UPGF0000, in the local SQLite store
// (schema prefix "") or in the schema tmp of a PostgreSQL database (prefix "tmp.").

#include <QString>

// The columns the fill writes, in the order of ComparisonInsertSql's parameters $1..$14.
inline const QString ComparisonInsertColumns =
    QStringLiteral("lcplk,lcdat,lcsiz,faplk,fadat,fasiz,typ,znk,idx,noupg,lpk,extn,crtdat,crtinf");

// SQLite, after connecting: a write-ahead log, flushed at its checkpoints rather than at every
// commit. The table is rebuilt at every refresh; a power loss may lose the last one, never the
// file's consistency.
QString ComparisonStoreSettingsSql();
// "DROP TABLE IF EXISTS <schm>"UPGF0000""
QString ComparisonDropSql(const QString& schm);
// The creation statement of the store: PostgreSQL (postgres true) or SQLite. File names are as
// wide as the catalogue's (255), so no catalogue row fails the fill.
QString ComparisonCreateSql(const QString& schm, bool postgres);
// PostgreSQL: the lock that two monitors filling the same database take in turn (held to the
// end of the transaction).
QString ComparisonLockSql();
// The order key of an order code, compared exactly: "DAT" newest catalogue date first, "DTL"
// newest local date first, "EXT" by extension, "SIZ" largest local file first, "ADD" highest
// list position first, anything else by id. Empty values come last in both stores, ties by id.
QString ComparisonOrderKey(const QString& orderCode);
// "Select * From <schm>"UPGF0000" Order by <key>"
QString ComparisonSelectSql(const QString& schm, const QString& orderCode);
// "Insert Into <schm>"UPGF0000" (<ComparisonInsertColumns>) Values ($1,...,$14)"
QString ComparisonInsertSql(const QString& schm);
