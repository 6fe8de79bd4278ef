/*
 * Turns the `um_*` public variables into rates, contract kinds and accounting classes, and stores
 * them and the last list number in UM.MEM and LPL.MEM. Lookups take the variable set as an
 * argument and fall back to a default when a value is missing or of another type. Saving works
 * from the program-wide set, so changed settings must be in pub() before saveUm is called.
 */
#include "contracts/umz_params.h"

#include "shared/lib/memfile.h"
#include "shared/lib/paths.h"

namespace zep::contracts {

namespace {

// Indexed by Contribution, so the order must follow that enum.
const char* const kRateSettings[kContributions] = {"um_ub_eme", "um_ub_ren", "um_ub_cho",
                                                  "um_ub_zdrp", "um_ub_zdrn", "um_eme",
                                                  "um_ren",    "um_wyp",    "um_fp",
                                                  "um_fgs"};

double numberOr(const PublicVars& vars, const QString& name, double otherwise)
{
    const PubValue* v = vars.find(name);
    return v && std::holds_alternative<double>(*v) ? std::get<double>(*v) : otherwise;
}

QString textOr(const PublicVars& vars, const QString& name)
{
    const PubValue* v = vars.find(name);
    return v && std::holds_alternative<QString>(*v) ? std::get<QString>(*v) : QString();
}

const QString kLplPattern = QStringLiteral("lpl_num");

} // namespace

QString rateSetting(Contribution c) { return QString::fromLatin1(kRateSettings[c]); }

void takeSettingRates(UmzInput& in, const PublicVars& vars)
{
    // A rate that is not set counts as 0, which makes its contribution 0 too.
    for (int c = 0; c < kContributions; ++c)
        in.rates[c] = numberOr(vars, rateSetting(Contribution(c)), 0);
    in.taxRate = numberOr(vars, kTaxRateSetting, 0);
}

std::vector<ContractKind> kat_z(const PublicVars& vars)
{
    std::vector<ContractKind> kinds;
    for (int row = 1; row <= 5; ++row) {
        const QString n = QString::number(row);
        const QString code = textOr(vars, QStringLiteral("um_kod") + n);
        // Rows without a code are left out and later ones move up: codes in rows 1 and 3 give a
        // list of two.
        if (code.trimmed().isEmpty())
            continue;
        kinds.push_back({code, textOr(vars, QStringLiteral("um_naz") + n),
                         numberOr(vars, QStringLiteral("um_proc") + n, 20)});
    }
    // Guarantees at least one entry, so a caller may use the first without checking.
    if (kinds.empty())
        kinds.push_back({QStringLiteral("XXX"), QStringLiteral("niezdefiniowane"), 20});
    return kinds;
}

std::vector<AccountClass> kat_i(const PublicVars& vars)
{
    std::vector<AccountClass> classes;
    for (int row = 1; row <= 12; ++row) {
        const QString n = QString::number(row);
        const QString code = textOr(vars, QStringLiteral("um_kkod") + n);
        if (code.trimmed().isEmpty())
            continue;
        classes.push_back({code, textOr(vars, QStringLiteral("um_knaz") + n),
                           textOr(vars, QStringLiteral("um_kkon") + n)});
    }
    if (classes.empty())
        classes.push_back({QStringLiteral("YYY"), QStringLiteral("niezdefiniowane"), QString()});
    return classes;
}

double costPercentOfKind(const QString& code, const PublicVars& vars)
{
    double percent = 20;
    bool found = false;
    for (int row = 1; row <= 5; ++row) {
        const QString n = QString::number(row);
        // A blank code matches no row and so gets the default of 20.
        if (textOr(vars, QStringLiteral("um_kod") + n).trimmed() == code.trimmed() &&
            !code.trimmed().isEmpty()) {
            // The loop runs on after a match, so with a repeated code the last row decides.
            percent = numberOr(vars, QStringLiteral("um_proc") + n, 20);
            found = true;
        }
    }
    // The stored percent is narrowed to 0, 20 or 50; a row with 35 gives 20.
    return found ? double(costOption(percent)) : 20.0;
}

double readLplNum(bool* ok)
{
    // Restored into a set of its own, leaving pub() unchanged. If the file supplies no value, the
    // declared 0 is returned.
    PublicVars local;
    local.declare(kLplPattern, 0.0);
    const MemRestoreResult r = restoreMem(dataFolderPath(QStringLiteral("LPL.MEM")), kLplPattern, local);
    if (ok)
        *ok = r.outcome != MemOutcome::Damaged;
    return local.number(kLplPattern);
}

bool saveLplNum(double number, QString* error)
{
    PublicVars local;
    local.declare(kLplPattern, number);
    // The program-wide copy is updated too, before the file is written and whatever the outcome of
    // that write.
    if (pub().declared(kLplPattern))
        pub().set(kLplPattern, number);
    else
        pub().declare(kLplPattern, number);
    return saveMem(dataFolderPath(QStringLiteral("LPL.MEM")), kLplPattern, local, error);
}

bool saveUm(QString* error)
{
    return saveMem(dataFolderPath(QStringLiteral("UM.MEM")), QStringLiteral("um_*"), pub(), error);
}

} // namespace zep::contracts
