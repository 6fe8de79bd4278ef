#pragma once

#include "personnel/lendings.h"
#include "shared/store/cursor.h"
#include "shared/store/session.h"
#include "shared/ui/cursor_grid_model.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace zep {

// The employee register's grid: the records of `PRAC` in the order of the window's cursor,
// read lazily through a cursor of the model's own (and one of its own on `DAY` for the
// calendar column), so drawing never moves the pointers the program works with. Only the
// rows around the shown ones are read: a refresh costs the same for any number of employees.
class PracModel final : public CursorGridModel {
    Q_OBJECT
public:
    explicit PracModel(QObject* parent = nullptr);

    static constexpr int kColumns = 13;
    static constexpr int kPeselColumn = 2;

    // Reads the rows anew from `prac`'s table in `prac`'s order around its current record
    // (from the top when it stands after its last row; nothing when null); the calendar
    // column from `day` (empty when null) for the year `year`.
    void refresh(store::Cursor* prac, store::Cursor* day, int year);

private:
    std::shared_ptr<store::Table> m_dayTable;
    std::unique_ptr<store::Cursor> m_day;
    int m_year = 0;
};

// The lendings grid of the card: newest issue first, the ones not returned highlighted.
// Cleared, it has neither rows nor columns.
class LendingModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LendingModel(QObject* parent = nullptr);

    void show(std::vector<personnel::Lending> lendings);
    void clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    bool m_shown = false;
    std::vector<personnel::Lending> m_rows;
};

} // namespace zep
