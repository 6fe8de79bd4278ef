/*
 * Shows one open set table in an editable grid and writes a changed cell straight into that table.
 * The window finds the table by alias and hands it to SetModel, whose shared pointer then decides
 * where edits go, whatever the alias names later. Leaving a cell runs setData, which writes
 * through a cursor of its own and queues a fresh read of the grid. When the window becomes active,
 * followOpenSet compares the alias's table with the model's and, if they differ, commits an open
 * editor before switching.
 */
#include "payroll/ui/def_alg.h"

#include "payroll/definitions.h"
#include "payroll/ui/grid_columns.h"
#include "shared/ui/cursor_grid_model.h"

#include <QAbstractItemDelegate>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace zep::payroll {

namespace {

std::shared_ptr<store::Table> openSet(store::Session& session, const char* alias)
{
    store::Cursor* c = session.cursor(alias);
    return c ? c->sharedTable() : nullptr;
}

// The set's grid: every cell editable, written through to the table the grid shows.
class SetModel : public CursorGridModel {
public:
    // Entry i of fields names the table field behind column i; setData relies on the two lists
    // running in parallel. The names are kept as bare pointers, so they must outlive the model, as
    // string literals do.
    SetModel(std::shared_ptr<store::Table> set, std::vector<GridColumn> columns, std::vector<const char*> fields,
             QObject* parent)
        : CursorGridModel(std::move(set), 1, std::move(columns), parent), m_fields(std::move(fields))
    {
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return CursorGridModel::flags(index) | Qt::ItemIsEditable;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // The editor opens with the text shown in the cell, which is also what setData compares
        // the result with.
        if (role == Qt::EditRole)
            return CursorGridModel::data(index, Qt::DisplayRole);
        return CursorGridModel::data(index, role);
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || !index.isValid())
            return false;
        const std::shared_ptr<store::Table> shown = table();
        const std::uint32_t recno = recnoAt(index.row());
        if (!shown || recno == 0)
            return false;
        // Without this, opening and leaving a formula cell would write it and have it checked
        // again.
        if (value.toString() == CursorGridModel::data(index, Qt::DisplayRole).toString())
            return false; // left unchanged
        // A cursor of its own on the table shown: the work area may name another set by now.
        store::Cursor set(shown);
        const bool written = writeSetCell(set, recno, QString::fromLatin1(m_fields[std::size_t(index.column())]),
                                          value.toString());
        // Read afresh once the editor has closed (a new number moves the row in the order),
        // unless the grid has gone over to another set meanwhile.
        QMetaObject::invokeMethod(
            this,
            [this, recno, shown] {
                // Queued whether or not the write succeeded, so a refused entry gives way to the
                // stored value.
                if (table() == shown)
                    refresh(recno);
            },
            Qt::QueuedConnection);
        return written;
    }

private:
    std::vector<const char*> m_fields;
};

} // namespace

SetWindow::SetWindow(store::Session& session, const char* alias, bool formulas, QWidget* parent)
    : ZepWindow(parent), m_session(session), m_alias(alias)
{
    std::vector<GridColumn> columns = {numberColumn("Kod", "KOD", 3), textColumn("Nazwa", "NAZWA")};
    std::vector<const char*> fields = {"KOD", "NAZWA"};
    if (formulas) {
        columns.push_back(textColumn("Algorytm", "ALGORYTM"));
        fields.push_back("ALGORYTM");
    }
    // Last in both lists: column 3 with formulas, column 2 without, which is why the width of
    // column 2 further down is set only for formulas.
    columns.push_back(numberColumn("Wart.", "WARTOSC", formulas ? 19 : 14, formulas ? 5 : 6));
    fields.push_back("WARTOSC");
    m_model = new SetModel(openSet(session, alias), std::move(columns), std::move(fields), this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grid_set"));
    m_grid->setModel(m_model);
    m_model->attach(m_grid);
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    m_grid->setColumnWidth(0, 50);
    m_grid->setColumnWidth(1, 260);
    if (formulas)
        m_grid->setColumnWidth(2, 560);
    m_grid->horizontalHeader()->setStretchLastSection(true);

    auto* end = new QPushButton(QStringLiteral("Rezygnacja"), this);
    end->setObjectName(QStringLiteral("bt_end"));
    connect(end, &QPushButton::clicked, this, &SetWindow::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(end);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(formulas ? 1100 : 560, 560);
}

void SetWindow::followOpenSet()
{
    std::shared_ptr<store::Table> open = openSet(m_session, m_alias);
    if (open == m_model->table())
        return;
    // An edit under way belongs to the set it was begun in: written there before the switch.
    if (QWidget* editor = m_grid->indexWidget(m_grid->currentIndex())) {
        // Both slots are protected in QAbstractItemView, hence the call by name. The direct
        // connection makes setData run here, while table() is still the old set.
        QMetaObject::invokeMethod(m_grid, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
        QMetaObject::invokeMethod(m_grid, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
    // The refresh queued by that commit finds another table by now and does nothing.
    m_model->setTable(std::move(open), 1);
}

bool SetWindow::event(QEvent* e)
{
    // Handled before the base class sees the event, which is passed on in either case.
    if (e->type() == QEvent::WindowActivate)
        followOpenSet();
    return ZepWindow::event(e);
}

def_alg::def_alg(store::Session& session, QWidget* parent) : SetWindow(session, "ALG", true, parent)
{
    setWindowTitle(QStringLiteral("Algorytmy obliczeniowe"));
}

def_par::def_par(store::Session& session, QWidget* parent) : SetWindow(session, "PAR", false, parent)
{
    setWindowTitle(QStringLiteral("Parametry obliczeniowe"));
}

} // namespace zep::payroll
