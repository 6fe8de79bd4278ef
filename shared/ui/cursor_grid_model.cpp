/*
 * Presents the records of a table as grid rows while holding only a window of record numbers,
 * which grows by chunks at either end as the view nears it. Changes of table, order, scope or
 * filter rebuild the window through load, which walks the cursor with stepShown and stores what
 * shows accepts with push. One cursor serves the walks, the cell texts and the row roles, so each
 * operation positions it anew and none may count on where another left it. Texts and roles are
 * cached by record number until the cache is cleared. attach connects a view's scrolling, current
 * row and keys to the fetching.
 */
#include "shared/ui/cursor_grid_model.h"

#include "shared/store/codepage.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

namespace zep {

namespace {

// The rows kept read before a record that the window is loaded around.
constexpr int kBefore = CursorGridModel::kChunk / 2;
// Rows of texts kept; beyond it the cache starts afresh (the view asks again for what it shows).
constexpr std::size_t kCacheRows = 600;
// How near an end of the window the current row may come before the next chunk is read.
constexpr int kMargin = 10;

// Ctrl+Home / Ctrl+End of an attached view: the first and last record of the whole order,
// not only of the rows read so far.
class EndKeys final : public QObject {
public:
    // The view is the parent and deletes the filter. The model is held by plain pointer and must
    // outlive the view's use of it.
    EndKeys(QTableView* view, CursorGridModel* model) : QObject(view), m_view(view), m_model(model) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & Qt::ControlModifier) ||
            (key->key() != Qt::Key_Home && key->key() != Qt::Key_End))
            return QObject::eventFilter(watched, event);
        const bool end = key->key() == Qt::Key_End;
        // Reloads the window at that end of the order, since the rows held so far may stop well
        // short of it.
        if (end)
            m_model->goBottom();
        else
            m_model->goTop();
        const int rows = m_model->rowCount();
        if (rows > 0) {
            // With no current index the column is -1, hence the lower bound of 0.
            const QModelIndex to =
                m_model->index(end ? rows - 1 : 0, std::max(0, m_view->currentIndex().column()));
            m_view->setCurrentIndex(to);
            m_view->scrollTo(to);
        }
        // Consumes the key, or the view would go on to make its own move for it.
        return true;
    }

private:
    QTableView* m_view;
    CursorGridModel* m_model;
};

} // namespace

CursorGridModel::CursorGridModel(std::shared_ptr<store::Table> table, int order,
                                 std::vector<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns))
{
    setTable(std::move(table), order);
}

CursorGridModel::~CursorGridModel() = default;

void CursorGridModel::setTable(std::shared_ptr<store::Table> table, int order)
{
    beginResetModel();
    clearRows();
    m_cursor.reset();
    m_table = std::move(table);
    // Order 0 stands until setOrder succeeds, so m_order names the order the cursor really uses.
    m_order = 0;
    if (m_table) {
        m_cursor = std::make_unique<store::Cursor>(m_table);
        m_cursor->setShowDeleted(m_showDeleted);
        if (order != 0 && !fail(m_cursor->setOrder(order)))
            m_order = order;
    }
    endResetModel();
    if (m_table)
        load(0);
}

bool CursorGridModel::setOrder(int order, std::uint32_t aroundRecno)
{
    if (!m_cursor)
        return false;
    // On failure the former order is put back and the rows stay as they were, still matching
    // m_order.
    store::Status s = m_cursor->setOrder(order);
    if (!s) {
        (void)m_cursor->setOrder(m_order);
        return false;
    }
    m_order = order;
    load(aroundRecno);
    return true;
}

void CursorGridModel::setColumns(std::vector<GridColumn> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    // Cached texts are stored by column position, so they cannot outlive the old columns. The rows
    // themselves do not depend on the columns and stay.
    m_cache.clear();
    endResetModel();
}

void CursorGridModel::setRowRole(std::function<QVariant(store::Cursor&, int)> role)
{
    m_rowRole = std::move(role);
    // The cache also holds the answers of the former role function.
    m_cache.clear();
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void CursorGridModel::setShowDeleted(bool show)
{
    m_showDeleted = show;
    if (m_cursor)
        m_cursor->setShowDeleted(show);
    // Reloads around the first row to keep the place; if that record no longer shows, load starts
    // from the top.
    load(m_rows.empty() ? 0 : m_rows.front());
}

void CursorGridModel::setScope(std::string keyPrefix)
{
    // Both forms are kept: the cursor seeks with the UTF-8 text, while shows compares the encoded
    // bytes with the record's key. The scope has no effect while the order is 0.
    m_scopeUtf8 = std::move(keyPrefix);
    m_scope.clear();
    if (m_table && !m_scopeUtf8.empty()) {
        store::Result<std::string> bytes = store::encode(m_table->codePage(), m_scopeUtf8);
        // A prefix the code page cannot hold matches no key.
        m_scope = bytes ? *bytes : std::string(1, '\0') + m_scopeUtf8;
    }
    load(0);
}

void CursorGridModel::setFilter(std::function<bool(store::Cursor&)> keep)
{
    m_filter = std::move(keep);
    load(0);
}

// Returns true for an error, so callers can test a step and record its status at once. The error
// kept here lasts until clearRows.
bool CursorGridModel::fail(const store::Status& s)
{
    if (s)
        return false;
    m_error = s;
    return true;
}

// Builds the key from the record's own bytes. No index, order 0 or a failed read gives an empty
// key, which matches no scope, so in a scoped walk a read error ends the walk.
std::string CursorGridModel::keyOfCurrent()
{
    store::IndexSet* index = m_table->index();
    if (!index || m_order == 0)
        return {};
    std::string raw;
    if (fail(m_table->readRecord(m_cursor->recno(), raw)))
        return {};
    store::Result<std::string> key = index->keyOf(m_order, m_table->view(raw, m_cursor->recno()));
    return key ? *key : std::string();
}

// Tells whether the cursor's record belongs in the grid. outOfScope separates a key beyond the
// scope, where a walk can stop, from a deleted or filtered record, which it must step over.
bool CursorGridModel::shows(bool& outOfScope)
{
    outOfScope = false;
    if (m_cursor->eof() || (!m_showDeleted && m_cursor->deleted()))
        return false;
    if (!m_scope.empty() && m_order != 0 && keyOfCurrent().compare(0, m_scope.size(), m_scope) != 0) {
        outOfScope = true;
        return false;
    }
    // Runs last, on records that passed the other tests. A walk goes on from wherever the filter
    // leaves the cursor, so the filter must not move it.
    return !m_filter || m_filter(*m_cursor);
}

// Moves to the next shown record and returns true with the cursor on it; false means the end of
// the table, the edge of the scope or an error. A filter that rejects everything makes one call
// read through to the end.
bool CursorGridModel::stepShown(bool back)
{
    for (;;) {
        if (fail(m_cursor->skip(back ? -1 : 1)))
            return false;
        if (back ? m_cursor->bof() : m_cursor->eof())
            return false;
        bool outOfScope = false;
        if (shows(outOfScope))
            return true;
        if (outOfScope)
            return false;
    }
}

// Numbers grow downwards and may be negative, so adding rows above never renumbers the others; a
// row is its number less m_first. Pushing 7, then 5 in front, then 9 behind gives the numbers 0,
// -1 and 1 with m_first = -1, hence rows 1, 0 and 2.
void CursorGridModel::push(std::uint32_t recno, bool front)
{
    if (front) {
        m_rows.push_front(recno);
        m_seq[recno] = --m_first;
    } else {
        // Must come before push_back, as the size is the new row's offset from m_first.
        m_seq[recno] = m_first + static_cast<std::int64_t>(m_rows.size());
        m_rows.push_back(recno);
    }
}

// Rebuilds the window around recno, or from the top when recno is 0, cannot be reached or is not
// shown.
void CursorGridModel::load(std::uint32_t recno)
{
    beginResetModel();
    clearRows();
    if (!m_cursor) {
        endResetModel();
        return;
    }
    bool around = false;
    if (recno != 0 && m_cursor->go(recno)) {
        bool outOfScope = false;
        around = shows(outOfScope);
    }
    if (!around) {
        loadFromEnd(false);
        endResetModel();
        return;
    }
    push(recno, false);
    m_atTop = true;
    for (int i = 0; i < kBefore; ++i) {
        if (!stepShown(true))
            break;
        // A record has one place in m_seq, so one met again is skipped.
        if (m_seq.count(m_cursor->recno()))
            continue;
        push(m_cursor->recno(), true);
        // Filling the last of these rows means more may lie above; a walk that stops sooner leaves
        // m_atTop true.
        if (i == kBefore - 1)
            m_atTop = false;
    }
    // From the record forwards.
    if (!fail(m_cursor->go(recno)))
        m_atEnd = false;
    endResetModel();
    // Has to wait for the end of the reset, because fetchChunk announces its rows with
    // beginInsertRows.
    if (!m_atEnd)
        appendChunk();
}

void CursorGridModel::loadFromEnd(bool bottom)
{
    // Called between beginResetModel and endResetModel, the rows empty.
    m_atTop = m_atEnd = true;
    store::Status s;
    if (!m_scope.empty() && m_order != 0) {
        // The scope's records are found by seeking its prefix, since the ends of the whole order
        // may lie outside it.
        store::Result<bool> found = m_cursor->seek(m_scopeUtf8);
        if (!found) {
            (void)fail(found.status());
            return;
        }
        if (!*found)
            return;
    } else {
        s = bottom ? m_cursor->goBottom() : m_cursor->goTop();
        if (fail(s) || m_cursor->eof())
            return;
    }
    bool outOfScope = false;
    if (!shows(outOfScope) && (outOfScope || !stepShown(bottom)))
        return;
    // This reads each shown record of the scope, so its cost grows with the scope.
    if (bottom && !m_scope.empty() && m_order != 0) {
        // The last record of the scope: walked to from its first.
        std::uint32_t last = m_cursor->recno();
        while (stepShown(false))
            last = m_cursor->recno();
        (void)m_cursor->go(last);
    }
    push(m_cursor->recno(), false);
    if (bottom) {
        for (int i = 1; i < kChunk; ++i) {
            if (!stepShown(true))
                return;
            if (!m_seq.count(m_cursor->recno()))
                push(m_cursor->recno(), true);
        }
        // Reached only when no step failed, so more records may lie above; m_atEnd keeps the true
        // set at the start.
        m_atTop = false;
        return;
    }
    for (int i = 1; i < kChunk; ++i) {
        if (!stepShown(false))
            return;
        if (!m_seq.count(m_cursor->recno()))
            push(m_cursor->recno(), false);
    }
    m_atEnd = false;
}

// Leaves both end flags true, so nothing is fetched into an empty window. Must run inside a model
// reset, because it drops rows without announcing it.
void CursorGridModel::clearRows()
{
    m_rows.clear();
    m_seq.clear();
    m_cache.clear();
    m_first = 0;
    m_atTop = m_atEnd = true;
    m_error = {};
}

void CursorGridModel::loadEnd(bool bottom)
{
    beginResetModel();
    clearRows();
    if (m_cursor)
        loadFromEnd(bottom);
    endResetModel();
}

void CursorGridModel::goTop()
{
    loadEnd(false);
}

void CursorGridModel::goBottom()
{
    loadEnd(true);
}

int CursorGridModel::appendChunk()
{
    return fetchChunk(false);
}

bool CursorGridModel::canFetchBefore() const
{
    return !m_atTop && !m_rows.empty();
}

int CursorGridModel::fetchBefore()
{
    return canFetchBefore() ? fetchChunk(true) : 0;
}

// Adds up to kChunk shown records beyond one end of the window and returns how many rows were
// inserted.
int CursorGridModel::fetchChunk(bool before)
{
    if ((before ? m_atTop : m_atEnd) || !m_cursor || m_rows.empty())
        return 0;
    std::vector<std::uint32_t> more; // nearest first
    // Stays true when the walk stops early, and also on an error, so that side is not fetched
    // again until the window is reloaded.
    bool reachedEnd = true;
    if (!fail(m_cursor->go(before ? m_rows.front() : m_rows.back()))) {
        while (static_cast<int>(more.size()) < kChunk) {
            if (!stepShown(before))
                break;
            const std::uint32_t r = m_cursor->recno();
            if (!m_seq.count(r) && std::find(more.begin(), more.end(), r) == more.end())
                more.push_back(r);
            if (static_cast<int>(more.size()) == kChunk)
                reachedEnd = false;
        }
    }
    (before ? m_atTop : m_atEnd) = reachedEnd;
    // An empty insertion has no valid row range to announce.
    if (more.empty())
        return 0;
    const int n = static_cast<int>(more.size());
    const int at = before ? 0 : rowCount();
    beginInsertRows(QModelIndex(), at, at + n - 1);
    // Nearest first suits both ends: with 8 as the first row, 7 and then 6 pushed in front give 6,
    // 7, 8.
    for (std::uint32_t r : more)
        push(r, before);
    endInsertRows();
    return n;
}

bool CursorGridModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_atEnd && !m_rows.empty();
}

void CursorGridModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        appendChunk();
}

// Gives 0, which stands for no record, when the row is outside the window.
std::uint32_t CursorGridModel::recnoAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return 0;
    return m_rows[static_cast<std::size_t>(row)];
}

// A record outside the window causes a reload around it, which resets the model and makes earlier
// row numbers and indexes stale.
int CursorGridModel::rowOf(std::uint32_t recno)
{
    if (recno == 0 || !m_cursor)
        return -1;
    auto it = m_seq.find(recno);
    if (it != m_seq.end())
        return static_cast<int>(it->second - m_first);
    if (!m_cursor->go(recno))
        return -1;
    bool outOfScope = false;
    // Checked before load, which would otherwise give up the present window and start from the top
    // for a hidden record.
    if (!shows(outOfScope))
        return -1;
    load(recno);
    it = m_seq.find(recno);
    return it == m_seq.end() ? -1 : static_cast<int>(it->second - m_first);
}

int CursorGridModel::seek(const std::string& key, bool exact)
{
    if (!m_cursor || m_order == 0)
        return -1;
    store::Result<bool> found = m_cursor->seek(key, exact);
    if (!found) {
        (void)fail(found.status());
        return -1;
    }
    if (!*found)
        return -1;
    // The first shown record from there whose key still begins with `key`.
    std::string prefix;
    if (store::Result<std::string> bytes = store::encode(m_table->codePage(), key))
        prefix = *bytes;
    bool outOfScope = false;
    while (!shows(outOfScope)) {
        if (outOfScope || !stepShown(false))
            return -1;
        // Stepping over hidden records may leave the matches: for "SMI", a hidden SMITH followed
        // by SMYTH gives -1, not the row of SMYTH.
        if (keyOfCurrent().compare(0, prefix.size(), prefix) != 0)
            return -1;
    }
    return rowOf(m_cursor->recno());
}

// With 0, the window is reloaded around its present first row.
void CursorGridModel::refresh(std::uint32_t aroundRecno)
{
    load(aroundRecno != 0 ? aroundRecno : (m_rows.empty() ? 0 : m_rows.front()));
}

// Call this after the view has been given the model, since setting a model replaces the view's
// selection model.
void CursorGridModel::attach(QTableView* view)
{
    QScrollBar* bar = view->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, view, [this, view, bar](int value) {
        if (value != bar->minimum() || !canFetchBefore())
            return;
        // The n rows put in above shift the visible ones down, so scrolling to top + n keeps the
        // same record at the top.
        const int top = std::max(0, view->rowAt(0));
        if (const int n = fetchBefore())
            view->scrollTo(index(top + n, 0), QAbstractItemView::PositionAtTop);
    });
    if (QItemSelectionModel* selection = view->selectionModel()) {
        connect(selection, &QItemSelectionModel::currentChanged, view,
                [this](const QModelIndex& current, const QModelIndex&) {
                    if (!current.isValid())
                        return;
                    // Moving by keys may never bring the scroll bar to its minimum, so the current
                    // row triggers reading too.
                    if (current.row() < kMargin && canFetchBefore())
                        fetchBefore();
                    else if (current.row() >= rowCount() - kMargin && canFetchMore(QModelIndex()))
                        appendChunk();
                });
    }
    view->installEventFilter(new EndKeys(view, this));
}

// Moves the cursor when the record is not cached. The reference holds only until the cache is
// cleared, which the next call may do.
const CursorGridModel::CachedRow& CursorGridModel::cached(std::uint32_t recno) const
{
    auto it = m_cache.find(recno);
    if (it != m_cache.end())
        return it->second;
    if (m_cache.size() >= kCacheRows)
        m_cache.clear();
    CachedRow row;
    // A record that cannot be reached is cached without texts and shows blank cells.
    if (m_cursor && m_cursor->go(recno)) {
        for (const GridColumn& c : m_columns)
            row.texts << (c.text ? c.text(*m_cursor) : QString());
    }
    return m_cache.emplace(recno, std::move(row)).first->second;
}

int CursorGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CursorGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant CursorGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const std::uint32_t recno = m_rows[static_cast<std::size_t>(index.row())];
    const auto column = static_cast<std::size_t>(index.column());
    if (role == Qt::DisplayRole)
        return cached(recno).texts.value(index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns[column].alignment);
    // The remaining roles are answered per record, not per column, so one value serves the whole
    // row.
    if (!m_rowRole || role == Qt::EditRole || role == Qt::SizeHintRole)
        return {};
    // cached() may start the cache afresh: the row's entry is looked up after it.
    (void)cached(recno);
    CachedRow& row = m_cache[recno];
    auto it = row.roles.find(role);
    if (it != row.roles.end())
        return it->second;
    QVariant value;
    if (m_cursor->go(recno))
        value = m_rowRole(*m_cursor, role);
    // An empty answer is cached as well, so the function is not asked again for each repaint.
    row.roles.emplace(role, value);
    return value;
}

QVariant CursorGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < columnCount())
        return m_columns[static_cast<std::size_t>(section)].caption;
    // Vertical headers come from the base class and number the rows of the window, not the
    // records.
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace zep
