#pragma once

#include "payroll/decimal.h"
#include "payroll/formula.h"
#include "payroll/tokens.h"
#include "shared/store/session.h"
#include "shared/store/table.h"

#include <QString>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

// The employee calculation of a payroll list: every formula of the open algorithm set `ALG`
// evaluated for one employee with its "@" tokens replaced by values, each result stored in
// the set at once (so that later formulas and the next employee see it), then the
// employee's standing values (`PSKL`) refreshed and the employee's rows of the list (`LSS`)
// written. Tables are reached through their shared aliases: ALG, PAR, SKL, PSKL, LSS, and for
// the day tokens UDN, DAY and PRAC (a missing one makes its tokens 0).
//
// Precision: a token enters the formula with 7 decimals, a result is stored with 5, a
// standing value with 4 and a list value with 2, each rounded half away from zero on its
// decimal value, and every later reader sees the stored value.
//
// A formula that cannot be evaluated gives 0, the fault is shown with the formula's
// description (`glob_er_ops`), and the calculation goes on: a missing operand reaches the
// global handler as error 1231; every other fault of a formula (a malformed "@" token, an
// unknown name, a wrong type, division by zero, a logical result, a value too wide for the
// field that stores it) is shown by the calculation itself.

namespace zep::payroll {

// One record read once, its fields decoded from the bytes (a cursor reads the record again
// for every field), and written back with one field changed.
class RecordBytes {
public:
    explicit RecordBytes(store::Table& table) : m_table(&table) {}
    store::Table& table() const { return *m_table; }
    store::Status read(std::uint32_t recno);
    std::uint32_t recno() const { return m_recno; }
    double number(int field) const;
    bool isNull(int field) const;
    bool deleted() const;
    QString text(int field) const;
    // The record as read is what the index compares against.
    store::Status write(int field, double value);
    // The record as it will be once committed (the record as read when nothing is set).
    const std::string& pending() const { return m_pending.empty() ? m_bytes : m_pending; }
    const std::string& bytes() const { return m_bytes; }
    // Several fields written as one record: set() them, then commit(). A value the field
    // cannot take fails set() and leaves the pending record as it was.
    store::Status set(int field, const store::Value& value);
    store::Status commit();

private:
    store::Table* m_table;
    std::uint32_t m_recno = 0;
    std::string m_bytes;
    std::string m_pending;
};

// The month's day counts that every formula of a run reads: DMMM the days of the month and
// DRRR the working days ("R") of the firm calendar (0 without a firm month record).
struct MonthCounts {
    int days = 0;
    int workingDays = 0;
};
MonthCounts monthCounts(store::Session& session, int year, int month);

// The calculation of the employees of one list, on one set of shared tables. The parameter
// set, the components and the algorithm set are read once: the run holds the algorithm set
// (CalculationLock), and the windows that edit them are closed during a run.
class ListCalculation {
public:
    ListCalculation(store::Session& session, int year, int month, const QString& symbol, MonthCounts counts);

    // False when a table the calculation needs is not open or cannot be read; the reason is
    // in error().
    bool isReady() const { return m_ready; }
    const QString& error() const { return m_error; }

    // The three steps for one employee: algorithms, standing values, list rows.
    void policz_dla(int employee);
    // One formula for the employee; 0 after a fault. `algorithm` names it in the description.
    Decimal oblicz(int algorithm, int employee, const QString& formula);
    // The employee's standing value of the component, 0 without a row.
    double take_skl(int employee, int component);
    // Writes the values of the employee's rows of the list.
    void ref_lst(int employee);

    // The stored result of algorithm `kod` of the set, as the calculation left it.
    std::optional<double> algorithmValue(int kod) const;

private:
    struct Algorithm {
        int kod = 0;
        std::uint32_t recno = 0;
        QString name;
        QString formula;
        std::optional<CompiledFormula> compiled;
        double value = 0;
    };
    struct Component {
        QString kind;
        bool byAlgorithm = false;
        int number = 0;
        double amount = 0;
    };

    bool load();
    // The cursor on its tag 1 at the first record; false (with `failure` as the error) when
    // the table cannot be read.
    bool fromTop(store::Cursor& c, const QString& failure);
    // `compiled`: the formula parsed once for the run (its text is then examined only for
    // the message of a fault).
    Decimal evaluate(int algorithm, int employee, const QString& formula, const CompiledFormula* compiled = nullptr);
    void publishDescription();
    double tokenValue(QChar kind, const QString& code, int employee);
    double dayValue(int code, int employee);
    int workingDaysPresent(int employee);
    double computedValue(const Component& c) const;
    // Writes WARTOSC of a record when it changes; a value too wide for the field is reported
    // and stored as 0. False when the table refused the write.
    // `what` names the value for the message.
    bool store(const char* alias, RecordBytes& row, double value, int width, int decimals,
               const std::function<QString()>& what);
    // The writes of one employee go out together at the end of the employee's calculation:
    // records that follow one another with one write and one lock request.
    void flushWrites();
    bool indexStanding();
    void loadStanding(int employee);
    void writeList(int employee);

    store::Session& m_session;
    int m_year;
    int m_month;
    QString m_symbol;
    MonthCounts m_counts;
    int m_maxType = 40;
    bool m_ready = false;
    QString m_error;

    std::vector<Algorithm> m_algorithms; // in number order
    std::map<int, std::size_t> m_algorithmIndex;
    std::map<int, double> m_parameters;
    std::map<int, Component> m_components;

    struct LastFormula {
        bool pending = false;
        int algorithm = 0;
        int employee = 0;
        QString formula;
        QString substituted;
        // Evaluated compiled: the tokens' values, from which `substituted` is made when needed.
        std::optional<std::vector<double>> tokenValues;
    };
    std::vector<double> m_tokenValues;
    std::vector<Decimal> m_slotValues;
    LastFormula m_last;
    struct PendingWrite {
        std::string before;
        std::string after;
    };
    struct PendingTable {
        const char* alias = nullptr;
        store::Table* table = nullptr;
        int field = -1; // WARTOSC
        std::vector<std::pair<std::uint32_t, PendingWrite>> records; // in the order written
    };
    std::vector<PendingTable> m_pending;
    // The standing values of the employee being calculated, by component.
    struct Standing {
        std::uint32_t recno = 0;
        double value = 0;
    };
    std::map<int, std::vector<std::pair<int, std::uint32_t>>> m_standingIndex; // by employee, in record order
    int m_standingEmployee = -1;
    std::map<int, Standing> m_standing;                           // the first row of each
    std::vector<std::pair<int, RecordBytes>> m_standingRows;      // every row, with its component
    // The day totals of the employee being calculated.
    int m_dayEmployee = -1;
    std::optional<std::array<double, 41>> m_dayTotals;
    std::vector<int> m_dayFields; // DNI_000..DNI_040 of UDN
    std::optional<int> m_present;
};

// The same on the program's shared tables, for one employee of the list. Each call reads the
// sets and the components afresh: a run over many employees goes through one ListCalculation.
void policz_dla(int year, int month, const QString& symbol, int employee, MonthCounts counts);
double oblicz(int algorithm, int employee, int year, int month, const QString& formula, MonthCounts counts);
double take_skl(int employee, int component);
void ref_lst(int year, int month, const QString& symbol, int employee);

} // namespace zep::payroll
