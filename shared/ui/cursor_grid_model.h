#pragma once

#include "shared/store/cursor.h"
#include "shared/store/table.h"

#include <QAbstractTableModel>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QTableView;

namespace zep {

// One column of a CursorGridModel: its caption and how its text comes from a record. `text`
// is called with the model's own cursor standing on the record of the row; it reads fields
// and must not move that cursor (it may open cursors of its own on other tables).
struct GridColumn {
    QString caption;
    std::function<QString(store::Cursor&)> text;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// A grid over one table read lazily through one of its index tags (or the natural order).
//
// Contract
// - The model reads through a cursor of its own on the table, so drawing never moves the
//   record pointer of the work area that the window's logic uses. It keeps the table alive
//   while it has it: a window whose tables are closed calls setTable(nullptr) first (and
//   setTable again with the table reopened), so no stale file stays open.
// - Rows are a window of consecutive records in the order, never the whole table: it is
//   loaded around one record (the top, the bottom, a record, a seek) and grows by a chunk at
//   either end as the view comes near that end (canFetchMore/fetchMore at the bottom,
//   fetchBefore at the top; attach() wires both to a QTableView, with Ctrl+Home/Ctrl+End
//   going to the real top and bottom). Opening, seeking, showing a record and moving by a
//   row therefore cost the same on a table of a thousand or of a million records; the
//   scroll bar spans the rows loaded so far. A table smaller than a chunk is loaded whole.
// - Row <-> record: recnoAt(row) and rowOf(recno). rowOf reloads the window around a
//   record that it does not hold; seek() finds the first record whose key begins with a
//   prefix through the index and loads the window around it.
// - Texts are read when the view asks for them and kept for the rows near the shown ones
//   (a small cache, emptied by refresh()). refresh() reads the window afresh (after a save,
//   or to see what other workstations changed).
// - Deleted records are hidden unless setShowDeleted(true). setScope(prefix) keeps to the
//   records whose key in the order begins with `prefix` (bounded: the walk stops at the end
//   of the scope); setFilter(keep) hides further records (a walk passes over the records it
//   hides, so a filter that hides most of a large table is slow: prefer a scope).
// - A read that fails (a damaged file) ends the window where it failed and is kept in
//   lastError(); it never throws.
class CursorGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Rows read at once when the window is loaded or grows.
    static constexpr int kChunk = 100;

    // `order`: 0 for the natural order, else the tag number in the table's index.
    CursorGridModel(std::shared_ptr<store::Table> table, int order, std::vector<GridColumn> columns,
                    QObject* parent = nullptr);
    ~CursorGridModel() override;

    // A new table (nullptr: none, no rows), in `order`; the window loaded from the top.
    void setTable(std::shared_ptr<store::Table> table, int order);
    const std::shared_ptr<store::Table>& table() const { return m_table; }
    // The order changes; the window is loaded around `aroundRecno` (0: from the top).
    // An order the table has not: false, nothing changes.
    bool setOrder(int order, std::uint32_t aroundRecno = 0);
    int order() const { return m_order; }

    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn>& columns() const { return m_columns; }
    // A role other than display and alignment (background, foreground, font ...) for a whole
    // row: called with the cursor on the row's record; an invalid QVariant leaves the
    // view's default.
    void setRowRole(std::function<QVariant(store::Cursor&, int role)> role);
    void setShowDeleted(bool show);
    void setScope(std::string keyPrefix);
    void setFilter(std::function<bool(store::Cursor&)> keep);

    // The window loaded from the first / the last record in the order.
    void goTop();
    void goBottom();
    // The record of `row`, 0 for none.
    std::uint32_t recnoAt(int row) const;
    // The row of record `recno`, loading the window around it when it is not among the rows;
    // -1 when the grid does not show that record (no such record, deleted, out of scope,
    // filtered).
    int rowOf(std::uint32_t recno);
    // The first record in the order whose key begins with `key` (UTF-8, as Cursor::seek takes
    // it; exact: the whole key), the window loaded around it; its row, or -1 when none is
    // (the rows then stay as they were).
    int seek(const std::string& key, bool exact = false);
    // Reads the window afresh around `aroundRecno` (0: around its first row's record).
    void refresh(std::uint32_t aroundRecno = 0);

    // Whether rows lie before the first row / after the last one.
    bool canFetchBefore() const;
    // Loads a chunk of rows before the first row; the number of rows put before it.
    int fetchBefore();

    // Wires `view` to the model: rows fetched at either end as the view comes near it, and
    // Ctrl+Home / Ctrl+End to the first and last record of the order. The model must be the
    // view's model already.
    void attach(QTableView* view);

    const store::Status& lastError() const { return m_error; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    struct CachedRow {
        QStringList texts;
        std::unordered_map<int, QVariant> roles;
    };
    // Whether the cursor's record belongs to the grid; `outOfScope` set when its key lies
    // past the scope (the walk stops there).
    bool shows(bool& outOfScope);
    // Moves the cursor to the next (back: previous) record that the grid shows; false at the
    // end of the order or of the scope, or after a failure.
    bool stepShown(bool back);
    // The window loaded around `recno` (0 or not shown: from the top).
    void load(std::uint32_t recno);
    void loadFromEnd(bool bottom);
    // No rows, nothing cached, no error.
    void clearRows();
    // The window loaded from the first (bottom: the last) record, as a reset of the model.
    void loadEnd(bool bottom);
    // Appends up to a chunk after the last row; the number appended.
    int appendChunk();
    // Up to a chunk of rows before the first row or after the last; the number put there.
    int fetchChunk(bool before);
    void push(std::uint32_t recno, bool front);
    const CachedRow& cached(std::uint32_t recno) const;
    bool fail(const store::Status& s);
    std::string keyOfCurrent();

    std::shared_ptr<store::Table> m_table;
    std::unique_ptr<store::Cursor> m_cursor;
    int m_order = 0;
    std::vector<GridColumn> m_columns;
    std::function<QVariant(store::Cursor&, int)> m_rowRole;
    std::function<bool(store::Cursor&)> m_filter;
    std::string m_scope; // in the code page of the index, as keys are stored
    std::string m_scopeUtf8;
    bool m_showDeleted = false;

    // The window: record numbers of consecutive shown records in the order. A row's
    // position in `m_seq` is its row plus m_first (prepending lowers m_first).
    std::deque<std::uint32_t> m_rows;
    std::unordered_map<std::uint32_t, std::int64_t> m_seq;
    std::int64_t m_first = 0;
    bool m_atTop = true;
    bool m_atEnd = true;

    mutable std::unordered_map<std::uint32_t, CachedRow> m_cache;
    store::Status m_error;
};

} // namespace zep
