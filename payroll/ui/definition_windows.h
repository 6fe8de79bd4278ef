#pragma once

#include <QString>

class QWidget;

// How the payroll lists window and the list preparation open the definition windows.

namespace zep::payroll {

// Modeless, one instance each under the handles skl_obj, alg_obj and par_obj: an open window
// only takes the focus (a set window showing a set no longer open goes over to the open one).
// Opened while a modal window is open (the list preparation's "?" buttons), the window is
// that window's own, so that it can be used meanwhile; one left open elsewhere, which the
// modal window would block, is closed and opened anew there. The window is given back.
QWidget* open_def_skl();
QWidget* open_def_alg();
QWidget* open_def_par();
// Closes those three when open (before a list preparation).
void close_definition_windows();
// Modal: the individual values of a component template's "D" components for an employee
// template.
void open_def_ind(const QString& componentTemplate, const QString& employeeTemplate);

} // namespace zep::payroll
