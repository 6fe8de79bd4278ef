#pragma once

#include "shared/lib/pubvars.h"
#include "shared/ui/zep_window.h"

#include <QGroupBox>

#include <map>

class QButtonGroup;
class QDateEdit;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QSpinBox;

namespace zep::payroll {

// The declaration settings window "Pliki .KDU": the component numbers that feed the file's
// fields and the payer's data, kept in PLATNIK.MEM of the data folder. Modal; re-reads the
// file each time it opens; "Zapisz" saves every `plt_*`, "Zrezygnuj" leaves them as they were.
class opc_kdu final : public ZepWindow {
    Q_OBJECT
public:
    explicit opc_kdu(const QString& dataFolder, PublicVars& vars = pub(), QWidget* parent = nullptr);

private:
    void save();

    QString m_folder;
    PublicVars& m_vars;
    std::map<QString, QLineEdit*> m_boxes; // variable name -> its box
    QButtonGroup* m_rodz = nullptr;
};

// The section "Pliki .KDU": the month of the lists, which lists count, the report identifier
// and date, the file name and folder, "opcje" and "eksportuj" with the run's progress.
class KeduSection final : public QGroupBox {
    Q_OBJECT
public:
    explicit KeduSection(const QString& dataFolder, const QDate& today, QWidget* parent = nullptr);

    // "eksportuj": the run over the shared tables.
    void exportFile();
    void openOptions();

private:
    QString m_folder;
    QButtonGroup* m_lists = nullptr;
    QSpinBox *m_p_m = nullptr, *m_p_r = nullptr, *m_i_n = nullptr, *m_i_m = nullptr, *m_i_r = nullptr;
    QDateEdit* m_i_d = nullptr;
    QLineEdit *m_plk = nullptr, *m_pth = nullptr;
    QProgressBar* m_progress = nullptr;
};

} // namespace zep::payroll
