#pragma once

class QWidget;

namespace zep {

// Gives `window` a minimum width at which its title bar shows the whole caption (as set now)
// beside the frame's buttons, so a narrow window does not cut its caption short (at most the
// screen's width).
void keepCaptionWhole(QWidget* window);

} // namespace zep
