/*
 * Keeps field definitions and rows in memory through RowSet's openWith and closeRows. Definitions
 * are stored by opening with no rows and closing again, so rows are dropped while fields stay.
 */
#include "MemTable.h"

#include "DbError.h"

MemTable::MemTable(QString name) : RowSet(std::move(name)) {}

MemTable::~MemTable() = default;

void MemTable::addField(const QString& fieldName, FieldType type)
{
    if (isOpen())
        fail(QStringLiteral("Cannot change the fields of an open table"));
    // Read back before the check so the new field is appended after all existing ones; a second
    // field with the same name is refused.
    QList<FieldDef> defs = fieldDefs();
    if (findField(fieldName) >= 0)
        fail(QStringLiteral("Field '%1' defined twice").arg(fieldName));
    FieldDef f;
    f.name = fieldName;
    f.type = type == FieldType::Unknown ? FieldType::Text : type;
    defs.append(f);
    openWith(defs, QList<Row>());
    closeRows();
}

void MemTable::setFieldDefs(const QList<FieldDef>& fields)
{
    if (isOpen())
        fail(QStringLiteral("Cannot change the fields of an open table"));
    QList<FieldDef> defs;
    for (FieldDef f : fields) {
        if (f.type == FieldType::Unknown)
            f.type = FieldType::Text;
        // Database origin data is cleared, so fields taken from a query result no longer point at
        // a table column.
        f.typeOid = f.tableOid = 0;
        f.tableColumn = 0;
        f.originName.clear();
        defs.append(f);
    }
    openWith(defs, QList<Row>());
    closeRows();
}

void MemTable::createDataSet()
{
    if (isOpen())
        return;
    if (fieldDefs().isEmpty())
        fail(QStringLiteral("No fields defined"));
    openWith(fieldDefs(), QList<Row>());
}

void MemTable::close()
{
    closeRows();
}

void MemTable::emptyDataSet()
{
    if (!isOpen())
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
    openWith(fieldDefs(), QList<Row>());
}

void MemTable::copyFrom(const RowSet& source)
{
    close();
    // The source's fields are taken only when this table has none, so predefined fields decide
    // which columns are copied.
    if (fieldDefs().isEmpty())
        setFieldDefs(source.fieldDefs());
    const QList<FieldDef> defs = fieldDefs();
    QList<int> map;
    for (const FieldDef& f : defs)
        map << source.findField(f.name);
    QList<Row> rows;
    rows.reserve(source.recordCount());
    for (int r = 0; r < source.recordCount(); ++r) {
        Row row(defs.size());
        for (int i = 0; i < defs.size(); ++i) {
            // A field the source lacks (findField gave -1) stays NULL, and so does a value that
            // convertFieldValue refuses with EDatabaseError.
            if (map.at(i) < 0)
                continue;
            try {
                row[i] = convertFieldValue(defs.at(i).type, source.valueAt(r, map.at(i)));
            } catch (const EDatabaseError&) {
            }
        }
        rows.append(std::move(row));
    }
    openWith(defs, std::move(rows));
}
