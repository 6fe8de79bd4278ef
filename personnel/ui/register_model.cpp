#include "personnel/ui/register_model.h"

#include "personnel/fields.h"
#include "personnel/register.h"
#include "shared/lib/conv.h"

#include <QColor>

namespace zep {

namespace {

const QColor kActive(255, 255, 127);
const QColor kOther(240, 240, 240);

QString joined(const QStringList& parts)
{
    QStringList kept;
    for (const QString& p : parts)
        kept << p.trimmed();
    return kept.join(u' ');
}

} // namespace

PracModel::PracModel(QObject* parent) : QAbstractTableModel(parent) {}

void PracModel::refresh(store::Cursor* prac, store::Cursor* day, int year)
{
    using namespace personnel;
    beginResetModel();
    m_rows.clear();
    if (prac) {
        store::Cursor own(prac->sharedTable());
        (void)own.setOrder(prac->order());
        std::map<int, QString> calendars;
        if (day) {
            store::Cursor ownDay(day->sharedTable());
            calendars = ownCalendarMonthsOfYear(ownDay, year);
        }
        for ((void)own.goTop(); !own.eof(); (void)own.skip()) {
            Row row;
            row.recno = own.recno();
            const QString status = textOf(own, "STATUS");
            row.active = status.trimmed() == QLatin1String("AKT");
            const int kod = static_cast<int>(numberOf(own, "KOD"));
            row.cells << QString::number(kod) << textOf(own, "NAZWA") << textOf(own, "PESEL")
                      << textOf(own, "NIP")
                      << joined({textOf(own, "IMIE"), textOf(own, "NAZWISKO")})
                      << textOf(own, "STANOWISKO") << textOf(own, "DZIAL")
                      << joined({textOf(own, "KOD_POCZT"), textOf(own, "MIASTO"), textOf(own, "ADRES")})
                      << status << dtoc(dateOf(own, "DATA_ZAT")) << dtoc(dateOf(own, "TERMIN_ZAT"))
                      << dtoc(dateOf(own, "DATA_ZWOL"))
                      << QStringLiteral(" ") + calendars[kod];
            m_rows.push_back(std::move(row));
        }
    }
    endResetModel();
}

int PracModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int PracModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant PracModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole)
        return row.cells.value(index.column());
    if (role == Qt::BackgroundRole)
        return row.active ? kActive : kOther;
    return {};
}

QVariant PracModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QStringList headers = {
        QStringLiteral("Nr.ewid."),   QStringLiteral("Nazwa"),        QStringLiteral("Pesel"),
        QStringLiteral("Nip"),        QStringLiteral("Imię i nazwisko"), QStringLiteral("Stanowisko"),
        QStringLiteral("Dział"),      QStringLiteral("Adres zamieszkania"), QStringLiteral("Stat."),
        QStringLiteral("Data zatr."), QStringLiteral("Termin zatr."), QStringLiteral("Data zwolnienia"),
        QStringLiteral("Kalendarze"),
    };
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

int PracModel::rowOf(std::uint32_t recno) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].recno == recno)
            return static_cast<int>(i);
    return -1;
}

std::uint32_t PracModel::recnoAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return 0;
    return m_rows[static_cast<std::size_t>(row)].recno;
}

LendingModel::LendingModel(QObject* parent) : QAbstractTableModel(parent) {}

void LendingModel::show(std::vector<personnel::Lending> lendings)
{
    beginResetModel();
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
    // The last three columns show the cursor's fields under their own names.
    static const QStringList headers = {
        QStringLiteral("Poz."),      QStringLiteral("Opis"),     QStringLiteral("Data wyd."),
        QStringLiteral("Data zwr."), QStringLiteral("data_zwr"), QStringLiteral("time_zwr"),
        QStringLiteral("status"),
    };
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace zep
