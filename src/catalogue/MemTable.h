#pragma once

// The design's in-memory table (FireDAC mem table): define fields, open, then append/edit/post/
// delete rows and read them with the same field access as Dataset (RowSet); ordering by
// setIndexFieldNames. Nothing is written anywhere.
//
//   MemTable t("MPl_");
//   t.addField("naz", FieldType::Text); t.addField("siz", FieldType::Int64);
//   t.createDataSet();
//   t.append(); t.fieldByName("naz").setString("a.exe"); t.post();
//   t.setIndexFieldNames("naz");

#include "RowSet.h"

class MemTable : public RowSet {
public:
    explicit MemTable(QString name = QStringLiteral("MemTable"));
    ~MemTable() override;

    // Field definitions: only while closed (else EDatabaseError). Unknown is taken as Text.
    void addField(const QString& fieldName, FieldType type);
    void setFieldDefs(const QList<FieldDef>& fields);

    // Opens empty with the defined fields (no fields: EDatabaseError). Open already: nothing.
    void createDataSet();
    void open() { createDataSet(); }
    // Closes; rows are dropped, fields kept.
    void close();
    // Removes every row, stays open.
    void emptyDataSet();

    // Takes the fields (when none are defined) and all rows of another row set, and opens; the
    // source's current row is not moved. Fields are matched by name; others stay NULL.
    void copyFrom(const RowSet& source);
};
