#pragma once

#include "personnel/lendings.h"
#include "shared/store/cursor.h"
#include "shared/store/session.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace zep {

// The employee register's grid: the records of `PRAC` in the order of the window's cursor,
// read through a cursor of the model's own (and one of its own on `DAY` for the calendar
// column), so drawing never moves the pointers the program works with. The rows are read
// when the grid is refreshed.
class PracModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PracModel(QObject* parent = nullptr);

    static constexpr int kColumns = 13;
    static constexpr int kPeselColumn = 2;

    // Reads the rows anew from `prac`'s table in `prac`'s order (nothing when null); the
    // calendar column from `day` (empty when null) for the year `year`.
    void refresh(store::Cursor* prac, store::Cursor* day, int year);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The row of record `recno`, -1 when the grid does not show it.
    int rowOf(std::uint32_t recno) const;
    std::uint32_t recnoAt(int row) const;

private:
    struct Row {
        std::uint32_t recno = 0;
        bool active = false;
        QStringList cells;
    };
    std::vector<Row> m_rows;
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
