#include "shell/ui/caption_width.h"

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

namespace zep {

void keepCaptionWhole(QWidget* window)
{
    // Title bars draw the caption in a bold font near the window's own; the frame's icon, its
    // three buttons and their margins take a few lines' height, and window managers differ,
    // so the room is generous.
    QFont bold = window->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int needed = metrics.horizontalAdvance(window->windowTitle()) * 6 / 5 + 8 * metrics.height();
    window->setMinimumWidth(std::max(window->minimumWidth(), needed));
}

} // namespace zep
