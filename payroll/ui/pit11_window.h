#pragma once

#include "payroll/pit11.h"
#include "shared/lib/pubvars.h"
#include "shared/ui/zep_window.h"

#include <QDate>

#include <functional>
#include <map>
#include <memory>
#include <set>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QSpinBox;
class QTableView;

namespace zep {
class CursorGridModel;
}

namespace zep::payroll {

// The payer's data for the PIT-11 forms (P11.MEM), "Dane do PIT". Modal.
class opcje final : public ZepWindow {
    Q_OBJECT
public:
    explicit opcje(const QString& dataFolder, PublicVars& vars = pub(), QWidget* parent = nullptr);

private:
    void save();

    QString m_folder;
    PublicVars& m_vars;
    std::map<QString, QLineEdit*> m_boxes;
};

// The box definitions (P11_2.MEM): five component numbers for each box. Modal.
class opcje2 final : public ZepWindow {
    Q_OBJECT
public:
    explicit opcje2(const QString& dataFolder, PublicVars& vars = pub(), QWidget* parent = nullptr);

private:
    void save();

    QString m_folder;
    PublicVars& m_vars;
    std::map<QString, QLineEdit*> m_boxes;
};

// The PIT-11 window: one person at a time, on the employee table's current record, which it
// shares with the main window; modeless, each opening a window of its own. The persons list
// narrows the window's own grid, never the shared employee table.
class main_p11 final : public ZepWindow {
    Q_OBJECT
public:
    main_p11(store::Session& session, const QDate& today, QWidget* parent = nullptr);
    ~main_p11() override;

    // "Wydruk PIT-a" and "Drukuj listę osób".
    void printForm();
    void printList();
    // The person refresh: the current person's availability and period for the chosen year.
    void refreshPerson();

    // Sends a printout: `draw` prints it onto the printer it is given, a fresh one for every
    // print. With `choose` the printer is chosen first (choosePrinter); without, it goes to the
    // current printer, the one chosen last (or the system's default), at once. A current
    // printer that writes into a file that exists asks before writing over it; with no current
    // printer the printer is chosen after all. Tests stand in a PDF printer.
    std::function<void(bool choose, const std::function<void(QPrinter&)>& draw)> printOut;
    // The printer dialog on `printer`; false when the user cancels. Tests stand in a choice.
    std::function<bool(QPrinter& printer)> choosePrinter;

    // The persons the last list marked.
    const std::set<int>& marked() const { return m_marked; }
    CursorGridModel* gridModel() const { return m_model; }

protected:
    bool event(QEvent* e) override;

private:
    void activated();
    void rowChanged();
    void copyToggled(bool on);
    int year() const;

    store::Session& m_session;
    void print(bool choose, const std::function<void(QPrinter&)>& draw);
    void remember(const QPrinter& printer);

    // The printer chosen last: a printer's name, or the PDF file written.
    struct CurrentPrinter {
        QString name;
        QString file;
    } m_current;
    std::set<int> m_marked;
    CursorGridModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QSpinBox* m_year = nullptr;
    QLabel* m_availability = nullptr;
    QLineEdit *m_zep = nullptr, *m_name = nullptr, *m_address = nullptr, *m_from = nullptr,
              *m_to = nullptr, *m_exportFolder = nullptr;
    QButtonGroup *m_costs = nullptr, *m_pitr = nullptr;
    QCheckBox *m_duplex = nullptr, *m_all = nullptr, *m_copy = nullptr;
    personnel::Pit11Period m_period;
};

} // namespace zep::payroll
