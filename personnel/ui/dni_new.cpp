/*
 * Lists one employee's absence pieces and lets the user add a piece, move its settlement month,
 * delete it or recount its days. rebuild() reads m_pieces afresh and draws them so that table row
 * r stands for m_pieces[r]; showPiece() then copies one into the fields. The window is either
 * viewing a piece or taking a new entry, and setMode() switches the fields and buttons between the
 * two. Adding, settling and deleting write through the personnel functions and then call
 * rebuild(). The day totals are brought up to date once, in done(), for the employees gathered in
 * m_shownEmployees or for everybody.
 */
#include "personnel/ui/dni_new.h"

#include "personnel/day_count.h"
#include "personnel/pub_access.h"
#include "personnel/ui/get_tpd.h"
#include "personnel/ui/rebuild_progress.h"
#include "personnel/ui/later.h"
#include "personnel/ui/typ_day.h"
#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/pubvars.h"

#include <QDateEdit>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zep {

namespace {

QPushButton* button(QWidget* parent, const QString& text, const char* name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// A QDateEdit shows its special text whenever its date equals the minimum, so setting the minimum
// is how showPiece() empties the field again.
QDateEdit* dateBox(QWidget* parent, const char* name)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(QLatin1String(name));
    d->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    d->setCalendarPopup(true);
    // Its least date stands for "no date": an employee without absences shows empty dates,
    // not an arbitrary day.
    d->setMinimumDate(QDate(1900, 1, 1));
    d->setSpecialValueText(QStringLiteral("    .  .  "));
    d->setDate(d->minimumDate());
    return d;
}

} // namespace

// A non-zero code ties the window to that employee and hides the pick button. With 0 the window
// opens empty, and an employee has to be picked before the other actions do anything to records.
dni_new::dni_new(store::Session& areas, int kod, QWidget* parent)
    : ZepWindow(parent)
    , m_areas(areas)
{
    setObjectName(QStringLiteral("dni_new"));
    setWindowTitle(QStringLiteral("Rejestracja nieobecności w pracy"));
    setEscClose(EscClose::Always);

    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("pole_prc"));
    m_code->setReadOnly(true);
    m_code->setMaximumWidth(90);
    auto* pickEmployee = button(this, QStringLiteral("?"), "bt_prac");
    pickEmployee->setVisible(kod == 0);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("lab_nazwisko"));
    auto* who = new QHBoxLayout;
    who->addWidget(m_code);
    who->addWidget(pickEmployee);
    who->addWidget(m_name, 1);
    fields->addLayout(who, 0, 0, 1, 4);

    m_from = dateBox(this, "data_od");
    m_to = dateBox(this, "data_do");
    fields->addWidget(new QLabel(QStringLiteral("od dnia"), this), 1, 0);
    fields->addWidget(m_from, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("do dnia"), this), 1, 2);
    fields->addWidget(m_to, 1, 3);

    m_typeBox = new QLineEdit(this);
    m_typeBox->setObjectName(QStringLiteral("pole_typ"));
    m_typeBox->setReadOnly(true);
    m_typeBox->setMaximumWidth(60);
    m_typePick = button(this, QStringLiteral("?"), "bt_typ");
    m_typeName = new QLabel(this);
    m_typeName->setObjectName(QStringLiteral("lab_typ"));
    auto* type = new QHBoxLayout;
    type->addWidget(m_typeBox);
    type->addWidget(m_typePick);
    type->addWidget(m_typeName, 1);
    fields->addWidget(new QLabel(QStringLiteral("przyczyna"), this), 2, 0);
    fields->addLayout(type, 2, 1, 1, 3);

    m_month = new QSpinBox(this);
    m_month->setObjectName(QStringLiteral("pole_mies"));
    // The range must include 0, which the empty fields and a new entry show. It is wider than the
    // real months, so saveSettlement() checks for 1 to 12 itself.
    m_month->setRange(0, 99);
    m_year = new QSpinBox(this);
    m_year->setObjectName(QStringLiteral("pole_rok"));
    m_year->setRange(0, 9999);
    auto* settle = new QHBoxLayout;
    settle->addWidget(m_month);
    settle->addWidget(m_year);
    settle->addStretch(1);
    fields->addWidget(new QLabel(QStringLiteral("rozliczenie"), this), 3, 0);
    fields->addLayout(settle, 3, 1, 1, 3);
    layout->addLayout(fields);

    auto* actions = new QHBoxLayout;
    m_new = button(this, QStringLiteral("nowy"), "bt_nowy");
    m_add = button(this, QStringLiteral("dodaj jako nowy wpis"), "bt_dodaj");
    m_save = button(this, QStringLiteral("Zapisz"), "bt_zapisz");
    m_delete = button(this, QStringLiteral("usuń wpis"), "bt_usun");
    for (QPushButton* b : {m_new, m_add, m_save, m_delete})
        actions->addWidget(b);
    actions->addStretch(1);
    layout->addLayout(actions);

    m_list = new QTableWidget(0, 11, this);
    m_list->setObjectName(QStringLiteral("grid_pro"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("Data od"), QStringLiteral("Data do"), QStringLiteral("Rdz."),
                                       QStringLiteral("Dni"), QStringLiteral("Stt."), QStringLiteral("Kod"),
                                       QStringLiteral("Opis"), QStringLiteral("Rok"), QStringLiteral("Mies."),
                                       QStringLiteral("Dlg.m."), QStringLiteral("Kod")});
    m_list->verticalHeader()->hide();
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setWordWrap(false);
    for (int c = 0; c < 11; ++c)
        m_list->setColumnWidth(c, c < 2 ? 90 : 55);
    m_list->horizontalHeader()->setSectionResizeMode(6, QHeaderView::Stretch);
    m_list->setMinimumSize(860, 300);
    layout->addWidget(m_list);

    auto* months = new QHBoxLayout;
    m_yearLabel = new QLabel(this);
    m_yearLabel->setObjectName(QStringLiteral("lab_rok"));
    months->addWidget(m_yearLabel);
    // The active year is read at each click and not when the buttons are built, so a year changed
    // meanwhile is respected. renew() then colours the buttons again.
    m_months = std::make_unique<MonthButtons>(this, months, [this](int m) {
        if (m_kod == 0)
            return;
        openMonthCalendar(activeYear(), m, QStringLiteral("P"), m_kod);
        renew();
    });
    layout->addLayout(months);

    auto* bottom = new QHBoxLayout;
    auto* days = button(this, QStringLiteral("Dni"), "bt_dni");
    auto* end = button(this, QStringLiteral("Rezygnacja"), "bt_end");
    bottom->addWidget(days);
    bottom->addStretch(1);
    bottom->addWidget(end);
    layout->addLayout(bottom);

    connect(pickEmployee, &QPushButton::clicked, this, [this] {
        if (!mainZepTargets().get_prac) {
            notThereYet(QStringLiteral("Wybór pracownika"));
            return;
        }
        // The picker hands its choice back in glob_ktr. Zeroing it first makes a picker left
        // without a choice read as 0, and the employee shown then stays.
        personnel::putPub(QStringLiteral("glob_ktr"), 0.0);
        mainZepTargets().get_prac(1);
        const int picked = static_cast<int>(personnel::pubNumber(QStringLiteral("glob_ktr")));
        if (picked != 0)
            chooseEmployee(picked);
    });
    connect(m_typePick, &QPushButton::clicked, this, [this] {
        // The same exchange through glob_ktr, but here a 0 is taken over too: leaving the picker
        // without a choice resets the type to 0.
        personnel::putPub(QStringLiteral("glob_ktr"), 0.0);
        get_tpd::run(m_areas, m_kod, this);
        setType(static_cast<int>(personnel::pubNumber(QStringLiteral("glob_ktr"))));
    });
    connect(m_new, &QPushButton::clicked, this, &dni_new::startNew);
    connect(m_add, &QPushButton::clicked, this, &dni_new::addNew);
    connect(m_save, &QPushButton::clicked, this, &dni_new::saveSettlement);
    connect(m_delete, &QPushButton::clicked, this, &dni_new::deleteCurrent);
    connect(m_list, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0)
            showPiece(row);
    });
    // Clicking the cell that is already current sends no currentCellChanged. This connection still
    // shows the piece then, and so also leaves an entry that was begun with startNew().
    connect(m_list, &QTableWidget::cellClicked, this, [this](int row) { showPiece(row); });
    // A right click opens no menu but recounts at once. The row under the pointer is made current
    // first, because recountCurrent() works on the current row; a click below the last row
    // recounts the one already current.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex i = m_list->indexAt(at);
        if (i.isValid())
            m_list->selectRow(i.row());
        recountCurrent();
    });
    connect(days, &QPushButton::clicked, this, [this] {
        // Once set, this stays set until the window closes and makes done() recount everybody,
        // since a changed day type can touch employees never shown here.
        m_typesOpened = true;
        typ_day::run(this);
        setType(m_type);
        rebuild();
    });
    connect(end, &QPushButton::clicked, this, &dni_new::reject);

    // This has to come last: chooseEmployee() fills the list and the fields and colours the month
    // buttons, so all of them must exist by now.
    if (kod != 0)
        chooseEmployee(kod);
    else
        setMode(false);
    renew();
}

// Defined here, where MonthButtons is a complete type, as std::unique_ptr needs that to destroy
// it.
dni_new::~dni_new() = default;

void dni_new::run(store::Session& areas, int kod, QWidget* parent)
{
    dni_new window(areas, kod, parent);
    window.exec();
}

// Each time the window becomes active again, the year label and month colours are read anew, so
// changes made in another window show up on return. The event still goes on to the base class.
bool dni_new::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        renew();
    return ZepWindow::event(e);
}

void dni_new::done(int result)
{
    // The day totals follow the pieces as they now stand, from the active year of records on:
    // those of the employees the window showed, everybody's once the day types may have changed.
    if (m_typesOpened)
        check_days_shown(m_areas, activeYear(), this);
    else
        personnel::check_days_of(m_areas, activeYear(), m_shownEmployees);
    ZepWindow::done(result);
}

void dni_new::renew()
{
    m_yearLabel->setText(str(activeYear(), 4));
    m_months->setEnabled(m_kod != 0);
    if (m_kod != 0)
        m_months->colour(m_areas, activeYear(), QStringLiteral("P"), m_kod);
}

// The code is added to m_shownEmployees and earlier ones stay there: after switching from employee
// 12 to 15, done() recounts both.
void dni_new::chooseEmployee(int kod)
{
    m_kod = kod;
    m_shownEmployees.insert(kod);
    m_code->setText(QString::number(kod));
    m_name->setText(personnel::opis_pr(m_areas, kod));
    rebuild();
    renew();
}

// Replaces m_pieces, so a pointer got from current() before this call is dead after it. The first
// piece becomes current, whichever one was current before.
void dni_new::rebuild()
{
    m_pieces = m_kod ? personnel::employeePieces(m_areas, m_kod) : std::vector<personnel::AbsencePiece>{};
    // Going down to no rows first frees the old items and drops the current row, so nothing of the
    // former list carries over.
    m_list->setRowCount(0);
    m_list->setRowCount(static_cast<int>(m_pieces.size()));
    for (int r = 0; r < static_cast<int>(m_pieces.size()); ++r) {
        const personnel::AbsencePiece& p = m_pieces[r];
        // The texts stand in the order of the headers. recountCurrent() writes the days straight
        // into column 3, so moving them here means changing it there.
        const QStringList texts = {dtoc(p.from), dtoc(p.to), p.rodzaj, QString::number(p.days), p.status,
                                   strzero(p.type, 3), personnel::opis_dw(p.type).trimmed(),
                                   QString::number(p.year), QString::number(p.month), QString::number(p.length),
                                   p.code};
        QFont font = m_list->font();
        font.setBold(personnel::isLimitedType(p.type));
        for (int c = 0; c < texts.size(); ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            item->setFont(font);
            m_list->setItem(r, c, item);
        }
    }
    // View mode must be set before showPiece(), which for -1 empties the fields only outside a new
    // entry. Otherwise an employee without absences would keep the dates typed for the one before.
    setMode(false);
    if (!m_pieces.empty())
        m_list->selectRow(0);
    showPiece(m_pieces.empty() ? -1 : 0);
}

// The pointer leads into m_pieces and is null when no row is current. Starting a new entry does
// not clear the current row, so callers test m_newMode as well.
const personnel::AbsencePiece* dni_new::current() const
{
    const int row = m_list->currentRow();
    return row >= 0 && row < static_cast<int>(m_pieces.size()) ? &m_pieces[row] : nullptr;
}

// A valid row ends a new entry that was begun, and what was typed is lost. An invalid row leaves
// such an entry alone and otherwise empties the fields.
void dni_new::showPiece(int row)
{
    if (row >= 0 && row < static_cast<int>(m_pieces.size())) {
        setMode(false);
        const personnel::AbsencePiece& p = m_pieces[row];
        m_from->setDate(p.from);
        m_to->setDate(p.to);
        setType(p.type);
        m_month->setValue(p.month);
        m_year->setValue(p.year);
    } else if (!m_newMode) {
        m_from->setDate(m_from->minimumDate());
        m_to->setDate(m_to->minimumDate());
        setType(0);
        m_month->setValue(0);
        m_year->setValue(0);
    }
}

void dni_new::setMode(bool newEntry)
{
    // Without an employee the request for a new entry is refused and the window stays in view
    // mode.
    m_newMode = newEntry && m_kod != 0;
    m_from->setReadOnly(!m_newMode);
    m_to->setReadOnly(!m_newMode);
    m_typePick->setEnabled(m_newMode);
    // Month and year work the other way round from the dates: they are open for an existing piece
    // and locked for a new one, as addNew() does not pass them on.
    m_month->setReadOnly(m_newMode);
    m_year->setReadOnly(m_newMode);
    m_save->setEnabled(!m_newMode);
    m_delete->setEnabled(!m_newMode);
    m_add->setEnabled(m_newMode);
}

// Keeps the number, its box and its name in step. addNew() stores m_type and not the box text, so
// a type has to be set through here.
void dni_new::setType(int type)
{
    m_type = type;
    m_typeBox->setText(strzero(type, 3));
    m_typeName->setText(personnel::opis_dw(type).trimmed());
}

void dni_new::startNew()
{
    if (m_kod == 0)
        return;
    setMode(true);
    const QDate today = QDate::currentDate();
    m_from->setDate(today);
    m_to->setDate(today);
    setType(0);
    m_month->setValue(0);
    m_year->setValue(0);
}

void dni_new::addNew()
{
    if (m_kod == 0 || !m_newMode)
        return;
    // Only a successful outcome rebuilds the list and so returns to viewing. On any other the
    // typed entry stays in the fields and can be corrected.
    if (personnel::addAbsence(m_areas, m_kod, m_from->date(), m_to->date(), m_type) == personnel::AddOutcome::Added)
        rebuild();
}

void dni_new::saveSettlement()
{
    const personnel::AbsencePiece* p = current();
    if (!p || m_newMode)
        return;
    // A piece settled in no month would be counted nowhere, and stop every later rebuild.
    if (m_month->value() < 1 || m_month->value() > 12) {
        dialogs().message(QStringLiteral("Miesiąc rozliczenia musi leżeć w przedziale od 1 do 12..."),
                          QStringLiteral("Nic z tego..."), 48);
        m_month->setFocus();
        return;
    }
    if (dialogs().message(QStringLiteral("Czy na pewno zmienić miesiąc rozliczenia?"), personnel::pieceTitle(*p),
                          4 + 32) != Answer::Yes)
        return;
    // The record is found by its own number and not by the table row. This must precede rebuild(),
    // which invalidates p.
    personnel::setSettlement(m_areas, p->recno, m_year->value(), m_month->value());
    rebuild();
}

void dni_new::deleteCurrent()
{
    const personnel::AbsencePiece* p = current();
    if (!p || m_newMode)
        return;
    if (dialogs().message(QStringLiteral("Czy na pewno usunąć ten wpis?"), personnel::pieceTitle(*p), 4 + 32) !=
        Answer::Yes)
        return;
    // The piece is marked through its record number, and rebuild() then reads the list again
    // instead of taking out a single row.
    personnel::setPieceDeleted(m_areas, p->recno, true);
    rebuild();
}

void dni_new::recountCurrent()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= static_cast<int>(m_pieces.size()))
        return;
    // An empty result changes nothing. A count goes into both m_pieces and the cell, so the two
    // agree without a rebuild() that would move the user back to the first row.
    if (const std::optional<int> days = personnel::recountPiece(m_areas, m_pieces[row].recno)) {
        m_pieces[row].days = *days;
        m_list->item(row, 3)->setText(QString::number(*days));
    }
}

} // namespace zep
