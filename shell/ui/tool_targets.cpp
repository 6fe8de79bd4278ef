/*
 * Creates the single shared set of tool windows on first call.
 */
#include "shell/ui/tool_targets.h"

namespace zep {

ShellToolTargets& shellToolTargets()
{
    static ShellToolTargets targets;
    return targets;
}

} // namespace zep
