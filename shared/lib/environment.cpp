#include "shared/lib/environment.h"

#include "shared/lib/pubvars.h"

#include <algorithm>

namespace zep {

namespace {
Environment& env()
{
    static Environment e;
    return e;
}
} // namespace

const Environment& environment()
{
    return env();
}

void setDecimals(int decimals)
{
    env().decimals = std::max(decimals, 7);
}

void all_sets()
{
    Environment& e = env();
    e.statusBar = true;
    e.clockInStatusBar = true;
    e.hours24 = true;
    // Year, month, day with the century and "." between them: keys and text slicing
    // everywhere rely on dates reading yyyy.mm.dd.
    e.century = true;
    e.dateMark = u'.';
    e.dateFormat = QStringLiteral("yyyy.MM.dd");
    e.safety = false;
    e.exclusive = false;
    e.confirm = true;
    e.deletedHidden = true;
    e.multiLocks = true;
    e.oneSessionForAll = true;
    e.askForCodePage = false;
    e.codePage = 1250;
    e.resourceFile = false;
    e.talk = false;
    e.queryProgress = false;
    pub().declare(QStringLiteral("err_info"), QString());
}

} // namespace zep
