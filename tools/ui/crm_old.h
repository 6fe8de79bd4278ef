#pragma once

#include "shared/ui/zep_window.h"

#include <QDateTime>

#include <cstdint>
#include <functional>

class QButtonGroup;
class QPlainTextEdit;

namespace zep {

// Closes one open customer-relationship task of the table open under the alias CRM: shows the
// contractor and the task, takes the final description (`opis_kon`), the way of contact
// (`opt_jak`: telephone at start) and the customer's satisfaction (`opt_poziom`: 3 at start).
// "Zapisz" (`bt_save`) closes the task when it is still new or active, under its record lock;
// "Rezygnacja" (`bt_end`) closes the window. Record 0: the window shows nothing and saves
// nothing.
class crm_old final : public ZepWindow {
    Q_OBJECT
public:
    explicit crm_old(std::uint32_t recno, QWidget* parent = nullptr);

    // The clock of the closing time (tests set it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    QPlainTextEdit* finalText() const { return m_final; }
    QButtonGroup* ways() const { return m_ways; }
    QButtonGroup* levels() const { return m_levels; }

    // True when the task was closed (and the window with it).
    bool save();

private:
    std::uint32_t m_recno = 0;
    QPlainTextEdit* m_final = nullptr;
    QButtonGroup* m_ways = nullptr;
    QButtonGroup* m_levels = nullptr;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
};

} // namespace zep
