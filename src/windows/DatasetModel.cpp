/*
 * Presents a RowSet to Qt views through two lists rebuilt by mapRows: one maps each model row to a
 * dataset row in navigation order, the other maps each column to a field number. setData moves the
 * dataset to the row, puts it in Edit state and sets the field. The row is written only by post()
 * or by moving to another row, and the maps are then rebuilt. Dataset operations run under
 * guarded, which shows a database error and returns false instead.
 */
#include "DatasetModel.h"

#include "DateTimeText.h"
#include "QueryHelpers.h"

#include <QFont>

DatasetModel::DatasetModel(RowSet* rows, QList<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), m_rows(rows), m_columns(std::move(columns))
{
    // No reset signals are needed here because no view is attached yet.
    mapRows();
}

void DatasetModel::reload()
{
    beginResetModel();
    mapRows();
    endResetModel();
}

void DatasetModel::appendedRow()
{
    const int row = m_rows->currentRowIndex();
    // Example: five rows are mapped as 0..4 and a sixth is appended as row 5 of 6, so every test
    // passes and one row is inserted; any other state falls back to a full reset.
    if (!m_rows->indexFieldNames().isEmpty() || editing() || row != m_rows->recordCount() - 1
        || m_rowIndex.size() != row) {
        reload();
        return;
    }
    beginInsertRows({}, row, row);
    m_rowIndex.append(row);
    endInsertRows();
}

void DatasetModel::mapRows()
{
    m_fieldIndex.clear();
    for (const Column& c : m_columns)
        m_fieldIndex.append(m_rows->findField(c.field));
    m_rowIndex.clear();
    if (!m_rows->isOpen() || m_rows->isEmpty())
        return;
    // Without an index the navigation order is the fetch order; an indexed row set is walked,
    // which needs Browse state (while a row is edited, the fetch order stands in until the post).
    if (m_rows->indexFieldNames().isEmpty() || editing()) {
        for (int i = 0; i < m_rows->recordCount(); ++i)
            m_rowIndex.append(i);
        return;
    }
    const int current = m_rows->recNo();
    // Walking moves the dataset's cursor, so the current record is saved before the walk and
    // restored after it.
    for (m_rows->first(); !m_rows->eof(); m_rows->next())
        m_rowIndex.append(m_rows->currentRowIndex());
    m_rows->setRecNo(current);
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rowIndex.size());
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DatasetModel::value(int row, int column) const
{
    const int field = m_fieldIndex.at(column);
    // A column whose field is missing yields an empty cell instead of reading field -1.
    if (field < 0 || !m_rows->isOpen())
        return {};
    return m_rows->valueAt(m_rowIndex.at(row), field);
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowIndex.size() || index.column() >= m_columns.size())
        return {};
    const Column& column = m_columns.at(index.column());
    const QVariant v = value(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        // Check-box columns show no text, only the check state below.
        if (column.checkBox)
            return {};
        if (column.format)
            return column.format(v);
        if (v.typeId() == QMetaType::QDateTime)
            return DateTimeText(v.toDateTime());
        return v.toString();
    case Qt::EditRole:
        return v;
    case Qt::CheckStateRole:
        if (!column.checkBox)
            return {};
        return v.toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::FontRole:
        if (column.bold) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::ForegroundRole: {
        // The per-cell callback wins over the column's colour; it receives the dataset row, not
        // the model row.
        const QColor cell = m_cellColour ? m_cellColour(*m_rows, m_rowIndex.at(index.row()), column.field) : QColor();
        if (cell.isValid())
            return cell;
        return column.foreground.isValid() ? QVariant(column.foreground) : QVariant();
    }
    case Qt::BackgroundRole:
        return column.background.isValid() ? QVariant(column.background) : QVariant();
    case Qt::TextAlignmentRole:
        if (column.alignment)
            return int(column.alignment);
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    default:
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns.at(section).title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid() || !m_editable || m_fieldIndex.value(index.column(), -1) < 0)
        return f;
    // A missing field is never editable; a Boolean column is toggled by its check state, the
    // others through an editor.
    return f | (m_columns.at(index.column()).checkBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

bool DatasetModel::editing() const
{
    return m_rows->state() == DataSetState::Edit || m_rows->state() == DataSetState::Insert;
}

bool DatasetModel::guarded(const std::function<void()>& operation)
{
    try {
        operation();
        return true;
    } catch (const EDatabaseError& e) {
        ShowDbError(e);
        return false;
    }
}

int DatasetModel::currentRow() const
{
    return int(m_rowIndex.indexOf(m_rows->currentRowIndex()));
}

bool DatasetModel::setCurrentRow(int row)
{
    if (row < 0 || row >= m_rowIndex.size() || !m_rows->isOpen())
        return false;
    const int target = m_rowIndex.at(row);
    // The dataset is already on this row, so nothing is posted and a pending edit of this row
    // stays open.
    if (target == m_rows->currentRowIndex())
        return true;
    // Posting may reorder an indexed row set: the target is found again by its dataset row.
    if (editing() && !post())
        return false;
    const qsizetype position = m_rowIndex.indexOf(target);
    // recNo counts from 1 in navigation order, so a target found at position 3 becomes record 4.
    return position >= 0 && guarded([&] { m_rows->setRecNo(int(position) + 1); });
}

bool DatasetModel::post()
{
    if (!editing())
        return true;
    if (!guarded([&] { m_rows->post(); }))
        return false;
    // Posting can move the row in an indexed set, so the maps are rebuilt.
    reload();
    return true;
}

void DatasetModel::cancel()
{
    if (!editing())
        return;
    const bool inserted = m_rows->state() == DataSetState::Insert;
    m_rows->cancel();
    // Cancelling an insert removes the new row, which changes the row count; cancelling an edit
    // only restores the values.
    if (inserted) {
        reload();
    } else if (const int row = currentRow(); row >= 0) {
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const Column& column = m_columns.at(index.column());
    if (column.checkBox ? role != Qt::CheckStateRole : role != Qt::EditRole)
        return false;
    // Moving first also posts an edit pending on another row, and if that post fails the new value
    // is refused.
    if (!setCurrentRow(index.row()))
        return false;
    const int field = m_fieldIndex.at(index.column());
    // Qt sends the check state as an int, and only Qt::Checked stores true.
    const QVariant stored = column.checkBox ? QVariant(value.toInt() == Qt::Checked) : value;
    const bool ok = guarded([&] {
        if (!editing())
            m_rows->edit();
        m_rows->field(field).setValue(stored);
    });
    if (ok) {
        const int row = currentRow();
        // The whole row is refreshed because the cell colour callback reads that row's values.
        emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
    }
    return ok;
}
