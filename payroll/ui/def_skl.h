#pragma once

#include "payroll/definitions.h"
#include "shared/lib/table_access.h"
#include "shared/ui/zep_window.h"

class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTableView;

namespace zep {
class CursorGridModel;
}

namespace zep::payroll {

// "Składniki płacowe": the salary components of SKL in a grid, the current one in an edit
// panel beneath it, stored by "Zapisz zmiany". The grid's current row is the current record of
// SKL, as the other windows see it.
class def_skl : public ZepWindow {
    Q_OBJECT
public:
    explicit def_skl(store::Session& session = workAreas(), QWidget* parent = nullptr);
    ~def_skl() override;

    CursorGridModel* model() const { return m_model; }

private:
    void showCurrent();
    void showKind();
    ComponentPanel panel() const;
    void save();

    store::Session& m_session;
    CursorGridModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    int m_shown = -1;
    QLabel* m_poz = nullptr;
    QLineEdit* m_kod = nullptr;
    QLineEdit* m_nazwa = nullptr;
    QLineEdit* m_opis = nullptr;
    QRadioButton* m_stale = nullptr;
    QRadioButton* m_obl = nullptr;
    QRadioButton* m_ind = nullptr;
    QButtonGroup* m_typGroup = nullptr;
    QRadioButton* m_alg = nullptr;
    QRadioButton* m_par = nullptr;
    QSpinBox* m_nr = nullptr;
    QDoubleSpinBox* m_kwota = nullptr;
    QWidget* m_oblPanel = nullptr;
    QWidget* m_kwotaPanel = nullptr;
    QCheckBox* m_zus = nullptr;
    QCheckBox* m_pod = nullptr;
    QCheckBox* m_drk = nullptr;
    QCheckBox* m_wyn = nullptr;
    QCheckBox* m_wyp = nullptr;
    QCheckBox* m_zer = nullptr;
    QLineEdit* m_kodZus = nullptr;
    QLineEdit* m_jedn = nullptr;
    QLineEdit* m_konto = nullptr;
    QLineEdit* m_strona = nullptr;
    QLineEdit* m_znak = nullptr;
    QLineEdit* m_konto2 = nullptr;
};

} // namespace zep::payroll
