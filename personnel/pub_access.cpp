/*
 * Reads public variables with a check of presence and type, and declares them on a first write.
 */
#include "personnel/pub_access.h"

#include "shared/lib/conv.h"

namespace zep::personnel {

QString pubText(const QString& name, const QString& fallback)
{
    const PubValue* v = pub().find(name);
    // The type is checked first because std::get throws when the variant holds another
    // alternative.
    return v && typeOf(*v) == PubType::Text ? std::get<QString>(*v) : fallback;
}

double pubNumber(const QString& name, double fallback)
{
    const PubValue* v = pub().find(name);
    return v && typeOf(*v) == PubType::Number ? std::get<double>(*v) : fallback;
}

void putPub(const QString& name, const PubValue& value)
{
    if (!pub().set(name, value))
        pub().declare(name, value);
}

QString dayTypeVar(const char* prefix, int type)
{
    return QLatin1String(prefix) + strzero(type, 3);
}

} // namespace zep::personnel
