/*
 * Builds and reads the controls that the personnel windows share: buttons, masked or free text
 * boxes, date boxes and row grids. It also ties a grid to a store cursor in both directions: the
 * cursor's record becomes the grid's current row, and a row picked by the user is reported back,
 * with a flag owned by the window keeping the two from triggering each other. Public variables are
 * read and set with their type checked.
 */
#include "personnel/ui/boxes.h"

#include "shared/store/cursor.h"
#include "shared/ui/cursor_grid_model.h"
#include "shared/ui/masked_entry.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

namespace zep::personnel {

QPushButton* plainButton(const QString& caption, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Qt makes buttons inside a dialog auto-default, which lets Enter press them, so both
    // properties are turned off.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QLineEdit* textBox(const QString& name, int width, const QString& mask, bool upper, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    if (!mask.isEmpty()) {
        // The mask fixes the length by itself, so `width` is not applied here.
        box->setInputMask(mask);
    } else {
        box->setMaxLength(width);
        if (upper)
            QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString& text) {
                // setText moves the cursor to the end, so its place is kept: "b" typed inside "AC"
                // gives "ABC" with the cursor still after the B. setText does not emit textEdited,
                // so the handler is not called again.
                const int at = box->cursorPosition();
                box->setText(text.toUpper());
                box->setCursorPosition(at);
            });
    }
    // A mask set later (the dictionaries' closed codes) is honoured as well.
    startAtFirstEmpty(box);
    const int chars = mask.isEmpty() ? width : static_cast<int>(mask.size());
    // The width is held between 4 and 40 average characters: a one-character field gets 4, a date
    // mask of ten gets 11, a field of 60 gets 40.
    box->setMinimumWidth(box->fontMetrics().averageCharWidth() * std::clamp(chars + 1, 4, 40) + 12);
    return box;
}

QString boxText(const QLineEdit* box)
{
    const QString text = box->text();
    if (box->inputMask().isEmpty())
        return text;
    // A masked box returns its separators even when nothing is typed (an untouched date box reads
    // ".."), so an empty check on the text would not do. A partly filled box is returned as it
    // stands, separators included.
    for (QChar c : text)
        if (c.isLetterOrNumber())
            return text;
    return QString();
}

QLineEdit* dateBox(const QString& name, QWidget* parent)
{
    return textBox(name, 10, QStringLiteral("0000.00.00"), false, parent);
}

QDate boxDate(const QLineEdit* box)
{
    // Both ".." and a day such as 2017.02.30 fail to parse and give a null date.
    return QDate::fromString(box->text(), QStringLiteral("yyyy.MM.dd"));
}

void setBoxDate(QLineEdit* box, const QDate& date)
{
    box->setText(date.isValid() ? date.toString(QStringLiteral("yyyy.MM.dd")) : QString());
}

QTableView* rowGrid(const QString& name, QWidget* parent)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    return grid;
}

void showCursorRecord(QTableView* grid, CursorGridModel* model, store::Cursor* cursor)
{
    int row = -1;
    if (cursor) {
        // Record 0 stands for no record; a cursor after its last row has none to show.
        const std::uint32_t around = cursor->eof() ? 0 : cursor->recno();
        // The model follows an order changed on the cursor; with the same order it just reads its
        // rows again.
        if (model->order() != cursor->order())
            (void)model->setOrder(cursor->order(), around);
        else
            model->refresh(around);
        if (around != 0)
            row = model->rowOf(around);
    }
    if (row >= 0) {
        grid->setCurrentIndex(model->index(row, 0));
        grid->scrollTo(model->index(row, 0));
    } else {
        // The selection and the current index are separate in Qt, so both are cleared.
        grid->selectionModel()->clearSelection();
        grid->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    }
}

// Call it after the grid has its model, since setModel replaces the selection model. `syncing` is
// read at each signal, so the variable it points to must live as long as the connections.
void onRowChosen(QTableView* grid, const bool* syncing, QObject* context, std::function<void(int)> chosen)
{
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, context,
                     [syncing, chosen](const QModelIndex& current, const QModelIndex&) {
                         if (!*syncing && current.isValid())
                             chosen(current.row());
                     });
    // Catches a click on the row that is already current, which changes no row. A click on another
    // row arrives through both signals, so `chosen` must bear being called twice.
    QObject::connect(grid, &QTableView::clicked, context, [syncing, chosen](const QModelIndex& i) {
        if (!*syncing && i.isValid())
            chosen(i.row());
    });
}

QString pubTextOf(const QString& name)
{
    // The declaration is tested first, then the type, before the value is read as text.
    return pub().declared(name) && typeOf(pub().value(name)) == PubType::Text ? pub().text(name)
                                                                            : QString();
}

double pubNumberOf(const QString& name, double otherwise)
{
    return pub().declared(name) && typeOf(pub().value(name)) == PubType::Number ? pub().number(name)
                                                                              : otherwise;
}

void setPubVar(const QString& name, const PubValue& value)
{
    // A variable that exists but refuses the value is declared anew with it.
    if (!pub().declared(name) || !pub().set(name, value))
        pub().declare(name, value);
}

} // namespace zep::personnel
