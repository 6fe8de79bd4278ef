#pragma once

#include "shared/ui/cursor_grid_model.h"

#include <QString>

// Grid columns of the definition windows: a field's text as stored, a number right-aligned.

class QTableView;
class QWidget;

namespace zep::payroll {

// A grid of whole rows, one selectable at a time, not editable, over `model` (attached).
QTableView* rowGrid(QWidget* parent, const char* name, CursorGridModel* model);

// Widens every column of `grid` that is narrower than its caption, so each caption shows whole.
void wholeCaptions(QTableView* grid);

QString fieldText(store::Cursor& c, const char* field);
GridColumn textColumn(const char* caption, const char* field);
GridColumn numberColumn(const char* caption, const char* field, int width, int decimals = 0);

} // namespace zep::payroll
