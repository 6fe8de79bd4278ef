#pragma once

#include "shared/store/cursor.h"
#include "shared/store/session.h"

#include <QDate>
#include <QString>

// Small steps over the shared work areas for the procedures that read several tables by
// their tags. A failing step (no such alias, no index, a damaged file) is told to the global
// handler with the procedure's name, and reads as "nothing there", so that the procedures go
// on with what they have.

namespace zep::personnel {

// The cursor of `alias`, or nullptr after telling the handler.
store::Cursor* areaCursor(store::Session& areas, const char* alias, const char* procedure);

// Puts `cursor` on `tag` and stands on the first visible record whose key begins with `key`.
// False (at the end of the table) when there is none or the step failed.
bool seekOn(store::Cursor& cursor, int tag, const QString& key, const char* procedure);

// Moves to the next visible record; false at the end of the table or when the step failed.
bool skipOn(store::Cursor& cursor, const char* procedure);

// The empty date as the index's key expressions write it ("    .  .  "), else yyyy.mm.dd.
QString dateKey(const QDate& date);

// Where a cursor stands, to be put back: the record number, or the end of the table.
struct Position {
    std::uint32_t recno = 0;
    bool atEnd = true;
};
Position positionOf(const store::Cursor& cursor);
void restorePosition(store::Cursor& cursor, const Position& position);

} // namespace zep::personnel
