#include "shell/ui/caption_width.h"

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

namespace zep {

void keepCaptionWhole(QWidget* window)
{
    // Title bars draw the caption in the bold form of the window's font; the frame's icon and
    // its three buttons take about a line's height each, with a margin on either side.
    QFont bold = window->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int needed = metrics.horizontalAdvance(window->windowTitle()) + 6 * metrics.height();
    window->setMinimumWidth(std::max(window->minimumWidth(), needed));
}

} // namespace zep
