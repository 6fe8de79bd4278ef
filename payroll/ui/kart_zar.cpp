/*
 * Shows one employee's earnings card for a month or a whole year, prints it and can write it to a
 * spreadsheet. A choice in the month list or on a year button ends in showPeriod, which computes
 * the rows into m_rows and fills the card grid. Printing and the spreadsheet work from those same
 * rows and the labels on screen, so they give the card last shown and compute nothing again. The
 * year buttons are numbered down from m_firstYear, which the shift and reset handlers move without
 * touching the card.
 */
#include "payroll/ui/kart_zar.h"

#include "payroll/shared_cursors.h"
#include "payroll/ui/report_print.h"
#include "personnel/table_walk.h"
#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/paths.h"
#include "shared/lib/record_fields.h"
#include "shared/lib/table_access.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zep::payroll {

namespace {

const char* const kGrey = "background-color: rgb(192,192,192);";
const char* const kGreen = "background-color: rgb(0,192,0);";

// Looks the employee up in PRAC by number and gives "surname first name", or an empty string when
// the table or the employee is not there. The comparison of KOD after the seek makes sure that the
// record found really is this employee's.
QString employeeName(store::Session& areas, int kod)
{
    store::Cursor* prac = areas.cursor("PRAC");
    if (!prac)
        return QString();
    // Taken before the seek, because the seek moves a cursor that belongs to the session and not
    // to this window.
    const KeepPlace keep(prac);
    if (personnel::seekOn(*prac, 1, str(kod, 6), "kart_zar") && intOf(*prac, "KOD") == kod)
        return trimmedOf(*prac, "NAZWISKO") + QLatin1Char(' ') + trimmedOf(*prac, "IMIE");
    return QString();
}

QTableWidget* grid(const char* name, const QStringList& captions, QWidget* parent)
{
    auto* g = new QTableWidget(0, int(captions.size()), parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setHorizontalHeaderLabels(captions);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    return g;
}

} // namespace

// The order matters here: the grids, labels and buttons must exist before resetYears and pickMonth
// write to them, and the month list is connected only after the first month has been shown.
kart_zar::kart_zar(store::Session& areas, int kod, const QDate& today, const PublicVars& vars, QWidget* parent)
    : ZepWindow(parent), m_areas(areas), m_kod(kod), m_today(today), m_vars(vars)
{
    setObjectName(QStringLiteral("kart_zar"));
    setWindowTitle(QStringLiteral("Karta zarobkowa"));
    setEscClose(EscClose::Always);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    m_who = new QLabel(employeeName(areas, kod), this);
    m_who->setObjectName(QStringLiteral("lab_kto"));
    QFont big = m_who->font();
    big.setBold(true);
    big.setPointSize(11);
    m_who->setFont(big);
    layout->addWidget(m_who);

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    m_monthsGrid = grid("Grid1", {QStringLiteral("Rok"), QStringLiteral("Miesiąc")}, this);
    // The setting max_mies is passed on with today's date; 60 stands in when the setting gives no
    // number.
    m_months = cardMonths(today, static_cast<int>(numberOr(QStringLiteral("max_mies"), 60, vars)));
    m_monthsGrid->setRowCount(int(m_months.size()));
    for (int r = 0; r < int(m_months.size()); ++r) {
        m_monthsGrid->setItem(r, 0, new QTableWidgetItem(str(m_months[std::size_t(r)].rok, 4)));
        m_monthsGrid->setItem(r, 1, new QTableWidgetItem(m_months[std::size_t(r)].opis_mies));
    }
    m_monthsGrid->resizeColumnsToContents();
    m_monthsGrid->setMinimumWidth(220);
    left->addWidget(m_monthsGrid, 1);
    auto* years = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("bt_%1").arg(i));
        years->addWidget(b);
        // The index i is both the button's place in m_years and its distance from m_firstYear:
        // with 2024 as the first year the four buttons stand for 2024, 2023, 2022 and 2021.
        m_years[std::size_t(i)] = b;
        connect(b, &QPushButton::clicked, this, [this, i] { pickYear(i); });
    }
    auto* shift = new QPushButton(QStringLiteral("- 4"), this);
    shift->setObjectName(QStringLiteral("Command2"));
    shift->setToolTip(QStringLiteral("prawy klawisz - reset"));
    // Without this policy Qt would not emit customContextMenuRequested, and the right click would
    // not reach resetYears.
    shift->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(shift, &QPushButton::clicked, this, &kart_zar::shiftYears);
    connect(shift, &QPushButton::customContextMenuRequested, this, &kart_zar::resetYears);
    years->addWidget(shift);
    left->addLayout(years);
    body->addLayout(left);

    auto* right = new QVBoxLayout;
    m_period = new QLabel(this);
    m_period->setObjectName(QStringLiteral("lab_okres"));
    m_period->setFont(big);
    right->addWidget(m_period);
    m_card = grid("Grid2", {QStringLiteral("Skl."), QStringLiteral("Opis składnika"), QStringLiteral("Wartość")}, this);
    m_card->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_card->setMinimumWidth(520);
    right->addWidget(m_card, 1);
    body->addLayout(right, 1);
    layout->addLayout(body, 1);

    auto* bottom = new QHBoxLayout;
    m_print = new QPushButton(QStringLiteral("Wydruk karty"), this);
    m_print->setObjectName(QStringLiteral("bt_dr"));
    m_onlyHighlighted = new QCheckBox(QStringLiteral("tylko składniki wyróżnione"), this);
    m_onlyHighlighted->setObjectName(QStringLiteral("ch_wyr"));
    m_file = new QCheckBox(QStringLiteral("dołącz plik XLS"), this);
    m_file->setObjectName(QStringLiteral("ch_plik"));
    auto* end = new QPushButton(QStringLiteral("Rezygnacja"), this);
    end->setObjectName(QStringLiteral("bt_end"));
    bottom->addWidget(m_print);
    bottom->addWidget(m_onlyHighlighted);
    bottom->addWidget(m_file);
    bottom->addStretch(1);
    bottom->addWidget(end);
    layout->addLayout(bottom);
    connect(m_print, &QPushButton::clicked, this, &kart_zar::printCard);
    connect(end, &QPushButton::clicked, this, &kart_zar::close);

    resetYears();
    // With no months offered, no period is shown at the start and the card stays empty until a
    // year button is pressed.
    if (!m_months.empty()) {
        m_monthsGrid->setCurrentCell(0, 0);
        pickMonth(0);
    }
    // Connected after setCurrentCell above, so the opening selection does not compute the first
    // card twice. The signal also comes when only the column changes, hence the comparison of
    // rows.
    connect(m_monthsGrid, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int previous, int) {
                if (row != previous)
                    pickMonth(row);
            });
    // After a year button the list still has its old current row, so a click on that row changes
    // no cell and raises no currentCellChanged. This connection brings the month's card back in
    // that case.
    connect(m_monthsGrid, &QTableWidget::cellClicked, this, [this](int row, int) { pickMonth(row); });
    resize(900, 600);
}

// Row -1, which Qt reports when no cell is current, is ignored and the card shown stays. The year
// buttons go grey because the period is now a month.
void kart_zar::pickMonth(int row)
{
    if (row < 0 || row >= int(m_months.size()))
        return;
    greyYears();
    showPeriod(m_months[std::size_t(row)].rok, m_months[std::size_t(row)].miesiac);
}

// Button 2 with m_firstYear 2024 shows the whole of 2022, month 0 meaning the full year. Greying
// all the buttons first leaves just the pressed one green.
void kart_zar::pickYear(int button)
{
    greyYears();
    m_years[std::size_t(button)]->setStyleSheet(QString::fromLatin1(kGreen));
    showPeriod(m_firstYear - button, 0);
}

// Sets the first year and the four captions together, since pickYear works out its year from
// m_firstYear and not from the caption. The colours are cleared because a green button would now
// carry another year; the card keeps its period.
void kart_zar::setYearCaptions(int first)
{
    m_firstYear = first;
    for (int i = 0; i < 4; ++i)
        m_years[std::size_t(i)]->setText(str(first - i, 4));
    greyYears();
}

void kart_zar::greyYears()
{
    for (QPushButton* b : m_years)
        b->setStyleSheet(QString::fromLatin1(kGrey));
}

// From 2024 the buttons move to 2020, 2019, 2018 and 2017; each further press goes four years
// lower.
void kart_zar::shiftYears()
{
    setYearCaptions(m_firstYear - 4);
}

void kart_zar::resetYears()
{
    setYearCaptions(m_today.year());
}

// Replaces m_rows and every cell of the card. It leaves the year buttons' colours to its callers,
// pickMonth and pickYear. The highlighted components are worked out from m_vars at each call, so a
// changed setting shows at the next choice of a period.
void kart_zar::showPeriod(int year, int month)
{
    m_period->setText(cardPeriod(year, month));
    m_rows = kart_zar_rows(m_areas, m_kod, year, month, highlightedComponents(m_vars));
    // Rows beyond the new count are dropped here, and setItem below deletes the item it replaces,
    // so nothing of the previous card remains.
    m_card->setRowCount(int(m_rows.size()));
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const CardRow& row = m_rows[std::size_t(r)];
        QFont f = m_card->font();
        // A row whose znak is "X" is highlighted: bold at 11 points, the others plain at 9.
        // printCard tests the same mark.
        f.setBold(row.znak == QLatin1String("X"));
        f.setPointSize(row.znak == QLatin1String("X") ? 11 : 9);
        const QString cells[] = {str(row.kod_s, 3), row.opis_skl, reportAmount(row.wartosc)};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setFont(f);
            if (c != 1)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_card->setItem(r, c, item);
        }
    }
    m_card->resizeColumnToContents(0);
    m_card->resizeColumnToContents(2);
    // An empty period cannot be printed; the button comes back with the next period that has rows.
    m_print->setEnabled(!m_rows.empty());
}

// Prints the rows on screen and then, if the file box is ticked, writes the spreadsheet. The name
// and the period are read from the labels, so the heading matches the card shown.
void kart_zar::printCard()
{
    Report report;
    report.title = QStringLiteral("Karta zarobkowa");
    const QString kart_kto = m_who->text().trimmed();
    const QString kart_zakres = m_period->text().trimmed();
    report.heading = {kart_kto, kart_zakres};
    // The second value is the column's share of the width; the three add up to 1 (0.1 + 0.65 +
    // 0.25).
    report.columns = {{QStringLiteral("Skl."), 0.1, true},
                      {QStringLiteral("Opis składnika"), 0.65, false},
                      {QStringLiteral("Wartość"), 0.25, true}};
    for (const CardRow& row : m_rows) {
        const bool marked = row.znak == QLatin1String("X");
        // This filter shapes the printed lines only. The spreadsheet below gets m_rows whole,
        // ticked or not.
        if (m_onlyHighlighted->isChecked() && !marked)
            continue;
        report.lines.push_back({{str(row.kod_s, 3).trimmed(), row.opis_skl, reportAmount(row.wartosc)}, marked, 9});
    }
    printAlongRoute(report);

    if (!m_file->isChecked())
        return;
    // One path in two forms: localPath turns it into the one the file is written to, shownPath
    // into the one the messages name.
    const QString shown = cardSpreadsheetPath(textOr(QStringLiteral("has_folder"), QString(), m_vars), m_kod);
    QString error;
    if (!writeCardSpreadsheet(localPath(shown), m_rows, &error)) {
        dialogs().message(QStringLiteral("Nie zapisano pliku: ") + shownPath(shown) + QStringLiteral("\n") + error,
                          QStringLiteral("Błąd..."), 16);
        return;
    }
    dialogs().message(QStringLiteral("Plik: ") + shownPath(shown) + QStringLiteral(" został wygenerowany..."),
                      QStringLiteral("Gotowe..."), 64, 4000);
}

} // namespace zep::payroll
