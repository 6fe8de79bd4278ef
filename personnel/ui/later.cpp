/*
 * Keeps one MainZepTargets, built on first call, and forwards notices to not_yet.
 */
#include "personnel/ui/later.h"

#include "shell/ui/not_yet.h"

namespace zep {

MainZepTargets& mainZepTargets()
{
    static MainZepTargets targets;
    return targets;
}

void notThereYet(const QString& what)
{
    not_yet(what);
}

} // namespace zep
