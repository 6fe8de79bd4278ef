/*
 * Holds a ready payroll set in static tables, writes it out as exchange files, and points the
 * settings at its components once they are in the SKL table. The tables refer to one another by
 * number: components name algorithms, and algorithms name components, parameters and day types, so
 * renumbering one table means following it through the others. writeStarterSet goes through the
 * tables in a fixed order and stops at the first failure. pointSettingsAtStarter recognises the
 * set by its component codes and takes the numbers from SKL, not from the static tables. It works
 * on three groups of settings and leaves a group alone when one of its component settings is
 * already filled.
 */
#include "payroll/starter_set.h"

#include "payroll/dbase3_file.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/memfile.h"
#include "shared/lib/record_fields.h"
#include "shared/schema/tables.h"
#include "shell/comm_ini.h"
#include "shell/declare.h"

#include <QDir>

#include <map>

namespace zep::payroll {

using R = StarterRole;

// The rates, the rules and their sources are described in payroll/starter/README.md.
const std::vector<StarterComponent>& starterComponents()
{
    //  nr  code       description                                    short name   kind alg
    //      zus    tax    printed result payout zeroed  role
    static const std::vector<StarterComponent> components = {
        {1, "STAWKA", "PŁACA ZASADNICZA - STAWKA MIESIĘCZNA", "STAWKA", 'D', 0,
         false, false, false, false, false, false, R::None},
        {2, "PREMIA", "PREMIA", "PREMIA", 'D', 0, true, true, true, false, false, true, R::None},
        {3, "POTRAC", "POTRĄCENIE ZA NIEOBECNOŚCI", "POTRĄC.", 'O', 4,
         false, false, true, false, false, false, R::None},
        {4, "WYNZAS", "WYNAGRODZENIE ZASADNICZE", "WYN.ZAS.", 'O', 5, true, true, true, false, false, false, R::None},
        {5, "CHOROB", "WYNAGRODZENIE CHOROBOWE", "CHOROB.", 'O', 7, false, true, true, false, false, false, R::SickPay},
        {6, "PODZUS", "PODSTAWA WYMIARU SKŁADEK ZUS", "PODST.ZUS", 'O', 8,
         false, false, false, false, false, false, R::SocialBase},
        {7, "BRUTTO", "WYNAGRODZENIE BRUTTO", "BRUTTO", 'O', 9, false, false, true, false, false, false, R::Gross},
        {8, "EMERUB", "UBEZP. EMERYTALNE - PRACOWNIK", "EMER.UB.", 'O', 10,
         false, false, true, false, false, false, R::PensionInsured},
        {9, "RENTUB", "UBEZP. RENTOWE - PRACOWNIK", "RENT.UB.", 'O', 11,
         false, false, true, false, false, false, R::DisabilityInsured},
        {10, "CHORUB", "UBEZP. CHOROBOWE - PRACOWNIK", "CHOR.UB.", 'O', 12,
         false, false, true, false, false, false, R::Sickness},
        {11, "ZUSUB", "SKŁADKI ZUS PRACOWNIKA RAZEM", "ZUS UB.", 'O', 13,
         false, false, true, false, false, false, R::SocialInsured},
        {12, "PODZDR", "PODSTAWA UBEZP. ZDROWOTNEGO", "PODST.ZDR", 'O', 14,
         false, false, false, false, false, false, R::HealthBase},
        {13, "ZDROW", "UBEZP. ZDROWOTNE 9%", "ZDROW.", 'O', 15, false, false, true, false, false, false, R::Health},
        {14, "KOSZTY", "KOSZTY UZYSKANIA PRZYCHODU", "KOSZTY", 'O', 16,
         false, false, true, false, false, false, R::Costs},
        {15, "PODPOD", "PODSTAWA OPODATKOWANIA", "PODST.POD", 'O', 17,
         false, false, false, false, false, false, R::None},
        {16, "ZALPIT", "ZALICZKA NA PODATEK (PO KWOCIE ZMNIEJSZ.)", "ZALICZKA", 'O', 18,
         false, false, true, false, false, false, R::TaxAdvance},
        {17, "DOWYPL", "DO WYPŁATY", "DO WYPŁ.", 'O', 19, false, false, true, true, true, false, R::Payout},
        {18, "EMERPL", "UBEZP. EMERYTALNE - PŁATNIK", "EMER.PŁ.", 'O', 20,
         false, false, true, false, false, false, R::PensionPayer},
        {19, "RENTPL", "UBEZP. RENTOWE - PŁATNIK", "RENT.PŁ.", 'O', 21,
         false, false, true, false, false, false, R::DisabilityPayer},
        {20, "WYPADK", "UBEZP. WYPADKOWE - PŁATNIK", "WYPADK.", 'O', 22,
         false, false, true, false, false, false, R::Accident},
        {21, "FP", "FUNDUSZ PRACY", "FP", 'O', 23, false, false, true, false, false, false, R::LabourFund},
        {22, "FGSP", "FUNDUSZ GWARANT. ŚWIADCZEŃ PRACOWN.", "FGŚP", 'O', 24,
         false, false, true, false, false, false, R::GuaranteedFund},
    };
    // Components of kind 'O' carry an algorithm number, those of kind 'D' carry 0 and take their
    // value from outside. The zus and tax flags agree with the formulas: the zus components, 2 and
    // 4, are the addends of algorithm 8, and the tax components, 2, 4 and 5, together make up
    // algorithm 9. A role is given to at most one component, because pointSettingsAtStarter keeps
    // one number per role.
    return components;
}

// Evaluated in number order: each algorithm reads only those before it (@Annn@ with a lower
// number), the parameters (@Pnnn@), the employee's individual values (@S001@ the monthly rate,
// @S002@ the bonus) and the month's days (@D000@ working days within the employment, @DRRR@
// working days of the firm calendar, @Dnnn@ days of absence type nnn).
const std::vector<StarterAlgorithm>& starterAlgorithms()
{
    // Example with a rate of 6000, no bonus, full employment and 3 days of type 2: algorithm 1
    // gives 6000, 2 gives 6000 / 30 * 3 = 600, and 5 leaves 5400. Algorithm 6 gives 6000 * 86.29%
    // = 5177.40. Algorithm 7 rounds the daily amount first: 5177.40 / 30 * 80% = 138.06, times 3 =
    // 414.18; rounding only at the end would give 414.19. MAX(@DRRR@,1) keeps the division valid
    // for a month without working days.
    static const std::vector<StarterAlgorithm> algorithms = {
        {1, "STAWKA ZA DNI ZATRUDNIENIA", "ROUND(@S001@*@D000@/MAX(@DRRR@,1),2)"},
        {2, "POTRĄCENIE ZA DNI CHOROBY I ZASIŁKÓW",
         "ROUND(@S001@/@P014@*(@D002@+@D003@+@D005@+@D009@+@D010@+@D012@),2)"},
        {3, "POTRĄCENIE ZA URLOP BEZPŁATNY", "ROUND(@S001@/MAX(@DRRR@,1)*(@D004@+@D011@),2)"},
        {4, "POTRĄCENIE ZA NIEOBECNOŚCI", "@A002@+@A003@"},
        {5, "WYNAGRODZENIE ZASADNICZE", "MAX(@A001@-@A004@,0)"},
        {6, "PODSTAWA WYNAGR. CHOROBOWEGO", "ROUND(@S001@*(100-@P001@-@P002@-@P003@)/100,2)"},
        {7, "WYNAGRODZENIE CHOROBOWE", "ROUND(ROUND(@A006@/@P014@*@P013@/100,2)*@D002@,2)"},
        {8, "PODSTAWA WYMIARU SKŁADEK ZUS", "@A005@+@S002@"},
        {9, "WYNAGRODZENIE BRUTTO", "@A008@+@A007@"},
        {10, "UBEZP. EMERYTALNE - PRACOWNIK", "ROUND(@A008@*@P001@/100,2)"},
        {11, "UBEZP. RENTOWE - PRACOWNIK", "ROUND(@A008@*@P002@/100,2)"},
        {12, "UBEZP. CHOROBOWE - PRACOWNIK", "ROUND(@A008@*@P003@/100,2)"},
        {13, "SKŁADKI ZUS PRACOWNIKA RAZEM", "@A010@+@A011@+@A012@"},
        {14, "PODSTAWA UBEZP. ZDROWOTNEGO", "@A009@-@A013@"},
        {15, "UBEZP. ZDROWOTNE", "ROUND(@A014@*@P004@/100,2)"},
        {16, "KOSZTY UZYSKANIA PRZYCHODU", "IIF(@A009@>0,@P005@,0)"},
        {17, "PODSTAWA OPODATKOWANIA (PEŁNE ZŁ)", "MAX(ROUND(@A009@-@A013@-@A016@,0),0)"},
        {18, "ZALICZKA NA PODATEK (PEŁNE ZŁ)", "MAX(ROUND(@A017@*@P006@/100-@P007@,0),0)"},
        {19, "DO WYPŁATY", "@A009@-@A013@-@A015@-@A018@"},
        {20, "UBEZP. EMERYTALNE - PŁATNIK", "ROUND(@A008@*@P008@/100,2)"},
        {21, "UBEZP. RENTOWE - PŁATNIK", "ROUND(@A008@*@P009@/100,2)"},
        {22, "UBEZP. WYPADKOWE - PŁATNIK", "ROUND(@A008@*@P010@/100,2)"},
        {23, "FUNDUSZ PRACY", "IIF(@S001@+@S002@>=@P015@,ROUND(@A008@*@P011@/100,2),0)"},
        {24, "FUNDUSZ GWARANT. ŚWIADCZEŃ PRACOWN.", "ROUND(@A008@*@P012@/100,2)"},
    };
    // The example goes on: 8 gives 5400 and 9 gives 5814.18. The employee's contributions are
    // 527.04 + 81.00 + 132.30 = 740.34, so 14 gives 5073.84 and 15 gives 456.65. The tax base is
    // 5814.18 - 740.34 - 250, in whole units 4824, and the advance is 4824 * 12% - 300 = 278.88,
    // rounded to 279. The payout is 5814.18 - 740.34 - 456.65 - 279 = 4338.19. Algorithm 23 tests
    // the full rate plus bonus against @P015@, not the reduced base, so sick days do not switch
    // the contribution off.
    return algorithms;
}

// The first number is the nnn of @Pnnn@ in the formulas. Values are text with a decimal point and
// become numbers where they are used. Number 10 is also looked up by pointSettingsAtStarter, so it
// has to remain the accident rate.
const std::vector<StarterParameter>& starterParameters()
{
    static const std::vector<StarterParameter> parameters = {
        {1, "UBEZP. EMERYTALNE PRACOWNIKA %", "9.76"},
        {2, "UBEZP. RENTOWE PRACOWNIKA %", "1.5"},
        {3, "UBEZP. CHOROBOWE %", "2.45"},
        {4, "UBEZP. ZDROWOTNE %", "9"},
        {5, "KOSZTY UZYSKANIA PRZYCHODU MIES.", "250"},
        {6, "STAWKA PODATKU %", "12"},
        {7, "KWOTA ZMNIEJSZAJĄCA PODATEK MIES.", "300"},
        {8, "UBEZP. EMERYTALNE PŁATNIKA %", "9.76"},
        {9, "UBEZP. RENTOWE PŁATNIKA %", "6.5"},
        {10, "UBEZP. WYPADKOWE %", "1.67"},
        {11, "FUNDUSZ PRACY %", "2.45"},
        {12, "FGŚP %", "0.1"},
        {13, "WYNAGRODZENIE CHOROBOWE %", "80"},
        {14, "DNI MIESIĄCA DO STAWKI DZIENNEJ", "30"},
        {15, "MINIMALNE WYNAGRODZENIE 2026", "4806"},
    };
    return parameters;
}

// The first number is the nnn of @Dnnn@ in the formulas. The flags and the formulas belong
// together: the types with S, W and R all set, 2, 3, 5, 9, 10 and 12, are exactly those algorithm
// 2 deducts at one @P014@th of the monthly rate per day. Types 4 and 11 have R alone and are
// deducted by algorithm 3 in proportion to the working days. Changing a type's flags therefore
// calls for a look at both formulas.
const std::vector<StarterDayType>& starterDayTypes()
{
    //  nr  name                                         code   S      W      R
    static const std::vector<StarterDayType> types = {
        {1, "Urlop wypoczynkowy", "", false, false, true},
        {2, "Zwolnienie lekarskie - wynagrodzenie chorobowe", "331", true, true, true},
        {3, "Zwolnienie lekarskie - zasiłek chorobowy", "313", true, true, true},
        {4, "Urlop bezpłatny", "", false, false, true},
        {5, "Opieka nad dzieckiem lub chorym - zasiłek opiekuńczy", "321", true, true, true},
        {6, "Urlop na żądanie", "", false, false, true},
        {7, "Urlop okolicznościowy", "", false, false, true},
        {8, "Zwolnienie na opiekę nad dzieckiem do lat 14", "", false, false, true},
        {9, "Urlop macierzyński", "311", true, true, true},
        {10, "Urlop rodzicielski", "311", true, true, true},
        {11, "Nieobecność nieusprawiedliwiona", "", false, false, true},
        {12, "Urlop wychowawczy", "", true, true, true},
        {13, "Zwolnienie od pracy z powodu siły wyższej", "", false, false, true},
        {14, "Szkolenie", "", false, false, true},
        {15, "Podróż służbowa", "", false, false, true},
    };
    return types;
}

// Written into the template's own row and into each of its item rows, which is how the items are
// tied to the template.
QString starterTemplateSymbol()
{
    return QStringLiteral("0001");
}

QString starterTemplateName()
{
    return QStringLiteral("UMOWA O PRACĘ - MIESIĘCZNIE");
}

QString starterSetFolder(const QString& sourceTree)
{
    return sourceTree + QStringLiteral("/payroll/starter/wymiana");
}

namespace {

// The fields of a table as the exchange export writes them: in the table's order, no offsets.
std::vector<store::FieldDesc> exchangeFields(const char* table)
{
    // `table` has to be a name the schema knows, since the result of the search is used directly.
    std::vector<store::FieldDesc> out;
    for (store::FieldDesc f : schema::findTable(table)->layout()) {
        f.offset = 0;
        f.flags = 0;
        out.push_back(f);
    }
    return out;
}

// One row in the order of `fields` from values by name; fields not given stay blank.
Dbase3Row row(const std::vector<store::FieldDesc>& fields, const std::map<std::string, store::Value>& values)
{
    // Only names in `fields` are looked up. A name in `values` that the table lacks is dropped
    // without a message and its column stays blank, so spelling matters here.
    Dbase3Row r;
    for (const store::FieldDesc& f : fields) {
        auto it = values.find(f.name);
        r.push_back(it == values.end() ? store::Value() : it->second);
    }
    return r;
}

// A false flag is written as empty text, not as a letter of its own.
store::Value flag(bool on)
{
    return store::Value(std::string(on ? "T" : ""));
}

// Always returns false, so a caller can store the reason and leave in one statement. `error` may
// be null.
bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

// Files already written stay in the folder when a later one fails, so false can mean an incomplete
// set. Repeating the call goes through all of them again.
bool writeStarterSet(const QString& folder, QString* error)
{
    if (!QDir().mkpath(folder))
        return fail(error, QStringLiteral("Nie można utworzyć folderu: ") + folder);
    const auto path = [&](const char* name) { return folder + QLatin1Char('/') + QLatin1String(name); };

    const std::vector<store::FieldDesc> skl = exchangeFields("SKLADN");
    std::vector<Dbase3Row> rows;
    for (const StarterComponent& c : starterComponents()) {
        // Only computed components get an algorithm type and number; the others are written with
        // an empty type and 0.
        const bool computed = c.rodzaj == 'O';
        rows.push_back(row(skl, {{"POZYCJA", c.pozycja},
                                 {"KOD", c.kod},
                                 {"OPIS", c.opis},
                                 {"NAZWA", c.nazwa},
                                 {"RODZAJ", std::string(1, c.rodzaj)},
                                 {"TYP_ALG", computed ? "A" : ""},
                                 {"NR_ALG", computed ? c.nrAlg : 0},
                                 {"KWOTA", 0},
                                 {"ZUS", flag(c.zus)},
                                 {"PODATEK", flag(c.podatek)},
                                 {"WYDRUK", flag(c.wydruk)},
                                 {"WYNIK", flag(c.wynik && c.wydruk)},
                                 {"WYPLATA", flag(c.wyplata)},
                                 {"ZEROWANY", flag(c.zerowany)}}));
    }
    if (!writeDbase3(path("skladn.dbf"), skl, rows, error))
        return false;

    const std::vector<store::FieldDesc> alg = exchangeFields("ALG_0001");
    rows.clear();
    for (const StarterAlgorithm& a : starterAlgorithms())
        rows.push_back(row(alg, {{"KOD", a.kod}, {"NAZWA", a.nazwa}, {"ALGORYTM", a.formula}, {"WARTOSC", 0}}));
    if (!writeDbase3(path("alg_0001.dbf"), alg, rows, error))
        return false;

    const std::vector<store::FieldDesc> par = exchangeFields("PAR_0001");
    rows.clear();
    for (const StarterParameter& p : starterParameters())
        rows.push_back(row(par, {{"KOD", p.kod}, {"NAZWA", p.nazwa}, {"WARTOSC", QString::fromLatin1(p.wartosc).toDouble()}}));
    if (!writeDbase3(path("par_0001.dbf"), par, rows, error))
        return false;

    const std::vector<store::FieldDesc> sz = exchangeFields("SZABL_S");
    // Counted from the table, so the template's row agrees with the number of item rows written
    // below when a component is added.
    const int count = static_cast<int>(starterComponents().size());
    if (!writeDbase3(path("szabl_s.dbf"), sz,
                     {row(sz, {{"SYMBOL", starterTemplateSymbol().toStdString()},
                               {"NAZWA", starterTemplateName().toStdString()},
                               {"ILOSC", count},
                               {"STRONA", 0},
                               {"ALGORYTM", 1},
                               {"PARAMETR", 1}})},
                     error))
        return false;
    const std::vector<store::FieldDesc> items = exchangeFields("SZABL_SL");
    rows.clear();
    // The component's number serves twice, as the reference to the component and as the place of
    // the item in the template, so the items follow the component order.
    for (const StarterComponent& c : starterComponents())
        rows.push_back(row(items, {{"SYMBOL", starterTemplateSymbol().toStdString()},
                                   {"KOD", c.pozycja},
                                   {"ILOSC", 0},
                                   {"POZYCJA", c.pozycja}}));
    if (!writeDbase3(path("szabl_sl.dbf"), items, rows, error))
        return false;

    // A local set of variables: building the file does not touch the application's own day types.
    // The declaration comes first, and the loop then replaces the entries of the fifteen types;
    // other declared entries keep their initial values.
    PublicVars days;
    declare_typ_day(days);
    for (const StarterDayType& t : starterDayTypes()) {
        // Three digits with leading zeros form the end of the variable name: type 2 goes into
        // d_kt002, d_ks002, d_ta002, d_tb002 and d_tc002.
        const QString nnn = QStringLiteral("%1").arg(t.number, 3, 10, QLatin1Char('0'));
        // Texts are padded to a fixed width, 60 for the name and 3 for the code, and a flag that
        // is off is one space, so the lengths do not depend on the content.
        days.set(QStringLiteral("d_kt") + nnn, QString::fromUtf8(t.name).leftJustified(60));
        days.set(QStringLiteral("d_ks") + nnn, QString::fromLatin1(t.benefitCode).leftJustified(3));
        days.set(QStringLiteral("d_ta") + nnn, QString::fromLatin1(t.sundays ? "S" : " "));
        days.set(QStringLiteral("d_tb") + nnn, QString::fromLatin1(t.daysOff ? "W" : " "));
        days.set(QStringLiteral("d_tc") + nnn, QString::fromLatin1(t.workingDays ? "R" : " "));
    }
    return saveMem(path("typ_day.mem"), QStringLiteral("d_*"), days, error);
}

namespace {

// The declaration settings that name a component, every one of them.
const QStringList& declarationComponentSettings()
{
    // Used only to decide whether the group is untouched. It is longer than the list of settings
    // filled in later: 23 names against 13, and the other ten stay at zero.
    static const QStringList names = {
        "plt_er",  "plt_cw",  "plt_uz",  "plt_keu", "plt_kru", "plt_kuc", "plt_kuz", "plt_kep",
        "plt_krp", "plt_kuw", "plt_kob", "plt_kro", "plt_iro", "plt_kwy", "plt_iwy", "plt_kpi",
        "plt_ipi", "plt_fgs", "plt_fpr", "plt_cho", "plt_dni", "plt_chd", "plt_wlc"};
    return names;
}

// A setting that is not declared counts as zero, and an empty list gives true. A caller with a
// possibly empty list has to test for that first.
bool allZero(const QStringList& names, const PublicVars& vars)
{
    for (const QString& n : names) {
        if (numberOr(n, 0, vars) != 0)
            return false;
    }
    return true;
}

} // namespace

// Returns false only when a settings file could not be saved. A missing SKL cursor, another
// component set or settings already filled in all give true, and `changed` tells which files were
// really written. `vars` is changed before each save, so after a failure the new values are in
// memory but not in that file.
bool pointSettingsAtStarter(store::Session& areas, const QString& dataFolder, PublicVars& vars, QStringList* changed)
{
    if (changed)
        changed->clear();
    store::Cursor* shared = areas.cursor("SKL");
    if (!shared)
        return true;
    // The imported numbers of the set's components, found by their codes.
    std::map<QString, int> byCode;
    // A separate cursor reads the table from top to end, so the shared one does not move.
    store::Cursor c(shared->sharedTable());
    // The walk ends at the end of the table or at the first failing read. When a code occurs
    // twice, emplace keeps the number of the record met first.
    for (store::Status s = c.goTop(); s && !c.eof(); s = c.skip())
        byCode.emplace(trimmedOf(c, "KOD"), static_cast<int>(numberOf(c, "POZYCJA")));
    std::map<StarterRole, int> number;
    // All 22 codes must be present; a single missing one ends the function before any setting is
    // touched. The numbers may differ from those of the static table: if DOWYPL stands in SKL as
    // 40, the role Payout gets 40.
    for (const StarterComponent& sc : starterComponents()) {
        auto it = byCode.find(QString::fromLatin1(sc.kod));
        if (it == byCode.end())
            return true; // not the starter set: nothing to point at
        if (sc.role != R::None)
            number[sc.role] = it->second;
    }

    // Used by all three groups below. A failure is shown to the user here, so callers only pass
    // the false on; the file name joins `changed` only after a successful save.
    const auto save = [&](const char* file, const char* pattern) {
        QString error;
        if (!saveMem(settingsPath(dataFolder, QString::fromLatin1(file)), QString::fromLatin1(pattern), vars, &error)) {
            dialogs().message(QStringLiteral("Nie zapisano pliku ") + QString::fromLatin1(file) + QStringLiteral(":\n") + error,
                              QStringLiteral("Błąd..."), 16);
            return false;
        }
        if (changed)
            changed->append(QString::fromLatin1(file));
        return true;
    };

    // The setting must be declared and still zero. A component number chosen earlier is kept.
    if (vars.declared(QStringLiteral("slp_dw")) && allZero({QStringLiteral("slp_dw")}, vars)) {
        vars.set(QStringLiteral("slp_dw"), double(number[R::Payout]));
        if (!save("SLP.MEM", "slp_*"))
            return false;
    }

    // The group is filled as a whole or not at all: one number other than zero among the 23 names
    // leaves all of them, and the file, as they are.
    if (vars.declared(QStringLiteral("plt_er")) && allZero(declarationComponentSettings(), vars)) {
        const std::pair<const char*, R> roles[] = {
            {"plt_er", R::SocialBase},         {"plt_cw", R::SocialBase},     {"plt_uz", R::HealthBase},
            {"plt_keu", R::PensionInsured},    {"plt_kru", R::DisabilityInsured}, {"plt_kuc", R::Sickness},
            {"plt_kuz", R::Health},            {"plt_kep", R::PensionPayer},  {"plt_krp", R::DisabilityPayer},
            {"plt_kuw", R::Accident},          {"plt_fpr", R::LabourFund},    {"plt_fgs", R::GuaranteedFund},
            {"plt_cho", R::SickPay}};
        // Every role named here belongs to a component of the set, so number[role] finds an entry
        // and does not create one with 0. The social base serves two settings.
        for (const auto& [name, role] : roles)
            vars.set(QString::fromLatin1(name), double(number[role]));
        // Taken from the parameter table so that the declaration and algorithm 22 start from the
        // same rate, 1.67. plt_skw is not part of the zero test above, so its earlier value is
        // replaced together with the group.
        for (const StarterParameter& p : starterParameters()) {
            if (p.kod == 10) // the accident rate the set's algorithm uses
                vars.set(QStringLiteral("plt_skw"), QString::fromLatin1(p.wartosc).toDouble());
        }
        if (!save("PLATNIK.MEM", "plt_*"))
            return false;
    }

    // A question mark stands for one character, so p34_1 belongs to the group while plt_er, one
    // character longer, does not.
    QStringList boxes = vars.names(QStringLiteral("p??_?"));
    // Without the first test an empty list would pass allZero, and boxes would be set although
    // none are declared.
    if (!boxes.isEmpty() && allZero(boxes, vars)) {
        const std::pair<const char*, R> roles[] = {{"p34_1", R::Gross},      {"p35_1", R::Costs},
                                                   {"p37_1", R::TaxAdvance}, {"p75_1", R::SocialInsured},
                                                   {"p76_1", R::Health}};
        for (const auto& [name, role] : roles)
            vars.set(QString::fromLatin1(name), double(number[role]));
        if (!save("P11_2.MEM", "p??_?"))
            return false;
    }
    // Also reached when no group needed a change; `changed` is then empty.
    return true;
}

} // namespace zep::payroll
