/*
 * Fills a read-only table of absence day types once, in the constructor, and turns a
 * double-clicked row into a result. The row's type number travels in the user data of its first
 * cell; pick reads it back, stores it in the window and in the shared variable glob_ktr, then
 * closes. run wraps this in a modal call and returns the stored number, which stays 0 without a
 * pick.
 */
#include "personnel/ui/get_tpd.h"

#include "personnel/day_types.h"
#include "personnel/pub_access.h"
#include "shared/lib/pubvars.h"

#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zep {

get_tpd::get_tpd(store::Session& areas, int kod, int year, QWidget* parent)
    : ZepWindow(parent)
{
    setObjectName(QStringLiteral("get_tpd"));
    setWindowTitle(QStringLiteral("Dostępne typy dni nieobecności oraz wykorzystane limity"));
    setEscClose(EscClose::Always);

    const std::vector<personnel::DayTypeUse> rows = personnel::dayTypeUses(areas, kod, year);
    m_grid = new QTableWidget(static_cast<int>(rows.size()), 7, this);
    m_grid->setObjectName(QStringLiteral("grid_tpd"));
    QStringList headers{QStringLiteral("Kod"), QStringLiteral("Opis")};
    // The year columns run backwards: for 2024 the headings are 2024, 2023, 2022, 2021 in columns
    // 2 to 5. u.days has to keep the same order, newest first, because the loop below pairs them
    // by index.
    for (int i = 0; i < 4; ++i)
        headers << QString::number(year - i);
    headers << QStringLiteral("Kod");
    m_grid->setHorizontalHeaderLabels(headers);
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const personnel::DayTypeUse& u = rows[r];
        auto put = [&](int column, const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
            auto* item = new QTableWidgetItem(text);
            item->setTextAlignment(align);
            m_grid->setItem(r, column, item);
        };
        // The cell text is padded for reading, so type 7 shows as 007. The number itself goes into
        // the user role, where pick finds it without parsing the text.
        put(0, QStringLiteral("%1").arg(u.type, 3, 10, QLatin1Char('0')));
        m_grid->item(r, 0)->setData(Qt::UserRole, u.type);
        put(1, u.name.trimmed());
        for (int i = 0; i < 4; ++i)
            put(2 + i, QString::number(u.days[i]), Qt::AlignRight | Qt::AlignVCenter);
        put(6, u.code);
    }
    m_grid->resizeColumnsToContents();
    m_grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_grid->setMinimumSize(760, 420);
    if (!rows.empty())
        m_grid->selectRow(0);

    auto* cancel = new QPushButton(QStringLiteral("Rezygnacja"), this);
    cancel->setObjectName(QStringLiteral("bt_end"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);

    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { pick(row); });
    connect(cancel, &QPushButton::clicked, this, &get_tpd::reject);
}

int get_tpd::run(store::Session& areas, int kod, QWidget* parent)
{
    get_tpd window(areas, kod, QDate::currentDate().year(), parent);
    window.exec();
    return window.picked();
}

void get_tpd::pick(int row)
{
    QTableWidgetItem* item = m_grid->item(row, 0);
    if (!item)
        return;
    // Both results are written before accept, because accept ends exec and run then reads
    // m_picked.
    m_picked = item->data(Qt::UserRole).toInt();
    personnel::putPub(QStringLiteral("glob_ktr"), double(m_picked));
    accept();
}

} // namespace zep
