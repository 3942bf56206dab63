/*
 * Holds the fixed SQL texts of the console's catalogue edits, written for PostgreSQL (FOR UPDATE,
 * advisory locks, RETURNING, ::bytea and ::timestamp casts). Every value arrives as a $n
 * parameter; only FileListColumns and the two lock keys are pasted into a text. The lock
 * statements are meant to run first in a transaction, with the changes after them, so the row
 * locks and the transaction-scoped advisory locks hold until commit or rollback.
 */
#include "ConsoleEditSql.h"

#include "CatalogueOps.h"

namespace ConsoleEditSql {

namespace {

// Keys of the two advisory locks, private to this program.
const QString RenumberingKey = QStringLiteral("51000101");
const QString DeclarationKey = QStringLiteral("51000102");

}

QString LockOption()
{
    return QStringLiteral("SELECT id,firsmb,syssmb,opcsmb FROM env.\"STMS0000\" WHERE id=$1 FOR UPDATE");
}

QString LockOptionOfRow()
{
    return QStringLiteral("SELECT s.id FROM env.\"STMS0000\" s JOIN env.\"PLKS0000\" p ON p.stms_id=s.id "
                          "WHERE p.id=$1 FOR UPDATE OF s");
}

QString InsertFileRow()
{
    // The CTE locks the option and feeds its id to the INSERT. If the option was deleted, the CTE
    // is empty, the SELECT inserts nothing and RETURNING yields no row. oper is always 'UPD'.
    return QStringLiteral("WITH opt AS (SELECT id FROM env.\"STMS0000\" WHERE id=$1 FOR UPDATE) "
                          "INSERT INTO env.\"PLKS0000\" (stms_id,oper,naz,katsrc,kattar,siz,data,dz,body) "
                          "SELECT opt.id,'UPD',$2,$3,$4,$5,$6::timestamp,$7::timestamp,$8::bytea FROM opt RETURNING ")
           + FileListColumns;
}

QString StoreVersd()
{
    // The program's date-time text: the date alone at midnight (to the whole second).
    return QStringLiteral(
        "UPDATE env.\"STMS0000\" SET versd=(SELECT CASE WHEN m IS NULL THEN '' "
        "WHEN date_trunc('second',m)=date_trunc('day',m) THEN to_char(m,'YYYY-MM-DD') "
        "ELSE to_char(m,'YYYY-MM-DD HH24:MI:SS') END FROM (SELECT Max(data) AS m FROM env.\"PLKS0000\" "
        "WHERE stms_id=$1) x) WHERE id=$1 RETURNING versd");
}

QString ReplaceFileRow()
{
    return QStringLiteral("UPDATE env.\"PLKS0000\" SET oper='UPD',naz=$2,siz=$3,data=$4::timestamp,body=$5::bytea "
                          "WHERE id=$1");
}

QString SetFileDate() { return QStringLiteral("UPDATE env.\"PLKS0000\" SET data=$2::timestamp WHERE id=$1"); }

QString LockOptionBySymbols()
{
    // With several options sharing the symbols, ORDER BY id LIMIT 1 takes and locks only the
    // lowest id.
    return QStringLiteral("SELECT id,firm,syst,opcja FROM env.\"STMS0000\" WHERE firsmb=$1 AND syssmb=$2 AND opcsmb=$3 "
                          "ORDER BY id LIMIT 1 FOR UPDATE");
}

QString DeleteNamedRows()
{
    // id<>$3 keeps the row just written while other rows of that option with the same name are
    // removed.
    return QStringLiteral("DELETE FROM env.\"PLKS0000\" WHERE stms_id=$1 AND naz=$2 AND id<>$3");
}

QString CopyFileRow()
{
    return QStringLiteral("INSERT INTO env.\"PLKS0000\" (stms_id,oper,naz,katsrc,kattar,siz,data,dz,body) "
                          "SELECT $1,oper,naz,katsrc,kattar,siz,data,dz,body FROM env.\"PLKS0000\" WHERE id=$2 "
                          "RETURNING id");
}

QString DeleteFileRow() { return QStringLiteral("DELETE FROM env.\"PLKS0000\" WHERE id=$1"); }

QString SourceFolders()
{
    return QStringLiteral("SELECT id,katsrc,kattar FROM env.\"PLKS0000\" WHERE stms_id=$1 ORDER BY lpk,id");
}

QString SetSourceFolder() { return QStringLiteral("UPDATE env.\"PLKS0000\" SET katsrc=$2 WHERE id=$1"); }

// A transaction-scoped advisory lock: released at commit or rollback, so no unlock statement
// exists.
QString LockRenumbering() { return QStringLiteral("SELECT pg_advisory_xact_lock(") + RenumberingKey + QLatin1Char(')'); }

QString PositionOf() { return QStringLiteral("SELECT lpk FROM env.\"PLKS0000\" WHERE id=$1"); }

QString SetPosition() { return QStringLiteral("UPDATE env.\"PLKS0000\" SET lpk=$2 WHERE id=$1"); }

// Example: with $1=3 and $2=7, rows at lpk 3..6 become 4..7, leaving 3 free. The statement has no
// stms_id condition.
QString ShiftDown() { return QStringLiteral("UPDATE env.\"PLKS0000\" SET lpk=lpk+1 WHERE lpk>=$1 AND lpk<$2"); }

// Example: with $1=3 and $2=7, rows at lpk 4..7 become 3..6, leaving 7 free. The statement has no
// stms_id condition.
QString ShiftUp() { return QStringLiteral("UPDATE env.\"PLKS0000\" SET lpk=lpk-1 WHERE lpk>$1 AND lpk<=$2"); }

QString OptionHasFiles() { return QStringLiteral("SELECT id FROM env.\"PLKS0000\" WHERE stms_id=$1 LIMIT 1"); }

QString DeleteOption() { return QStringLiteral("DELETE FROM env.\"STMS0000\" WHERE id=$1"); }

QString LockDeclarations() { return QStringLiteral("SELECT pg_advisory_xact_lock(") + DeclarationKey + QLatin1Char(')'); }

QString DeclaredOptions() { return QStringLiteral("SELECT firm,syst,opcja,firsmb,syssmb,opcsmb FROM env.\"STMS0000\""); }

QString DistinctFirms() { return QStringLiteral("Select distinct firm From env.\"STMS0000\""); }

QString DistinctSystems() { return QStringLiteral("Select distinct syst From env.\"STMS0000\""); }

QString FirmSymbol() { return QStringLiteral("Select firsmb From env.\"STMS0000\" Where firm=$1"); }

QString SystemSymbols() { return QStringLiteral("Select syssmb,wyr From env.\"STMS0000\" Where syst=$1"); }

QString InsertOption()
{
    // bl is always inserted false; the other seven values come from the parameters.
    return QStringLiteral("INSERT INTO env.\"STMS0000\" (firm,firsmb,syst,syssmb,opcja,opcsmb,wyr,bl) "
                          "VALUES ($1,$2,$3,$4,$5,$6,$7,false)");
}

}
