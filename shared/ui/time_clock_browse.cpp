/*
 * Shows the time-clock table in a read-only grid, fed by a model that reads the fields through one
 * function per column. The constructor takes the table from the `LOB` work area, builds the
 * widgets and then selects the opening row, so the model must be in place before the row is looked
 * up. admin_opc() opens the window modally and only when `LOB` is open.
 */
#include "shared/ui/time_clock_browse.h"

#include "shared/lib/record_fields.h"
#include "shared/lib/table_access.h"
#include "shared/ui/cursor_grid_model.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace zep {

admin_opc_window::admin_opc_window(QWidget* parent) : ZepWindow(parent)
{
    setObjectName(QStringLiteral("admin_opc"));
    setWindowTitle(QStringLiteral("Rejestr wejść i wyjść"));
    setEscClose(EscClose::Always);

    std::vector<GridColumn> columns{
        {QStringLiteral("Użytkownik"), [](store::Cursor& c) { return textOf(c, "USER"); }},
        {QStringLiteral("Data i czas"), [](store::Cursor& c) { return dateTimeText(dateTimeOf(c, "TIME_REJ")); }},
        {QStringLiteral("Kierunek"), [](store::Cursor& c) { return textOf(c, "DIR"); }},
    };
    // Null when `LOB` is not open: the model then gets no table and the row selection below is
    // skipped.
    store::Cursor* lob = workAreas().cursor("LOB");
    m_model = new CursorGridModel(lob ? lob->sharedTable() : nullptr, 0, std::move(columns), this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->hide();
    m_model->attach(m_grid);

    auto* end = new QPushButton(QStringLiteral("Koniec"), this);
    end->setObjectName(QStringLiteral("bt_end"));
    connect(end, &QPushButton::clicked, this, [this] { closeNow(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(end);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    resize(560, 420);

    // The first record of a short table, else the tenth record before the last.
    if (lob) {
        // A separate cursor on the same table does the walking, so the work area's own cursor
        // keeps its position.
        store::Cursor walk(lob->sharedTable());
        std::uint32_t start = 0;
        if (walk.goBottom() && !walk.eof()) {
            int back = 0;
            // Counts only steps that land on a record. With 11 records ten steps reach record 1;
            // with 10 the tenth step hits the beginning of the file, `back` stays 9 and `start`
            // stays 0.
            while (back < 10 && walk.skip(-1) && !walk.bof())
                ++back;
            if (back == 10)
                start = walk.recno();
        }
        // Record numbers begin at 1, so 0 can stand for "short table, first row".
        const int row = start ? m_model->rowOf(start) : 0;
        if (m_model->rowCount() > 0) {
            // A negative row from rowOf() falls back to the first row.
            m_grid->setCurrentIndex(m_model->index(std::max(row, 0), 0));
            m_grid->scrollTo(m_grid->currentIndex(), QAbstractItemView::PositionAtTop);
        }
    }
}

admin_opc_window::~admin_opc_window() = default;

void admin_opc()
{
    if (!workAreas().isOpen("LOB"))
        return;
    admin_opc_window window;
    window.exec();
}

} // namespace zep
