#pragma once

#include "contracts/um_lists.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>

#include <vector>

namespace zep::contracts {

// The row colour of a contract from the start-up's colours: new 4, paid 10, on a list 6, any
// other state 8. In the register a new contract with something paid takes the last one
// (`newMeansUnpaid`).
QColor stateColour(const QString& status, double zaplacono, bool newMeansUnpaid);

// A working set of contracts in a read-only grid: "Data", "Umowa", "Prc.ID", "Prc.Nazwa",
// "Wartość", "Do wyplaty", "Data wypl.", "Podst.zapl.", "Rdz.1", "Rdz.2", each row in its
// state's colour. The set is the window's own copy; `persons` is the person column.
class ContractRowsModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ContractRowsModel(QObject* parent = nullptr);

    void setRows(std::vector<ContractRow> rows, QStringList persons);
    const std::vector<ContractRow>& rows() const { return m_rows; }
    const QStringList& persons() const { return m_persons; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::vector<ContractRow> m_rows;
    QStringList m_persons;
};

} // namespace zep::contracts
