/*
 * Fills two entries of the suite's hook table, so that shared code can open these windows by
 * calling the hooks.
 */
#include "tools/ui/tools_targets.h"

#include "shared/lib/suite_launchers.h"
#include "tools/ui/com_line.h"
#include "tools/ui/ustaw_druk.h"

namespace zep {

void installToolsTargets()
{
    suiteHooks().com_line = &open_com_line;
    suiteHooks().ustaw_druk = &open_ustaw_druk;
}

} // namespace zep
