#pragma once

#include <QString>

class QPushButton;
class QTableView;
class QWidget;

// Small pieces the contract windows share.

namespace zep::contracts {

// A button named `name` (its object name) with `caption`.
QPushButton* button(QWidget* parent, const char* name, const QString& caption);
// A read-only grid of whole rows, one row current at a time, without row numbers.
QTableView* readOnlyGrid(QWidget* parent, const char* name);

} // namespace zep::contracts
