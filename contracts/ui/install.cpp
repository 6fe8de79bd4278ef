/*
 * Registers a callback, so workAreas() is asked at each opening, not at installation.
 */
#include "contracts/ui/install.h"

#include "contracts/ui/um_zlec.h"
#include "personnel/ui/later.h"
#include "shared/lib/table_access.h"

namespace zep::contracts {

void installContractTargets()
{
    mainZepTargets().um_zlec = [] { um_zlec::run(workAreas()); };
}

} // namespace zep::contracts
