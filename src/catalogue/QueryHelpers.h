#pragma once

// The statement and field routines of the design's DhExch unit.
//
// OpenSql and ExecSql catch every error of the database layer (EDatabaseError, and any other
// std::exception raised on the way), show it by the rule of DbKind and report failure through
// their result and LastOpFailed:
//   bzPG  shows errors; bzSQ  suppresses them; bzMS, bzNULL  show them when ShowErr is true.
// Showing means two ShowMsg boxes (through the Prompter): "Exception class name = " + class, then
// "Exception message = " + message. Both rewrite the statement with BraceToCoalesce first (while
// BraceRewrite is on) and keep the hour-glass (BusyCursor) while the database works.
//
// The field routines are not guarded: an unknown field name throws EDatabaseError to the caller,
// as in the design. A NULL value reads as the empty value of its kind ("" / 0 / false / an invalid
// QDateTime).

#include "Dataset.h"
#include "DbError.h"
#include "MemTable.h"

#include <QDateTime>
#include <QString>

// The database layer's command kinds (FireDAC's TFDPhysCommandKind). ExecSql passes the kind on as
// the design does; the layer runs every statement the same way, so it is informational only.
enum TSqlKind {
    skUnknown, skSelect, skSelectForLock, skSelectForUnLock, skDelete, skInsert, skMerge, skUpdate,
    skCreate, skAlter, skDrop, skStoredProc, skStoredProcWithCrs, skStoredProcNoCrs, skExecute,
    skStartTransaction, skCommit, skRollback, skSet, skSetSchema, skOther, skNotResolved
};

// Whether an error is shown under the current DbKind with the caller's ShowErr.
bool DbErrorShown(bool showErr);
// Shows an error as the two boxes of the rule (no check of DbKind).
void ShowDbError(const QString& className, const QString& message);
void ShowDbError(const EDatabaseError& error);
// Shows error when the current DbKind shows errors that callers always want shown.
void ReportDbError(const EDatabaseError& error);

// Opens dataSet with sql; the record count (0 after a failure), LastOpFailed set accordingly.
// closeAfter closes the dataset after counting.
int OpenSql(Dataset& dataSet, const QString& sql, bool closeAfter = false, bool showErr = false);
// Runs a statement that returns no rows; true on success, LastOpFailed set accordingly.
bool ExecSql(Dataset& query, const QString& sql, TSqlKind kind = skUpdate, bool showErr = true);
// The same with bind parameters $1, $2, ... (see DbConnection.h), for statements that carry
// values the design would have concatenated.
int OpenSql(Dataset& dataSet, const QString& sql, const QVariantList& params, bool closeAfter = false,
            bool showErr = false);
bool ExecSql(Dataset& query, const QString& sql, const QVariantList& params, TSqlKind kind = skUpdate,
             bool showErr = true);
// OpenSql(query, sql), value := FieldStr(query, field), close. When the statement failed, the
// field read fails as for a field that does not exist: EDatabaseError reaches the caller.
void SelectStr(Dataset& query, const QString& sql, const QString& field, QString& value);

// Field routines: the field of the current row, by name (unknown: EDatabaseError).
QString FieldStr(RowSet& dataSet, const QString& field);
bool FieldBool(RowSet& query, const QString& field);
QDateTime FieldDate(RowSet& query, const QString& field);
int FieldInt(RowSet& dataSet, const QString& field);

QString MemFieldStr(MemTable& table, const QString& field);
bool MemFieldBool(MemTable& table, const QString& field);
int MemFieldInt(MemTable& table, const QString& field);
// The table must be in Insert or Edit state (else EDatabaseError).
void MemSetStr(MemTable& table, const QString& field, const QString& value);
void MemSetBool(MemTable& table, const QString& field, bool value);
void MemSetInt(MemTable& table, const QString& field, int value);
