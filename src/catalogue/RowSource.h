#pragma once

// The rows a statement returned, read one value at a time. A source may keep the database's own
// result and decode a value only when it is read: a row set over "Select *" then holds no decoded
// value of a column nobody reads.

#include <QList>
#include <QVariant>

// One row: one QVariant per field, in field order; an invalid QVariant() is NULL.
using Row = QList<QVariant>;

class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int rowCount() const = 0;
    // The value at row, column (both in range); an invalid QVariant for NULL.
    virtual QVariant value(int row, int column) const = 0;
};

// Rows decoded already.
class DecodedRows final : public RowSource {
public:
    explicit DecodedRows(QList<Row> rows) : m_rows(std::move(rows)) {}
    int rowCount() const override { return int(m_rows.size()); }
    QVariant value(int row, int column) const override { return m_rows.at(row).value(column); }

private:
    QList<Row> m_rows;
};
