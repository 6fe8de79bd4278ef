#pragma once

namespace zep::contracts {

// Gives the main window its "Umowy-zlecenia": the contracts register over the program's
// shared tables.
void installContractTargets();

} // namespace zep::contracts
