/*
 * Shows the absence pieces of table PRW in a grid and runs the actions on them. CursorGridModel
 * reads the records lazily in tag order and DescendingRows turns them round for the view, so a
 * view row is translated through m_rows before a record is touched. Actions that can change the
 * table share one path: the child window or the write runs, then refreshList() reads the list
 * again around a remembered record number and selects that row. renew() redraws the year label and
 * the month button colours after such a window returns and whenever this window is activated.
 */
#include "personnel/ui/dni_wol.h"

#include "personnel/absences.h"
#include "personnel/day_count.h"
#include "shared/lib/paths.h"
#include "personnel/fields.h"
#include "personnel/pub_access.h"
#include "personnel/table_walk.h"
#include "personnel/ui/descending_rows.h"
#include "personnel/ui/dni_new.h"
#include "personnel/ui/typ_day.h"
#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/table_access.h"
#include "shared/ui/cursor_grid_model.h"

#include <QDate>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace zep {

namespace {

// A button that reports a right click.
class RightClickButton final : public QPushButton {
public:
    RightClickButton(const QString& text, QWidget* parent, std::function<void()> right)
        : QPushButton(text, parent), m_right(std::move(right))
    {
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        // The right press runs the callback and goes no further, so "Rezygnacja" shows the deleted
        // pieces without closing the window. Other mouse buttons reach QPushButton, which turns
        // them into the ordinary clicked signal.
        if (e->button() == Qt::RightButton) {
            m_right();
            return;
        }
        QPushButton::mousePressEvent(e);
    }

private:
    std::function<void()> m_right;
};

// Width 0 gives the plain number; another width hands the number to strzero(), as the KOD_DW
// column does with 3.
QString numberText(store::Cursor& c, const char* field, int width = 0)
{
    const double n = personnel::numberOf(c, field);
    return width ? strzero(n, width) : QString::number(n);
}

// An invalid date, such as that of an empty field, gives an empty cell.
QString dateText(store::Cursor& c, const char* field)
{
    const QDate d = personnel::dateOf(c, field);
    return d.isValid() ? dtoc(d) : QString();
}

} // namespace

// The order of the steps matters at the end: renew() writes to m_year and m_months, so it is
// called after both exist.
dni_wol::dni_wol(store::Session& areas, QWidget* parent)
    : ZepWindow(parent)
    , m_areas(areas)
{
    setObjectName(QStringLiteral("dni_wol"));
    setWindowTitle(QStringLiteral("Rejestr przerw w pracy"));
    setEscClose(EscClose::Always);
    setHandle(QStringLiteral("rejd_obj"));

    auto* layout = new QVBoxLayout(this);
    auto* months = new QHBoxLayout;
    m_year = new QLabel(this);
    m_year->setObjectName(QStringLiteral("lab_rok"));
    months->addWidget(m_year);
    // currentRecno() is read after the calendar call returns, and the list is read again around
    // that record so that the selection stays on it.
    m_months = std::make_unique<MonthButtons>(this, months, [this](int m) {
        openMonthCalendar(activeYear(), m, QStringLiteral("F"), 0);
        refreshList(currentRecno());
        renew();
    });
    layout->addLayout(months);

    // The pieces, read lazily through tag 1 from its last key up.
    store::Cursor* prw = personnel::areaCursor(areas, "PRW", "dni_wol");
    // Shared because the column lambda holds it and outlives this constructor, and because
    // std::function needs a lambda that can be copied.
    auto names = std::make_shared<personnel::EmployeeNames>(areas);
    // The inner lambda keeps the bare pointer, which stays valid because string literals are
    // passed in.
    auto text = [](const char* field) {
        return [field](store::Cursor& c) { return personnel::textOf(c, field); };
    };
    std::vector<GridColumn> columns = {
        {QStringLiteral("Data od"), [](store::Cursor& c) { return dateText(c, "DATA_OD"); }},
        {QStringLiteral("Data do"), [](store::Cursor& c) { return dateText(c, "DATA_DO"); }},
        {QStringLiteral("ID"), [](store::Cursor& c) { return numberText(c, "KOD"); }, Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("Pracownik"),
         [names](store::Cursor& c) { return names->of(static_cast<int>(personnel::numberOf(c, "KOD"))); }},
        {QStringLiteral("Rdz."), text("RODZAJ")},
        {QStringLiteral("Dni"), [](store::Cursor& c) { return numberText(c, "DNI"); }, Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("Stt."), text("STATUS")},
        {QStringLiteral("Kod"), [](store::Cursor& c) { return numberText(c, "KOD_DW", 3); }},
        {QStringLiteral("Opis"),
         [](store::Cursor& c) { return personnel::opis_dw(static_cast<int>(personnel::numberOf(c, "KOD_DW"))).trimmed(); }},
        {QStringLiteral("Rok"), [](store::Cursor& c) { return numberText(c, "ROK"); }},
        {QStringLiteral("Mies."), [](store::Cursor& c) { return numberText(c, "MIESIAC"); }},
        {QStringLiteral("Dlg.m."), [](store::Cursor& c) { return numberText(c, "DLUGOSC"); }},
        {QStringLiteral("Kod"), text("KOD_SWIAD")},
    };
    // Without PRW the model gets no table and order 0, and the window still opens with its
    // buttons.
    m_source = new CursorGridModel(prw ? prw->sharedTable() : nullptr, prw ? 1 : 0, std::move(columns), this);
    // Limited day types are drawn bold and deleted records yellow. An empty QVariant leaves the
    // other roles at their defaults.
    m_source->setRowRole([](store::Cursor& c, int role) -> QVariant {
        if (role == Qt::FontRole && personnel::isLimitedType(static_cast<int>(personnel::numberOf(c, "KOD_DW")))) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        if (role == Qt::BackgroundRole)
            return c.deleted() ? QColor(255, 255, 0) : QColor(240, 240, 240);
        return {};
    });
    // Loads from the last key, so that row 0 of the reversed view is the latest piece.
    m_source->goBottom();
    m_rows = new DescendingRows(m_source, this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grid_prw"));
    m_grid->setModel(m_rows);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->setMinimumSize(1000, 440);
    m_grid->setWordWrap(false);
    // One entry for each of the 13 columns, in their order. A 0 marks a column that stretches:
    // index 3, "Pracownik", and index 8, "Opis", share the width the fixed columns leave.
    const int widths[] = {90, 90, 50, 0, 40, 45, 40, 45, 0, 50, 45, 55, 45};
    for (int c = 0; c < 13; ++c) {
        if (widths[c])
            m_grid->setColumnWidth(c, widths[c]);
        else
            m_grid->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
    }
    // toggleCurrent() works on the current row, so the row under the pointer has to be selected
    // first.
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex i = m_grid->indexAt(at);
        if (i.isValid())
            m_grid->selectRow(i.row());
        toggleCurrent();
    });
    // Scrolled to the top of a window loaded in the middle: the later pieces are read.
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (v == m_grid->verticalScrollBar()->minimum() && m_source->canFetchMore({}))
            m_source->fetchMore({});
    });
    layout->addWidget(m_grid);
    if (m_rows->rowCount() > 0)
        m_grid->selectRow(0);

    auto* buttons = new QHBoxLayout;
    auto* days = new QPushButton(QStringLiteral("Dni"), this);
    days->setObjectName(QStringLiteral("bt_dni"));
    auto* add = new QPushButton(QStringLiteral("Nowy wpis"), this);
    add->setObjectName(QStringLiteral("bt_nowy"));
    m_exportYear = new QSpinBox(this);
    m_exportYear->setObjectName(QStringLiteral("sp_rok"));
    m_exportYear->setRange(1900, 9999);
    // The export year starts from today's date, not from activeYear() as the label does.
    m_exportYear->setValue(QDate::currentDate().year());
    auto* generate = new QPushButton(QStringLiteral("Generuj plik"), this);
    generate->setObjectName(QStringLiteral("bt_generuj"));
    auto* end = new RightClickButton(QStringLiteral("Rezygnacja"), this, [this] { showDeleted(); });
    end->setObjectName(QStringLiteral("bt_end"));
    buttons->addWidget(days);
    buttons->addWidget(add);
    buttons->addStretch(1);
    buttons->addWidget(m_exportYear);
    buttons->addWidget(generate);
    buttons->addStretch(1);
    buttons->addWidget(end);
    layout->addLayout(buttons);

    connect(days, &QPushButton::clicked, this, [this] {
        typ_day::run(this);
        refreshList(currentRecno());
        renew();
    });
    connect(add, &QPushButton::clicked, this, [this] {
        // Read before the window opens: the list returns to the row the user left, not to a piece
        // just added.
        const std::uint32_t at = currentRecno();
        dni_new::run(m_areas, 0, this);
        refreshList(at);
        renew();
    });
    connect(generate, &QPushButton::clicked, this, &dni_wol::generate);
    connect(end, &QPushButton::clicked, this, &dni_wol::reject);
    renew();
}

dni_wol::~dni_wol() = default;

// The window lives on the stack for the length of exec(), so the call returns once it is closed.
void dni_wol::run(store::Session& areas, QWidget* parent)
{
    dni_wol window(areas, parent);
    window.exec();
}

// A window is also activated when a dialog above it closes, so a change of the active year made
// there shows at once.
bool dni_wol::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        renew();
    return ZepWindow::event(e);
}

// Leaves the list alone; refreshList() does that. The "F" and 0 are the same pair the month
// buttons pass to openMonthCalendar().
void dni_wol::renew()
{
    m_year->setText(str(activeYear(), 4));
    m_months->colour(m_areas, activeYear(), QStringLiteral("F"), 0);
}

// The grid's row numbers belong to m_rows, so the record is asked for there and not from m_source,
// whose rows run the other way.
std::uint32_t dni_wol::currentRecno() const
{
    const QModelIndex i = m_grid->currentIndex();
    return i.isValid() ? m_rows->recnoAt(i.row()) : 0;
}

// With a record number the model reloads around it; with 0 it goes back to the end of the order
// and the top row is selected. If the record is no longer in the list its row falls outside the
// range and no row is selected here.
void dni_wol::refreshList(std::uint32_t around)
{
    if (around)
        m_source->refresh(around);
    else
        m_source->goBottom();
    const int row = around ? m_rows->rowOf(around) : 0;
    if (row >= 0 && row < m_rows->rowCount())
        m_grid->selectRow(row);
}

void dni_wol::toggleCurrent()
{
    const std::uint32_t recno = currentRecno();
    store::Cursor* prw = m_areas.cursor("PRW");
    if (!recno || !prw)
        return;
    // A cursor of its own leaves the PRW work area where it stands. Deleted records are made
    // visible to it because the row may be one to restore.
    store::Cursor piece(prw->sharedTable());
    piece.setShowDeleted(true);
    if (!piece.go(recno) || piece.eof())
        return;
    // The state is read from the record at this moment, not from the drawn row. It picks the
    // question, and its opposite is written: a deleted piece asks about restoring and passes
    // false.
    const personnel::AbsencePiece p = personnel::readPiece(piece);
    const QString question = p.deleted ? QStringLiteral("Czy na pewno przywrócić ten wpis?")
                                       : QStringLiteral("Czy na pewno usunąć ten wpis?");
    if (dialogs().message(question, personnel::pieceTitle(p), 4 + 32) != Answer::Yes)
        return;
    personnel::setPieceDeleted(m_areas, recno, !p.deleted);
    refreshList(recno);
}

// Works one way: nothing in this window turns the mode off again, and a newly opened window starts
// without it.
void dni_wol::showDeleted()
{
    m_showDeleted = true;
    m_source->setShowDeleted(true);
    refreshList(currentRecno());
}

void dni_wol::generate()
{
    // exportYear() hands back the file name without its extension, so ".xls" is added for both
    // messages. On failure the reason it gives in error goes on the second line.
    const int year = m_exportYear->value();
    const QString folder = fun_pth(personnel::pubText(QStringLiteral("has_folder")));
    QString file;
    QString error;
    if (!personnel::exportYear(m_areas, year, folder, &file, &error)) {
        dialogs().message(QStringLiteral("Nie udało się zapisać pliku ") + shownPath(file + QStringLiteral(".xls")) + QStringLiteral("\n") + error,
                          QStringLiteral("Nic z tego..."), 48);
        return;
    }
    dialogs().message(QStringLiteral("Plik ") + shownPath(file + QStringLiteral(".xls")) + QStringLiteral(" został wygenerowany..."),
                      QStringLiteral("Gotowe..."), 64, 4000);
}

} // namespace zep
