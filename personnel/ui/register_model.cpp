/*
 * Turns employee records and lendings into the cells of two grids. The register is a list of
 * column functions over a store cursor plus one function for the row colour; refresh() then brings
 * the model's table, order and position in line with the caller's cursor. The lendings grid holds
 * a plain vector, which show() and clear() replace inside a model reset. Both grids share two
 * colours, one for active or unreturned rows and one for the rest.
 */
#include "personnel/ui/register_model.h"

#include "personnel/fields.h"
#include "personnel/register.h"
#include "shared/lib/conv.h"

#include <QColor>

namespace zep {

namespace {

const QColor kActive(255, 255, 127);
const QColor kOther(240, 240, 240);

// Trims each part so that padded fields do not widen the gaps. An empty part still brings its
// separator: "Jan " and "" give "Jan" followed by one space.
QString joined(const QStringList& parts)
{
    QStringList kept;
    for (const QString& p : parts)
        kept << p.trimmed();
    return kept.join(u' ');
}

} // namespace

PracModel::PracModel(QObject* parent) : CursorGridModel(nullptr, 0, {}, parent)
{
    using namespace personnel;
    // The column functions outlive this constructor and keep only the pointer, so field must be a
    // string literal or something that lives as long.
    auto text = [](const char* field) {
        return [field](store::Cursor& c) { return textOf(c, field); };
    };
    auto date = [](const char* field) {
        return [field](store::Cursor& c) { return dtoc(dateOf(c, field)); };
    };
    setColumns({
        {QStringLiteral("Nr.ewid."),
         [](store::Cursor& c) { return QString::number(static_cast<int>(numberOf(c, "KOD"))); }},
        {QStringLiteral("Nazwa"), text("NAZWA")},
        {QStringLiteral("Pesel"), text("PESEL")},
        {QStringLiteral("Nip"), text("NIP")},
        {QStringLiteral("Imię i nazwisko"),
         [](store::Cursor& c) { return joined({textOf(c, "IMIE"), textOf(c, "NAZWISKO")}); }},
        {QStringLiteral("Stanowisko"), text("STANOWISKO")},
        {QStringLiteral("Dział"), text("DZIAL")},
        {QStringLiteral("Adres zamieszkania"),
         [](store::Cursor& c) {
             return joined({textOf(c, "KOD_POCZT"), textOf(c, "MIASTO"), textOf(c, "ADRES")});
         }},
        {QStringLiteral("Stat."), text("STATUS")},
        {QStringLiteral("Data zatr."), date("DATA_ZAT")},
        {QStringLiteral("Termin zatr."), date("TERMIN_ZAT")},
        {QStringLiteral("Data zwolnienia"), date("DATA_ZWOL")},
        {QStringLiteral("Kalendarze"),
         [this](store::Cursor& c) {
             // Reads m_day and m_year through this when the cell is asked for, so the column
             // follows the latest refresh() without being set up again.
             const QString months =
                 m_day ? ownCalendarMonths(*m_day, static_cast<int>(numberOf(c, "KOD")), m_year)
                       : QString();
             return QStringLiteral(" ") + months;
         }},
    });
    setRowRole([](store::Cursor& c, int role) -> QVariant {
        if (role != Qt::BackgroundRole)
            return {};
        // The status is compared after trimming; an empty or unknown one gets the colour of the
        // inactive rows.
        return textOf(c, "STATUS").trimmed() == QLatin1String("AKT") ? kActive : kOther;
    });
}

void PracModel::refresh(store::Cursor* prac, store::Cursor* day, int year)
{
    m_year = year;
    std::shared_ptr<store::Table> dayTable = day ? day->sharedTable() : nullptr;
    // Tables are compared, not cursors, so another cursor on the same table keeps the private one.
    // A null day leaves m_day null, which the calendar column checks for.
    if (dayTable != m_dayTable) {
        m_day.reset();
        m_dayTable = std::move(dayTable);
        if (m_dayTable)
            m_day = std::make_unique<store::Cursor>(m_dayTable);
    }
    if (!prac) {
        setTable(nullptr, 0);
        return;
    }
    // 0 stands for "no record to stay on", since past the last row there is no current record to
    // ask for.
    const std::uint32_t around = prac->eof() ? 0 : prac->recno();
    if (prac->sharedTable() != table())
        setTable(prac->sharedTable(), prac->order());
    // A successful change of order has already been given the record to stay on, so the plain
    // refresh is skipped. With the order unchanged, or refused, the refresh below does the
    // reading.
    if (prac->order() != order() && setOrder(prac->order(), around))
        return;
    CursorGridModel::refresh(around);
}

LendingModel::LendingModel(QObject* parent) : QAbstractTableModel(parent) {}

void LendingModel::show(std::vector<personnel::Lending> lendings)
{
    beginResetModel();
    // Set even for an empty list, so an employee without lendings still gets the seven column
    // headers, unlike after clear(). The column count changes with it, hence a full reset and not
    // a row insertion.
    m_shown = true;
    m_rows = std::move(lendings);
    endResetModel();
}

void LendingModel::clear()
{
    beginResetModel();
    m_shown = false;
    m_rows.clear();
    endResetModel();
}

int LendingModel::rowCount(const QModelIndex& parent) const
{
    // A cell has no children in a flat table, so a valid parent reports none.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int LendingModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_shown ? 0 : 7;
}

QVariant LendingModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const personnel::Lending& l = m_rows[static_cast<std::size_t>(index.row())];
    if (role == Qt::BackgroundRole)
        return l.returned() ? kOther : kActive;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0: return QString::number(l.pozycja);
    case 1: return l.baza_opis;
    case 2: return dtoc(l.data_wyd);
    case 3: return dtoc(l.data_zwr);
    case 4: return dtoc(l.data_zwr);
    case 5: return personnel::dateTimeText(l.time_zwr);
    case 6: return l.status;
    default: return {};
    }
}

QVariant LendingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The last three columns show the cursor's return date, return time and status.
    static const QStringList headers = {
        QStringLiteral("Poz."),      QStringLiteral("Opis"),        QStringLiteral("Data wyd."),
        QStringLiteral("Data zwr."), QStringLiteral("Data zwrotu"), QStringLiteral("Godz. zwrotu"),
        QStringLiteral("Stan"),
    };
    // value() gives an empty string for a section out of range, where indexing would not be
    // allowed.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace zep
