#include "shared/ui/caption_width.h"

#include <QFontMetrics>
#include <QScreen>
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
    int needed = metrics.horizontalAdvance(window->windowTitle()) * 6 / 5 + 8 * metrics.height();
    // Never wider than the screen: a caption longer than that is cut rather than the window.
    if (const QScreen* s = window->screen())
        needed = std::min(needed, s->availableGeometry().width() - 2 * metrics.height());
    window->setMinimumWidth(std::max(window->minimumWidth(), needed));
}

} // namespace zep
