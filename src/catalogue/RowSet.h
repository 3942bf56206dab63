#pragma once

// The rows-in-memory part shared by Dataset (a query) and MemTable (an in-memory table): field
// definitions, the rows, the current row, navigation, field access by name, editing states and an
// optional ordering. Dataset adds the statement and the writing of posted rows to the database.

#include "FieldValue.h"
#include "RowSource.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class RowSet;

// One column of a row set.
struct FieldDef {
    QString name;                     // as the database reports it (case kept)
    FieldType type = FieldType::Text;
    unsigned typeOid = 0;             // PostgreSQL type oid; 0 for SQLite and mem tables
    unsigned tableOid = 0;            // PostgreSQL table the column comes from; 0 when computed
    int tableColumn = 0;              // its column number in that table; 0 when computed
    QString originName;               // the table column's own name when known (SQLite; PostgreSQL
                                      // through DbConnection::originColumnName)
};

// Access to one field of the current row of a row set; a small value, valid while the row set
// keeps its field definitions (until close or re-open). Obtained by RowSet::fieldByName / field.
//
// Reading (NULL gives the empty value of the kind asked for):
//   isNull      the value is NULL
//   value       the stored QVariant (invalid for NULL)
//   asString    Text as is; integers in decimal; Boolean "True"/"False"; Double shortest exact text;
//               Numeric its decimal text; DateTime/Date through DateTimeText ("YYYY-MM-DD hh:mm:ss",
//               the date alone at midnight); Time "hh:mm:ss"; Bytes as UTF-8 text. NULL -> "".
//   asInteger / asLargeInt  integers; Boolean 1/0; Double truncated; Text/Numeric parsed (blanks
//               around allowed); NULL -> 0; a text that is no number throws EDatabaseError.
//   asBoolean   Boolean; integers != 0; Text "True"/"T"/"Yes"/"Y"/"1" (any case) true, "False"/
//               "F"/"No"/"N"/"0"/"" false, anything else throws; NULL -> false.
//   asFloat     numbers; Text/Numeric parsed (C locale); NULL -> 0.
//   asDateTime  DateTime/Date/Time; Text parsed as "YYYY-MM-DD[ hh:mm[:ss[.zzz]]]" or ISO with T
//               (how SQLite stores dates); NULL or unparsable text -> invalid QDateTime.
//   asBytes     Bytes; Text as UTF-8; NULL -> empty.
// Writing (the row set must be in Edit or Insert state, else EDatabaseError "... not in edit or
// insert mode"): the value is converted to the field's type by the same rules (for example
// setString("12") on an Int32 field stores 12; "abc" there throws EDatabaseError); an invalid
// QVariant or setNull stores NULL. Only fields written this way are sent by Dataset::post.
class Field {
public:
    Field(RowSet* set, int index) : m_set(set), m_index(index) {}

    int index() const { return m_index; }
    const QString& name() const;
    FieldType type() const;
    const FieldDef& def() const;

    bool isNull() const;
    QVariant value() const;
    QString asString() const;
    int asInteger() const;
    qint64 asLargeInt() const;
    bool asBoolean() const;
    double asFloat() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;

    void setValue(const QVariant& v);
    void setString(const QString& v) { setValue(QVariant(v)); }
    void setInteger(qint64 v) { setValue(QVariant(v)); }
    void setBoolean(bool v) { setValue(QVariant(v)); }
    void setDateTime(const QDateTime& v) { setValue(v.isValid() ? QVariant(v) : QVariant()); }
    void setNull() { setValue(QVariant()); }

private:
    RowSet* m_set;
    int m_index;
};

// Dataset state, as the design's database layer names it.
enum class DataSetState { Inactive, Browse, Edit, Insert };

class RowSet {
public:
    explicit RowSet(QString name);
    virtual ~RowSet();
    RowSet(const RowSet&) = delete;
    RowSet& operator=(const RowSet&) = delete;

    // Name used at the start of this layer's messages ("QPlks_: Field 'x' not found").
    const QString& name() const { return m_name; }

    // ---- state
    bool isOpen() const { return m_state != DataSetState::Inactive; }
    DataSetState state() const { return m_state; }

    // ---- fields (fieldDefs stay readable after close; fields by name only while open)
    int fieldCount() const { return int(m_fields.size()); }
    const QList<FieldDef>& fieldDefs() const { return m_fields; }
    const FieldDef& fieldDef(int index) const { return m_fields.at(index); }
    // Index of the field, name compared without regard to case; -1 when there is none.
    int findField(const QString& name) const;
    // The field of the current row. Unknown name, or the row set closed (as after a failed
    // open): EDatabaseError "<name>: Field '<field>' not found". An empty row set reads NULL.
    Field fieldByName(const QString& fieldName);
    Field field(int index);

    // ---- navigation. Leaving an Edit/Insert row (first/last/next/prior/setRecNo/locate) posts it
    // first, as the design's layer does.
    int recordCount() const { return int(m_order.size()); }
    bool isEmpty() const { return m_order.isEmpty(); }
    // 1-based position of the current row in the (ordered) row set; 0 when empty or closed.
    int recNo() const;
    void setRecNo(int recNo);
    // eof: true when empty, or after next() was called on the last row (the row stays the last).
    // bof: true when empty, after first() and open, or after prior() on the first row.
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    void first();
    void last();
    void next();
    void prior();
    // Moves to the first row (in the current order) whose field equals value and returns true; no
    // move and false when none does. Texts compare with cs; numbers by value; NULL matches an
    // invalid QVariant only. Unknown field: EDatabaseError.
    bool locate(const QString& fieldName, const QVariant& value, Qt::CaseSensitivity cs = Qt::CaseSensitive);

    // ---- ordering (the in-memory index): "naz" or "firm;syst;opcja"; a field followed by ":D"
    // sorts descending ("data:D"). Empty: the order the rows were fetched or appended. Stable;
    // NULL sorts first; texts by code point; the current row stays current. Unknown field:
    // EDatabaseError. Rows appended or edited later take their place when posted.
    void setIndexFieldNames(const QString& fields);
    const QString& indexFieldNames() const { return m_indexFieldNames; }

    // ---- editing
    // edit: the current row goes into Edit state (an empty row set: append() instead, as the
    //       design's layer does). Closed: EDatabaseError.
    // append: a new empty (all NULL) row becomes current in Insert state.
    // post: writes an Edit/Insert row (Dataset: to the database, see there), back to Browse;
    //       in Browse nothing happens. On an exception the state stays Edit/Insert.
    // cancel: Edit -> the old values back; Insert -> the new row removed; Browse: nothing.
    // deleteRecord: removes the current row (Dataset: from the database first); the next row
    //       becomes current (the previous one when it was the last). In Insert state it cancels.
    void edit();
    void append();
    void post();
    void cancel();
    void deleteRecord();
    // Puts a row the database holds already (read back by the caller; values in the order of the
    // fields) among the rows in memory and makes it current; nothing is written.
    void appendFetched(Row row);
    // A value the database holds already for a field of the current row (read back by the caller)
    // replaces the one in memory; nothing is written and the row keeps its place. A pending edit
    // keeps its own value of a field it wrote and takes this one as the field's old value.
    // Unknown field: EDatabaseError; no current row: nothing.
    void setFetchedValue(const QString& fieldName, const QVariant& value);

    // The value of a field in the row at rowIndex of the fetch/append order (not the index order),
    // and the current row's index there (-1 when none); for code that copies or shows rows.
    QVariant valueAt(int rowIndex, int field) const;
    int currentRowIndex() const;

protected:
    // For Dataset and MemTable: start a fresh open row set with these fields and rows. Rows of a
    // source are read from it until a row is edited or deleted; only then is it held decoded.
    void openWith(QList<FieldDef> fields, QList<Row> rows);
    void openWith(QList<FieldDef> fields, std::unique_ptr<RowSource> source);
    // Back to Inactive; rows dropped, field definitions kept.
    void closeRows();
    // Hooks run by post()/deleteRecord() before the rows in memory change; they may throw, which
    // leaves everything as it was. row is the index in rows(); changed[i] tells the fields written.
    // writeRow may change the row (a generated key read back).
    virtual void writeRow(Row& row, const QList<bool>& changed, bool inserted, const Row& oldRow);
    virtual void removeRow(const Row& row);
    // Raises EDatabaseError with "<name>: " + text.
    [[noreturn]] void fail(const QString& text) const;

private:
    friend class Field;
    void checkBrowse();                // posts an Edit/Insert row
    void rebuildOrder(int keepRow);    // re-sorts m_order, current stays on keepRow
    bool lessRow(int a, int b) const;
    void setCurrentOrderPos(int pos);
    QVariant& cell(int index);
    QVariant currentValue(int index) const;
    // The row at rowIndex decoded and held (a row still in the source is read from it first).
    Row& heldRow(int rowIndex);
    // Every row held, the source let go: before rows move (a delete).
    void holdAllRows();
    void resetRows(QList<FieldDef> fields);

    QString m_name;
    DataSetState m_state = DataSetState::Inactive;
    QList<FieldDef> m_fields;
    QList<Row> m_rows;        // fetch/append order; an empty row is still in m_source
    std::unique_ptr<RowSource> m_source;
    QList<int> m_order;       // positions into m_rows in index order
    int m_pos = -1;           // position in m_order; -1 when empty
    bool m_eof = true;
    bool m_bof = true;
    QString m_indexFieldNames;
    QList<QPair<int, bool>> m_index; // field index, descending
    Row m_oldRow;             // the row before edit()
    QList<bool> m_changed;    // fields written since edit()/append()
};
