/*
 * Checks the command interpreter by feeding it lines and comparing the success flag and part of
 * the reply, then checks the stored pass phrase and the administrator right. The first test runs
 * one long session on a temporary data folder: employees are added, a table of commands works on
 * them in order, and the file is finally read back through a separate cursor. The second test
 * writes a phrase to a temporary folder and compares candidates with its stored hash.
 */
#include "tools/command_line.h"

#include "shared/lib/suite_launchers.h"
#include "shared/store/cdx_index.h"
#include "testsupport/data_folder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zep {
namespace {

TEST(CommandLanguage, LinesActOnTheTables)
{
    zep::testing::DataFolder folder;
    ASSERT_TRUE(folder.isValid()) << folder.error().toStdString();
    store::Session areas;
    std::vector<QString> opened;
    // The interpreter opens tables through this callback, which notes each table name for the
    // check at the end. It reports success only when both the table and its index could be opened.
    CommandLanguage language(areas, [&](const QString& table, const QString& alias) {
        opened.push_back(table);
        store::AreaOptions options;
        options.alias = alias.toStdString();
        auto area = areas.open(folder.filePath(table.toStdString() + ".DBF"), options);
        return area && store::attachStructuralIndex(areas.current()->table());
    });

    // One command with its expected outcome; the reply only has to contain result.
    struct Step {
        const char* line;
        bool ok;
        const char* result; // a part of the result text
    };
    // The order matters, as each line starts from the state the earlier ones left. SEEK fails
    // until SET ORDER TO prac2 has chosen a tag, and GO 1 puts the replacements on the first
    // record. The failing lines also test that state: after GO 99 is refused, record 1 is still
    // current.
    const Step steps[] = {
        {"GO TOP", false, "Brak otwartej tabeli"},
        {"use ..\\kody", false, "bez folderu"},
        {"USE /etc/passwd", false, "bez folderu"},
        {"USE PRAC ALIAS OSOBY", true, "OSOBY"},
        {"DISPLAY STRUCTURE", true, "NAZWA      C"},
        {"GO BOTTOM", true, "Rekord 3 z 3"},
        {"GO 2", true, "Rekord 2 z 3"},
        {"DISPLAY", true, "NAZWA = Nowak Anna"},
        {"SKIP", true, "Rekord 3 z 3"},
        {"SKIP", true, "Koniec pliku"},
        {"SEEK 'NOWAK'", false, "SET ORDER TO"},
        {"SET ORDER TO prac2", true, "PRAC2"},
        {"SEEK \"NOWAK\"", true, "Rekord 2"},
        {"SEEK 'ZIELINSKI'", true, "Nie znaleziono"},
        {"GO 1", true, "Rekord 1"},
        {"REPLACE NAZWA WITH 'Adamska Ewa'", true, "NAZWA = Adamska Ewa"},
        {"REPLACE NAZWA WITH Adamska", false, "cudzysłowie"},
        {"REPLACE KOD WITH 40+2", true, "KOD = 42"},
        {"REPLACE KOD WITH 9999999999", false, "Błąd: liczba nie mieści się w polu (pole KOD"},
        {"GO 99", false, "Błąd: numer rekordu spoza tabeli (rekord 99"},
        {"REPLACE KOD WITH 1/0", false, ""},
        {"REPLACE NIEMA WITH 1", false, "nie ma pola NIEMA"},
        {"REINDEX", true, "Indeks odbudowany"},
        {"SEEK 'ADAMSKA'", true, "Rekord 1"},
        {"? 2+3*4", true, "14"},
        {"? 2*", false, ""},
        {"SET ORDER TO 9", false, "znacznika"},
        {"SET ORDER TO", true, "fizyczny"},
        {"RUN rm -rf /", false, "Nieznane polecenie"},
        {"USE", true, "Zamknięto OSOBY"},
        {"SELECT OSOBY", false, "Nie ma otwartej tabeli"},
    };
    // Three employees, before the commands run.
    {
        // This opening calls the callback too, which is why PRAC is expected twice in opened. The
        // two USE lines with a path are refused before they reach it.
        ASSERT_TRUE(language.execute(QStringLiteral("USE PRAC")).ok);
        store::Cursor& c = *areas.current();
        int kod = 1;
        for (const char* name : {"Kowalski Jan", "Nowak Anna", "Wiśniewski Piotr"}) {
            ASSERT_TRUE(c.appendBlank());
            ASSERT_TRUE(c.replace("KOD", kod++));
            ASSERT_TRUE(c.replace("NAZWA", std::string(name)));
        }
        ASSERT_TRUE(language.execute(QStringLiteral("CLOSE ALL")).ok);
        EXPECT_FALSE(areas.isOpen("PRAC"));
    }
    for (const Step& step : steps) {
        const CommandLanguage::Outcome out = language.execute(QString::fromUtf8(step.line));
        EXPECT_EQ(out.ok, step.ok) << step.line << ": " << out.text.toStdString();
        EXPECT_TRUE(out.text.contains(QString::fromUtf8(step.result))) << step.line << ": " << out.text.toStdString();
    }
    EXPECT_EQ(opened, (std::vector<QString>{QStringLiteral("PRAC"), QStringLiteral("PRAC")}));

    // The change is in the file, and its index was rebuilt with it.
    auto table = store::Table::open(folder.filePath("PRAC.DBF"));
    ASSERT_TRUE(table);
    store::Cursor check(*table);
    ASSERT_TRUE(check.go(1));
    // 42 comes from 40+2. The later replacements with 9999999999 and 1/0 were refused and must
    // have left it in place.
    EXPECT_EQ(check.get("KOD")->number(), 42);
}

TEST(CommandLanguage, PhraseAndRight)
{
    QTemporaryDir dir;
    EXPECT_TRUE(commandPhraseHash(dir.path()).isEmpty()); // no file: no phrase
    EXPECT_FALSE(writeCommandPhrase(dir.path(), QString()));
    ASSERT_TRUE(writeCommandPhrase(dir.path(), QStringLiteral("Kasztan")));
    const QString hash = commandPhraseHash(dir.path());
    EXPECT_TRUE(checkPassPhrase(QStringLiteral("KASZTAN"), hash));
    // One letter short of the phrase is not enough, whereas letter case does not matter.
    EXPECT_FALSE(checkPassPhrase(QStringLiteral("KASZTA"), hash));
    EXPECT_TRUE(checkPassPhrase(QStringLiteral("kasztan-owiec"), hash)); // the phrase and more
    EXPECT_TRUE(hash.startsWith(QStringLiteral("7:"))); // the length kept beside the hash
    QFile file(dir.filePath(QString::fromLatin1(kCommandPhraseFile)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().toUpper().contains("KASZTAN")); // never in the clear

    // The right is the letter A as an item of its own in the comma-separated list, in either case.
    // BLOKADA contains the letter but does not grant the right.
    for (const auto& [rights, admin] : std::vector<std::pair<const char*, bool>>{
             {"A", true}, {"D,S,A", true}, {"a", true}, {"DSZ", false}, {" ", false}, {"BLOKADA", false}})
        EXPECT_EQ(hasAdministratorRight(QString::fromLatin1(rights)), admin) << rights;
}

} // namespace
} // namespace zep
