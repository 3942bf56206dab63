/*
 * Creates datasets on a data-module connection chosen by index and runs statements on them through
 * OpenSql and ExecSql, which catch and show errors themselves.
 */
#include "QueryFactory.h"

#include "Unv_DM.h"

std::unique_ptr<Dataset> NewQueryOnConnection(int conIdx, const QString& keyField)
{
    DbConnection* connection = UnvFDM ? UnvFDM->ConnectionByIndex(conIdx) : nullptr;
    auto query = std::make_unique<Dataset>(connection, QStringLiteral("Query"));
    query->setKeyField(keyField);
    return query;
}

int OpenOnConnection(std::unique_ptr<Dataset>& query, const QString& sql, bool forceNew,
                     const QString& keyField, bool useId, int conIdx)
{
    // An existing query is reused, keeping its old key field, unless forceNew is set; assigning
    // the new one frees the old.
    if (forceNew || !query)
        query = NewQueryOnConnection(conIdx, useId ? QStringLiteral("id") : keyField);
    return OpenSql(*query, sql, false, false);
}

void ExecOnConnection(const QString& sql, int conIdx)
{
    std::unique_ptr<Dataset> query = NewQueryOnConnection(conIdx);
    ExecSql(*query, sql, skUpdate, true);
    query->close();
}
