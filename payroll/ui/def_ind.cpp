/*
 * Edits one amount per employee for one component at a time. The constructor reads the components
 * and employees once and fills two grids in the order of m_components and m_employees, so a grid
 * row is also the index into its vector. Selecting another component stores the amounts shown and
 * loads those of the new one. m_shown names the component the amounts belong to, and m_loaded
 * holds them as last read or stored, which lets closeEvent tell whether something was typed since.
 */
#include "payroll/ui/def_ind.h"

#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/rounding.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zep::payroll {

namespace {

QTableWidgetItem* shown(const QString& text, bool editable = false)
{
    auto* item = new QTableWidgetItem(text);
    // The employee grid keeps its normal edit triggers, so this flag is what locks its first three
    // columns.
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

QTableWidget* grid(QWidget* parent, const char* name, const QStringList& headings)
{
    auto* g = new QTableWidget(0, int(headings.size()), parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setHorizontalHeaderLabels(headings);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

} // namespace

def_ind::def_ind(const QString& componentTemplate, const QString& employeeTemplate, store::Session& session,
                 QWidget* parent)
    : ZepWindow(parent), m_session(session)
{
    setWindowTitle(QStringLiteral("Definiowanie składników indywidualnych"));
    m_componentGrid = grid(this, "grid_skl", {QStringLiteral("Pozycja"), QStringLiteral("Kod"), QStringLiteral("Nazwa"),
                                              QStringLiteral("Opis")});
    m_componentGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_employeeGrid = grid(this, "grid_prac", {QStringLiteral("Pr.ID"), QStringLiteral("Nazwisko"), QStringLiteral("Imię"),
                                              QStringLiteral("Wartość")});
    auto* end = new QPushButton(QStringLiteral("Zakończ"), this);
    end->setObjectName(QStringLiteral("bt_end"));
    connect(end, &QPushButton::clicked, this, &def_ind::finish);
    auto* grids = new QHBoxLayout;
    grids->addWidget(m_componentGrid, 1);
    grids->addWidget(m_employeeGrid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(end);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grids, 1);
    layout->addLayout(buttons);
    resize(1040, 560);

    store::Cursor* szSl = m_session.cursor("SZ_SL");
    store::Cursor* skl = m_session.cursor("SKL");
    store::Cursor* szPl = m_session.cursor("SZ_PL");
    store::Cursor* prac = m_session.cursor("PRAC");
    if (szSl && skl)
        m_components = individualComponents(*szSl, *skl, componentTemplate);
    if (szPl && prac)
        m_employees = templateEmployees(*szPl, *prac, employeeTemplate);
    m_componentGrid->setRowCount(int(m_components.size()));
    for (int r = 0; r < int(m_components.size()); ++r) {
        const IndividualComponent& c = m_components[std::size_t(r)];
        m_componentGrid->setItem(r, 0, shown(QString::number(c.pozycja)));
        m_componentGrid->setItem(r, 1, shown(c.kod));
        m_componentGrid->setItem(r, 2, shown(c.nazwa));
        m_componentGrid->setItem(r, 3, shown(c.opis));
    }
    m_employeeGrid->setRowCount(int(m_employees.size()));
    for (int r = 0; r < int(m_employees.size()); ++r) {
        const IndividualEmployee& e = m_employees[std::size_t(r)];
        m_employeeGrid->setItem(r, 0, shown(QString::number(e.kod)));
        m_employeeGrid->setItem(r, 1, shown(e.nazwisko));
        m_employeeGrid->setItem(r, 2, shown(e.imie));
        // Gives column 3 an item in each row: load and typed use item(r, 3) without testing for
        // null.
        m_employeeGrid->setItem(r, 3, shown(QStringLiteral("0.00"), true));
    }
    m_componentGrid->resizeColumnsToContents();
    m_employeeGrid->resizeColumnsToContents();
    connect(m_componentGrid, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (row != previous && row >= 0) {
            // Stored first, because load overwrites both m_shown and the amounts. On the first
            // selection m_shown is -1 and nothing is written.
            storeShown();
            load(row);
        }
    });
    // A value typed is shown as it is stored, with two decimals.
    connect(m_employeeGrid, &QTableWidget::itemChanged, this, [](QTableWidgetItem* item) {
        if (item->column() != 3)
            return;
        // setText raises itemChanged again; the second call finds the text equal and stops. Typing
        // 12.5 gives 12.50, which then yields 12.50 once more.
        const QString text = decimalText(roundDecimal(vals(item->text()), 2), 2);
        if (item->text() != text)
            item->setText(text);
    });
    // Has to follow the connect above, since the signal does the loading.
    if (!m_components.empty())
        m_componentGrid->setCurrentCell(0, 0); // loads the first component
}

void def_ind::load(int row)
{
    store::Cursor* pskl = m_session.cursor("PSKL");
    if (!pskl || row < 0 || row >= int(m_components.size()))
        return;
    m_shown = m_components[std::size_t(row)].pozycja;
    // One amount per employee is expected, in the order of m_employees, as the loop below indexes
    // by row.
    m_loaded = individualValues(*pskl, m_employees, m_shown);
    for (int r = 0; r < int(m_employees.size()); ++r)
        m_employeeGrid->item(r, 3)->setText(decimalText(m_loaded[std::size_t(r)], 2));
}

std::vector<double> def_ind::typed() const
{
    std::vector<double> values;
    // Reads the grid's items, so text in an open editor counts once it is committed.
    for (int r = 0; r < int(m_employees.size()); ++r)
        values.push_back(roundDecimal(vals(m_employeeGrid->item(r, 3)->text()), 2));
    return values;
}

bool def_ind::storeShown()
{
    store::Cursor* pskl = m_session.cursor("PSKL");
    // Nothing shown or no PSKL counts as success, so that finish can still close the window.
    if (m_shown < 0 || !pskl)
        return true;
    const std::vector<double> values = typed();
    if (!storeIndividualValues(*pskl, m_employees, m_shown, values))
        return false;
    // Updated after a successful write only, so that closeEvent compares with what was stored.
    m_loaded = values;
    return true;
}

void def_ind::finish()
{
    if (!storeShown())
        return;
    // Set after the store succeeded; it makes closeEvent skip its question.
    m_finishing = true;
    close();
}

void def_ind::closeEvent(QCloseEvent* event)
{
    if (!m_finishing && m_shown >= 0) {
        std::vector<double> loaded;
        // typed() gives rounded amounts, so the loaded ones are rounded too; a stored 1.234 would
        // otherwise differ from the 1.23 shown and bring up the question with nothing typed.
        for (double v : m_loaded)
            loaded.push_back(roundDecimal(v, 2));
        if (typed() != loaded) {
            const Answer a = dialogs().message(QStringLiteral("Zapisać wprowadzone wartości składnika ") +
                                                   QString::number(m_shown) + QStringLiteral("?"),
                                               QStringLiteral("Zamykanie okna..."), 3 + 32, 0);
            if (a == Answer::Cancel) {
                event->ignore();
                return;
            }
            // No lets the window close without storing; a failed store keeps it open with the
            // amounts still in the grid.
            if (a == Answer::Yes && !storeShown()) {
                event->ignore();
                return;
            }
        }
    }
    ZepWindow::closeEvent(event);
}

} // namespace zep::payroll
