#pragma once

// The query factory. Queries on one of the data module's six connections by number:
//   0 ZConN, 1 ZConL, 2 ZConE, 3 ZConFa, 4 ZConI, 5 ZConK.
// Any other number (or no data module) gives a query without a connection: its statement fails
// and is reported like any database error.

#include "Dataset.h"
#include "QueryHelpers.h"

#include <memory>

// A new query on connection conIdx with keyField as its key (and generated) field.
std::unique_ptr<Dataset> NewQueryOnConnection(int conIdx, const QString& keyField = QStringLiteral("id"));

// When forceNew is true or query is empty: query := a new query on connection conIdx whose key
// field is "id" (useId) or keyField (the query held before is freed). Then
// OpenSql(*query, sql, false, false): the record count, 0 after a failure (LastOpFailed).
int OpenOnConnection(std::unique_ptr<Dataset>& query, const QString& sql, bool forceNew,
                     const QString& keyField, bool useId, int conIdx);

// Runs sql with ExecSql(..., skUpdate, true) on a temporary query on connection conIdx. No result;
// a failure is shown by the rule and sets LastOpFailed.
void ExecOnConnection(const QString& sql, int conIdx);
