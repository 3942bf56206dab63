/*
 * Wraps opening and executing on datasets so that errors end as a false or zero result plus
 * LastOpFailed instead of an exception, with display decided once per call. SelectStr builds on
 * OpenSql, while the field and memory-table accessors let exceptions pass straight through.
 */
#include "QueryHelpers.h"

#include "BraceToCoalesce.h"
#include "BusyCursor.h"
#include "DhExch.h"
#include "MessageRoutines.h"

#include <exception>
#include <new>

namespace {

// Runs work; on an error shows it by the rule decided at the start of the call. true on success.
template <typename Work>
bool Guarded(bool show, Work work)
{
    // BusyCursor lives inside the try, so it is destroyed during unwinding and the hour-glass is
    // gone before any error box appears.
    try {
        BusyCursor busy;
        work();
        return true;
    } catch (const EDatabaseError& e) {
        if (show)
            ShowDbError(e);
    } catch (const std::bad_alloc&) {
        // This handler must precede the std::exception one, because bad_alloc derives from
        // std::exception and would otherwise be shown with its what() text.
        if (show)
            ShowDbError(QStringLiteral("EOutOfMemory"), QStringLiteral("Out of memory"));
    } catch (const std::exception& e) {
        if (show)
            ShowDbError(QStringLiteral("Exception"), QString::fromUtf8(e.what()));
    }
    // Reached only after a caught error; an exception not derived from std::exception escapes
    // Guarded, and the caller then leaves LastOpFailed unchanged.
    return false;
}

QString Rewritten(const QString& sql) { return BraceRewrite ? BraceToCoalesce(sql) : sql; }

}

bool DbErrorShown(bool showErr)
{
    // The connection kind can override the caller: DbErrorShown(false) is true under bzPG, and
    // DbErrorShown(true) is false under bzSQ.
    switch (DbKind) {
    case bzPG:
        return true;
    case bzSQ:
        return false;
    case bzMS:
    case bzNULL:
        break;
    }
    return showErr;
}

void ReportDbError(const EDatabaseError& error)
{
    if (DbErrorShown(true))
        ShowDbError(error);
}

void ShowDbError(const QString& className, const QString& message)
{
    ShowMsg(QStringLiteral("Exception class name = ") + className);
    ShowMsg(QStringLiteral("Exception message = ") + message);
}

void ShowDbError(const EDatabaseError& error) { ShowDbError(error.className(), error.message()); }

int OpenSql(Dataset& dataSet, const QString& sql, bool closeAfter, bool showErr)
{
    return OpenSql(dataSet, sql, QVariantList(), closeAfter, showErr);
}

int OpenSql(Dataset& dataSet, const QString& sql, const QVariantList& params, bool closeAfter, bool showErr)
{
    const bool show = DbErrorShown(showErr);
    const QString text = Rewritten(sql);
    const bool ok = Guarded(show, [&] {
        dataSet.close();
        dataSet.setSql(text);
        dataSet.setParams(params);
        dataSet.open();
    });
    // A failure can leave the dataset partly opened, so it is closed here; the count read below is
    // then 0.
    if (!ok)
        dataSet.close();
    LastOpFailed = !ok;
    const int count = ok ? dataSet.recordCount() : 0;
    // The count is read before closeAfter closes the dataset, so closing does not change the
    // returned value.
    if (closeAfter)
        dataSet.close();
    return count;
}

bool ExecSql(Dataset& query, const QString& sql, TSqlKind kind, bool showErr)
{
    return ExecSql(query, sql, QVariantList(), kind, showErr);
}

bool ExecSql(Dataset& query, const QString& sql, const QVariantList& params, TSqlKind kind, bool showErr)
{
    // kind has no effect here; every statement goes through execSql in the same way.
    Q_UNUSED(kind);
    const bool show = DbErrorShown(showErr);
    const QString text = Rewritten(sql);
    const bool ok = Guarded(show, [&] {
        query.setSql(text);
        query.setParams(params);
        query.execSql();
    });
    LastOpFailed = !ok;
    return ok;
}

void SelectStr(Dataset& query, const QString& sql, const QString& field, QString& value)
{
    OpenSql(query, sql, false, false);
    // OpenSql ran with showErr false, so under bzMS or bzNULL the failure was silent and this
    // thrown error is its only report; under bzPG it was shown and is thrown as well.
    if (LastOpFailed)
        throw EDatabaseError(QStringLiteral("EDatabaseError"),
                             query.name() + QStringLiteral(": Field '") + field + QStringLiteral("' not found"));
    value = FieldStr(query, field);
    query.close();
}

QString FieldStr(RowSet& dataSet, const QString& field) { return dataSet.fieldByName(field).asString(); }

bool FieldBool(RowSet& query, const QString& field) { return query.fieldByName(field).asBoolean(); }

QDateTime FieldDate(RowSet& query, const QString& field) { return query.fieldByName(field).asDateTime(); }

int FieldInt(RowSet& dataSet, const QString& field) { return dataSet.fieldByName(field).asInteger(); }

QString MemFieldStr(MemTable& table, const QString& field) { return FieldStr(table, field); }

bool MemFieldBool(MemTable& table, const QString& field) { return FieldBool(table, field); }

int MemFieldInt(MemTable& table, const QString& field) { return FieldInt(table, field); }

void MemSetStr(MemTable& table, const QString& field, const QString& value)
{
    table.fieldByName(field).setString(value);
}

void MemSetBool(MemTable& table, const QString& field, bool value) { table.fieldByName(field).setBoolean(value); }

void MemSetInt(MemTable& table, const QString& field, int value) { table.fieldByName(field).setInteger(value); }
