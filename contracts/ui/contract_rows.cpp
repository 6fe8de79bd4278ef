/*
 * Shows a set of contracts as a read-only table, one row per contract. setRows() replaces
 * contracts and persons together; the view then asks data() for one cell and role at a time, and
 * values are formatted on request. Column numbers tie kHeads, the alignment and the switch in
 * data() together, so a column has to be changed in all three.
 */
#include "contracts/ui/contract_rows.h"

#include "contracts/umz_records.h"
#include "shared/lib/conv.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/rounding.h"

namespace zep::contracts {

namespace {

// Each colour is held as three public numbers: for 4 they are skol_04r, skol_04g and skol_04b. A
// part that is missing or not a number counts as 255, so a colour with no parts defined comes out
// white.
QColor startupColour(int n)
{
    const QString base = QStringLiteral("skol_%1").arg(n, 2, 10, QLatin1Char('0'));
    auto part = [&](QChar c) {
        const PubValue* v = pub().find(base + c);
        return v && std::holds_alternative<double>(*v) ? int(std::get<double>(*v)) : 255;
    };
    return QColor(part(u'r'), part(u'g'), part(u'b'));
}

const QStringList kHeads = {QStringLiteral("Data"),       QStringLiteral("Umowa"),
                            QStringLiteral("Prc.ID"),     QStringLiteral("Prc.Nazwa"),
                            QStringLiteral("Wartość"),    QStringLiteral("Do wyplaty"),
                            QStringLiteral("Data wypl."), QStringLiteral("Podst.zapl."),
                            QStringLiteral("Rdz.1"),      QStringLiteral("Rdz.2")};

QString day(const QDate& d) { return d.isValid() ? dtoc(d) : QString(); }

} // namespace

QColor stateColour(const QString& status, double zaplacono, bool newMeansUnpaid)
{
    const QString s = status.trimmed();
    // Rounding to two decimals makes 0.004 count as nothing paid, while 0.01 already sends a new
    // contract on to the last colour.
    if (s == kNew && (!newMeansUnpaid || roundDecimal(zaplacono, 2) == 0))
        return startupColour(4);
    if (s == kPaid)
        return startupColour(10);
    if (s == kListed)
        return startupColour(6);
    return startupColour(8);
}

ContractRowsModel::ContractRowsModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void ContractRowsModel::setRows(std::vector<ContractRow> rows, QStringList persons)
{
    // Both members change inside the reset, so that no view asks for a cell while contracts and
    // persons belong to different sets.
    beginResetModel();
    m_rows = std::move(rows);
    m_persons = std::move(persons);
    endResetModel();
}

int ContractRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ContractRowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(kHeads.size());
}

QVariant ContractRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const ContractRow& r = m_rows[std::size_t(index.row())];
    const int col = index.column();
    // The grid passes false, so here a new contract keeps its colour whatever has been paid on it.
    if (role == Qt::BackgroundRole)
        return stateColour(r.status, r.zaplacono, false);
    if (role == Qt::TextAlignmentRole)
        return (col == 2 || col == 4 || col == 5) ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                   : int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (col) {
    case 0: return day(r.zDnia);
    case 1: return r.umowa;
    case 2: return QString::number(r.kontrahent);
    // Persons are matched to contracts by position; where their list is shorter, the cell stays
    // empty.
    case 3: return index.row() < m_persons.size() ? m_persons[index.row()] : QString();
    case 4: return decimalText(r.wartosc, 2);
    case 5: return decimalText(r.wyplata, 2);
    case 6: return day(r.dnia);
    case 7: return r.podstawa;
    case 8: return r.rodzajZ;
    case 9: return r.rodzajI;
    }
    return {};
}

QVariant ContractRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < kHeads.size())
        return kHeads[section];
    return {};
}

} // namespace zep::contracts
