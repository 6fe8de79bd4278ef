// A data folder that make_data builds for one benchmark, with chosen tables open under their
// shared aliases and their structural indexes, as a workstation has them.
#pragma once

#include "bench_common.h"

#include "shared/store/cdx_index.h"
#include "shared/store/session.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace zep::bench {

struct MadeFolder {
    QTemporaryDir dir;
    store::Session session;

    // make_data with `arguments` after the folder (the employees, and the year whose lists are
    // closed); then each (table file, alias) opened shared.
    MadeFolder(const QStringList& arguments, const std::vector<std::pair<const char*, const char*>>& tables)
    {
        if (QProcess::execute(QStringLiteral(ZEP_MAKE_DATA), QStringList{dir.path()} + arguments) != 0) {
            std::fprintf(stderr, "make_data failed\n");
            std::abort();
        }
        for (const auto& [file, alias] : tables) {
            store::AreaOptions options;
            options.alias = alias;
            auto area = session.open(dir.filePath(QString::fromLatin1(file) + ".DBF").toStdString(), options);
            check(area.status());
            check(store::attachStructuralIndex(session.cursor(alias)->table()));
        }
    }
};

} // namespace zep::bench
