#pragma once

namespace zep {

// Puts the dictionary windows and the start and end of employment behind the main window's
// buttons, its right-click menu and the card's pickers.
void installPersonnelTargets();

} // namespace zep
