#pragma once

#include "shared/store/cursor.h"
#include "shared/store/session.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The five code tables that give an employee his department, tax office, occupation, position
// and municipality, kept and picked through one window each. Everything that differs between
// them is in their definitions here; the steps that keep them work on the shared work area of
// the dictionary and on the employee table `PRAC`.

namespace zep::personnel {

enum class DictKind { Department, TaxOffice, Occupation, Position, Municipality };

// A box of the entry's first page.
struct DictBox {
    QString caption;
    QString field;
    int width = 0;       // characters the field holds
    QString mask;        // the toolkit's input mask; empty: free text up to the width
    bool upper = false;  // letters forced to capitals as they are typed
    bool shut = false;   // never open for typing (the tax office's number)
};

// A column of the list of entries: one field, or two description lines joined by a blank.
struct DictColumn {
    QString header;
    QStringList fields;
};

struct DictDef {
    DictKind kind;
    QString window;   // the window's name: get_dzi ...
    QString caption;
    QString table;
    QString alias;
    QString codeField;
    int codeWidth;    // 7 or 11 characters; 4 digits for the tax office's number
    bool numbered;    // the tax office: the window gives the number
    QString resultVariable;
    QString firstPage;
    QString newButton;
    QString deleteTitle; // followed by the entry's short name
    QList<DictBox> boxes;   // the code's box first
    QList<DictColumn> columns;
    QString pracField;      // the field of PRAC that carries the code
    int pracOrder;          // the order of PRAC that the employee list walks
    bool stamps;            // registration and correction stamps (departments)
    QString focusField;     // the box that takes the focus when an entry is typed
};

const DictDef& dictDef(DictKind kind);
const QList<DictKind>& allDictKinds();

// The entry's fields as its boxes show them (trimmed at the right); the tax office's number as
// digits ("0" for none).
using DictEntry = QMap<QString, QString>;

// The picker's opening: in code order the first entry is marked deleted when its code is
// empty (only that one is looked at); then the dictionary stands on its first entry by short
// name.
void openDictPicker(store::Cursor& dict, const DictDef& def);

// The current entry; every box empty (the number "0") when the dictionary stands after its
// last entry.
DictEntry loadEntry(store::Cursor& dict, const DictDef& def);
DictEntry emptyEntry(const DictDef& def);

// The code of the current entry as the result variable takes it: padded to the code's width
// (the tax office's number as a number); blanks or 0 after the last entry.
QString entryCode(store::Cursor& dict, const DictDef& def);

enum class DictMode { View, New, Correction };

enum class DictSaveResult {
    Saved,       // written; the dictionary stands on the entry
    CodeTaken,   // a new entry under a code that an entry has: refused with a message
    NotFound,    // a correction whose code is in no entry: nothing written
    Busy,        // the dictionary stayed locked by another workstation: refused with a message
    Failed,      // a write failed; the global handler has been told
};

// "Zapisz": writes the typed entry. Departments, occupations, positions and municipalities
// take the typed code (trimmed, padded to the code's width): a new entry appends it, a
// correction writes the entry that has it. The short name is stored with plain letters in
// capitals. The tax office: a new entry gets the next number under the table's lock, so two
// workstations adding at once never get the same one; a correction writes the entry at
// `recno`. Departments carry their stamps (`user` and `now`).
DictSaveResult saveEntry(store::Cursor& dict, const DictDef& def, DictMode mode,
                         const DictEntry& typed, std::uint32_t recno, const QString& user,
                         const QDateTime& now);

// The number a new tax office gets: the larger of the table's record count (deleted records
// included) and the last number in code order, plus 1. Leaves the dictionary in code order.
int nextTaxOfficeNumber(store::Cursor& dict);

// The short name as stored: plain letters, in capitals, 15 characters at most.
QString storedShortName(const QString& typed);

// An employee that carries an entry.
struct DictEmployee {
    int kod = 0;
    QString nazwa;
    QString imie;
    QString nazwisko;
    QString pesel;
    std::uint32_t rekord = 0;
};

// The employees of PRAC by the code they carry in the field of one dictionary (tax offices,
// occupations, positions, municipalities), in the order the entry's employee list walks:
// the whole table walked once, at the first question, and kept for the life of the window
// that asks. A record listed is read again when it is asked for, so that a changed or
// deleted employee is not taken.
class DictCarriers {
public:
    explicit DictCarriers(const DictDef& def) : m_def(def) {}
    // The record numbers of the employees that carried `code` (trimmed; the tax office's
    // number as text) when PRAC was walked. `prac` is left in the walk's order.
    const std::vector<std::uint32_t>& of(store::Cursor& prac, const QString& code);

private:
    QString keyOf(store::Cursor& prac) const;

    const DictDef& m_def;
    bool m_walked = false;
    QHash<QString, std::vector<std::uint32_t>> m_byCode;
    std::vector<std::uint32_t> m_none;
};

// The employees whose field carries `code`, in the order the entry's employee list walks
// (departments through the department order, the others over the whole table, or through
// `carriers` when given). `prac` is left in that order at the end of the walk. A code of the
// tax office is its number as text.
std::vector<DictEmployee> employeesUsing(store::Cursor& prac, const DictDef& def,
                                         const QString& code, DictCarriers* carriers = nullptr);

// The employee list `DZ_TMP` of `session`, closed and created anew from `rows`, indexed on
// the employee number (tag dz_t1) and standing on its first row. False when it could not be
// made (the global handler has been told).
inline constexpr const char* kDzTmpAlias = "DZ_TMP";
bool buildDzTmp(store::Session& session, const std::vector<DictEmployee>& rows);

// The tax-office search: the typed text, trimmed and in capitals, as the beginning of a short
// name in short-name order. False (after the last entry) when none begins so.
bool searchShortName(store::Cursor& dict, const QString& typed);

// The delete question of the current entry: its title, and the text, which names how many
// employees still carry the entry.
QString deleteTitle(store::Cursor& dict, const DictDef& def);
QString deleteQuestion(int employees);

// Marks the current entry deleted; false when the write failed (told to the handler).
bool deleteEntry(store::Cursor& dict);

// The column text of the list of entries for the current record.
QString columnText(store::Cursor& dict, const DictColumn& column);

} // namespace zep::personnel
