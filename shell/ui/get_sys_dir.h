#pragma once

#include "shared/ui/zep_window.h"

class QLineEdit;

namespace zep {

// The data-folder dialog "Parametry początkowe" (modal). `folder` is where WIN_ZEP.MEM is
// written on "Gotowe" (empty: the current folder); the field proposes `sys_dir`, else the
// subfolder "dane" of `folder`. With `readOnly` the field cannot be edited.
class get_sys_dir final : public ZepWindow {
    Q_OBJECT
public:
    explicit get_sys_dir(const QString& folder, bool readOnly = false, QWidget* parent = nullptr);

    // True after "Gotowe": `sys_dir` then holds the field's text and WIN_ZEP.MEM is written.
    bool confirmed() const { return m_confirmed; }
    QString fieldText() const;

    // The file that "Gotowe" writes.
    QString memPath() const;

private:
    void browse();
    void confirm();

    QString m_folder;
    QLineEdit* m_field = nullptr;
    bool m_confirmed = false;
};

// The settings file `name` inside `folder` (empty: the current folder), whatever the case of
// its name on disk.
QString fileInFolder(const QString& folder, const QString& name);

} // namespace zep
