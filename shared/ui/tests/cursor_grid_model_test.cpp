/*
 * Checks the grid model that shows a table through a partly loaded window of rows, comparing it
 * with the order a plain cursor walks. Each test builds its own Fixture, a temporary indexed table
 * with deleted records, and puts one or more models on it. Rows are compared by record number,
 * since row numbers shift whenever records are fetched in front. The last test drives the model
 * through a real view with key presses.
 */
#include "shared/ui/cursor_grid_model.h"

#include "shared/store/cdx_index.h"
#include "testsupport/qt_app.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace zep {
namespace {

using store::Cursor;
using store::FieldDesc;
using store::Table;

FieldDesc field(const char* name, char type, int len)
{
    FieldDesc f;
    f.name = name;
    f.type = type;
    f.length = static_cast<std::uint8_t>(len);
    return f;
}

// Order numbers follow the sequence in which Fixture adds its tags; 0 stands for plain record
// order.
constexpr int kNazwa = 1;
constexpr int kKod = 2;
// 530 / 7 = 75 records are deleted, which leaves 455 to show, more than the model loads at first.
constexpr int kRecords = 530;

// An employee-like table of kRecords records: codes 1..kRecords, names whose order differs
// from the record order ("N0137" for record 1 ...), every 7th record deleted.
struct Fixture {
    // Declared before the table so that it is destroyed after it: the table lets go of its files
    // before the directory is removed.
    QTemporaryDir dir;
    std::shared_ptr<Table> table;

    Fixture()
    {
        const std::string path = dir.filePath(QStringLiteral("PRAC.DBF")).toStdString();
        store::TableSpec tableDef;
        tableDef.fields = {field("KOD", 'N', 6), field("NAZWA", 'C', 20)};
        tableDef.flags = store::kFlagStructuralIndex;
        EXPECT_TRUE(Table::create(path, tableDef));
        {
            // The inner block ends the life of this table and index handle before the same files
            // are opened again below. The tags are made while the table is empty and fill up as
            // records are added.
            auto t = Table::open(path, {true, false});
            auto idx = store::CdxIndex::create(store::structuralIndexPath(path), (*t)->fields());
            // The tag expression is in capitals, so keys sought in this order have to be in
            // capitals too.
            EXPECT_TRUE((*idx)->addTag({"nazwa", "upper(nazwa)", "", false}, 0, nullptr));
            // str pads the code to six places, so the text order of the keys equals the numeric
            // order: "     9" sorts before "    10".
            EXPECT_TRUE((*idx)->addTag({"kod", "str(kod,6)", "", false}, 0, nullptr));
        }
        auto t = Table::open(path);
        EXPECT_TRUE(t);
        EXPECT_TRUE(store::attachStructuralIndex(**t));
        table = *t;
        Cursor c(table);
        for (int i = 1; i <= kRecords; ++i) {
            // Records are appended in code order and deletion only marks them, so code i stays at
            // record number i. The tests rely on this when they use a code as a record number.
            EXPECT_TRUE(c.appendBlank());
            EXPECT_TRUE(c.replace("KOD", i));
            EXPECT_TRUE(c.replace("NAZWA", name(i)));
            if (i % 7 == 0) {
                EXPECT_TRUE(c.deleteRecord());
            }
        }
    }
    // 137 shares no factor with 1000, so the names stay distinct for these records. Record 1 gives
    // N10137, record 8 gives 1096 % 1000 and so N10096, which sorts before it.
    static std::string name(int i) { return "N" + std::to_string(10000 + (i * 137) % 1000); }

    // The shown record numbers of a whole order, as a cursor walks them.
    std::vector<std::uint32_t> order(int tag) const
    {
        // A cursor of its own, so walking the order moves no other cursor on the table. Deleted
        // records are left out, as the size check in the window test confirms.
        Cursor c(table);
        EXPECT_TRUE(c.setOrder(tag));
        std::vector<std::uint32_t> out;
        for ((void)c.goTop(); !c.eof(); (void)c.skip())
            out.push_back(c.recno());
        return out;
    }
};

std::vector<GridColumn> columns()
{
    auto text = [](const char* f) {
        // Captures the bare pointer, which stays valid because the field names passed in are
        // string literals.
        return [f](Cursor& c) {
            auto v = c.get(f);
            if (!v || v->isNull())
                return QString();
            if (v->kind() == store::Value::Kind::Number)
                return QString::number(v->number());
            // Character fields are filled up with blanks to their length of 20; trimming lets the
            // tests compare with the plain name.
            return QString::fromStdString(v->text()).trimmed();
        };
    };
    return {{QStringLiteral("Kod"), text("KOD"), Qt::AlignRight | Qt::AlignVCenter},
            {QStringLiteral("Nazwa"), text("NAZWA")}};
}

// Gives just the rows loaded so far; for the whole order, the caller first has to fetch until both
// ends are reached.
std::vector<std::uint32_t> rows(const CursorGridModel& m)
{
    std::vector<std::uint32_t> out;
    for (int r = 0; r < m.rowCount(); ++r)
        out.push_back(m.recnoAt(r));
    return out;
}

// The window grows chunk by chunk at either end and always holds a run of the real order:
// from the top, from the bottom and from a record in the middle, fetched to both ends, it is
// the whole order without the deleted records, no record twice.
TEST(CursorGridModel, WindowIsARunOfTheOrderAndGrowsToBothEnds)
{
    Fixture f;
    for (int tag : {0, kNazwa, kKod}) {
        SCOPED_TRACE(tag);
        const std::vector<std::uint32_t> all = f.order(tag);
        ASSERT_EQ(all.size(), std::size_t(kRecords - kRecords / 7));

        CursorGridModel top(f.table, tag, columns());
        EXPECT_EQ(top.rowCount(), CursorGridModel::kChunk);
        EXPECT_FALSE(top.canFetchBefore());
        // The same loop a view would run when scrolled to its end; canFetchMore has to turn false
        // at the last record or the test would not finish.
        while (top.canFetchMore(QModelIndex()))
            top.fetchMore(QModelIndex());
        EXPECT_EQ(rows(top), all);

        CursorGridModel bottom(f.table, tag, columns());
        // Drops the window at the top for one that ends at the last record, so growth is then
        // possible only towards the front.
        bottom.goBottom();
        EXPECT_EQ(bottom.recnoAt(bottom.rowCount() - 1), all.back());
        EXPECT_FALSE(bottom.canFetchMore(QModelIndex()));
        while (bottom.canFetchBefore())
            bottom.fetchBefore();
        EXPECT_EQ(rows(bottom), all);

        CursorGridModel middle(f.table, tag, columns());
        const std::uint32_t mid = all[all.size() / 2];
        // The record in the middle, index 227 of 455, lies outside or inside the first chunk
        // depending on its size; either way rowOf has to load what it needs and return a valid
        // row.
        const int row = middle.rowOf(mid);
        ASSERT_GE(row, 0);
        EXPECT_EQ(middle.recnoAt(row), mid);
        EXPECT_LT(middle.rowCount(), 2 * CursorGridModel::kChunk);
        while (middle.canFetchBefore())
            middle.fetchBefore();
        while (middle.canFetchMore(QModelIndex()))
            middle.fetchMore(QModelIndex());
        EXPECT_EQ(rows(middle), all);
        // The row is asked for anew, because rows fetched in front have moved the record away from
        // its earlier row number.
        EXPECT_EQ(middle.recnoAt(middle.rowOf(mid)), mid);
    }
}

TEST(CursorGridModel, SeekRowOfTextsAndTheWorkAreaCursorUntouched)
{
    Fixture f;
    Cursor workArea(f.table);
    // A second cursor on the same table, standing for the program's own position, which the model
    // must not move.
    ASSERT_TRUE(workArea.go(3));
    CursorGridModel m(f.table, kNazwa, columns());

    // A name far down the order: the window is loaded around it.
    const int row = m.seek("N10990");
    // N10990 belongs to record 270: 270 * 137 = 36990, and the remainder is 990. As 270 is not
    // divisible by 7, the record is shown.
    ASSERT_GE(row, 0);
    const std::uint32_t rec = m.recnoAt(row);
    EXPECT_EQ(m.data(m.index(row, 1)).toString(), QStringLiteral("N10990"));
    EXPECT_EQ(m.data(m.index(row, 0)).toString(),
              QString::number(rec)); // the code is the record number here
    EXPECT_EQ(m.data(m.index(row, 0), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nazwa"));
    // All names begin with "N1", so there is no match.
    EXPECT_EQ(m.seek("N2"), -1);
    EXPECT_EQ(m.recnoAt(row), rec) << "a failed seek leaves the rows";

    // A record the grid holds keeps its row; a deleted one is not shown.
    EXPECT_EQ(m.rowOf(rec), row);
    // Record 7 exists but is marked deleted; 531, below, is past the end of the table.
    EXPECT_EQ(m.rowOf(7), -1);
    EXPECT_EQ(m.rowOf(kRecords + 1), -1);

    // Rows read afresh after another cursor's change.
    ASSERT_TRUE(workArea.go(rec));
    // Changing the name also changes the key of the current order, so the record is looked up
    // again by its number after the refresh.
    ASSERT_TRUE(workArea.replace("NAZWA", "N10990X"));
    m.refresh(rec);
    EXPECT_EQ(m.data(m.index(m.rowOf(rec), 1)).toString(), QStringLiteral("N10990X"));
    EXPECT_EQ(workArea.recno(), rec);

    // A new order keeps the record.
    ASSERT_TRUE(m.setOrder(kKod, rec));
    EXPECT_EQ(m.recnoAt(m.rowOf(rec)), rec);
    // The index has two tags. A refused order number leaves the current order in force.
    EXPECT_FALSE(m.setOrder(9));
    EXPECT_EQ(m.order(), kKod);
}

TEST(CursorGridModel, ScopeFilterRowRoleAndNoTable)
{
    Fixture f;
    CursorGridModel m(f.table, kNazwa, columns());
    // Limits the rows to keys that begin with "N100", that is remainders 0 to 99. Record 73 is one
    // of them: 73 * 137 = 10001 gives N10001.
    m.setScope("N100");
    std::vector<std::uint32_t> expected;
    for (int i = 1; i <= kRecords; ++i)
        if (i % 7 != 0 && Fixture::name(i).rfind("N100", 0) == 0)
            expected.push_back(static_cast<std::uint32_t>(i));
    std::vector<std::uint32_t> got = rows(m);
    ASSERT_FALSE(got.empty());
    EXPECT_FALSE(m.canFetchMore(QModelIndex()));
    // The model lists by name and the expected list is built by record number, so both have to be
    // in the same sequence before comparing.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
    m.goBottom();
    EXPECT_EQ(rows(m).size(), expected.size());
    EXPECT_EQ(m.rowOf(1), -1) << "record 1 (N10137) lies outside the scope";

    // An empty scope lifts the limit, so the filter below is tested over the whole order.
    m.setScope({});
    m.setFilter([](Cursor& c) { return static_cast<int>(c.get("KOD")->number()) % 2 == 0; });
    m.setRowRole([](Cursor& c, int role) {
        return role == Qt::BackgroundRole && c.get("KOD")->number() == 2 ? QVariant(QColor(Qt::yellow))
                                                                        : QVariant();
    });
    while (m.canFetchMore(QModelIndex()))
        m.fetchMore(QModelIndex());
    // 265 even codes less the 37 multiples of 14, which are even but deleted, leave 228.
    EXPECT_EQ(rows(m).size(), std::size_t(kRecords / 2 - kRecords / 14));
    EXPECT_EQ(m.rowOf(3), -1);
    EXPECT_EQ(m.data(m.index(m.rowOf(2), 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
    // An invalid value leaves the view to its usual background.
    EXPECT_FALSE(m.data(m.index(m.rowOf(4), 0), Qt::BackgroundRole).isValid());

    // Without a table the model has to answer as an empty one, and lookups must fail instead of
    // reaching for a cursor.
    m.setTable(nullptr, 0);
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(m.rowOf(2), -1);
    EXPECT_EQ(m.seek("N"), -1);
}

// In a view: moving up past the first row read fetches the rows before it, and Ctrl+End /
// Ctrl+Home reach the real ends of the order.
TEST(CursorGridModel, AttachedViewFetchesAtBothEnds)
{
    testing::testApp();
    Fixture f;
    const std::vector<std::uint32_t> all = f.order(kKod);
    CursorGridModel m(f.table, kKod, columns());
    QTableView view;
    view.setModel(&m);
    m.attach(&view);
    view.resize(400, 300);
    view.show();

    // In this order index 300 is record 351, as every run of seven records shows six. rowOf brings
    // it into the window before the view can make it current.
    const int row = m.rowOf(all[300]);
    view.setCurrentIndex(m.index(row, 0));
    for (int i = 0; i < 60; ++i)
        QTest::keyClick(&view, Qt::Key_Up);
    // The current index follows its record when rows are inserted in front, so 60 steps up end at
    // index 240, record 281, whatever its row number is by then.
    EXPECT_EQ(m.recnoAt(view.currentIndex().row()), all[240]);

    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(m.recnoAt(view.currentIndex().row()), all.back());
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view.currentIndex().row(), 0);
    EXPECT_EQ(m.recnoAt(0), all.front());
    // After the jump to the top the window starts at the first record again, and moving down has
    // to fetch onwards as needed.
    for (int i = 0; i < 150; ++i)
        QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(m.recnoAt(view.currentIndex().row()), all[150]);
}

} // namespace
} // namespace zep
