#include "personnel/ui/rebuild_progress.h"

#include "personnel/day_count.h"

#include <QProgressDialog>

namespace zep {

bool check_days_shown(store::Session& areas, int fromYear, QWidget* parent)
{
    QProgressDialog progress(QStringLiteral("Analiza kartoteki dni wolnych - czekaj..."), QString(), 0, 1, parent);
    progress.setObjectName(QStringLiteral("pr_check_days"));
    progress.setWindowTitle(QStringLiteral("Dni wolne"));
    progress.setCancelButton(nullptr);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500); // a quick rebuild shows nothing
    return personnel::check_days(areas, fromYear, [&progress](int done, int total) {
        if (progress.maximum() != total)
            progress.setMaximum(total);
        // Every group would redraw far too often on a large folder.
        if (done == total || done % 50 == 0)
            progress.setValue(done);
    });
}

} // namespace zep
