/*
 * Keeps a query's or table's rows in memory and moves a cursor over them. Rows stay in m_rows in
 * fetch/append order. m_order holds row indexes in index order, and m_pos is the cursor's place in
 * m_order, so sorting never moves row data. Rows from a RowSource stay empty placeholders, read
 * through the source, until heldRow decodes one. edit/append fill m_oldRow and m_changed, post
 * passes the row to writeRow, and cancel restores it; every navigation call first posts a pending
 * row through checkBrowse.
 */
#include "RowSet.h"

#include "DbError.h"

#include <algorithm>
#include <numeric>

// ---------------------------------------------------------------- Field

const QString& Field::name() const { return m_set->m_fields.at(m_index).name; }
FieldType Field::type() const { return m_set->m_fields.at(m_index).type; }
const FieldDef& Field::def() const { return m_set->m_fields.at(m_index); }

// NULL is held as an invalid QVariant; with no current row valueAt returns one too, so an empty
// row set reads NULL.
bool Field::isNull() const { return !value().isValid(); }

QVariant Field::value() const { return m_set->currentValue(m_index); }

QString Field::asString() const { return fieldValueText(value(), type()); }
int Field::asInteger() const { return int(fieldValueInt(value())); }
qint64 Field::asLargeInt() const { return fieldValueInt(value()); }
bool Field::asBoolean() const { return fieldValueBool(value()); }
double Field::asFloat() const { return fieldValueFloat(value()); }
QDateTime Field::asDateTime() const { return fieldValueDateTime(value()); }
QByteArray Field::asBytes() const { return fieldValueBytes(value()); }

// Conversion runs before the state check in cell(), so a value the type rejects throws the
// conversion message even in Browse. fail() always throws, so an unconverted value is never
// stored.
void Field::setValue(const QVariant& v)
{
    QVariant stored;
    try {
        stored = convertFieldValue(type(), v);
    } catch (const EDatabaseError& e) {
        m_set->fail(QStringLiteral("Field '%1': %2").arg(name(), e.message()));
    }
    // cell() throws unless the state is Edit or Insert, and holds the row first so the write lands
    // in m_rows. The flag marks the field for writeRow and for post's reorder check.
    m_set->cell(m_index) = stored;
    m_set->m_changed[m_index] = true;
}

// ---------------------------------------------------------------- RowSet

RowSet::RowSet(QString name) : m_name(std::move(name)) {}
RowSet::~RowSet() = default;

// The message gets the row set's name in front, e.g. "Q1: Field 'x' not found".
void RowSet::fail(const QString& text) const
{
    throw EDatabaseError(QStringLiteral("EDatabaseError"), m_name + QStringLiteral(": ") + text);
}

// Linear search where the first match wins, so of two fields differing only in case the earlier
// one is found.
int RowSet::findField(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Field RowSet::fieldByName(const QString& fieldName)
{
    // A closed row set reports every name as missing, even though m_fields stays filled after
    // closeRows.
    const int i = isOpen() ? findField(fieldName) : -1;
    if (i < 0)
        fail(QStringLiteral("Field '%1' not found").arg(fieldName));
    return Field(this, i);
}

Field RowSet::field(int index)
{
    if (!isOpen() || index < 0 || index >= m_fields.size())
        fail(QStringLiteral("Field index %1 out of range").arg(index));
    return Field(this, index);
}

int RowSet::currentRowIndex() const
{
    // Maps the cursor through m_order to an index in m_rows; -1 when the set is closed, empty or
    // m_pos is outside the order.
    return (isOpen() && m_pos >= 0 && m_pos < m_order.size()) ? m_order.at(m_pos) : -1;
}

QVariant RowSet::valueAt(int rowIndex, int field) const
{
    if (rowIndex < 0 || rowIndex >= m_rows.size() || field < 0 || field >= m_fields.size())
        return {};
    const Row& row = m_rows.at(rowIndex);
    // An empty row is a placeholder for a row still in m_source. Once the source is gone (after
    // holdAllRows) such a row reads NULL.
    if (row.isEmpty())
        return m_source ? m_source->value(rowIndex, field) : QVariant();
    return row.value(field);
}

QVariant RowSet::currentValue(int index) const { return valueAt(currentRowIndex(), index); }

Row& RowSet::heldRow(int rowIndex)
{
    Row& row = m_rows[rowIndex];
    // Decodes every field of a placeholder row once; afterwards the row is non-empty and valueAt
    // no longer asks the source.
    if (row.isEmpty() && m_source) {
        row.reserve(m_fields.size());
        for (int f = 0; f < m_fields.size(); ++f)
            row.append(m_source->value(rowIndex, f));
    }
    return row;
}

void RowSet::holdAllRows()
{
    if (!m_source)
        return;
    for (int r = 0; r < m_rows.size(); ++r)
        heldRow(r);
    // With every row held, dropping the source means valueAt reads only m_rows, whose numbering
    // may now change.
    m_source.reset();
}

QVariant& RowSet::cell(int index)
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        fail(QStringLiteral("Dataset not in edit or insert mode"));
    return heldRow(currentRowIndex())[index];
}

int RowSet::recNo() const
{
    return currentRowIndex() < 0 ? 0 : m_pos + 1;
}

void RowSet::openWith(QList<FieldDef> fields, QList<Row> rows)
{
    m_source.reset();
    m_rows = std::move(rows);
    // Padding or cutting each row to the field count makes short rows read NULL in their missing
    // fields. It also keeps rows non-empty, so none looks like a source placeholder.
    for (Row& r : m_rows)
        r.resize(fields.size());
    resetRows(std::move(fields));
}

void RowSet::openWith(QList<FieldDef> fields, std::unique_ptr<RowSource> source)
{
    // One empty placeholder per source row. The source must be in place before resetRows, which
    // may sort through valueAt.
    m_rows = QList<Row>(source->rowCount());
    m_source = std::move(source);
    resetRows(std::move(fields));
}

void RowSet::resetRows(QList<FieldDef> fields)
{
    m_fields = std::move(fields);
    m_order.clear();
    m_pos = -1;
    m_state = DataSetState::Browse;
    m_changed.clear();
    m_oldRow.clear();
    m_index.clear();
    // A saved ordering is applied again to the new fields. The state is already Browse, so an
    // unknown name throws instead of being deferred; the catch falls back to fetch order but keeps
    // m_indexFieldNames for a later open.
    if (!m_indexFieldNames.isEmpty()) {
        try {
            setIndexFieldNames(m_indexFieldNames);
        } catch (const EDatabaseError&) {
            m_index.clear(); // the index names fields this row set does not have: fetch order
        }
    }
    // -1 leaves m_pos to this function; the cursor then goes to the first row with bof set, as
    // after first().
    rebuildOrder(-1);
    m_pos = m_order.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_order.isEmpty();
}

void RowSet::closeRows()
{
    // m_fields and m_indexFieldNames stay, so fieldDefs remain readable and the ordering is
    // applied again by the next open.
    m_state = DataSetState::Inactive;
    m_rows.clear();
    m_source.reset();
    m_order.clear();
    m_pos = -1;
    m_bof = m_eof = true;
    m_changed.clear();
    m_oldRow.clear();
}

// The base hooks do nothing, so a plain RowSet keeps posted and deleted rows in memory only.
void RowSet::writeRow(Row&, const QList<bool>&, bool, const Row&) {}
void RowSet::removeRow(const Row&) {}

void RowSet::checkBrowse()
{
    if (!isOpen())
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
    // If post throws, the move that called this does not happen and the row stays in Edit/Insert.
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        post();
}

void RowSet::setCurrentOrderPos(int pos)
{
    // Clamps into the order: with 5 rows, 7 becomes 4 and -2 becomes 0; an empty order gives -1.
    m_pos = m_order.isEmpty() ? -1 : std::clamp(pos, 0, int(m_order.size()) - 1);
}

void RowSet::first()
{
    checkBrowse();
    setCurrentOrderPos(0);
    m_bof = true;
    m_eof = m_order.isEmpty();
}

void RowSet::last()
{
    checkBrowse();
    setCurrentOrderPos(int(m_order.size()) - 1);
    m_eof = true;
    m_bof = m_order.isEmpty();
}

void RowSet::next()
{
    checkBrowse();
    if (m_pos + 1 < m_order.size()) {
        ++m_pos;
        m_bof = m_eof = false;
    } else {
        m_eof = true;
        m_bof = m_order.isEmpty();
    }
}

void RowSet::prior()
{
    checkBrowse();
    if (m_pos > 0) {
        --m_pos;
        m_bof = m_eof = false;
    } else {
        m_bof = true;
        m_eof = m_order.isEmpty();
    }
}

void RowSet::setRecNo(int recNo)
{
    checkBrowse();
    // Example with 5 rows: setRecNo(0) lands on record 1 and setRecNo(9) on record 5; bof and eof
    // are set only when the set is empty.
    setCurrentOrderPos(recNo - 1);
    m_bof = m_eof = m_order.isEmpty();
}

bool RowSet::locate(const QString& fieldName, const QVariant& value, Qt::CaseSensitivity cs)
{
    checkBrowse();
    const int f = findField(fieldName);
    if (f < 0)
        fail(QStringLiteral("Field '%1' not found").arg(fieldName));
    // The search value is converted to the field's type first, so "12" can find 12 in an integer
    // field.
    QVariant wanted;
    try {
        wanted = convertFieldValue(m_fields.at(f).type, value);
    } catch (const EDatabaseError&) {
        return false; // a value the field cannot hold matches no row
    }
    // A non-NULL value that converts to NULL on a non-Text field matches nothing, rather than
    // matching the NULL rows.
    if (!wanted.isValid() && value.isValid() && m_fields.at(f).type != FieldType::Text)
        return false;
    for (int pos = 0; pos < m_order.size(); ++pos) {
        const QVariant v = valueAt(m_order.at(pos), f);
        // NULL matches only NULL; when both sides are NULL the next test accepts without
        // comparing.
        if (v.isValid() != wanted.isValid())
            continue;
        if (!v.isValid() || compareFieldValues(v, wanted, cs) == 0) {
            m_pos = pos;
            m_bof = m_eof = false;
            return true;
        }
    }
    return false;
}

void RowSet::setIndexFieldNames(const QString& fields)
{
    QList<QPair<int, bool>> index;
    // Parses entries like "firm; data:D". Parts are split on ';' and trimmed. A suffix after ':'
    // starting with D or d makes the field descending, any other suffix sorts ascending, and empty
    // names are skipped.
    for (const QString& part : fields.split(u';', Qt::SkipEmptyParts)) {
        QString name = part.trimmed();
        bool descending = false;
        const qsizetype colon = name.indexOf(u':');
        if (colon >= 0) {
            descending = name.mid(colon + 1).trimmed().startsWith(u'D', Qt::CaseInsensitive);
            name = name.left(colon).trimmed();
        }
        if (name.isEmpty())
            continue;
        const int f = findField(name);
        if (f < 0) {
            // Before the first open no fields are known, so the whole string is kept unchecked for
            // resetRows to apply.
            if (!isOpen() && m_fields.isEmpty()) { // fields come with the open: checked then
                m_indexFieldNames = fields;
                return;
            }
            fail(QStringLiteral("Field '%1' not found").arg(name));
        }
        index.append({f, descending});
    }
    // Posting first lets the sort see the pending row's final values; if the post throws, the old
    // ordering stays.
    if (isOpen())
        checkBrowse();
    m_indexFieldNames = fields;
    m_index = index;
    if (isOpen()) {
        const int keep = currentRowIndex();
        rebuildOrder(keep);
    }
}

bool RowSet::lessRow(int a, int b) const
{
    // The first differing index field decides, flipped for descending. Fully equal keys return
    // false, so stable_sort keeps fetch order among them.
    for (const auto& [f, descending] : m_index) {
        const int c = compareFieldValues(valueAt(a, f), valueAt(b, f));
        if (c != 0)
            return descending ? c > 0 : c < 0;
    }
    return false;
}

void RowSet::rebuildOrder(int keepRow)
{
    m_order.resize(m_rows.size());
    // Starting from 0..n-1 means that without an index the order is the fetch/append order.
    std::iota(m_order.begin(), m_order.end(), 0);
    if (!m_index.isEmpty())
        std::stable_sort(m_order.begin(), m_order.end(), [this](int a, int b) { return lessRow(a, b); });
    if (keepRow >= 0) {
        const qsizetype pos = m_order.indexOf(keepRow);
        // If keepRow is no longer in the order the cursor goes to the first row; keepRow -1 leaves
        // m_pos to the caller.
        m_pos = pos < 0 ? (m_order.isEmpty() ? -1 : 0) : int(pos);
    }
}

void RowSet::edit()
{
    if (!isOpen())
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    if (currentRowIndex() < 0) {
        append();
        return;
    }
    // Taking the old row through heldRow also decodes it from the source, so cell() can write into
    // it and cancel can restore every field.
    m_oldRow = heldRow(currentRowIndex());
    m_changed = QList<bool>(m_fields.size(), false);
    m_state = DataSetState::Edit;
}

void RowSet::append()
{
    checkBrowse();
    m_oldRow = Row(m_fields.size());
    // cancel recognises an insert's old row by this extra entry past the fields. Example: 3 fields
    // with m_pos 4 give an m_oldRow of size 4 whose last entry is 4.
    m_oldRow.append(QVariant(m_pos)); // remembers the row to return to on cancel
    m_rows.append(Row(m_fields.size()));
    m_order.append(int(m_rows.size()) - 1);
    m_pos = int(m_order.size()) - 1;
    m_bof = m_eof = false;
    m_changed = QList<bool>(m_fields.size(), false);
    m_state = DataSetState::Insert;
}

void RowSet::appendFetched(Row row)
{
    checkBrowse();
    row.resize(m_fields.size());
    m_rows.append(std::move(row));
    // Sorts again with the new row as keepRow, so it becomes current wherever the index places it.
    rebuildOrder(int(m_rows.size()) - 1);
    m_bof = m_eof = false;
}

void RowSet::setFetchedValue(const QString& fieldName, const QVariant& value)
{
    const int field = findField(fieldName);
    if (field < 0)
        fail(QStringLiteral("Field '%1' not found").arg(fieldName));
    const int r = currentRowIndex();
    if (r < 0)
        return;
    // In Edit the fetched value also becomes the old value, so cancel restores the database's
    // value. A field the edit wrote keeps its pending value.
    if (m_state == DataSetState::Edit) {
        m_oldRow[field] = value;
        if (m_changed.value(field))
            return;
    }
    heldRow(r)[field] = value;
}

void RowSet::post()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    const int r = currentRowIndex();
    const bool inserted = m_state == DataSetState::Insert;
    // The row is copied so a throwing writeRow leaves m_rows untouched. The copy, possibly changed
    // by writeRow, replaces the row only after success.
    Row row = heldRow(r);
    const Row old = inserted ? Row(m_fields.size()) : m_oldRow;
    writeRow(row, m_changed, inserted, old); // may throw: the state stays as it was
    m_rows[r] = row;
    m_state = DataSetState::Browse;
    // An edit that leaves the ordering fields as they were keeps the row's place: no new sort.
    bool reorder = inserted;
    for (const auto& key : m_index)
        reorder = reorder || m_changed.value(key.first);
    m_changed.clear();
    m_oldRow.clear();
    if (!m_index.isEmpty() && reorder)
        rebuildOrder(r);
}

void RowSet::cancel()
{
    if (m_state == DataSetState::Edit) {
        m_rows[currentRowIndex()] = m_oldRow;
    } else if (m_state == DataSetState::Insert) {
        const int r = currentRowIndex();
        const int back = m_oldRow.size() > m_fields.size() ? m_oldRow.last().toInt() : 0;
        m_rows.removeAt(r);
        // Row indexes above the removed one move down by one, so m_order keeps pointing at the
        // same rows.
        m_order.removeAt(m_pos);
        for (int& o : m_order)
            if (o > r)
                --o;
        setCurrentOrderPos(back);
        m_bof = m_eof = m_order.isEmpty();
    } else {
        return;
    }
    m_state = DataSetState::Browse;
    m_changed.clear();
    m_oldRow.clear();
}

void RowSet::deleteRecord()
{
    if (!isOpen())
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
    // An inserted row is not in the database yet, so deleting it is the same as cancelling it.
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    // A pending edit is dropped, not posted, before its row is deleted.
    if (m_state == DataSetState::Edit)
        cancel();
    const int r = currentRowIndex();
    if (r < 0)
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    removeRow(heldRow(r)); // may throw: nothing changes
    holdAllRows();         // the rows after r move up: the source's numbering no longer holds
    m_rows.removeAt(r);
    // Example: m_order [2,0,1], m_pos 1, r 0. Removal gives [2,1] and renumbering gives [1,0]; the
    // cursor stays at position 1, now on the row that followed. At the last position the clamp
    // moves it to the previous row.
    m_order.removeAt(m_pos);
    for (int& o : m_order)
        if (o > r)
            --o;
    setCurrentOrderPos(m_pos);
    m_eof = m_order.isEmpty();
    m_bof = m_order.isEmpty();
}
