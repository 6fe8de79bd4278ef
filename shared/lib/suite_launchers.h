#pragma once

#include <QString>

#include <functional>
#include <vector>

// The shared library's ways into the suite-shared tools: the printer-per-document list and
// its window, the label program, the pass-phrase dialog and the command window, the FTP
// deletion and the program's end. The windows and the FTP client belong to the tools; they
// set the hooks below at start-up, and a hook that is empty does nothing (gives false).

namespace zep {

struct SuiteHooks {
    // The printer settings window ("Ustawienia drukarek"), modal.
    std::function<void()> ustaw_druk;
    // The command window ("Wiersz poleceń"), modal.
    std::function<void()> com_line;
    // The pass-phrase dialog: true when the user gave the phrase whose stored form is
    // `phraseHash`.
    std::function<bool(const QString& caption, const QString& phraseHash)> tak_nie;
    // Deletes a file on an FTP server; true when it was deleted.
    std::function<bool(const QString& host, const QString& user, const QString& password,
                       const QString& remote)>
        FptDelete;
};
SuiteHooks& suiteHooks();

// ---- Printer-per-document list ----

struct PrinterSlot {
    QString program;  // 3 characters: DUV, TAZ, GIB, YOL, PUN
    int slot = 0;     // 1..
    QString printer;  // up to 200 characters; empty: chosen when printing
};

// The file `lista_drukarek.csv` of `folder` (found whatever the case of its name): one row a
// line, a TAB between program code, slot number in 2 digits and printer name, code page
// 1250. Missing or unreadable: no rows.
std::vector<PrinterSlot> readPrinterList(const QString& folder);
// Writes the rows whole (to a temporary name, then renamed); false when it could not.
bool writePrinterList(const QString& folder, const std::vector<PrinterSlot>& rows);
// The local folder of the suite (`c:\belton` through the path layer).
QString suiteFolder();

// The printer assigned to `slot` of `program`, from the list in the user's printer folder
// `has_fol_prt`, else in the suite's folder: bare, or as the printer clause of a print
// command (" NAME " and the name in double quotes); empty when none is assigned.
QString ask_druk(const QString& program, int slot, bool bare = false);

// Prints the label file through the suite's label program QX_LAB_PRINT.EXE in `std_lab_pth`
// (arguments: the label type, the file, the printer of slot 7 of "DUV" or `std_lab_drk`),
// then erases the file. True.
bool dymo_lab_dr(const QString& type, const QString& file);

// Opens the printer settings window once the suite's folder exists (it is created when
// missing; when it cannot be, a message says so).
void ustaw_druk();

// ---- Pass phrase, command window, FTP, end ----

// The stored form of a pass phrase: its length in characters, ":", and a salted one-way hash
// (libsodium crypto_pwhash_str, interactive limits) of the phrase in capitals; empty text for
// an empty phrase or when it cannot be made.
QString hashPassPhrase(const QString& phrase);
// Whether `typed` begins with the phrase whose stored form is `stored`, letter case ignored:
// its first characters, as many as the phrase has, in capitals, are the phrase. An empty
// stored form (no phrase set) accepts nothing.
bool checkPassPhrase(const QString& typed, const QString& stored);

// The pass-phrase dialog with `caption`; the caller's `glob_tak`: false unless the user gave
// the phrase.
bool tak_nie(const QString& caption, const QString& phraseHash);

// Closes every table and database, opens the command window, and closes them all again when
// it closes.
void comm_line();

// Deletes `remote` in the folder `con_fol` of the suite's FTP server (`con_name`, `con_uid`,
// `con_pwd`); true when it was deleted.
bool del_ftp(const QString& remote);

// Closes every table and database, leaves the event loop and ends the program.
void QUIT_FUN();

} // namespace zep
