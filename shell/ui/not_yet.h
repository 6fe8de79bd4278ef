#pragma once

#include <QString>

namespace zep {

// The short notice for a menu item whose window is not in this build yet: `what` names it.
// Shown through the dialog port; it closes by itself.
void not_yet(const QString& what);

} // namespace zep
