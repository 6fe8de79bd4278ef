/*
 * Shows one employee's day limits as a table and lets the current row be edited in boxes beneath
 * it. The constructor reads m_rows once through leaveLimits(); from then on table row r stands for
 * m_rows[r], which fillList() draws and showRow() copies into the boxes. edit() works in two
 * presses: the first unlocks the boxes, the second locks them, stores their numbers through
 * saveLimits() and, on success, brings m_rows and the table up to date. Index 0 of the
 * four-element arrays is the window's year and index 3 the year three before it.
 */
#include "personnel/ui/dni_lim.h"

#include "personnel/day_count.h"
#include "shared/lib/conv.h"

#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zep {

dni_lim::dni_lim(store::Session& areas, int kod, int year, QWidget* parent)
    : ZepWindow(parent)
    , m_areas(areas)
    , m_kod(kod)
    , m_year(year)
{
    setObjectName(QStringLiteral("dni_lim"));
    setWindowTitle(QStringLiteral("Limity dni wolnych"));
    setEscClose(EscClose::Always);

    auto* layout = new QVBoxLayout(this);
    auto* who = new QLabel(personnel::opis_pr(areas, kod), this);
    who->setObjectName(QStringLiteral("lab_nazwisko"));
    layout->addWidget(who);

    m_list = new QTableWidget(0, 15, this);
    m_list->setObjectName(QStringLiteral("grid_lt"));
    QStringList headers{QStringLiteral("Kod"), QStringLiteral("Opis")};
    // Three columns a year, newest first: with year 2024 and i = 1 the headers L-2023, LN-2023 and
    // W-2023 land in columns 5 to 7. fillList() computes its columns from the same order, so the
    // two must change together.
    for (int i = 0; i < 4; ++i) {
        const QString y = str(year - i, 4);
        headers << QStringLiteral("L-") + y << QStringLiteral("LN-") + y << QStringLiteral("W-") + y;
    }
    headers << QStringLiteral("Kod");
    m_list->setHorizontalHeaderLabels(headers);
    m_list->verticalHeader()->hide();
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setWordWrap(false);
    for (int c = 0; c < 15; ++c)
        m_list->setColumnWidth(c, c == 0 || c == 14 ? 45 : 62);
    m_list->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_list->setMinimumSize(1000, 320);
    layout->addWidget(m_list);

    m_type = new QLabel(this);
    m_type->setObjectName(QStringLiteral("lab_typ"));
    layout->addWidget(m_type);
    auto* groups = new QHBoxLayout;
    auto* upTo999 = new QIntValidator(0, 999, this);
    for (int i = 0; i < 4; ++i) {
        auto* g = new QGroupBox(str(year - i, 4), this);
        g->setObjectName(QStringLiteral("gr_rok%1").arg(i + 1));
        auto* grid = new QGridLayout(g);
        // Each box starts read-only; edit() later opens just the limit and nominal ones. The
        // object name ends in i + 1, so the limit box of the newest year is tx_limit1.
        auto box = [&](const char* name, const QString& caption, int row) {
            auto* e = new QLineEdit(g);
            e->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(name)).arg(i + 1));
            e->setReadOnly(true);
            e->setMaxLength(3);
            e->setValidator(upTo999);
            grid->addWidget(new QLabel(caption, g), row, 0);
            grid->addWidget(e, row, 1);
            return e;
        };
        m_limit[i] = box("tx_limit", QStringLiteral("Limit"), 0);
        m_nominal[i] = box("tx_nom", QStringLiteral("w tym nom."), 1);
        m_used[i] = box("tx_wyk", QStringLiteral("Wykorzystano"), 2);
        // Used days are shown but not typed, as edit() leaves these boxes read-only, so the range
        // check is dropped and a fourth character fits.
        m_used[i]->setMaxLength(4);
        m_used[i]->setValidator(nullptr);
        groups->addWidget(g);
    }
    layout->addLayout(groups);

    auto* buttons = new QHBoxLayout;
    m_edit = new QPushButton(QStringLiteral("Popraw"), this);
    m_edit->setObjectName(QStringLiteral("bt_popraw"));
    auto* end = new QPushButton(QStringLiteral("Rezygnacja"), this);
    end->setObjectName(QStringLiteral("bt_end"));
    buttons->addStretch(1);
    buttons->addWidget(m_edit);
    buttons->addWidget(end);
    layout->addLayout(buttons);

    connect(m_edit, &QPushButton::clicked, this, &dni_lim::edit);
    connect(end, &QPushButton::clicked, this, &dni_lim::reject);
    connect(m_list, &QTableWidget::currentCellChanged, this, [this](int row) { showRow(row); });
    // Clicking the cell that is already current sends no currentCellChanged, so this second
    // connection is what puts the row's stored numbers back into the boxes.
    connect(m_list, &QTableWidget::cellClicked, this, [this](int row) { showRow(row); });

    m_rows = personnel::leaveLimits(areas, kod, year);
    fillList();
    if (!m_rows.empty())
        m_list->selectRow(0);
    // With no rows nothing gets selected and no signal comes, so -1 is passed to clear the type
    // label.
    showRow(m_rows.empty() ? -1 : 0);
}

// The window deletes itself on closing, so the returned pointer holds only until then. The session
// is kept by reference and must outlive the window.
dni_lim* dni_lim::open(store::Session& areas, int kod, QWidget* parent)
{
    auto* window = new dni_lim(areas, kod, QDate::currentDate().year(), parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}

// Draws the whole table from m_rows, at the start and after each successful save. setItem() takes
// ownership of the new cell and deletes the one it replaces, so repeated calls pile nothing up.
void dni_lim::fillList()
{
    m_list->setRowCount(static_cast<int>(m_rows.size()));
    for (int r = 0; r < static_cast<int>(m_rows.size()); ++r) {
        const personnel::LimitRow& row = m_rows[r];
        const bool limited = personnel::isLimitedType(row.type);
        QFont font = m_list->font();
        font.setPointSize(limited ? 12 : 9);
        font.setBold(limited);
        auto put = [&](int column, const QString& text, bool number) {
            auto* item = new QTableWidgetItem(text);
            item->setFont(font);
            item->setForeground(limited ? QColor(255, 0, 0) : QColor(0, 0, 0));
            if (number)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The year groups shaded in turn, so that the four stand apart.
            const int group = column >= 2 && column < 14 ? (column - 2) / 3 : -1;
            // Column 6 gives (6 - 2) / 3 = 1, so columns 5 to 7 are shaded, and 11 to 13 likewise
            // as group 3. Columns 0, 1 and 14 belong to no year and get -1.
            if (group == 1 || group == 3)
                item->setBackground(QColor(230, 230, 230));
            m_list->setItem(r, column, item);
        };
        // A zero stays blank in the table, while showRow() writes it as 0 in the boxes.
        auto shown = [](int n) { return n == 0 ? QString() : QString::number(n); };
        put(0, strzero(row.type, 3), false);
        put(1, row.name.trimmed(), false);
        for (int i = 0; i < 4; ++i) {
            put(2 + 3 * i, shown(row.limit[i]), true);
            put(3 + 3 * i, shown(row.nominal[i]), true);
            put(4 + 3 * i, shown(row.used[i]), true);
        }
        put(14, row.code, false);
    }
    m_list->resizeRowsToContents();
}

// Numbers typed but not yet stored are overwritten here. A row out of range clears the label alone
// and leaves the boxes as they were.
void dni_lim::showRow(int row)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size())) {
        m_type->clear();
        return;
    }
    const personnel::LimitRow& r = m_rows[row];
    m_type->setText(strzero(r.type, 3) + QStringLiteral("  ") + r.name.trimmed());
    for (int i = 0; i < 4; ++i) {
        m_limit[i]->setText(QString::number(r.limit[i]));
        m_nominal[i]->setText(QString::number(r.nominal[i]));
        m_used[i]->setText(QString::number(r.used[i]));
    }
}

void dni_lim::edit()
{
    // The flag flips first, so everything below reads the new state: false now means this is the
    // press that saves.
    m_editing = !m_editing;
    for (int i = 0; i < 4; ++i) {
        m_limit[i]->setReadOnly(!m_editing);
        m_nominal[i]->setReadOnly(!m_editing);
    }
    m_edit->setText(m_editing ? QStringLiteral("Zapisz") : QStringLiteral("Popraw"));
    if (m_editing)
        return;
    // The numbers go to the row current at this second press. Without one, the boxes are locked
    // again and nothing is stored.
    const int row = m_list->currentRow();
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    personnel::LimitRow& r = m_rows[row];
    std::array<int, 4> limit{}, nominal{};
    for (int i = 0; i < 4; ++i) {
        // toInt() gives 0 for an empty box, so clearing a limit stores 0.
        limit[i] = m_limit[i]->text().toInt();
        nominal[i] = m_nominal[i]->text().toInt();
    }
    // m_rows follows only once the save reports success; otherwise the table keeps the old
    // numbers.
    if (personnel::saveLimits(m_areas, m_kod, r.type, m_year, limit, nominal)) {
        r.limit = limit;
        r.nominal = nominal;
        fillList();
        m_list->selectRow(row);
    }
}

} // namespace zep
