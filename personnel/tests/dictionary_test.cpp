/*
 * Takes each kind of dictionary through the same life: saveEntry adds and corrects, employeesUsing
 * finds the employees that carry a code, buildDzTmp lists them and deleteEntry removes the entry.
 * A DictDef describes the kind, with its table, fields and code width, so the tests branch on its
 * flags: numbered entries get their code from the program, stamped ones record who saved them.
 * Further tests cover the picker, kept carriers, tax office numbering under a lock and the search
 * by short name.
 */
#include "personnel/dictionary.h"
#include "personnel/fields.h"
#include "personnel/tests/fixture.h"
#include "testsupport/held_elsewhere.h"
#include "shared/lib/dialog_port.h"
#include "shared/store/cursor.h"

#include <gtest/gtest.h>

using namespace zep;
using namespace zep::personnel;
using zep::personnel::testing::DataFolder;
using zep::personnel::testing::addRecord;
using zep::testing::HeldElsewhere;

namespace {

// A fixed moment, so that stamped dates can be compared exactly.
const QDateTime kNow(QDate(2017, 3, 14), QTime(10, 30), Qt::UTC);

// The typed entry: the code (ignored by the tax office), the short name and one description
// line.
DictEntry typed(const DictDef& def, const QString& code, const QString& name, const QString& line)
{
    // A numbered kind gets no code here, since saveEntry assigns it. at(2) is the first
    // description box and throws if a kind has fewer boxes.
    DictEntry e = emptyEntry(def);
    if (!def.numbered)
        e[def.codeField] = code;
    e[QStringLiteral("NAZWA")] = name;
    e[def.boxes.at(2).field] = line;
    return e;
}

// It also names the test instances, so the window titles must differ and hold nothing but ASCII
// letters, digits and underscores, as GoogleTest demands.
QString label(DictKind kind) { return dictDef(kind).window; }

// GetParam() picks the kind; each test gets its own data folder and its own log of dialogs.
class Dictionaries : public ::testing::TestWithParam<DictKind> {
protected:
    DataFolder data;
    ScopedScriptedDialogs port;
};

// Every dictionary: a new entry, a second one under the same code, a correction, the
// employees that carry it, a deletion.
TEST_P(Dictionaries, AddCorrectDelete)
{
    const DictDef& def = dictDef(GetParam());
    store::Cursor& dict = data.add(def.table.toStdString());
    store::Cursor& prac = data.add("PRAC");

    ASSERT_EQ(saveEntry(dict, def, DictMode::New, typed(def, QStringLiteral("abc-1"), QStringLiteral("Łódź"),
                                                         QStringLiteral("pierwszy")),
                        0, QStringLiteral("AB01"), kNow),
              DictSaveResult::Saved);
    // The save leaves the cursor on the new record. The short name is stored in capitals without
    // Polish marks, the code as typed but padded to its width.
    const QString code = entryCode(dict, def);
    EXPECT_EQ(textOf(dict, "NAZWA").trimmed(), QStringLiteral("LODZ"));
    EXPECT_EQ(loadEntry(dict, def).value(def.boxes.at(2).field), QStringLiteral("pierwszy"));
    if (def.numbered)
        EXPECT_EQ(code, QStringLiteral("1"));
    else
        EXPECT_EQ(code, QStringLiteral("abc-1").leftJustified(def.codeWidth));
    if (def.stamps) {
        EXPECT_EQ(dateOf(dict, "DATA_REJ"), kNow.date());
        EXPECT_EQ(trimmedOf(dict, "USER_REJ"), QStringLiteral("AB01"));
    }

    // A second new entry: the same typed code is refused, the tax office numbers on.
    const DictSaveResult again = saveEntry(
        dict, def, DictMode::New, typed(def, QStringLiteral(" abc-1 "), QStringLiteral("Inny"), QString()),
        0, QStringLiteral("AB01"), kNow);
    if (def.numbered) {
        EXPECT_EQ(again, DictSaveResult::Saved);
        EXPECT_EQ(entryCode(dict, def), QStringLiteral("2"));
    } else {
        // Blanks around the typed code are cut before the comparison, so " abc-1 " meets the first
        // entry.
        EXPECT_EQ(again, DictSaveResult::CodeTaken);
        ASSERT_EQ(port.messages().size(), 1);
        EXPECT_TRUE(port.messages().front().contains(QStringLiteral("już istnieje")));
        (void)dict.setOrder(1);
        ASSERT_TRUE(*dict.seek(code.toStdString(), true));
        EXPECT_EQ(trimmedOf(dict, "NAZWA"), QStringLiteral("LODZ")) << "the old entry is kept";
        EXPECT_EQ(*dict.recordCount(), 1u);
    }

    // A correction of the first entry.
    (void)dict.setOrder(1);
    (void)dict.goTop();
    // Order 1 is by code, so the top is the first entry even where a second numbered one was
    // added.
    const std::uint32_t first = dict.recno();
    ASSERT_EQ(saveEntry(dict, def, DictMode::Correction,
                        typed(def, code, QStringLiteral("zmieniony"), QStringLiteral("drugi")), first,
                        QStringLiteral("CD02"), kNow.addDays(1)),
              DictSaveResult::Saved);
    EXPECT_EQ(dict.recno(), first);
    EXPECT_EQ(trimmedOf(dict, "NAZWA"), QStringLiteral("ZMIENIONY"));
    // A correction records its own user beside the one who registered the entry.
    if (def.stamps) {
        EXPECT_EQ(trimmedOf(dict, "USER_REJ"), QStringLiteral("AB01"));
        EXPECT_EQ(trimmedOf(dict, "USER_UPD"), QStringLiteral("CD02"));
    }

    // Employees carrying the entry, a former one among them; another code is not taken.
    const store::Value carried = def.numbered ? store::Value(1) : store::Value(code.toStdString());
    const std::string field = def.pracField.toStdString();
    addRecord(prac, {{"KOD", 7}, {"NAZWA", "NOWAK"}, {"IMIE", "Jan"}, {field.c_str(), carried}});
    addRecord(prac, {{"KOD", 3}, {"NAZWA", "ADAMSKA"}, {"STATUS", "OLD"}, {field.c_str(), carried}});
    addRecord(prac, {{"KOD", 4}, {"NAZWA", "INNY"},
                     {field.c_str(), def.numbered ? store::Value(2) : store::Value("XYZ")}});
    const std::vector<DictEmployee> rows = employeesUsing(prac, def, code);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(prac.order(), def.pracOrder);
    ASSERT_TRUE(buildDzTmp(data.session(), rows));
    store::Cursor* tmp = data.session().cursor(kDzTmpAlias);
    ASSERT_NE(tmp, nullptr);
    // Employee 7 was added first; the list goes by number, so its cursor stands on 3.
    EXPECT_EQ(numberOf(*tmp, "KOD"), 3) << "listed by employee number";
    EXPECT_EQ(deleteQuestion(int(rows.size())),
              QStringLiteral("Ten wpis ma jeszcze pracowników: 2, ich dane zachowają jego kod.\n"
                             "Czy rzeczywiście usunąć ten rekord?"));

    // The title and the deletion work on the current record, so the cursor must be put on the
    // entry first.
    ASSERT_TRUE(dict.go(first));
    EXPECT_EQ(deleteTitle(dict, def), def.deleteTitle + QStringLiteral("ZMIENIONY      "));
    ASSERT_TRUE(deleteEntry(dict));
    (void)dict.setOrder(1);
    (void)dict.goTop();
    // A dictionary with typed codes is empty now; a numbered one still has entry 2.
    EXPECT_TRUE(dict.eof() || dict.recno() != first);
}

// The picker's opening removes an empty first entry by code, and only that one.
TEST_P(Dictionaries, PickerRemovesAnEmptyFirstEntry)
{
    const DictDef& def = dictDef(GetParam());
    store::Cursor& dict = data.add(def.table.toStdString());
    const std::string code = def.codeField.toStdString();
    // Empty means without a code, whatever the name. Records 2 and 3 share the empty key and sort
    // before the coded one, so record 2 comes first and is removed.
    addRecord(dict, {{code.c_str(), def.numbered ? store::Value(5) : store::Value("B")}, {"NAZWA", "ALFA"}});
    addRecord(dict, {{"NAZWA", "ZETA"}});
    addRecord(dict, {{"NAZWA", "BETA"}});
    openDictPicker(dict, def);
    EXPECT_EQ(dict.order(), 2);
    EXPECT_EQ(trimmedOf(dict, "NAZWA"), QStringLiteral("ALFA")) << "first by short name";
    ASSERT_TRUE(dict.go(2));
    EXPECT_TRUE(dict.deleted()) << label(GetParam()).toStdString();
    ASSERT_TRUE(dict.go(3));
    EXPECT_FALSE(dict.deleted()) << "a second empty entry stays until the next opening";
}

// The employees kept for a window answer as the walk of the whole table does: for every code,
// with deleted and former employees, and for a record that leaves its code or is deleted
// after the walk.
class KeptCarriers : public Dictionaries {};

TEST_P(KeptCarriers, ListWhatTheWholeTableWalkLists)
{
    const DictDef& def = dictDef(GetParam());
    store::Cursor& prac = data.add("PRAC");
    const std::string field = def.pracField.toStdString();
    // The same code in two forms: here the value stored with the employee, below the text given to
    // the search.
    auto carried = [&](int n) { return def.numbered ? store::Value(n) : store::Value("K" + std::to_string(n)); };
    auto codeText = [&](int n) {
        return def.numbered ? QString::number(n) : (QStringLiteral("K") + QString::number(n)).leftJustified(11);
    };
    // Employee numbers run against the record order, every fourth employee is a former one, and
    // codes 0 to 4 fall to six employees each, so a wrong order or a lost record shows.
    for (int kod = 1; kod <= 30; ++kod)
        addRecord(prac, {{"KOD", 31 - kod}, {"NAZWA", ("N" + std::to_string(kod % 7)).c_str()},
                         {"STATUS", kod % 4 ? "AKT" : "OLD"}, {field.c_str(), carried(kod % 5)}});
    ASSERT_TRUE(prac.go(6));
    ASSERT_TRUE(prac.deleteRecord());

    auto listed = [&](const std::vector<DictEmployee>& rows) {
        std::vector<std::uint32_t> recnos;
        for (const DictEmployee& e : rows)
            recnos.push_back(e.rekord);
        return recnos;
    };
    // One object serves all the calls below, so what it keeps from before the changes is used
    // again after them.
    DictCarriers carriers(def);
    auto compare = [&](const char* when) {
        // Nobody carries code 5, so an empty list is compared too. Both ways must also leave the
        // cursor in the same order and at the end.
        for (int n = 0; n <= 5; ++n) {
            SCOPED_TRACE(::testing::Message() << when << ", code " << n);
            const auto walked = listed(employeesUsing(prac, def, codeText(n)));
            EXPECT_EQ(listed(employeesUsing(prac, def, codeText(n), &carriers)), walked);
            EXPECT_EQ(prac.order(), def.pracOrder);
            EXPECT_TRUE(prac.eof());
        }
    };
    compare("as walked");
    // Record 7 leaves code 2 for 9, and record 8, of code 3, is deleted. Both were kept before, so
    // the answer must follow the table as it now stands.
    ASSERT_TRUE(prac.go(7));
    ASSERT_TRUE(prac.replace(field, carried(9))); // a code no entry asked for
    ASSERT_TRUE(prac.go(8));
    ASSERT_TRUE(prac.deleteRecord());
    compare("after a change and a deletion");
}

// Departments are found through their own tag.
INSTANTIATE_TEST_SUITE_P(WalkingEmployees, KeptCarriers,
                         ::testing::Values(DictKind::TaxOffice, DictKind::Occupation, DictKind::Position,
                                           DictKind::Municipality),
                         [](const ::testing::TestParamInfo<DictKind>& param) { return label(param.param).toStdString(); });

INSTANTIATE_TEST_SUITE_P(Five, Dictionaries, ::testing::ValuesIn(allDictKinds()),
                         [](const ::testing::TestParamInfo<DictKind>& param) {
                             return label(param.param).toStdString();
                         });

TEST(TaxOfficeNumbers, EmptyTableGivesOneAndDeletedNumbersAreNotGivenAgain)
{
    DataFolder data;
    store::Cursor& urz = data.add("URZAD");
    EXPECT_EQ(nextTaxOfficeNumber(urz), 1);
    for (int n = 1; n <= 10; ++n)
        addRecord(urz, {{"KOD", n}});
    // The cursor still stands on the last record added. Its number counts even after the deletion,
    // so the next is 11 and not 10 again.
    ASSERT_TRUE(urz.deleteRecord()); // number 10
    EXPECT_EQ(nextTaxOfficeNumber(urz), 11);
}

// A new entry is numbered and appended while the table is locked: while another workstation
// holds it, the save is refused with a message and appends nothing.
TEST(TaxOfficeNumbers, NotNumberedWhileAnotherWorkstationHoldsTheTable)
{
    DataFolder data;
    store::Cursor& urz = data.add("URZAD");
    addRecord(urz, {{"KOD", 1}});
    // The record is written out before the file is held elsewhere under its path.
    ASSERT_TRUE(urz.flush());
    const DictDef& def = dictDef(DictKind::TaxOffice);
    ScopedScriptedDialogs port;
    HeldElsewhere other(data.file("URZAD.DBF"), HeldElsewhere::Lock::File);
    ASSERT_TRUE(other.holding());
    // The number follows from those already in the table, so it has to be taken under the lock:
    // otherwise two workstations could both append number 2.
    EXPECT_EQ(saveEntry(urz, def, DictMode::New, emptyEntry(def), 0, QString(), kNow), DictSaveResult::Busy);
    EXPECT_EQ(port.messages().size(), 1);
    EXPECT_EQ(*urz.recordCount(), 1u);
    other.release();
    // The same entry goes through once the table is free, with the number after 1.
    ASSERT_EQ(saveEntry(urz, def, DictMode::New, emptyEntry(def), 0, QString(), kNow), DictSaveResult::Saved);
    EXPECT_EQ(numberOf(urz, "KOD"), 2);
}

TEST(DictionarySearch, FindsByTheBeginningOfTheShortNameInAnyCase)
{
    DataFolder data;
    store::Cursor& urz = data.add("URZAD");
    addRecord(urz, {{"KOD", 1}, {"NAZWA", "WROCLAW"}});
    addRecord(urz, {{"KOD", 2}, {"NAZWA", "WARSZAWA"}});
    (void)urz.setOrder(1);
    // The typed text is trimmed and put in capitals, and the search switches to order 2, by short
    // name, where WAR finds WARSZAWA.
    EXPECT_TRUE(searchShortName(urz, QStringLiteral(" war")));
    EXPECT_EQ(urz.order(), 2);
    EXPECT_EQ(numberOf(urz, "KOD"), 2);
    EXPECT_FALSE(searchShortName(urz, QStringLiteral("KRA")));
    EXPECT_TRUE(urz.eof());
}

} // namespace
