#pragma once

#include "payroll/list_records.h"
#include "shared/store/session.h"

#include <QString>

#include <cstdint>

namespace zep::payroll {

// The hold of a calculation run across workstations: the open algorithm set (`ALG`, the whole
// table, since the run writes its results into the set) and the list being calculated (its
// ListHold, taken before its header exists, so a new list is held as firmly as an existing
// one). A second workstation's run with the same set or of the same list, whatever its set,
// is refused with a message, and so is every closing, reopening, deletion or correction of
// the list while the run holds it; the other workstations go on reading the set and the
// list. Released by release() or by the destructor.
class CalculationLock {
public:
    explicit CalculationLock(store::Session& session) : m_session(session), m_list(session) {}
    ~CalculationLock() { release(); }
    CalculationLock(const CalculationLock&) = delete;
    CalculationLock& operator=(const CalculationLock&) = delete;

    // True when both are held; false after a message naming what another workstation holds.
    bool acquire(int year, int month, const QString& symbol);
    void release();

private:
    store::Session& m_session;
    ListHold m_list;
    bool m_set = false;
};

} // namespace zep::payroll
