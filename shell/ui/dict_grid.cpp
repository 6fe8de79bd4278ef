/*
 * Lets the user edit a shared table cell by cell and add records by moving down past the end. The
 * model reads through its base class and writes through a cursor of its own, so the work area's
 * position is not disturbed. A successful setData() schedules a refresh and then emits
 * recordWritten, on which the view finds the record's new row and returns the focus to it.
 * appendRow() refreshes at once and hands the row back to the key handler.
 */
#include "shell/ui/dict_grid.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"

#include <QKeyEvent>
#include <QTimer>

namespace zep
{

namespace
{

// Turns each column into a header and a function that reads its field. Values that are not text
// show as empty, and padding is cut from the right only, so "AB  " shows as "AB".
std::vector<GridColumn> gridColumns(const std::vector<DictGridModel::Column>& columns)
{
    std::vector<GridColumn> grid;
    for (const DictGridModel::Column& c : columns) {
        // A copy for the lambda to keep, as it is called long after `columns` has gone.
        const std::string field = c.field;
        grid.push_back({c.header, [field](store::Cursor& cursor) {
                            auto v = cursor.get(field);
                            if (!v || v->kind() != store::Value::Kind::Text)
                                return QString();
                            QString t = QString::fromStdString(v->text());
                            while (t.endsWith(u' '))
                                t.chop(1);
                            return t;
                        }});
    }
    return grid;
}

} // namespace

// The base class is initialised before the members, so gridColumns() still sees the full list that
// m_fields then moves from.
DictGridModel::DictGridModel(store::Cursor& area, std::vector<Column> columns, QObject* parent)
    : CursorGridModel(area.sharedTable(), area.order(), gridColumns(columns), parent),
      m_fields(std::move(columns)), m_write(area.sharedTable())
{
}

Qt::ItemFlags DictGridModel::flags(const QModelIndex& index) const
{
    return CursorGridModel::flags(index) | Qt::ItemIsEditable;
}

// False means nothing was stored. Record number 0 stands for a row without a record.
bool DictGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const std::uint32_t recno = recnoAt(index.row());
    if (recno == 0)
        return false;
    const Column& column = m_fields[static_cast<std::size_t>(index.column())];
    QString text = value.toString();
    if (column.capitals)
        text = text.toUpper();
    store::Status s = m_write.go(recno);
    // Replacing is tried only after a successful move; otherwise the text could land in whichever
    // record the cursor was on.
    if (s)
        s = m_write.replace(column.field, store::Value(text.toStdString()));
    // Must come before the general test, since a locked record is a failure too and would be
    // reported as an ordinary error.
    if (s.code() == store::Code::RecordLocked) {
        dialogs().message(QStringLiteral("Rekord jest właśnie zmieniany na innym stanowisku - "
                                         "zmiana nie została zapisana, spróbuj ponownie za kilka "
                                         "sekund..."),
                          QStringLiteral("Przykro mi..."), 0, 4000);
        return false;
    }
    if (!s) {
        reportStatus(s, QString::fromStdString(m_write.table().path()));
        return false;
    }
    // Read afresh once the editor has gone: a changed code moves the record in the order.
    QTimer::singleShot(0, this, [this, recno] {
        refresh(recno);
        emit recordWritten(recno);
    });
    return true;
}

// The new row is looked up after the refresh because a blank record takes its place by the order,
// which need not be the last row.
int DictGridModel::appendRow()
{
    const store::Status s = m_write.appendBlank();
    if (!s) {
        reportStatus(s, QString::fromStdString(m_write.table().path()));
        return -1;
    }
    const std::uint32_t recno = m_write.recno();
    refresh(recno);
    return rowOf(recno);
}

// Hides QWidget::show() for callers that hold a DictGridView; they can use setVisible(true).
void DictGridView::show(DictGridModel* model)
{
    setModel(model);
    if (!model)
        return;
    model->attach(this);
    connect(model, &DictGridModel::recordWritten, this, [this, model](std::uint32_t recno) {
        const int row = model->rowOf(recno);
        // The record may have no row after the refresh, and then the focus is left alone. A view
        // without a current cell reports column -1, hence the lower bound of 0.
        if (row >= 0)
            setCurrentIndex(model->index(row, std::max(currentIndex().column(), 0)));
    });
}

void DictGridView::keyPressEvent(QKeyEvent* event)
{
    auto* grid = qobject_cast<DictGridModel*>(model());
    // Rows are loaded lazily, so the last loaded row is the real end only when nothing more can be
    // fetched. In an empty grid the current row is -1 and rowCount() - 1 is -1 as well, so Down
    // adds the first record.
    if (grid && event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier &&
        currentIndex().row() == grid->rowCount() - 1 && !grid->canFetchMore(QModelIndex())) {
        const int column = std::max(currentIndex().column(), 0);
        const int row = grid->appendRow();
        if (row >= 0)
            setCurrentIndex(grid->index(row, column));
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace zep
