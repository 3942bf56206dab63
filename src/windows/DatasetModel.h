#pragma once

// A table model over the rows of a dataset (or mem table) for the grids. Read-only by default;
// when editable, a change goes into the dataset row by row as a data-aware grid does: the row
// enters Edit state, and moving to another row (or post()) writes it. Database errors are shown
// by the statement routines' rule and the change is refused.
//
//   DatasetModel model(&QPlks_, {{"lpk", "lpk"}, {"naz", "Plik", {}, true}});
//   OpenSql(QPlks_, sql); model.reload();

#include <QAbstractTableModel>
#include <QColor>
#include <QList>

#include <functional>

class RowSet;

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    struct Column {
        QString field;
        QString title;
        // Display text of a value; empty: the value's own text (dates as the program writes them).
        std::function<QString(const QVariant&)> format = {};
        bool bold = false;
        bool checkBox = false; // a Boolean shown and edited as a check box
        QColor foreground = {}; // invalid: the grid's own colours
        QColor background = {};
        Qt::Alignment alignment = {}; // none: numbers right, the rest left
    };
    // The text colour of one cell by its row's values (rowIndex for RowSet::valueAt); an invalid
    // colour leaves the column's own.
    using CellColour = std::function<QColor(const RowSet& rows, int rowIndex, const QString& field)>;

    DatasetModel(RowSet* rows, QList<Column> columns, QObject* parent = nullptr);

    // Takes the row set's rows anew: call after it was opened, closed, refreshed, or a row was
    // appended or deleted.
    void reload();
    // The row set's current row was just appended (RowSet::appendFetched): one more row for the
    // views, without a reset. An indexed row set, a row being edited or rows that changed otherwise
    // since the last reload are taken anew.
    void appendedRow();

    void setCellColour(CellColour colour) { m_cellColour = std::move(colour); }
    // The field a column shows.
    const QString& columnField(int column) const { return m_columns.at(column).field; }

    bool isEditable() const { return m_editable; }
    void setEditable(bool editable) { m_editable = editable; }

    // The model row of the dataset's current row (-1 when none) and the move to a row; moving
    // from an edited row posts it (false when that failed: the edit stays pending).
    int currentRow() const;
    bool setCurrentRow(int row);
    // Posts or cancels the pending edit of the current row; post shows its error and returns false.
    bool post();
    void cancel();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    // Dataset rows (row indexes of RowSet::valueAt) in the dataset's navigation order.
    void mapRows();
    QVariant value(int row, int column) const;
    bool editing() const;
    // Runs a dataset operation, showing its database error; false when it failed.
    bool guarded(const std::function<void()>& operation);

    RowSet* m_rows;
    QList<Column> m_columns;
    QList<int> m_fieldIndex; // per column; -1 when the row set has no such field
    QList<int> m_rowIndex;
    bool m_editable = false;
    CellColour m_cellColour;
};
