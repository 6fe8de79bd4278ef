#pragma once

#include "shared/schema/tables.h"
#include "shared/store/cdx_index.h"
#include "shared/store/session.h"
#include "shared/store/table.h"
#include "testsupport/data_folder.h"

#include <QString>

#include <gtest/gtest.h>

#include <initializer_list>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <utility>

namespace zep::personnel::testing {

// A fresh data folder as structure verification makes it, with the tables a test needs
// opened shared under their aliases in a session of its own.
class DataFolder {
public:
    DataFolder() { EXPECT_TRUE(m_folder.isValid()) << m_folder.error().toStdString(); }

    std::string file(const std::string& name) const { return m_folder.filePath(name); }
    QString path() const { return m_folder.path(); }
    store::Session& session() { return m_session; }

    // Opens table `name` of the folder under its alias (or `alias`).
    store::Cursor& add(const std::string& name, std::string alias = {})
    {
        const schema::TableDef* def = schema::findTable(name);
        EXPECT_NE(def, nullptr) << name;
        return open(name, alias.empty() ? def->alias : alias);
    }

    // Opens an existing table of the folder once more under `alias` (a second workstation's
    // view needs a session of its own: see openElsewhere).
    store::Cursor& open(const std::string& name, const std::string& alias)
    {
        store::AreaOptions options;
        options.alias = alias;
        auto area = m_session.open(file(name + ".DBF"), options);
        EXPECT_TRUE(area) << area.status().message();
        store::Cursor* cursor = m_session.cursor(alias);
        EXPECT_TRUE(store::attachStructuralIndex(cursor->table()));
        return *cursor;
    }

private:
    zep::testing::DataFolder m_folder;
    store::Session m_session;
};

// Appends a record with the given fields.
inline void addRecord(store::Cursor& cursor,
                      std::initializer_list<std::pair<const char*, store::Value>> fields)
{
    ASSERT_TRUE(cursor.appendBlank());
    for (const auto& [name, value] : fields) {
        store::Status s = cursor.replace(name, value);
        ASSERT_TRUE(s) << name << ": " << s.message();
    }
}

// Another workstation: a process of its own that opens `path` and holds the table's file lock
// until the object goes away. held() tells whether it got the lock.
class LockedElsewhere {
public:
    explicit LockedElsewhere(const std::string& path)
    {
        if (::pipe(m_toChild) != 0 || ::pipe(m_toParent) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            auto table = store::Table::open(path);
            char c = table && (*table)->lockFile() ? 'L' : 'E';
            (void)!::write(m_toParent[1], &c, 1);
            (void)!::read(m_toChild[0], &c, 1);
            ::_exit(0);
        }
        char got = 0;
        m_held = m_pid > 0 && ::read(m_toParent[0], &got, 1) == 1 && got == 'L';
    }
    ~LockedElsewhere() { release(); }
    LockedElsewhere(const LockedElsewhere&) = delete;
    LockedElsewhere& operator=(const LockedElsewhere&) = delete;

    bool held() const { return m_held; }
    // The other workstation lets go of the table and ends.
    void release()
    {
        if (m_pid <= 0)
            return;
        const char go = 'G';
        (void)!::write(m_toChild[1], &go, 1);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        for (int fd : {m_toChild[0], m_toChild[1], m_toParent[0], m_toParent[1]})
            ::close(fd);
        m_pid = -1;
        m_held = false;
    }

private:
    int m_toChild[2] = {-1, -1};
    int m_toParent[2] = {-1, -1};
    pid_t m_pid = -1;
    bool m_held = false;
};

} // namespace zep::personnel::testing
