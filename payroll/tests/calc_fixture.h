#pragma once

#include "payroll/list_prep.h"
#include "personnel/tests/fixture.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/pubvars.h"

#include <QString>

#include <gtest/gtest.h>

namespace zep::payroll::testing {

using personnel::testing::addRecord;

inline store::Value text(const char* s) { return store::Value(std::string(s)); }

// A fresh data folder with the payroll's tables open under their shared aliases, the global
// handler installed and a scripted dialog port recording what is shown.
class CalcFolder : public ::testing::Test {
public:
    // The payroll's tables and their aliases.
    static constexpr std::pair<const char*, const char*> kTables[] = {
        {"ALG_0001", "ALG"}, {"PAR_0001", "PAR"}, {"SKLADN", "SKL"},  {"PRAC_SKL", "PSKL"},
        {"LISTY_SK", "LSS"}, {"LISTY_PL", "LST"}, {"UKL_DNI", "UDN"}, {"FREE_DAY", "DAY"},
        {"PRAC", "PRAC"},    {"SZABL_S", "SZ_S"}, {"SZABL_SL", "SZ_SL"}, {"SZABL_P", "SZ_P"},
        {"SZABL_PL", "SZ_PL"}, {"ARCH_LST", "A_LST"}, {"ARCH_SKL", "A_SKL"}};

protected:

    void SetUp() override
    {
        installErrHandle();
        for (const auto& [table, alias] : kTables)
            folder.open(table, alias);
    }
    void TearDown() override { removeErrHandle(); }

    store::Cursor& cursor(const char* alias) { return *folder.session().cursor(alias); }
    store::Session& session() { return folder.session(); }

    void parameter(int kod, double value)
    {
        addRecord(cursor("PAR"), {{"KOD", kod}, {"WARTOSC", value}});
    }
    void algorithm(int kod, const char* formula, double value = 0, const char* name = "")
    {
        addRecord(cursor("ALG"), {{"KOD", kod}, {"NAZWA", text(name)}, {"ALGORYTM", text(formula)},
                                  {"WARTOSC", value}});
    }
    void component(int pozycja, const char* kind, const char* typAlg = "A", int nrAlg = 0, double kwota = 0)
    {
        addRecord(cursor("SKL"), {{"POZYCJA", pozycja}, {"RODZAJ", text(kind)}, {"TYP_ALG", text(typAlg)},
                                  {"NR_ALG", nrAlg}, {"KWOTA", kwota}});
    }
    // The list of March 2017 on the templates "0001", dated the 28th, with sets `set`.
    static ListForm marchList(const char* symbol, int set = 1)
    {
        ListForm f;
        f.month = 3;
        f.year = 2017;
        f.symbol = QString::fromLatin1(symbol);
        f.name = QStringLiteral("Lista za MARZEC 2017");
        f.componentTemplate = f.employeeTemplate = QStringLiteral("0001");
        f.algorithmSet = f.parameterSet = set;
        f.listDate = QDate(2017, 3, 28);
        return f;
    }

    // The payroll of the list tests:
    //   alg 1: base (parameter 1, 3000) + bonus       alg 2: contribution of 13.71% of alg 1
    //   component 1 "O" from alg 1, 2 "O" from alg 2, 3 "D" bonus (typed per employee), 4 "S" 150
    void grossAndContribution()
    {
        parameter(1, 3000);
        algorithm(1, "@P001@+@S003@", 0, "brutto");
        algorithm(2, "ROUND(@A001@*0.1371,2)", 0, "zus");
        component(1, "O", "A", 1);
        component(2, "O", "A", 2);
        component(3, "D", "", 0);
        component(4, "S", "", 0, 150);
    }
    void standing(int kod, int component, double value)
    {
        addRecord(cursor("PSKL"), {{"KOD", kod}, {"SKLADNIK", component}, {"WARTOSC", value}});
    }
    void listRow(int year, int month, const char* symbol, int kodP, int kodS, double value = 0)
    {
        addRecord(cursor("LSS"), {{"ROK", year}, {"MIESIAC", month}, {"SYMBOL", text(symbol)},
                                  {"KOD_P", kodP}, {"POZ_S", 0}, {"KOD_S", kodS}, {"WARTOSC", value}});
    }

    // A field of the first record whose numeric `keyField` equals `key` (and, when given,
    // whose `keyField2` equals `key2`).
    double value(const char* alias, const char* keyField, int key, const char* field,
                 const char* keyField2 = nullptr, int key2 = 0)
    {
        store::Cursor& c = cursor(alias);
        (void)c.setOrder(0);
        for ((void)c.goTop(); !c.eof(); (void)c.skip()) {
            if (c.get(keyField)->number() != key)
                continue;
            if (keyField2 && c.get(keyField2)->number() != key2)
                continue;
            return c.get(field)->isNull() ? 0.0 : c.get(field)->number();
        }
        ADD_FAILURE() << alias << " has no " << keyField << " " << key;
        return -1;
    }

    personnel::testing::DataFolder folder;
    ScopedScriptedDialogs shown;
};

} // namespace zep::payroll::testing
