#pragma once

#include "shared/ui/cursor_grid_model.h"

#include <QAbstractTableModel>

namespace zep {

// A CursorGridModel shown from its last record up: row 0 is the last record of the order.
// The rows stay lazy: scrolling down fetches the records before the source's first row.
class DescendingRows final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DescendingRows(CursorGridModel* source, QObject* parent = nullptr);

    CursorGridModel* source() const { return m_source; }
    // The record of `row`, 0 for none; the row of a record, -1 when it is not shown.
    std::uint32_t recnoAt(int row) const;
    int rowOf(std::uint32_t recno);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    int sourceRow(int row) const { return m_source->rowCount() - 1 - row; }

    CursorGridModel* m_source;
};

} // namespace zep
