#pragma once

#include "shared/schema/tables.h"
#include "shared/store/cdx_index.h"
#include "shared/store/session.h"
#include "shared/store/table.h"
#include "testsupport/data_folder.h"

#include <QString>

#include <gtest/gtest.h>

#include <initializer_list>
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


} // namespace zep::personnel::testing
