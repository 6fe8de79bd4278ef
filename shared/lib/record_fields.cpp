/*
 * Turns fields of a cursor's current record into Qt values, and Qt dates into the store's own and
 * back. Each basic reader asks the cursor for the value, checks that the read succeeded and that
 * the kind is the expected one, and otherwise gives the empty value of its type. A caller
 * therefore cannot tell a blank field from a failed read or a field of another type. Two further
 * helpers take the table lock with retries and pass failed writes on to be reported.
 */
#include "shared/lib/record_fields.h"

#include "shared/lib/errhandle.h"

#include <chrono>
#include <thread>

namespace zep {

QString textOf(store::Cursor& cursor, std::string_view field)
{
    store::Result<store::Value> v = cursor.get(field);
    if (!v || v->kind() != store::Value::Kind::Text)
        return QString();
    return QString::fromStdString(v->text());
}

QString trimmedOf(store::Cursor& cursor, std::string_view field)
{
    return textOf(cursor, field).trimmed();
}

QString rightTrimmedOf(store::Cursor& cursor, std::string_view field)
{
    const QString text = textOf(cursor, field);
    // Only the right end is cut: "  AB  " gives "  AB", where trimmed() would give "AB".
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).isSpace())
        --n;
    return text.left(n);
}

double numberOf(store::Cursor& cursor, std::string_view field)
{
    store::Result<store::Value> v = cursor.get(field);
    if (!v || v->kind() != store::Value::Kind::Number)
        return 0.0;
    return v->number();
}

QDate dateOf(store::Cursor& cursor, std::string_view field)
{
    store::Result<store::Value> v = cursor.get(field);
    if (!v || v->kind() != store::Value::Kind::Date)
        return QDate();
    return fromStoreDate(v->date());
}

QDateTime dateTimeOf(store::Cursor& cursor, std::string_view field)
{
    store::Result<store::Value> v = cursor.get(field);
    if (!v || v->kind() != store::Value::Kind::DateTime)
        return QDateTime();
    return fromStoreDateTime(v->dateTime());
}

store::Date toStoreDate(const QDate& date)
{
    if (!date.isValid())
        return store::Date{};
    return store::Date{date.year(), date.month(), date.day()};
}

QDate fromStoreDate(const store::Date& date)
{
    if (date.isEmpty())
        return QDate();
    return QDate(date.year, date.month, date.day);
}

store::DateTime toStoreDateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return store::DateTime{};
    // The time is kept as milliseconds since midnight, so 01:00:00 becomes 3600000. The date and
    // time are taken as dt shows them; its time zone is not stored.
    return store::DateTime{toStoreDate(dt.date()), dt.time().msecsSinceStartOfDay()};
}

QDateTime fromStoreDateTime(const store::DateTime& dt)
{
    if (dt.isEmpty())
        return QDateTime();
    // A wall-clock value: held as UTC so that every clock time exists.
    return QDateTime(fromStoreDate(dt.date), QTime::fromMSecsSinceStartOfDay(dt.millis),
                     Qt::UTC);
}

QString dateTimeText(const QDateTime& dt)
{
    if (!dt.isValid())
        return QString();
    return dt.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"));
}

bool lockTableBriefly(store::Cursor& cursor)
{
    using namespace std::chrono_literals;
    // 40 attempts with a pause of 25 ms after each make up about one second. Only FileLocked is
    // worth another attempt; a different failure would not pass by waiting and ends the loop at
    // once.
    for (int attempt = 0; attempt < 40; ++attempt) {
        store::Status s = cursor.lockFile();
        if (s)
            return true;
        if (s.code() != store::Code::FileLocked)
            return false;
        std::this_thread::sleep_for(25ms);
    }
    return false;
}

bool written(const store::Status& status, const store::Cursor& cursor)
{
    if (status)
        return true;
    reportStatus(status, QString::fromStdString(cursor.table().path()));
    return false;
}

} // namespace zep
