#pragma once

#include "shared/lib/pubvars.h"
#include "shared/lib/table_access.h"
#include "shared/schema/tables.h"
#include "shared/schema/tags.h"
#include "shared/store/cdx_index.h"
#include "shared/store/dbc.h"
#include "shared/store/session.h"
#include "shared/store/table.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zep::testing
{

// A container `name` in `folder` with the tables named (every table of the schema when
// `names` is empty), each empty, with its structural index and every tag of its definition.
inline void makeDataFolder(const QString& folder, const std::vector<std::string>& names = {},
                           const std::string& name = "ZEP")
{
    QDir().mkpath(folder);
    const std::string dbc = (folder + QLatin1Char('/')).toStdString() + name;
    ASSERT_TRUE(store::Database::create(dbc, true));
    auto db = store::Database::open(dbc);
    ASSERT_TRUE(db) << db.status().message();
    for (const schema::TableDef& def : schema::tables()) {
        if (!names.empty() && std::find(names.begin(), names.end(), def.name) == names.end())
            continue;
        std::vector<store::IndexTagDef> tags;
        for (const schema::TagDef* tag : schema::tagsOf(def.name))
            tags.push_back({tag->tag, tag->key, tag->forExpression, tag->descending});
        const store::Status s = (*db)->addTable(def.name, def.layout(), tags, true);
        ASSERT_TRUE(s) << def.name << ": " << s.message();
    }
}

// A data folder in a temporary folder, made the current folder (as the start-up makes it);
// the program's work areas and containers are closed and the folder left at the end.
class DataFolderScope
{
public:
    explicit DataFolderScope(const std::vector<std::string>& names = {})
        : m_old(QDir::currentPath())
    {
        // What the start-up declares before any table is opened.
        pub().declare(QStringLiteral("glob_open"), QStringLiteral("NOSELECT"));
        pub().declare(QStringLiteral("glob_err"), true);
        pub().declare(QStringLiteral("glob_elp"), 0.0);
        pub().declare(QStringLiteral("err_info"), QString());
        pub().declare(QStringLiteral("rep_this"), false);
        makeDataFolder(data, names);
        QDir::setCurrent(data);
    }
    ~DataFolderScope()
    {
        (void)workAreas().closeAll();
        databases().closeAll();
        QDir::setCurrent(m_old);
    }
    QString path(const QString& name) const { return tmp.path() + QLatin1Char('/') + name; }

    QTemporaryDir tmp;
    QString data = tmp.path() + QStringLiteral("/dane");

private:
    QString m_old;
};

// Appends a user to the open alias KODY.
inline void addUser(const std::string& kod, const std::string& password,
                    const std::string& rights = "D", const std::string& imie = "Jan",
                    const std::string& nazwisko = "Kowalski")
{
    store::Cursor* c = workAreas().cursor("KODY");
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->appendBlank());
    ASSERT_TRUE(c->replace("KOD", kod));
    ASSERT_TRUE(c->replace("IMIE", imie));
    ASSERT_TRUE(c->replace("NAZWISKO", nazwisko));
    ASSERT_TRUE(c->replace("PASWORD", password));
    ASSERT_TRUE(c->replace("ACC_MOD", rights));
    ASSERT_TRUE(c->flush());
}

// A text field of the user `kod` (read through a cursor of its own).
inline std::string userField(const std::string& kod, const char* field)
{
    store::Cursor c(workAreas().cursor("KODY")->sharedTable());
    for (c.goTop(); !c.eof(); c.skip()) {
        auto k = c.get("KOD");
        if (k && k->text().substr(0, kod.size()) == kod &&
            k->text().find_first_not_of(' ', kod.size()) == std::string::npos) {
            auto v = c.get(field);
            return v && v->kind() == store::Value::Kind::Text ? v->text() : std::string();
        }
    }
    return "<no user>";
}

} // namespace zep::testing
