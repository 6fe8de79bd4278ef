/*
 * Damages a small table with memos, runs the repair steps on it and compares the result with the
 * expected records or the original bytes. The repair copies the table to a backup, checks the
 * count there, empties the table and appends the records back. Emptying destroys the only other
 * copy, so it may run only after the backup is proved complete. The failure tests make the backup
 * impossible in several ways and require table and memo bytes to stay as they were.
 */
#include "shared/lib/table_repair.h"

#include "shared/store/cursor.h"
#include "shared/store/faulty_fs.h"
#include "shared/store/table.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace zep;
using store::Cursor;
using store::Table;

namespace
{

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

struct StoreRepairTest : ::testing::Test {
    QTemporaryDir dir;
    QString table;
    QString memo;
    QString backup;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        table = dir.filePath(QStringLiteral("PRAC.DBF"));
        memo = dir.filePath(QStringLiteral("PRAC.FPT"));
        backup = dir.filePath(QStringLiteral("PRAC_1234.DBF"));
        makeTable();
    }

    // Four records with memos, the second deleted.
    void makeTable()
    {
        store::TableSpec desc;
        // Lets a test call this again to replace the table that an earlier case damaged and
        // repaired.
        desc.overwrite = true;
        desc.fields = {{"NAZWISKO", 'C', 0, 20, 0, 0},
                       {"KWOTA", 'N', 0, 10, 2, 0},
                       {"UWAGI", 'M', 0, 4, 0, 0}};
        ASSERT_TRUE(Table::create(table.toStdString(), desc));
        auto t = Table::open(table.toStdString(), {true, false});
        ASSERT_TRUE(t);
        Cursor c(*t);
        const char* names[] = {"Nowak", "Kowalska", "Wiśniewski", "Zając"};
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(c.appendBlank());
            ASSERT_TRUE(c.replace("NAZWISKO", std::string(names[i])));
            // Gives 100.50, 201.00, 301.50 and 402.00, the amounts that the expected texts are
            // built from.
            ASSERT_TRUE(c.replace("KWOTA", 100.5 * (i + 1)));
            ASSERT_TRUE(c.replace("UWAGI", "uwagi " + std::to_string(i + 1)));
        }
        ASSERT_TRUE(c.go(2));
        ASSERT_TRUE(c.deleteRecord());
    }

    // The header's record count set to `count`.
    void setHeaderCount(std::uint32_t count)
    {
        QByteArray b = readAll(table);
        // The count sits in bytes 4 to 7, lowest byte first: 9 is written as 09 00 00 00.
        for (int i = 0; i < 4; ++i)
            b[4 + i] = static_cast<char>(count >> (8 * i));
        writeAll(table, b);
    }

    // Name, amount and memo of every record, deleted ones included ('*' after the name).
    std::vector<std::string> contents(const QString& path)
    {
        auto t = Table::open(path.toStdString());
        EXPECT_TRUE(t) << t.status().message();
        // The function returns a value, so ASSERT cannot be used; a failed open is recorded and an
        // empty list returned.
        if (!t)
            return {};
        Cursor c(*t);
        // Deleted records are listed too, so one that survived the repair would show up with its
        // '*'.
        c.setShowDeleted(true);
        std::vector<std::string> out;
        for (store::Status s = c.goTop(); !c.eof(); s = c.skip())
            out.push_back(
                QString::fromStdString(c.get("NAZWISKO")->text()).trimmed().toStdString() +
                (c.deleted() ? "*" : "") + "|" +
                std::to_string(c.get("KWOTA")->number()).substr(0, 6) + "|" +
                c.get("UWAGI")->text());
        return out;
    }

    // The steps of the repair, as the handler takes them.
    bool repair(StoreTableRepairer& engine)
    {
        engine.closeAll();
        // The copy has to read a table whose header disagrees with its size, which the check would
        // refuse.
        engine.setHeaderCheck(false);
        const std::optional<long long> copied = engine.copyToBackup(table, backup);
        const std::optional<long long> inBackup =
            copied ? engine.countRecords(backup) : std::nullopt;
        bool done = false;
        // The table is emptied only when the backup holds as many records as were copied. Any
        // earlier failure stops here with the table unchanged.
        if (copied && inBackup && *inBackup == *copied && engine.emptyTable(table)) {
            engine.setHeaderCheck(true);
            done = engine.appendBack(table, backup);
        }
        // Reached on success and failure alike, so the check is on again whichever step stopped
        // the repair.
        engine.setHeaderCheck(true);
        return done;
    }
};

TEST_F(StoreRepairTest, AHeaderThatCountsMoreOrFewerRecordsThanTheFileIsRepaired)
{
    // Kowalska is missing because her record was deleted: the repair brings back only live
    // records, here three of four.
    const std::vector<std::string> whole = {"Nowak|100.50|uwagi 1", "Wiśniewski|301.50|uwagi 3",
                                            "Zając|402.00|uwagi 4"};
    struct Case {
        const char* what;
        std::uint32_t headerCount;
        // The fields alone take 34 bytes a record, so cutting 20 damages only the last one. Zając
        // is lost and the two live records before it remain.
        int cut; // bytes taken off the end of the table file
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"the header counts records the file lacks", 9, 0, whole},
        {"the header counts fewer records", 2, 0, whole},
        {"the last record is cut short", 4, 20, {whole[0], whole[1]}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        makeTable();
        setHeaderCount(k.headerCount);
        if (k.cut) {
            QByteArray b = readAll(table);
            b.chop(k.cut);
            writeAll(table, b);
        }
        // Too high a count or a shortened file must be refused by a plain open. For a count of 2
        // nothing is asserted about opening, only that the repair recovers the records beyond it.
        if (k.headerCount > 4 || k.cut) {
            EXPECT_EQ(Table::open(table.toStdString()).status().code(), store::Code::TableCorrupt);
        }
        StoreTableRepairer engine;
        ASSERT_TRUE(repair(engine));
        EXPECT_EQ(contents(table), k.after);
        EXPECT_EQ(contents(backup), k.after);
        // The backup and its memo file are removed so that the next case starts without them.
        QFile::remove(backup);
        QFile::remove(dir.filePath(QStringLiteral("PRAC_1234.FPT")));
    }
}

TEST_F(StoreRepairTest, WhenTheBackupCannotBeMadeTheTableIsUntouched)
{
    // The table stays damaged throughout, so the byte comparisons also show that a failed repair
    // does not touch the header.
    setHeaderCount(9);
    const QByteArray tableBytes = readAll(table);
    const QByteArray memoBytes = readAll(memo);
    struct Case {
        const char* what;
        std::int64_t writeBudget;
        bool failFlush;
    };
    const Case cases[] = {
        {"disk full at once", 0, false},
        {"disk full in the records", 700, false},
        {"disk full in the memos", 1100, false},
        {"the copy does not reach the disk", -1, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new wrapper for each case, so budget already spent or a flush fault does not carry
        // over.
        auto fs = std::make_shared<store::FaultyFileSystem>(store::posixFileSystem());
        fs->faults().writeBudget = k.writeBudget;
        fs->faults().failFlush = k.failFlush;
        StoreTableRepairer engine(fs);
        EXPECT_FALSE(repair(engine));
        EXPECT_EQ(readAll(table), tableBytes);
        EXPECT_EQ(readAll(memo), memoBytes);
        // A backup begun and then abandoned must not remain, or it could be taken for a complete
        // one.
        EXPECT_FALSE(QFile::exists(backup));
    }
    // Held open elsewhere, the table cannot be had exclusively.
    store::OpenOptions shared;
    // The header still counts 9, and a plain open would report the table as corrupt; this option
    // lets the open succeed.
    shared.trustFileSize = true;
    auto held = Table::open(table.toStdString(), shared);
    ASSERT_TRUE(held);
    StoreTableRepairer engine;
    // The handle in held is still open here, so the copy must fail before it creates a backup
    // file.
    EXPECT_FALSE(engine.copyToBackup(table, backup));
    EXPECT_EQ(readAll(table), tableBytes);
    EXPECT_FALSE(QFile::exists(backup));
}

TEST_F(StoreRepairTest, ABackupInAFolderThatCannotBeWrittenLeavesTheTableUntouched)
{
    // Folder permissions do not stop the superuser, so the copy would succeed and the test would
    // prove nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into any folder";
    setHeaderCount(9);
    const QByteArray tableBytes = readAll(table);
    QDir(dir.path()).mkdir(QStringLiteral("ro"));
    const QString folder = dir.filePath(QStringLiteral("ro"));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    StoreTableRepairer engine;
    EXPECT_FALSE(engine.copyToBackup(table, folder + QStringLiteral("/PRAC_1234.DBF")));
    EXPECT_EQ(readAll(table), tableBytes);
    // Gives the owner write access back before the temporary folder is removed.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace
