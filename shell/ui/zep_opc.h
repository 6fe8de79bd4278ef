#pragma once

#include "shared/ui/zep_window.h"

#include <QStringList>

#include <array>
#include <vector>

class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;

namespace zep
{

class DictGridView;

// The work parameters window: page 1 the active month, the printout and earnings card
// components, the limited day types, the lending register's folder, the reminder days, the
// postings folder and the settlement account; page 2 the multi-firm redirection folders;
// page 3 the positions and occupations edited in place. Pages 1 and 2 save with their own
// "Zapisz" and close the window only once their files are written. Modal; Esc, the close box
// and "Rezygnacja" close it without saving pages 1 and 2.
class zep_opc final : public ZepWindow
{
    Q_OBJECT
public:
    explicit zep_opc(QWidget* parent = nullptr);

private:
    QWidget* pageParameters();
    QWidget* pageRedirection();
    QWidget* pageDictionaries();
    void showDictionaries();
    void saveParameters();
    void saveRedirection();

    QTabWidget* m_pages = nullptr;
    QSpinBox* m_year = nullptr;
    QSpinBox* m_month = nullptr;
    std::array<QSpinBox*, 16> m_columns{};
    QSpinBox* m_payout = nullptr;
    std::array<QSpinBox*, 24> m_card{};
    std::array<QSpinBox*, 12> m_limited{};
    QLineEdit* m_lending = nullptr;
    QLabel* m_lendingMarker = nullptr;
    QSpinBox* m_days = nullptr;
    QLineEdit* m_postings = nullptr;
    QLabel* m_postingsMarker = nullptr;
    QLineEdit* m_account = nullptr;
    std::vector<QLineEdit*> m_paths;
    std::vector<QLabel*> m_pathMarkers;
    DictGridView* m_positions = nullptr;
    DictGridView* m_occupations = nullptr;
};

} // namespace zep
