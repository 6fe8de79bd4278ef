#pragma once

#include "shared/lib/table_access.h"
#include "shared/store/cdx_index.h"
#include "shared/store/table.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace zep::testing {

// A free table of the calling program (a table no container knows), made in `folder` with
// `fields` and, when `tags` are given, a compound index with them; opened shared under
// `alias` in the program's work areas.
inline void openFreeTable(const QString& folder, const QString& alias, const std::vector<store::FieldDesc>& fields,
                          const std::vector<store::IndexTagDef>& tags = {})
{
    const QDir dir(folder);
    const std::string dbf = dir.filePath(alias + QStringLiteral(".DBF")).toStdString();
    store::TableSpec tableDef;
    tableDef.fields = fields;
    ASSERT_TRUE(store::Table::create(dbf, tableDef));
    QStringList indexes;
    if (!tags.empty()) {
        const std::string cdx = dir.filePath(alias + QStringLiteral(".CDX")).toStdString();
        auto table = store::Table::open(dbf);
        ASSERT_TRUE(table);
        auto index = store::CdxIndex::create(cdx, (*table)->fields());
        ASSERT_TRUE(index);
        for (const auto& t : tags)
            ASSERT_TRUE((*index)->addTag(t, 0, {}));
        indexes << QString::fromStdString(cdx);
    }
    ASSERT_TRUE(open_dbf(dir.filePath(alias + QStringLiteral(".DBF")), QStringLiteral("S"), alias, indexes));
}

// Appends a record to the table open under `alias` with the given field values.
inline void appendTo(const char* alias, std::initializer_list<std::pair<const char*, store::Value>> fields)
{
    store::Cursor* c = workAreas().cursor(alias);
    ASSERT_NE(c, nullptr) << alias;
    ASSERT_TRUE(c->appendBlank());
    for (const auto& [name, value] : fields)
        ASSERT_TRUE(c->replace(name, value)) << name;
}

} // namespace zep::testing
