#include "payroll/ui/definition_windows.h"

#include "payroll/ui/def_alg.h"
#include "payroll/ui/def_ind.h"
#include "payroll/ui/def_skl.h"

namespace zep::payroll {

namespace {

template <typename Window> QWidget* openOnce(const char* handle)
{
    const QString name = QString::fromLatin1(handle);
    if (handles().focus(name))
        return handles().window(name);
    auto* window = new Window();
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
