/*
 * Wraps the cursor calls so that a failure is reported with the command and the calling procedure,
 * and comes back as a null pointer or false. A walk takes its cursor from areaCursor, finds the
 * first record with seekOn and loops with skipOn; positionOf before it and restorePosition after
 * it put the record back.
 */
#include "personnel/table_walk.h"

#include "shared/lib/conv.h"
#include "shared/lib/errhandle.h"

namespace zep::personnel {

namespace {

QString fileOf(const store::Cursor& cursor)
{
    return QString::fromStdString(cursor.table().path());
}

} // namespace

store::Cursor* areaCursor(store::Session& areas, const char* alias, const char* procedure)
{
    store::Cursor* cursor = areas.cursor(alias);
    if (!cursor)
        reportStatus(store::Status(store::Code::NoSuchAlias, std::string("Alias '") + alias + "' is not found"),
                     QString(), QStringLiteral("SELECT ") + QLatin1String(alias), QLatin1String(procedure));
    return cursor;
}

bool seekOn(store::Cursor& cursor, int tag, const QString& key, const char* procedure)
{
    if (cursor.order() != tag) {
        store::Status s = cursor.setOrder(tag);
        if (!s) {
            reportStatus(s, fileOf(cursor), QStringLiteral("SET ORDER TO %1").arg(tag), QLatin1String(procedure));
            return false;
        }
    }
    store::Result<bool> found = cursor.seek(key.toStdString());
    if (!found) {
        reportStatus(found.status(), fileOf(cursor), QStringLiteral("SEEK ") + key, QLatin1String(procedure));
        return false;
    }
    return *found;
}

bool skipOn(store::Cursor& cursor, const char* procedure)
{
    store::Status s = cursor.skip(1);
    if (!s) {
        reportStatus(s, fileOf(cursor), QStringLiteral("SKIP"), QLatin1String(procedure));
        return false;
    }
    return !cursor.eof();
}

QString dateKey(const QDate& date)
{
    // The blank form is ten characters wide like a written date, so key parts that follow keep
    // their place.
    return date.isValid() ? dtoc(date) : QStringLiteral("    .  .  ");
}

Position positionOf(const store::Cursor& cursor)
{
    return Position{cursor.recno(), cursor.eof()};
}

void restorePosition(store::Cursor& cursor, const Position& position)
{
    // A cursor remembered at its end is left where it now stands. The order is not part of the
    // position, so a tag set by seekOn stays.
    if (!position.atEnd)
        cursor.go(position.recno);
}

} // namespace zep::personnel
