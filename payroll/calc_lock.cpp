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
    store::Cursor* alg = m_session.cursor("ALG");
    if (!alg) {
        refuse(QStringLiteral("Brak otwartego zestawu algorytmów..."));
        return false;
    }
    store::Status s = alg->lockFile();
    if (!s) {
        if (s.code() == store::Code::FileLocked || s.code() == store::Code::RecordLocked)
            refuse(QStringLiteral("Na innym stanowisku trwa naliczanie z tym zestawem algorytmów - spróbuj ponownie później..."));
        else
            reportStatus(s, QString::fromStdString(alg->table().path()));
        return false;
    }
    m_set = true;

    store::Cursor* lst = m_session.cursor("LST");
    if (!lst)
        return true;
    if (!lst->setOrder(1))
        return true;
    const QString key = str(year, 4) + str(month, 2) + symbol.leftJustified(4, u' ', true);
    store::Result<bool> found = lst->seek(key.toStdString(), true);
    if (!found || !*found)
        return true; // a new list: its header is made under the set's hold
    s = lst->lockRecord();
    if (!s) {
        release();
        if (s.code() == store::Code::RecordLocked || s.code() == store::Code::FileLocked)
            refuse(QStringLiteral("Ta lista płac jest właśnie naliczana na innym stanowisku - spróbuj ponownie później..."));
        else
            reportStatus(s, QString::fromStdString(lst->table().path()));
        return false;
    }
    m_header = lst->recno();
    return true;
}

void CalculationLock::release()
{
    if (m_header != 0) {
        if (store::Cursor* lst = m_session.cursor("LST"))
            (void)lst->table().unlockRecord(m_header);
        m_header = 0;
    }
    if (m_set) {
        if (store::Cursor* alg = m_session.cursor("ALG"))
            (void)alg->unlockFile();
        m_set = false;
    }
}

} // namespace zep::payroll
