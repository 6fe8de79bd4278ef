/*
 * Takes two holds in a fixed order, the payroll list and then a file lock on the algorithm table.
 * A failure at the second step gives back the first, so a run starts with both or with neither.
 */
#include "payroll/calc_lock.h"

#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"

namespace zep::payroll {

namespace {

void refuse(const QString& text)
{
    dialogs().message(text, QStringLiteral("Przykro mi..."), 48, 0);
}

} // namespace

bool CalculationLock::acquire(int year, int month, const QString& symbol)
{
    release();
    // The list first: a refused user hears that the list is being calculated, whatever the set.
    if (!m_list.take(year, month, symbol, ListHold::Work::Calculation))
        return false;
    store::Cursor* alg = m_session.cursor("ALG");
    if (!alg) {
        refuse(QStringLiteral("Brak otwartego zestawu algorytmów..."));
        release();
        return false;
    }
    store::Status s = alg->lockFile();
    if (!s) {
        // A lock held elsewhere gets its own wording; other failures are reported with their
        // status and the table's path.
        if (s.code() == store::Code::FileLocked || s.code() == store::Code::RecordLocked)
            refuse(QStringLiteral("Na innym stanowisku trwa naliczanie z tym zestawem algorytmów - spróbuj ponownie później..."));
        else
            reportStatus(s, QString::fromStdString(alg->table().path()));
        release();
        return false;
    }
    m_set = true;
    return true;
}

void CalculationLock::release()
{
    m_list.release();
    // m_set is true only after lockFile() succeeded, so a refused acquire() does not unlock what
    // it never locked.
    if (m_set) {
        if (store::Cursor* alg = m_session.cursor("ALG"))
            (void)alg->unlockFile();
        m_set = false;
    }
}

} // namespace zep::payroll
