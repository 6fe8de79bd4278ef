#pragma once

#include "payroll/definitions.h"
#include "shared/lib/table_access.h"
#include "shared/ui/zep_window.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class QTableWidget;

namespace zep {
class CursorGridModel;
}

namespace zep::payroll {

// The template picker: the templates of one type (SZ_S or SZ_P) in symbol order; "OK", Enter
// or a double click choose one into `glob_kod`, "Rezygnacja" and Esc in the grid empty it, Esc
// elsewhere leaves it as the caller set it. "Nowy" adds a template, a right click deletes
// one with its items, "Edytuj" opens the editor.
class get_sz : public ZepWindow {
    Q_OBJECT
public:
    // `top` and `left`: the place of the calling button (the window opens just below it).
    get_sz(TemplateType type, int top = -1, int left = -1, store::Session& session = workAreas(),
           QWidget* parent = nullptr);
    ~get_sz() override;

    CursorGridModel* model() const { return m_model; }
    bool entering() const { return m_entering; }
    // The right click's deletion of the current template, after the question.
    void deleteCurrent();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void showCurrent();
    void choose();
    void nowy();
    void edytuj();

    TemplateType m_type;
    store::Session& m_session;
    CursorGridModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QLineEdit* m_symbol = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_nowy = nullptr;
    QPushButton* m_edytuj = nullptr;
    bool m_entering = false;
    std::uint32_t m_shownRecno = 0; // the template the fields show
};

// The template editor: the items of one template, added by number and removed, each change
// written at once and the header's count kept.
class def_szab : public ZepWindow {
    Q_OBJECT
public:
    def_szab(TemplateType type, const QString& symbol, const QString& name, store::Session& session = workAreas(),
             QWidget* parent = nullptr);

    const std::vector<TemplateItem>& items() const { return m_items; }

private:
    void rebuild();
    void describeNumber();
    void add();
    void remove();
    void pickEmployee();
    QString description(int kod);

    TemplateType m_type;
    QString m_symbol;
    store::Session& m_session;
    std::vector<TemplateItem> m_items;
    QTableWidget* m_grid = nullptr;
    QSpinBox* m_number = nullptr;
    QLabel* m_description = nullptr;
};

// Opens the picker modally and gives its choice (`glob_kod`, which it clears first).
QString pickTemplate(TemplateType type, int top = -1, int left = -1);

} // namespace zep::payroll
