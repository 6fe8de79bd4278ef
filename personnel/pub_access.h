#pragma once

#include "shared/lib/pubvars.h"

#include <QString>

// Reading and writing the public variables that the personnel windows and procedures share,
// forgiving while the start-up has not declared them (tests, windows opened early): a
// variable that is not declared, or holds another type, reads as the fallback; writing one
// declares it.

namespace zep::personnel {

QString pubText(const QString& name, const QString& fallback = QString());
double pubNumber(const QString& name, double fallback = 0);
void putPub(const QString& name, const PubValue& value);

// The name of a day type's variable: the prefix and the type in three digits ("d_kt001").
QString dayTypeVar(const char* prefix, int type);

} // namespace zep::personnel
