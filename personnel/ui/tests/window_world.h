#pragma once

#include "shared/lib/pubvars.h"
#include "shell/declare.h"
#include "testsupport/qt_app.h"

#include <QDate>

namespace zep::personnel::testing {

// The world the main window's windows expect after a login: the application, the picker
// results, the login variables of user AB01, the active month March 2017, the work settings
// and the address lines.
inline void declareWindowWorld()
{
    zep::testing::testApp();
    declare_pickers();
    declare_login();
    declare_mm(QDate(2017, 3, 10));
    declare_std();
    declare_addresses();
    pub().set(QStringLiteral("has_user"), QStringLiteral("AB01"));
}

} // namespace zep::personnel::testing
