#pragma once

#include "payroll/decimal.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The language of the payroll formulas. A formula, once its "@" tokens have been replaced by
// numbers in parentheses, is an expression that can only compute a number:
//   numbers (12, 12.5, .5), the logical constants .T. and .F.;
//   + - * / and ^ (also **), unary + and -, parentheses;
//   comparisons = == <> # != < > <= >= (numbers; = and <> also between logical values);
//   .AND. .OR. .NOT. (also AND OR NOT);
//   the functions IIF (also IF), ROUND, INT, ABS, MAX, MIN, MOD, CEILING, FLOOR and the
//   program functions registered below (sum_rok, dni_mies).
// Names are case-insensitive. Nothing else is reachable: no variable, field, procedure,
// file or command. Arithmetic is decimal (Decimal), so stored amounts equal a calculation by
// hand. IIF evaluates only the branch it chooses, and .AND. / .OR. stop once the result is
// known; the other operand is still checked for faults of form and type.

namespace zep::payroll {

// What is wrong with a formula.
enum class FormulaFault {
    MissingOperand,  // an operator or parenthesis without its operand: "2*", "()", "1+*2"
    Syntax,          // an unbalanced parenthesis, a stray character, two operands in a row
    BadToken,        // an "@" that does not open a well-formed token
    UnknownName,     // a name that is not a function of the language
    WrongArguments,  // a function given the wrong number of arguments
    WrongType,       // a logical value where a number belongs or the reverse
    DivisionByZero,
    Overflow,        // a value beyond the 36 digits of the arithmetic
    NotNumeric,      // the whole formula gives a logical value
};

struct FormulaError {
    FormulaFault fault = FormulaFault::Syntax;
    int column = 0;  // from 1, in the text examined
    QString detail;  // the fault in words (Polish), naming the operator or name
};

// A program function a formula may call by name: a fixed number of numeric arguments, a
// number back, or nothing when it cannot give one.
struct FormulaFunction {
    int arity = 0;
    std::function<std::optional<Decimal>(const std::vector<Decimal>&)> call;
};

// Registers (or replaces) a program function callable from formulas. Only functions that
// compute a number from numbers and change nothing belong here. The name is case-blind.
void registerFormulaFunction(const QString& name, FormulaFunction function);

// Evaluates a formula whose tokens have been replaced. Either the number or the first fault.
struct FormulaResult {
    std::optional<Decimal> value;
    std::optional<FormulaError> error;
};
FormulaResult evaluateFormula(const QString& text);

// A formula parsed once with its "@" tokens as slots, for evaluating it again and again:
// with the numbers that the tokens' texts read as (tokenDecimal), it gives the value that
// evaluateFormula gives for the text with the tokens replaced. It says nothing of faults: when
// it gives no value, the text is evaluated for the fault and its message.
class CompiledFormula {
public:
    struct Slot {
        QChar kind;
        QString code; // the three characters after the kind
    };
    // Nothing for a formula that is evaluated from its text only (a fault of form, of a
    // token or of type, or a logical result).
    static std::optional<CompiledFormula> compile(const QString& formula);
    // The tokens in the order of the text.
    const std::vector<Slot>& tokens() const { return m_slots; }
    std::optional<Decimal> evaluate(const std::vector<Decimal>& slotValues) const;

private:
    struct Tree;
    std::vector<Slot> m_slots;
    std::shared_ptr<const Tree> m_tree;
};

// The formula check of the algorithm window: the formula as stored, its "@" tokens taken as
// numbers, examined without values. The first fault of form, name, argument count or type,
// with its column in the formula; nothing when the formula is sound (a blank formula is).
std::optional<FormulaError> checkFormula(const QString& formula);

// The fault in words, with its column: "Brak argumentu operacji (kolumna 7)".
QString describe(const FormulaError& error);

} // namespace zep::payroll
