/*
 * Builds ready-configured Qt widgets for the contract windows; the parent passed in owns each one,
 * and its object name lets findChild reach it.
 */
#include "contracts/ui/widgets.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

namespace zep::contracts {

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QTableView* readOnlyGrid(QWidget* parent, const char* name)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Stops editing from the view only; code can still change the model.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    return grid;
}

} // namespace zep::contracts
