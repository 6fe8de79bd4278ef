#pragma once

#include "shared/store/cursor.h"
#include "shared/store/value.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <string_view>

// Reading and writing the fields of the current record in the program's own types. A field
// that cannot be read (no such field, a damaged memo) reads as empty text, 0 or the empty
// date; the writers hand back the store's status for the caller to look at.

namespace zep {

QString textOf(store::Cursor& cursor, std::string_view field);  // as stored, padded
QString trimmedOf(store::Cursor& cursor, std::string_view field);
// As stored, without the blanks that pad it at the right.
QString rightTrimmedOf(store::Cursor& cursor, std::string_view field);
double numberOf(store::Cursor& cursor, std::string_view field); // blank reads as 0
QDate dateOf(store::Cursor& cursor, std::string_view field);    // a null QDate when empty
QDateTime dateTimeOf(store::Cursor& cursor, std::string_view field);

store::Date toStoreDate(const QDate& date);   // a null QDate gives the empty date
QDate fromStoreDate(const store::Date& date);
store::DateTime toStoreDateTime(const QDateTime& dt);
QDateTime fromStoreDateTime(const store::DateTime& dt);

// The table's file lock, tried for about a second: other workstations hold it only for the few
// writes of their own new record. False when it was not obtained.
bool lockTableBriefly(store::Cursor& cursor);

// Hands a failed write to the global handler, naming the table's file; true when the write
// succeeded.
bool written(const store::Status& status, const store::Cursor& cursor);

// The date-time as the program shows it: yyyy.mm.dd hh:mm:ss; empty text when it is empty.
QString dateTimeText(const QDateTime& dt);

} // namespace zep
