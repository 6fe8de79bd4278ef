#pragma once

#include <QString>
#include <QTemporaryDir>

namespace zep::testing {

// A fresh data folder in a temporary folder, removed with the object: the container ZEP.DBC
// with all 52 tables (empty) and their 77 tags, and VERSION.MEM, exactly as structure
// verification leaves a new folder. The first one of a test binary is built by verification;
// the later ones are copies of it, so that each test starts from a folder of its own cheaply.
//
// Building leaves the caller's world as it was: the public variables, the dialog port in
// force (the verification's wait windows are not recorded there) and whether the global error
// handler is installed.
class DataFolder {
public:
    DataFolder();

    // False when the folder could not be built or copied (the reason is in error()).
    bool isValid() const { return m_ok; }
    const QString& error() const { return m_error; }

    QString path() const { return m_dir.path(); }
    // A file of the folder (the name as given).
    QString file(const QString& name) const;
    std::string filePath(const std::string& name) const;

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
    QString m_error;
};

// Builds a data folder into `folder` (created when missing) by structure verification, with
// the same care for the caller's world as DataFolder. True when the verification ended clean.
bool buildDataFolderAt(const QString& folder);

} // namespace zep::testing
