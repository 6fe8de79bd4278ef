#pragma once

#include "personnel/table_walk.h"
#include "shared/lib/record_fields.h"
#include "shared/store/cursor.h"

// What the payroll readers of the shared work areas have in common.

namespace zep::payroll {

// A whole number field of the current record (blank: 0).
inline int intOf(store::Cursor& c, const char* field)
{
    return static_cast<int>(numberOf(c, field));
}

// Puts a shared cursor back on its order and record when a reader is done with it, so that
// the windows that stand on it see no change.
class KeepPlace {
public:
    explicit KeepPlace(store::Cursor* c) : m_cursor(c)
    {
        if (c) {
            m_order = c->order();
            m_at = personnel::positionOf(*c);
        }
    }
    ~KeepPlace()
    {
        if (!m_cursor)
            return;
        (void)m_cursor->setOrder(m_order);
        personnel::restorePosition(*m_cursor, m_at);
    }
    KeepPlace(const KeepPlace&) = delete;
    KeepPlace& operator=(const KeepPlace&) = delete;

private:
    store::Cursor* m_cursor;
    int m_order = 0;
    personnel::Position m_at;
};

} // namespace zep::payroll
