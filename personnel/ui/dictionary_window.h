#pragma once

#include "personnel/dictionary.h"
#include "shared/store/session.h"
#include "shared/ui/zep_window.h"

#include <QMap>

class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace zep {
class CursorGridModel;
}

namespace zep::personnel {

// The window of one dictionary, at once its maintenance window and its picker: the list of
// entries, a page with the entry shown and a page with the employees who carry it (the
// temporary `DZ_TMP`). Opened with a non-empty parameter it picks: the choice goes to the
// dictionary's result variable. Modal. On closing, the employee table stands on the employee
// last clicked on the second page, else on the one that was current at the opening.
class DictionaryWindow : public ZepWindow {
    Q_OBJECT
public:
    DictionaryWindow(store::Session& session, DictKind kind, const QString& param,
                     QWidget* parent = nullptr);
    ~DictionaryWindow() override;

    const DictDef& definition() const { return m_def; }
    bool isPicker() const { return m_picker; }
    DictMode mode() const { return m_mode; }
    // Whether the window closed on a choice.
    bool chosen() const { return m_chosen; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    store::Cursor* dict() const;
    store::Cursor* prac() const;
    void buildUi();
    void viewStep();
    void setMode(DictMode mode);
    void showEntry(const DictEntry& entry);
    DictEntry typedEntry() const;
    void syncList();
    void onRow(int row);
    void onHeader(int section);
    void onDelete();
    void onSearch(const QString& text);
    void onSave();
    void onEmployee(int row);
    void choose();

    store::Session& m_session;
    const DictDef& m_def;
    DictCarriers m_carriers; // the employees by the code they carry, walked once per window
    bool m_picker = false;
    DictMode m_mode = DictMode::View;
    bool m_chosen = false;
    bool m_syncing = false;
    std::uint32_t m_remembered = 0; // the employee to stand on at closing (0: none)
    std::uint32_t m_shown = 0;      // the entry shown in the boxes

    CursorGridModel* m_list = nullptr;
    CursorGridModel* m_employees = nullptr;
    QTableView* m_grid = nullptr;
    QTableView* m_empGrid = nullptr;
    QTabWidget* m_pages = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_correct = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_ok = nullptr;
    QMap<QString, QLineEdit*> m_boxes;
};

// The five windows under their names.
class get_dzi final : public DictionaryWindow {
    Q_OBJECT
public:
    explicit get_dzi(store::Session& session, const QString& param = QString(), QWidget* parent = nullptr)
        : DictionaryWindow(session, DictKind::Department, param, parent) {}
};
class get_urz final : public DictionaryWindow {
    Q_OBJECT
public:
    explicit get_urz(store::Session& session, const QString& param = QString(), QWidget* parent = nullptr)
        : DictionaryWindow(session, DictKind::TaxOffice, param, parent) {}
};
class get_zaw final : public DictionaryWindow {
    Q_OBJECT
public:
    explicit get_zaw(store::Session& session, const QString& param = QString(), QWidget* parent = nullptr)
        : DictionaryWindow(session, DictKind::Occupation, param, parent) {}
};
class get_stn final : public DictionaryWindow {
    Q_OBJECT
public:
    explicit get_stn(store::Session& session, const QString& param = QString(), QWidget* parent = nullptr)
        : DictionaryWindow(session, DictKind::Position, param, parent) {}
};
class get_gm final : public DictionaryWindow {
    Q_OBJECT
public:
    explicit get_gm(store::Session& session, const QString& param = QString(), QWidget* parent = nullptr)
        : DictionaryWindow(session, DictKind::Municipality, param, parent) {}
};

// Opens the dictionary's window modally on the program's work areas and waits until it
// closes.
void openDictionary(DictKind kind, const QString& param);

} // namespace zep::personnel
