#pragma once

#include "shared/store/session.h"

// The program's functions that payroll formulas may call by name besides the language's own:
// sum_rok(component), the year's sum of a component for the employee being calculated.

namespace zep::payroll {

// Registers the program's formula functions. The application calls it once at start, so that
// the algorithm window's check knows them before any list has been calculated; calling it
// again changes nothing.
void registerProgramFunctions();

// While it lives, the program's formula functions read the work areas of `areas` (the session
// of the calculation that evaluates the formula) instead of the program's own.
class FormulaAreas {
public:
    explicit FormulaAreas(store::Session& areas);
    ~FormulaAreas();
    FormulaAreas(const FormulaAreas&) = delete;
    FormulaAreas& operator=(const FormulaAreas&) = delete;

private:
    store::Session* m_outer;
};

} // namespace zep::payroll
