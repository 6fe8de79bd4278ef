#pragma once

#include "payroll/exchange.h"
#include "payroll/leave_limits.h"
#include "shared/ui/zep_window.h"

#include <QDate>

#include <functional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace zep::payroll {

// The reports window (modeless, caption "urzędy skarbowe"): the PIT-11 buttons, the export and
// import of the constant tables and settings through an exchange folder, the leave-limit
// printout and the declaration file section.
class zep_rap final : public ZepWindow {
    Q_OBJECT
public:
    zep_rap(store::Session& areas, const QString& dataFolder, const QDate& today, PublicVars& vars = pub(),
            QWidget* parent = nullptr);

    // "eksportuj", "importuj" and "Drukuj" of "Limity dni wolnych".
    void exportTables();
    void importTables();
    void printLimits();

    // The filter the leave-limit fields give.
    LimitFilter limitFilter() const;

    // Asked before redirection folders are taken from an exchange folder: by default a question
    // and then the administrator's identifier.
    std::function<bool()> confirmPaths;

private:
    std::vector<bool> checked(const std::vector<QCheckBox*>& boxes) const;

    store::Session& m_areas;
    QString m_folder;
    PublicVars& m_vars;
    std::vector<QCheckBox*> m_export;
    std::vector<QCheckBox*> m_import;
    QLineEdit* m_exportFolder = nullptr;
    QLineEdit* m_importFolder = nullptr;
    QLineEdit* m_department = nullptr;
    QSpinBox* m_from = nullptr;
    QSpinBox* m_to = nullptr;
    QSpinBox* m_employee = nullptr;
    QCheckBox* m_details = nullptr;
};

} // namespace zep::payroll
