/*
 * Runs the start-up version check and the end-of-work routine against real MEM files in a
 * temporary folder. The fixture fills the public registry, with sys_dir pointing at that folder,
 * and each test then reads back the files, the registry and the dialogs that were captured instead
 * of shown. Because the registry is shared by the whole process, it is emptied before and after
 * every test.
 */
#include "shared/lib/version_gate.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/memfile.h"
#include "shared/lib/pubvars.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace zep;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Decodes a MEM file into a map with lower-case keys, so the tests can look up "ver_nr" although a
// file may hold "VER_NR". A file that is missing or cannot be decoded gives an empty map, and a
// later at() then throws.
std::map<QString, PubValue> entriesOf(const QString& path)
{
    std::map<QString, PubValue> out;
    if (auto entries = decodeMem(readAll(path)))
        for (const MemEntry& e : *entries)
            out[e.name.toLower()] = e.value;
    return out;
}

class VersionGate : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fatal here, because without the folder the paths below would not point at a place the
        // test owns.
        ASSERT_TRUE(m_dir.isValid());
        pub().releaseAll();
        pub().declare("sys_dir", m_dir.path());
        pub().declare("ap_name", QStringLiteral("Belton-ZEP"));
        pub().declare("ver_nr", QStringLiteral("v.1.13"));
        pub().declare("ver_dat", QStringLiteral("2017.03.14"));
        pub().declare("ver_sys", QStringLiteral("ZEP"));
        pub().declare("ver_opis", QStringLiteral("Davod o rezuv"));
    }
    void TearDown() override { pub().releaseAll(); }

    QString file(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(VersionGate, RecordedVersionDecidesTheStart)
{
    const QString current = QStringLiteral(", aktualna: v.1.13 z dnia: 2017.03.14");
    struct Case {
        const char* what;
        std::optional<std::pair<QString, QString>> recorded; // none: no VERSION.MEM
        bool starts;
        QString fourthLine;  // of the new-version message; empty: no message
        bool rewritten;
    };
    // The first six characters of the recorded number decide: "v.1.13 b" cuts to "v.1.13" and
    // starts, while "v.1.1" has five characters and stays different. The date is trimmed and
    // compared by its beginning, so " 2017.03.14x" counts as the current build and causes no
    // rewrite.
    const Case cases[] = {
        {"older version", std::pair{QStringLiteral("v.1.12"), QStringLiteral("2016.11.30")}, false,
         "Poprzednia wersja: v.1.12 z dnia: 2016.11.30" + current, false},
        {"same version, older build", std::pair{QStringLiteral("v.1.13"), QStringLiteral("2017.02.01")},
         true, QString(), true},
        {"same version and date",
         std::pair{QStringLiteral("v.1.13"), QStringLiteral("2017.03.14")}, true, QString(), false},
        {"date with a tail", std::pair{QStringLiteral("v.1.13 b"), QStringLiteral(" 2017.03.14x")},
         true, QString(), false},
        {"short number", std::pair{QStringLiteral("v.1.1"), QStringLiteral("2017.03.14")}, false,
         "Poprzednia wersja: v.1.1 z dnia: 2017.03.14" + current, false},
        {"no file", std::nullopt, false, "Poprzednia wersja:  z dnia: " + current, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = file("VERSION.MEM");
        // The cases share one folder, so the file of the case before must go, or "no file" would
        // find one.
        QFile::remove(path);
        QByteArray before;
        if (c.recorded) {
            // VER_OLD is declared by no one: a rewrite would drop it, so an untouched file
            // keeps its bytes.
            before = encodeMem({{"VER_NR", c.recorded->first, 0, 0},
                                {"VER_DAT", c.recorded->second, 0, 0},
                                {"VER_SYS", QStringLiteral("ZEP"), 0, 0},
                                {"VER_OPIS", QStringLiteral("Davod o rezuv"), 0, 0},
                                {"VER_OLD", QStringLiteral("x"), 0, 0}});
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(before), before.size());
        }
        // Made anew for each case, so the messages counted below belong to this case alone.
        ScopedScriptedDialogs shown;

        EXPECT_EQ(check_ver(), c.starts);

        if (c.fourthLine.isEmpty()) {
            EXPECT_TRUE(shown.shown.empty());
        } else {
            ASSERT_EQ(shown.shown.size(), 1u);
            EXPECT_EQ(shown.shown[0].title, "NOWA WERSJA PROGRAMU Belton-ZEP");
            EXPECT_EQ(shown.shown[0].timeoutMs, 10000);
            // The text has four carriage returns and so five parts: the notice, the instruction,
            // an empty line, the versions and the folder.
            const QStringList lines = shown.shown[0].text.split(u'\r');
            ASSERT_EQ(lines.size(), 5);
            EXPECT_EQ(lines[3], c.fourthLine);
            EXPECT_EQ(lines[4], "Folder podstawowy: " + m_dir.path());
        }
        if (!c.recorded) {
            // A refused start writes nothing, so the missing file stays missing. The registry
            // texts are empty because check_ver blanks them before it tries to read the file.
            EXPECT_FALSE(QFile::exists(path));
            EXPECT_EQ(pub().text("ver_nr"), "");
            EXPECT_EQ(pub().text("ver_dat"), "");
        } else if (c.rewritten) {
            const auto saved = entriesOf(path);
            EXPECT_EQ(std::get<QString>(saved.at("ver_nr")), "v.1.13");
            EXPECT_EQ(std::get<QString>(saved.at("ver_dat")), "2017.03.14");
            // The save takes each variable that matches ver_*, so the system name is written along
            // with the number and date.
            EXPECT_EQ(std::get<QString>(saved.at("ver_sys")), "ZEP");
        } else {
            EXPECT_EQ(readAll(path), before);
            // Without a rewrite the registry keeps what the file recorded, tail and blanks
            // included, in place of the values set by the fixture.
            EXPECT_EQ(pub().text("ver_nr"), c.recorded->first);
            EXPECT_EQ(pub().text("ver_dat"), c.recorded->second);
        }
    }
}

TEST_F(VersionGate, NewVersionMessageAsShown)
{
    ScopedScriptedDialogs shown;
    // The folder is only quoted in the message here; no version file is read from it, so the
    // previous number and date come out empty.
    pub().set("sys_dir", QStringLiteral("c:\\dane"));
    ASSERT_FALSE(check_ver());
    ASSERT_EQ(shown.shown.size(), 1u);
    EXPECT_EQ(shown.shown[0].text,
              "Jest to pierwsze uruchomienie nowej wersji programu. Zakres zmian wymaga "
              "weryfikacji dotychczasowych baz danych.\r"
              "Uruchom program ponownie i zacznij od opcji 'narzędzia', 'weryfikacja "
              "struktur'...\r"
              "\r"
              "Poprzednia wersja:  z dnia: , aktualna: v.1.13 z dnia: 2017.03.14\r"
              "Folder podstawowy: c:\\dane");
}

TEST_F(VersionGate, EndOfWorkSavesThePlaceThenQuits)
{
    // Start values that differ from the geometry below, so the saved numbers prove that the
    // registry was updated before the save.
    pub().declare("scr_h", 60.0);
    pub().declare("scr_w", 750.0);
    pub().declare("scr_t", 100.0);
    pub().declare("scr_l", 10.0);
    pub().declare("scr_800", true);
    QStringList steps;
    const QString path = file("SCR.MEM");
    EndOfWork end;
    end.geometry = [] { return QRect(30, 120, 900, 50); }; // left, top, width, height
    end.closeAll = [&] { steps << "close"; };
    // Looks for the file at the moment of quitting, which shows the save was finished by then and
    // not merely requested.
    end.quit = [&] { steps << (QFile::exists(path) ? "quit after save" : "quit before save"); };
    ScopedScriptedDialogs shown;

    koniec_pracy("FULL", end);

    EXPECT_EQ(steps, QStringList({"close", "quit after save"}));
    EXPECT_TRUE(shown.shown.empty());
    const auto saved = entriesOf(path);
    // Four numbers for place and size plus scr_800; the ver_* and other variables of the fixture
    // must not slip into this file.
    ASSERT_EQ(saved.size(), 5u);
    EXPECT_EQ(std::get<double>(saved.at("scr_h")), 50);
    EXPECT_EQ(std::get<double>(saved.at("scr_w")), 900);
    EXPECT_EQ(std::get<double>(saved.at("scr_t")), 120);
    EXPECT_EQ(std::get<double>(saved.at("scr_l")), 30);
    EXPECT_EQ(std::get<bool>(saved.at("scr_800")), true);
}

TEST_F(VersionGate, EndOfWorkReportsAFailedSaveAndStillQuits)
{
    // A folder that does not exist makes the save fail. closeAll is left unset as well, so this
    // also covers an end of work without that callback.
    pub().set("sys_dir", file("no_such_folder"));
    bool quit = false;
    EndOfWork end;
    end.geometry = [] { return QRect(20, 100, 750, 50); };
    end.quit = [&] { quit = true; };
    ScopedScriptedDialogs shown;

    koniec_pracy("FULL", end);

    ASSERT_EQ(shown.shown.size(), 1u);
    EXPECT_EQ(shown.shown[0].title, "Błąd zapisu");
    EXPECT_TRUE(quit);
}
