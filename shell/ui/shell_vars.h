#pragma once

#include "shared/lib/paths.h"
#include "shared/lib/pubvars.h"

#include <QDir>

#include <QString>

namespace zep::shell_vars {

// The text of a public variable, or `fallback` while it is not declared (the windows of the
// shell open before, and during, the start-up's declarations).
inline QString text(const QString& name, const QString& fallback = QString())
{
    const PubValue* v = pub().find(name);
    if (!v || typeOf(*v) != PubType::Text)
        return fallback;
    return std::get<QString>(*v);
}

// Sets a public variable, declaring it first when the start-up has not.
inline void put(const QString& name, const PubValue& value)
{
    if (!pub().set(name, value))
        pub().declare(name, value);
}

// The data folder as a local path: `p_main`, the current folder while it is unset.
inline QString dataFolder()
{
    const QString main = text(QStringLiteral("p_main")).trimmed();
    return main.isEmpty() ? QDir::currentPath() : localPath(main);
}

} // namespace zep::shell_vars
