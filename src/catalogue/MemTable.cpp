#include "MemTable.h"

#include "DbError.h"

MemTable::MemTable(QString name) : RowSet(std::move(name)) {}

MemTable::~MemTable() = default;

void MemTable::addField(const QString& fieldName, FieldType type)
{
    if (isOpen())
        fail(QStringLiteral("Cannot change the fields of an open table"));
    QList<FieldDef> defs = fieldDefs();
    if (findField(fieldName) >= 0)
        fail(QStringLiteral("Field '%1' defined twice").arg(fieldName));
    FieldDef f;
    f.name = fieldName;
    f.type = type == FieldType::Unknown ? FieldType::Text : type;
    defs.append(f);
    openWith(defs, {});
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
        f.typeOid = f.tableOid = 0;
        f.tableColumn = 0;
        f.originName.clear();
        defs.append(f);
    }
    openWith(defs, {});
    closeRows();
}

void MemTable::createDataSet()
{
    if (isOpen())
        return;
    if (fieldDefs().isEmpty())
        fail(QStringLiteral("No fields defined"));
    openWith(fieldDefs(), {});
}

void MemTable::close()
{
    closeRows();
}

void MemTable::emptyDataSet()
{
    if (!isOpen())
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
    openWith(fieldDefs(), {});
}

void MemTable::copyFrom(const RowSet& source)
{
    close();
    if (fieldDefs().isEmpty())
        setFieldDefs(source.fieldDefs());
    const QList<FieldDef> defs = fieldDefs();
    QList<int> map;
    for (const FieldDef& f : defs)
        map << source.findField(f.name);
    QList<Row> rows;
    rows.reserve(source.rows().size());
    for (const Row& src : source.rows()) {
        Row row(defs.size());
        for (int i = 0; i < defs.size(); ++i) {
            if (map.at(i) < 0 || map.at(i) >= src.size())
                continue;
            try {
                row[i] = convertFieldValue(defs.at(i).type, src.at(map.at(i)));
            } catch (const EDatabaseError&) {
            }
        }
        rows.append(std::move(row));
    }
    openWith(defs, std::move(rows));
}
