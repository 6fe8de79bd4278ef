/*
 * Gives each test its own temporary data folder by copying the files of a template that is built
 * once per process. Building changes program-wide state, so that state is saved before and put
 * back after; a failure ends up as an error text in the object.
 */
#include "testsupport/data_folder.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/pubvars.h"
#include "shared/maintenance/maintenance.h"

#include <QDir>
#include <QFile>


namespace zep::testing {

namespace {

// The template every DataFolder copies; built once per test binary.
struct Template {
    QTemporaryDir dir;
    bool ok = false;
};

Template& builtTemplate()
{
    static Template t;
    // The static initialiser runs once, so a failed build is remembered and not tried again by
    // later folders.
    static const bool built = [] {
        t.ok = t.dir.isValid() && buildDataFolderAt(t.dir.path());
        return true;
    }();
    (void)built;
    return t;
}

} // namespace

bool buildDataFolderAt(const QString& folder)
{
    const PublicVars saved = pub();
    const bool handlerWasInstalled = errHandleInstalled();
    DialogPort* port = &dialogs();
    ScriptedDialogs quiet;
    setDialogs(&quiet);

    const bool ok = buildDataFolder(folder);

    // The scripted dialogs are a local object, so the former port must be back before this
    // function returns.
    setDialogs(port);
    if (!handlerWasInstalled)
        removeErrHandle();
    pub() = saved;
    return ok;
}

DataFolder::DataFolder()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: ") + m_dir.errorString();
        return;
    }
    Template& t = builtTemplate();
    if (!t.ok) {
        m_error = QStringLiteral("structure verification of a new data folder did not end clean");
        return;
    }
    const QDir from(t.dir.path());
    // Only files directly in the template folder are copied, not subfolders.
    for (const QString& name : from.entryList(QDir::Files)) {
        if (!QFile::copy(from.filePath(name), QDir(m_dir.path()).filePath(name))) {
            m_error = QStringLiteral("cannot copy ") + name;
            return;
        }
    }
    m_ok = true;
}

QString DataFolder::file(const QString& name) const
{
    return QDir(m_dir.path()).filePath(name);
}

std::string DataFolder::filePath(const std::string& name) const
{
    return file(QString::fromStdString(name)).toStdString();
}

} // namespace zep::testing
