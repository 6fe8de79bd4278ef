#pragma once

namespace zep
{

// Sets the main window's hook of the work parameters window ("opcje", "Parametry pracy").
void installWorkParameterTargets();

} // namespace zep
