/*
 * Makes sum_rok callable by name from formulas and lets a calculation choose which work areas it
 * reads. FormulaAreas sets a shared pointer and restores the outer one when it ends, so scopes
 * have to nest; with none alive, sumRok reads the program's own areas.
 */
#include "payroll/formula_functions.h"

#include "payroll/formula.h"
#include "personnel/year_sums.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/table_access.h"

namespace zep::payroll {

namespace {

store::Session* evaluating = nullptr;

std::optional<Decimal> sumRok(const std::vector<Decimal>& a)
{
    const std::optional<std::int64_t> component = a[0].toInt64();
    // A component outside 0..999, such as 1000, gives zero and not a fault.
    if (!component || *component < 0 || *component > 999)
        return Decimal();
    for (const char* name : {"akt_rok", "akt_mies", "akt_list", "akt_prac"})
        if (!pub().declared(QString::fromLatin1(name)))
            return Decimal(); // no calculation context
    store::Session& areas = evaluating ? *evaluating : workAreas();
    return Decimal::fromDouble(
        personnel::sum_rok(areas, personnel::ListContext::fromPublic(), int(*component)));
}

} // namespace

void registerProgramFunctions()
{
    static const bool once = [] {
        registerFormulaFunction(QStringLiteral("sum_rok"), {1, sumRok});
        return true;
    }();
    (void)once;
}

FormulaAreas::FormulaAreas(store::Session& areas) : m_outer(evaluating)
{
    evaluating = &areas;
}

FormulaAreas::~FormulaAreas()
{
    evaluating = m_outer;
}

} // namespace zep::payroll
