#pragma once

#include "shared/store/cursor.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <cstdint>
#include <string>
#include <vector>

namespace zep
{

// An editable grid over a shared table in the order of a work area's cursor, read through a
// cursor of its own (the work area's pointer stays where it is). Rows are read as the view
// scrolls to them, a screenful at a time, so a long table opens at once. A changed cell is
// written into its record when it is left; rows are never deleted here.
class DictGridModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column {
        std::string field;
        QString header;
        bool capitals = false; // typed in capitals
    };

    DictGridModel(store::Cursor& area, std::vector<Column> columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Appends a blank record to the table and a row for it; false when the append failed
    // (the user has been told).
    bool appendRow();

private:
    store::Cursor m_cursor;
    std::vector<Column> m_columns;
    std::vector<std::uint32_t> m_recnos;
    bool m_end = false;
};

// The view of such a grid: moving down from the last row adds a row.
class DictGridView final : public QTableView
{
    Q_OBJECT
public:
    using QTableView::QTableView;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace zep
