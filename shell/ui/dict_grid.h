#pragma once

#include "shared/store/cursor.h"
#include "shared/ui/cursor_grid_model.h"

#include <QTableView>

#include <cstdint>
#include <string>
#include <vector>

namespace zep
{

// An editable grid over a shared table in the order of a work area's cursor, read lazily as
// CursorGridModel reads it (the work area's pointer stays where it is). A changed cell is
// written into its record when it is left; the grid is then read afresh around that record,
// which keeps its place in the order. Rows are never deleted here.
class DictGridModel final : public CursorGridModel
{
    Q_OBJECT
public:
    struct Column {
        std::string field;
        QString header;
        bool capitals = false; // typed in capitals
    };

    DictGridModel(store::Cursor& area, std::vector<Column> columns, QObject* parent = nullptr);

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Appends a blank record to the table; its row, or -1 when the append failed (the user
    // has been told).
    int appendRow();

signals:
    // The grid was read afresh around a record just written: the view goes back to it.
    void recordWritten(std::uint32_t recno);

private:
    std::vector<Column> m_fields;
    store::Cursor m_write;
};

// The view of such a grid: moving down from the last row adds a row; a written record keeps
// the focus.
class DictGridView final : public QTableView
{
    Q_OBJECT
public:
    using QTableView::QTableView;

    // Shows `model` (nullptr: none); the view does not own it.
    void show(DictGridModel* model);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace zep
