#pragma once

#include "shared/lib/dialog_port.h"
#include "shared/lib/pubvars.h"

#include <QString>

#include <deque>
#include <optional>

namespace zep {

// The installation identity: the user firm's three name and address lines, the
// accounting-office flag and the administrator identifier. It belongs to the installation
// (the office, in office mode), not to a data folder, so it lives in the start folder beside
// WIN_ZEP.MEM, in the file below. The firm lines are stored in code page 852; the
// administrator identifier never in the clear, only as a salted libsodium hash
// (crypto_pwhash_str, interactive limits) of the identifier in capitals.
//
// The file is text in code page 852, one "KEY=value" a line after the first line
// "ZEP-IDENT 1": ADR1, ADR2, ADR3 (the firm lines), BIURO ("1" in office mode), HASLO (the
// hash). It is written whole to a temporary name and renamed.
inline constexpr char kIdentityFile[] = "FIRMA.ZEP";

struct InstallationIdentity {
    // The firm lines as stored: code page 852 letters, each character the code page 1250
    // reading of one byte of the file (recode with cnv_pl(line, "L", "W") to show them).
    QString line_adr1;
    QString line_adr2;
    QString line_adr3;
    QString line_biuro; // "1": the installation keeps the payroll of a served firm
    QString line_haslo; // crypto_pwhash_str of the identifier in capitals
};

enum class IdentityOutcome { Found, Missing, Damaged };
struct IdentityRead {
    IdentityOutcome outcome = IdentityOutcome::Missing;
    InstallationIdentity identity; // empty unless Found
    QString message;               // why a damaged file was not read
};

// Reads the identity file of `folder` (the file's name in any case).
IdentityRead readIdentity(const QString& folder);
// Writes it; false with the reason in `error` when the file could not be written whole.
bool writeIdentity(const QString& folder, const InstallationIdentity& identity,
                   QString* error = nullptr);

// The stored form of an administrator identifier: crypto_pwhash_str of `id` in capitals.
// Empty text when the hash cannot be made (out of memory).
QString hashAdminId(const QString& id);
// Whether `typed`, taken in capitals as it stands (callers that trim do so before), is the
// identifier whose stored form is `stored`. An empty stored form accepts nothing.
bool checkAdminId(const QString& typed, const QString& stored);
// The same against the installation's `line_haslo`.
bool checkAdminId(const QString& typed);
// Whether the installation has its administrator identifier (`line_haslo` not empty).
bool adminIdSet();

// What a fresh installation is asked on its first start.
struct IdentityAnswer {
    QString adr1; // the firm lines, as the user typed them
    QString adr2;
    QString adr3;
    bool office = false;
    QString adminId; // 4 characters
};

// Asks for the identity of a fresh installation; nullopt when the user gives up. The real
// prompt is a window of shell/ui; tests script it.
class IdentityPrompt {
public:
    virtual ~IdentityPrompt() = default;
    virtual std::optional<IdentityAnswer> askIdentity() = 0;
};

// Answers from a queue, gives up (nullopt) once it is empty, and counts the questions.
class ScriptedIdentityPrompt : public IdentityPrompt {
public:
    std::optional<IdentityAnswer> askIdentity() override;

    std::deque<IdentityAnswer> answers;
    int asked = 0;
};

// The identity of the installation in `folder` for the suite initialisation. When the file
// is missing and `prompt` is given, the user is asked (again after a refused answer) and a
// complete answer is written; a damaged file is reported through `port` and left as it is.
// Anything but a found or newly written identity gives the empty identity (office flag "0",
// no administrator identifier: maintenance cannot be entered until one is set).
InstallationIdentity loadIdentity(const QString& folder, IdentityPrompt* prompt,
                                  DialogPort& port);

// Checks an answer: the firm lines must survive the trip through code page 852 and hold no
// line break; the identifier must be 4 characters without blanks at either end. Empty text
// when it is fine, otherwise the message for the user.
QString checkIdentityAnswer(const IdentityAnswer& answer);

} // namespace zep
