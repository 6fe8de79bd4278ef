#pragma once

#include "shared/store/session.h"

#include <QString>

#include <functional>

// The command language of the command window: one line, one command, over the program's work
// areas. Keywords are case-blind; texts stand in double or single quotes.
//
//   USE <table> [ALIAS <alias>]   opens a table of the data folder (a bare name) and selects it
//   USE                           closes the table of the selected work area
//   CLOSE ALL                     closes every table
//   SELECT <alias>                selects the work area of an open table
//   SET ORDER TO [<tag> | <n>]    orders by a tag (by name or number); nothing: record order
//   SEEK <key>                    seeks the key (a text) in the current order
//   GO TOP | BOTTOM | <n>         moves to the first, the last or record n
//   SKIP [<n>]                    moves n records on (1 when not given; negative goes back)
//   DISPLAY                       the fields of the current record with their values
//   DISPLAY STRUCTURE             the fields of the table: name, type, width, decimals
//   ? <expression>                the value of an expression of the payroll formulas
//   REPLACE <field> WITH <value>  stores a value in the current record under its lock: a text
//                                 in quotes, a number (an expression), a date yyyy.mm.dd, or
//                                 .T./.F.
//   REINDEX                       rebuilds the tags of the selected table under its file lock
//
// Nothing else is reachable: no file outside the data folder, no program, no variable.

namespace zep {

// Whether rights letters (`has_status`) hold the administrator's "A"; a blocked user never.
bool hasAdministratorRight(const QString& rights);

// The command window's pass phrase: an installation setting kept, as a salted hash only, in the
// file below of the start folder (`cur_dir`), beside the installation identity. The file is text:
// the first line "ZEP-KOMENDA 1", then "HASLO=" and the stored form (the phrase's length, ":",
// the hash; see hashPassPhrase). No file, or no hash in it: no phrase is set and the window
// opens for nobody.
inline constexpr char kCommandPhraseFile[] = "KOMENDA.ZEP";

// The stored hash of `folder`'s file; empty when there is none or the file is damaged.
QString commandPhraseHash(const QString& folder);
// Sets the phrase (stored as its hash, written whole to a temporary name and renamed). An empty
// phrase is refused: false, as when the file cannot be written.
bool writeCommandPhrase(const QString& folder, const QString& phrase);

class CommandLanguage {
public:
    // Opens table `table` (a bare name, checked) under `alias` in `areas` and selects it.
    using Opener = std::function<bool(const QString& table, const QString& alias)>;

    CommandLanguage(store::Session& areas, Opener opener);

    struct Outcome {
        bool ok = false;
        QString text; // the result for the log, or what went wrong
    };
    Outcome execute(const QString& line);

private:
    store::Cursor* current(Outcome& out);
    Outcome use(const QStringList& words);
    Outcome order(const QString& rest);
    Outcome seek(const QString& rest);
    Outcome go(const QString& rest);
    Outcome skip(const QString& rest);
    Outcome display(const QString& rest);
    Outcome evaluate(const QString& rest);
    Outcome replace(const QString& rest);
    Outcome reindex();
    Outcome position(store::Cursor& c);

    store::Session& m_areas;
    Opener m_opener;
};

} // namespace zep
