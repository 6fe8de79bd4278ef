/*
 * Turns a CursorGridModel upside down without copying its rows. Positions are mirrored through
 * sourceRow, and the source's change signals are translated into this model's own, so attached
 * views stay in step. What happens at the top of the source therefore happens at the bottom here,
 * including the fetching of further records.
 */
#include "personnel/ui/descending_rows.h"

namespace zep {

// The source is not owned and has to outlive this model, which holds a plain pointer to it.
DescendingRows::DescendingRows(CursorGridModel* source, QObject* parent)
    : QAbstractTableModel(parent)
    , m_source(source)
{
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    // Rows the source puts before its first row come at the end here, and the other way round.
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex&, int first, int last) {
        // The mirrored position is computed from the row count before the insertion. With 10 rows,
        // 5 put before the source's first become rows 10..14 here, and 5 added after its last
        // become rows 0..4.
        const int count = last - first + 1;
        const int rows = m_source->rowCount();
        if (first == 0 && rows > 0)
            beginInsertRows(QModelIndex(), rows, rows + count - 1);
        else
            beginInsertRows(QModelIndex(), rows - first, rows - first + count - 1);
    });
    connect(source, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        // Mirroring swaps the ends, so `last` gives the first row: removing source rows 0..2 of 10
        // removes rows 7..9 here. The count must still be the old one.
        beginRemoveRows(QModelIndex(), sourceRow(last), sourceRow(first));
    });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    // The whole table is reported instead of the mirrored range; an empty table has no valid
    // corner indexes to report.
    connect(source, &QAbstractItemModel::dataChanged, this, [this] {
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    });
    connect(source, &QAbstractItemModel::layoutChanged, this, [this] { emit layoutChanged(); });
    // Columns are not mirrored, so the section numbers pass through unchanged.
    connect(source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
}

std::uint32_t DescendingRows::recnoAt(int row) const
{
    return row < 0 || row >= rowCount() ? 0 : m_source->recnoAt(sourceRow(row));
}

int DescendingRows::rowOf(std::uint32_t recno)
{
    const int row = m_source->rowOf(recno);
    // The mirroring is its own inverse, so the same function maps source rows back: of 10 rows,
    // source row 9 is row 0 here.
    return row < 0 ? -1 : sourceRow(row);
}

int DescendingRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_source->rowCount();
}

int DescendingRows::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_source->columnCount();
}

QVariant DescendingRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    return m_source->data(m_source->index(sourceRow(index.row()), index.column()), role);
}

QVariant DescendingRows::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Rows are numbered as shown, so the last record of the order is number 1.
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    return m_source->headerData(section, orientation, role);
}

bool DescendingRows::canFetchMore(const QModelIndex& parent) const
{
    // A view asks for more when it reaches its bottom, which is where the source's earlier records
    // belong.
    return !parent.isValid() && m_source->canFetchBefore();
}

void DescendingRows::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        m_source->fetchBefore();
}

} // namespace zep
