/*
 * Builds read-only row grids over a cursor model, together with the columns that turn a field of
 * the cursor's current record into cell text. A column holds a function that reads its field again
 * at each call, so a cell follows whatever record the cursor stands on at that moment.
 */
#include "payroll/ui/grid_columns.h"

#include "shared/lib/conv.h"

#include <QHeaderView>

#include <algorithm>
#include <QTableView>

namespace zep::payroll {

// A failed read, or a value that is neither text nor number, gives an empty string. Numbers keep
// 17 significant digits, so 12.5 shows as 12.5 but 0.1 as 0.10000000000000001.
QString fieldText(store::Cursor& c, const char* field)
{
    store::Result<store::Value> v = c.get(field);
    if (!v)
        return QString();
    if (v->kind() == store::Value::Kind::Text)
        return QString::fromStdString(v->text()).trimmed();
    if (v->kind() == store::Value::Kind::Number)
        return QString::number(v->number(), 'g', 17);
    return QString();
}

GridColumn textColumn(const char* caption, const char* field)
{
    // The lambda keeps the pointer `field`, not a copy, so the name must outlive the column, as a
    // string literal does.
    return GridColumn{QString::fromUtf8(caption), [field](store::Cursor& c) { return fieldText(c, field); }};
}

GridColumn numberColumn(const char* caption, const char* field, int width, int decimals)
{
    return GridColumn{QString::fromUtf8(caption),
                      [field, width, decimals](store::Cursor& c) {
                          store::Result<store::Value> v = c.get(field);
                          if (!v || v->kind() != store::Value::Kind::Number)
                              return QString();
                          return str(v->number(), width, decimals).trimmed();
                      },
                      Qt::AlignRight | Qt::AlignVCenter};
}

QTableView* rowGrid(QWidget* parent, const char* name, CursorGridModel* model)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setModel(model);
    model->attach(grid);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    return grid;
}

void wholeCaptions(QTableView* grid)
{
    QHeaderView* header = grid->horizontalHeader();
    // A section 40 wide whose hint is 65 grows to 65; one already 120 wide stays.
    for (int c = 0; c < header->count(); ++c)
        header->resizeSection(c, std::max(header->sectionSize(c), header->sectionSizeHint(c)));
}

} // namespace zep::payroll
