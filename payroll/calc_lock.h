#pragma once

#include "shared/store/session.h"

#include <QString>

#include <cstdint>

namespace zep::payroll {

// The hold of a calculation run across workstations: the open algorithm set (`ALG`, the whole
// table, since the run writes its results into the set) and the header of the list being
// calculated (`LST`, the header's record, when the list has one). A second workstation's run
// with the same set or of the same list is refused with a message; the other workstations
// go on reading the set and the list. Released by release() or by the destructor.
class CalculationLock {
public:
    explicit CalculationLock(store::Session& session) : m_session(session) {}
    ~CalculationLock() { release(); }
    CalculationLock(const CalculationLock&) = delete;
    CalculationLock& operator=(const CalculationLock&) = delete;

    // True when both are held; false after a message naming what another workstation holds.
    bool acquire(int year, int month, const QString& symbol);
    void release();

private:
    store::Session& m_session;
    bool m_set = false;
    std::uint32_t m_header = 0;
};

} // namespace zep::payroll
