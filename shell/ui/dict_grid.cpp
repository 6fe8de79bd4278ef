#include "shell/ui/dict_grid.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"

#include <QKeyEvent>

namespace zep
{

namespace
{

constexpr int kPage = 100;

QString trimmedRight(const std::string& text)
{
    QString t = QString::fromStdString(text);
    while (t.endsWith(u' '))
        t.chop(1);
    return t;
}

} // namespace

DictGridModel::DictGridModel(store::Cursor& area, std::vector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), m_cursor(area.sharedTable()), m_columns(std::move(columns))
{
    store::Status s = m_cursor.setOrder(area.order());
    if (s)
        s = m_cursor.goTop();
    if (!s) {
        reportStatus(s, QString::fromStdString(area.table().path()));
        m_end = true;
    }
    m_end = m_end || m_cursor.eof();
    fetchMore(QModelIndex()); // the first screenful
}

int DictGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_recnos.size());
}

int DictGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

bool DictGridModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_end;
}

void DictGridModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_end)
        return;
    std::vector<std::uint32_t> page;
    if (!m_recnos.empty()) {
        // Back on the last row read, then on past it.
        store::Status s = m_cursor.go(m_recnos.back());
        if (s)
            s = m_cursor.skip();
        if (!s) {
            m_end = true;
            return;
        }
    }
    while (!m_cursor.eof() && static_cast<int>(page.size()) < kPage) {
        page.push_back(m_cursor.recno());
        if (!m_cursor.skip())
            break;
    }
    m_end = m_cursor.eof() || static_cast<int>(page.size()) < kPage;
    if (page.empty())
        return;
    const int first = static_cast<int>(m_recnos.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(page.size()) - 1);
    m_recnos.insert(m_recnos.end(), page.begin(), page.end());
    endInsertRows();
}

QVariant DictGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    auto& cursor = const_cast<store::Cursor&>(m_cursor);
    if (!cursor.go(m_recnos[static_cast<std::size_t>(index.row())]))
        return QVariant();
    auto v = cursor.get(m_columns[static_cast<std::size_t>(index.column())].field);
    if (!v || v->kind() != store::Value::Kind::Text)
        return QString();
    return trimmedRight(v->text());
}

QVariant DictGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal && section >= 0 &&
        section < static_cast<int>(m_columns.size()))
        return m_columns[static_cast<std::size_t>(section)].header;
    return QVariant();
}

Qt::ItemFlags DictGridModel::flags(const QModelIndex& index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

bool DictGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const Column& column = m_columns[static_cast<std::size_t>(index.column())];
    QString text = value.toString();
    if (column.capitals)
        text = text.toUpper();
    store::Status s = m_cursor.go(m_recnos[static_cast<std::size_t>(index.row())]);
    if (s)
        s = m_cursor.replace(column.field, store::Value(text.toStdString()));
    if (s.code() == store::Code::RecordLocked) {
        dialogs().message(
            QStringLiteral("Rekord jest właśnie zmieniany na innym stanowisku - zmiana nie "
                           "została zapisana, spróbuj ponownie za kilka sekund..."),
            QStringLiteral("Przykro mi..."), 0, 4000);
        return false;
    }
    if (!s) {
        reportStatus(s, QString::fromStdString(m_cursor.table().path()));
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

bool DictGridModel::appendRow()
{
    while (canFetchMore(QModelIndex()))
        fetchMore(QModelIndex());
    const store::Status s = m_cursor.appendBlank();
    if (!s) {
        reportStatus(s, QString::fromStdString(m_cursor.table().path()));
        return false;
    }
    const int row = static_cast<int>(m_recnos.size());
    beginInsertRows(QModelIndex(), row, row);
    m_recnos.push_back(m_cursor.recno());
    endInsertRows();
    return true;
}

void DictGridView::keyPressEvent(QKeyEvent* event)
{
    auto* grid = qobject_cast<DictGridModel*>(model());
    if (grid && event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier &&
        currentIndex().row() == grid->rowCount() - 1 && !grid->canFetchMore(QModelIndex())) {
        const int column = std::max(currentIndex().column(), 0);
        if (grid->appendRow())
            setCurrentIndex(grid->index(grid->rowCount() - 1, column));
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace zep
