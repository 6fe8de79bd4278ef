#include "payroll/ui/definition_windows.h"

#include "payroll/ui/def_alg.h"
#include "payroll/ui/def_ind.h"
#include "payroll/ui/def_skl.h"

#include <QApplication>

namespace zep::payroll {

namespace {

bool under(const QWidget* window, const QWidget* owner)
{
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (w == owner)
            return true;
    return false;
}

template <typename Window> QWidget* openOnce(const char* handle)
{
    const QString name = QString::fromLatin1(handle);
    // Opened from a modal window (the list preparation), the window belongs to it, so that it
    // can be used while that window is open.
    QWidget* modal = QApplication::activeModalWidget();
    if (QWidget* open = handles().window(name)) {
        if (!modal || under(open, modal)) {
            if (auto* set = qobject_cast<SetWindow*>(open))
                set->followOpenSet();
            (void)handles().focus(name);
            return open;
        }
        // Blocked by the modal window: opened anew above it.
        open->close();
    }
    auto* window = new Window(workAreas(), modal);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setHandle(name);
    window->show();
    return window;
}

} // namespace

QWidget* open_def_skl() { return openOnce<def_skl>("skl_obj"); }
QWidget* open_def_alg() { return openOnce<def_alg>("alg_obj"); }
QWidget* open_def_par() { return openOnce<def_par>("par_obj"); }

void close_definition_windows()
{
    for (const char* handle : {"skl_obj", "alg_obj", "par_obj"})
        if (QWidget* w = handles().window(QString::fromLatin1(handle)))
            w->close();
}

void open_def_ind(const QString& componentTemplate, const QString& employeeTemplate)
{
    def_ind window(componentTemplate, employeeTemplate);
    window.exec();
}

} // namespace zep::payroll
