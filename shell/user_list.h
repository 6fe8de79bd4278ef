#pragma once

#include "shared/lib/dialog_port.h"
#include "shared/store/session.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace zep
{

// A user of KODY as the user list editor shows and writes it.
struct UserEntry {
    QString kod; // identifier, 4 characters
    QString imie;
    QString nazwisko;
    double nrPrac = 0; // number in the employee register
    QString accMod;    // rights letters, or "BLOKADA"
    double kasa = 0;   // cash-desk number, 0 when none
    QString info;
    QString folder;
    QString folderPrt;
};

// One row of the grid and of the printout.
struct UserRow {
    std::uint32_t recno = 0;
    QString kod;
    QString imie;
    QString nazwisko;
    QString accMod;
    QString folder;
    bool blocked = false; // ACC_MOD, trimmed, is "BLOKADA"
    bool hasPassword = false;
};

// The user list editor's logic on the shared alias KODY (tag 1). Every write goes to the disk
// at once; the record is locked for it by the table engine (a record locked elsewhere is not
// written and the write reports failure).
class UserList
{
public:
    enum class Save {
        Stored,
        Exists,  // a new identifier that a user has already (or an empty one): nothing stored
        NoUser,  // no current user to change: nothing written
        TooLong, // a text longer than its field, or a number too wide: nothing written
        Failed,  // the record could not be written
    };

    // Works on the program's work areas (alias KODY).
    explicit UserList(DialogPort& port = dialogs());

    // Opening: KODY open (opened from the data folder when it is not), on tag 1, on its first
    // record; a first record with an empty identifier is deleted. False, after the message
    // "Nie udało się otworzyć pliku haseł w lokalizacji: " + `sysDir`, when it cannot be opened.
    bool open(const QString& sysDir);

    // Every user in tag 1 order (read through a cursor of its own: the current user stays).
    std::vector<UserRow> rows() const;

    // The user with that identifier (trimmed, capitals, whole key), 0 when none.
    std::uint32_t find(const QString& ident) const;
    std::optional<UserEntry> entry(std::uint32_t recno) const;
    // "ostatnie logowanie: " with LOG_IN as yyyy.mm.dd hh:mm:ss, or "brak danych".
    QString lastLogin(std::uint32_t recno) const;
    bool hasPassword(std::uint32_t recno) const;

    // A new user: the identifier is looked up exactly; an identifier a user already has, and
    // an empty one, are refused ("Wciśnij ENTER...", "Podałeś istniejący identyfikator...").
    // `recno` receives the new record.
    Save add(const UserEntry& entry, std::uint32_t* recno = nullptr);
    // Writes the entry (all but the identifier) into the user `recno`; 0 gives NoUser.
    Save change(std::uint32_t recno, const UserEntry& entry);
    // Empties the user's password, so that the user chooses one at the next login.
    bool clearPassword(std::uint32_t recno);
    // Puts "BLOKADA" in place of the user's rights.
    bool block(std::uint32_t recno);

    // The folder as stored: "c:\" when its trimmed text is empty or holds a blank.
    static QString storedFolder(const QString& folder);

private:
    store::Cursor* kody() const;
    bool go(std::uint32_t recno) const;
    QString text(const char* field) const;
    // Checks the entry against the field widths; the message is shown for the first misfit.
    bool fits(const UserEntry& entry);
    Save write(const UserEntry& entry);

    store::Session& m_areas;
    DialogPort& m_port;
};

} // namespace zep
