#pragma once

#include "shared/lib/pubvars.h"

#include <QDate>
#include <QString>

#include <functional>

class QLineEdit;
class QObject;
class QPushButton;
class QTableView;
class QWidget;

// Small pieces that the personnel windows build their controls from.

namespace zep {
class CursorGridModel;
namespace store {
class Cursor;
}
} // namespace zep

namespace zep::personnel {

// A button that Enter in a box never presses.
QPushButton* plainButton(const QString& caption, const QString& name, QWidget* parent);

// A text box for a field `width` characters wide: with the toolkit's input `mask`, or free
// text up to the width; `upper` forces letters to capitals as they are typed.
QLineEdit* textBox(const QString& name, int width, const QString& mask, bool upper, QWidget* parent);
// The text of a box as a field stores it: a masked box without a typed letter or digit is
// empty.
QString boxText(const QLineEdit* box);

// A date box shown as yyyy.mm.dd; an empty or impossible date reads as a null QDate, so a
// window checks its boxes with datesTyped (shared/ui/masked_entry.h) before it stores them.
QLineEdit* dateBox(const QString& name, QWidget* parent);
QDate boxDate(const QLineEdit* box);
void setBoxDate(QLineEdit* box, const QDate& date);

// A read-only grid of whole rows.
QTableView* rowGrid(const QString& name, QWidget* parent);

// The grid's rows read afresh in the order of `cursor` around its current record, and the
// grid's current row put on that record (no current row when the cursor stands after its
// last row, or when there is no cursor).
void showCursorRecord(QTableView* grid, CursorGridModel* model, store::Cursor* cursor);

// Calls `chosen` with the row that the user clicks or moves to in `grid`, unless `*syncing`
// says that the window is setting the row itself.
void onRowChosen(QTableView* grid, const bool* syncing, QObject* context, std::function<void(int)> chosen);

// Public variables as the windows read and set them: a missing or other-typed variable reads
// as empty text or `otherwise`; setting declares a variable that is missing.
QString pubTextOf(const QString& name);
double pubNumberOf(const QString& name, double otherwise = 0);
void setPubVar(const QString& name, const PubValue& value);

} // namespace zep::personnel
