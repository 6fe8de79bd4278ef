#pragma once

#include "shared/ui/zep_window.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace zep
{

// The import window of the old DOS version's data: the old folder typed or chosen, the data
// folder shown, the code page of the old texts chosen, and "TAK - import" taking the data
// over with a progress bar. Modal, centred; it closes after an import, after a refused
// folder and by "REZYGNACJA", and stays open when the import is not confirmed or the data
// folder cannot be reached.
class imp_ZEP final : public ZepWindow
{
    Q_OBJECT
public:
    explicit imp_ZEP(QWidget* parent = nullptr);

    // The maintenance option: the window captioned "Import danych do WIN_ZEP", shown modally.
    static void imp_dat(QWidget* parent = nullptr);

private:
    void browse();
    void import();

    QLineEdit* m_old = nullptr;
    QLabel* m_folderLabel = nullptr;
    QLabel* m_table = nullptr;
    QLabel* m_question = nullptr;
    QButtonGroup* m_codePage = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_yes = nullptr;
    QPushButton* m_no = nullptr;
};

} // namespace zep
