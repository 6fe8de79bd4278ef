/*
 * Checks how a failure status of the table engine becomes a Polish message for the user. The code
 * picks the sentence, and details such as field, record, number, width and file are taken out of
 * the engine's English message and put in brackets. Some statuses come from real engine calls and
 * others are built here, so a change in the wording of those engine messages can break the
 * translation.
 */
#include "shared/lib/status_text.h"

#include "shared/store/codepage.h"
#include "shared/store/table.h"
#include "shared/store/value.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zep;

namespace {

// The texts of failures as the engine gives them: Polish, with what the message names.
TEST(StatusText, EngineFailuresInPolish)
{
    QTemporaryDir dir;
    const std::string missing = dir.filePath(QStringLiteral("BRAK.DBF")).toStdString();
    struct Case {
        store::Status status;
        QString text;
    };
    const Case cases[] = {
        {store::formatNumber(9999999999.0, 6, 0).status(),
         QStringLiteral("liczba nie mieści się w polu (liczba 9999999999, szerokość 6)")},
        {store::encode(store::CodePage::Cp1250, "\xE2\x82\xAC\xE2\x98\x83").status(),
         QStringLiteral("znaku nie można zapisać w stronie kodowej tabeli (znak \"☃\")")},
        {store::Table::open(missing).status(),
         QStringLiteral("brak pliku (plik \"") + QString::fromStdString(missing) + QStringLiteral("\")")},
        {store::Status(store::Code::RecordOutOfRange, "record 12 is out of range in \"/d/PRAC.DBF\""),
         QStringLiteral("numer rekordu spoza tabeli (rekord 12, plik \"/d/PRAC.DBF\")")},
        {store::Status(store::Code::NumericOverflow,
                       "field KWOTA of \"/d/LUN.DBF\": the number 123456789 does not fit a field of width 4"),
         QStringLiteral("liczba nie mieści się w polu (pole KWOTA, liczba 123456789, szerokość 4, "
                        "plik \"/d/LUN.DBF\")")},
        {store::Status(store::Code::WriteFailed, "cannot write \"/d/X.DBF\": No space left on device"),
         QStringLiteral("błąd zapisu pliku (plik \"/d/X.DBF\")")},
        {store::Status(store::Code::RecordLocked, "record 3 of \"/d/X.DBF\" is locked"),
         QStringLiteral("rekord jest zablokowany przez innego użytkownika (rekord 3, plik \"/d/X.DBF\")")},
        {store::Status(store::Code::InvalidArgument, "the number is not finite"),
         QStringLiteral("nieprawidłowa wartość")},
        {store::Status(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.message());
        EXPECT_EQ(statusText(c.status).toStdString(), c.text.toStdString());
    }
}

} // namespace
