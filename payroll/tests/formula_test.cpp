/*
 * Tests the decimal arithmetic and the formula language built on it: plain calculations, faults
 * with their columns, the check of stored formulas whose tokens have no values yet, and formulas
 * parsed once and run with several sets of values. The cases are mostly tables that compare
 * results as text, so a number must agree digit for digit and not within a tolerance.
 * evaluateFormula takes text whose tokens already gave way to numbers, while checkFormula and
 * CompiledFormula::compile take the text with its tokens. The last test holds both ways to the
 * same answers.
 */
#include "payroll/formula.h"
#include "payroll/formula_functions.h"
#include "payroll/tokens.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zep::payroll {
namespace {

// Folds a result into one string, so a fault shows up as "error" beside the expected number and
// the missing value is not dereferenced. Tests that care which fault it was read the FormulaResult
// themselves.
std::string eval(const char* text)
{
    FormulaResult r = evaluateFormula(QString::fromUtf8(text));
    if (r.error)
        return "error";
    return r.value->text();
}

TEST(Decimal, ArithmeticIsDecimalExact)
{
    // Text also pins the written form: 1.15 * 100 must give 115, without trailing zeros. An
    // endless quotient is cut to a fixed length with its last digit rounded, so 2/3 ends in 7 and
    // 1/3 in 3.
    struct Case {
        const char* a;
        const char* b;
        const char* sum;
        const char* product;
        const char* quotient;
    };
    const Case cases[] = {
        {"0.1", "0.2", "0.3", "0.02", "0.5"},
        {"1.15", "100", "101.15", "115", "0.0115"},
        {"2.675", "1", "3.675", "2.675", "2.675"},
        {"1", "3", "4", "3", "0.333333333333333333333333333333"},
        {"2", "3", "5", "6", "0.666666666666666666666666666667"},
        {"123456789012.12345", "0.00001", "123456789012.12346", "1234567.8901212345",
         "12345678901212345"},
    };
    for (const Case& c : cases) {
        const Decimal a = *Decimal::parse(c.a);
        const Decimal b = *Decimal::parse(c.b);
        EXPECT_EQ(a.add(b)->text(), c.sum) << c.a << " + " << c.b;
        EXPECT_EQ(a.mul(b)->text(), c.product) << c.a << " * " << c.b;
        EXPECT_EQ(a.div(b)->text(), c.quotient) << c.a << " / " << c.b;
    }
    // div returns an optional, and a default Decimal as the divisor leaves it empty, so a caller
    // has to test the result before using it.
    EXPECT_FALSE(Decimal::fromInt(1).div(Decimal()));
    // The number has 19 digits and its square 38, so mul must report the overflow by an empty
    // result and not drop digits.
    const Decimal big = *Decimal::parse("9999999999999999999");
    EXPECT_FALSE(big.mul(big)); // 36 digits do not hold it
    // The double nearest to 2.675 lies slightly below it, so rounding its binary value would give
    // 2.67. The expected 2.68 needs a conversion that first restores the short decimal form.
    // Halves go away from zero, hence -2.68 for the negative number.
    EXPECT_EQ(Decimal::fromDouble(2.675)->round(2)->text(), "2.68");
    EXPECT_EQ(Decimal::fromDouble(-2.675)->round(2)->text(), "-2.68");
    // A negative count of places rounds to the left of the decimal point: -2 means hundreds, so
    // 1234.5 becomes 1200.
    EXPECT_EQ(Decimal::fromDouble(1234.5)->round(-2)->text(), "1200");
    EXPECT_DOUBLE_EQ(Decimal::parse("333.33333")->toDouble(), 333.33333);
}

// Pins choices in which formula languages differ. INT cuts towards zero (-7.9 gives -7) while
// FLOOR goes down (-7.1 gives -8). MOD takes the sign of the divisor, so MOD(-7,3) is 2 and
// MOD(7,-3) is -2. The branch of IIF that is not chosen may divide by zero without harm, and so
// may the right side of .AND. after a false left side.
TEST(Formula, EvaluatesTheLanguage)
{
    struct Case {
        const char* text;
        const char* result;
    };
    // Powers group from the right and bind tighter than a leading minus: 2^3^2 is 2^9 = 512 and
    // -2^2 is -4. Subtraction and division group from the left, so 100/8/5 is 12.5/5 = 2.5. NOT
    // covers a whole comparison, and AND binds tighter than OR.
    const Case cases[] = {
        // the substitution's own form and precedence
        {"(400.0)*(18.0)/(20.0)", "360"},
        {"2+3*4", "14"},
        {"(2+3)*4", "20"},
        {"2^3^2", "512"},
        {"2**10", "1024"},
        {"-2^2", "-4"},
        {"2^-1", "0.5"},
        {"10-4-3", "3"},
        {"100/8/5", "2.5"},
        {"  7 ", "7"},
        {".5+1.", "1.5"},
        {"(1)/(3)*(3)", "0.999999999999999999999999999999"},
        {"ROUND((1)/(3)*(3),5)", "1"},
        {"0.1+0.2-0.3", "0"},
        // functions, names case-blind
        {"ROUND(2.675,2)", "2.68"},
        {"round(-2.675, 2)", "-2.68"},
        {"ROUND(0.245,2)", "0.25"},
        {"ROUND(1234.5,0)", "1235"},
        {"ROUND(1250,-2)", "1300"},
        {"ROUND(1.15*100/100,1)", "1.2"},
        {"INT(7.9)", "7"},
        {"INT(-7.9)", "-7"},
        {"FLOOR(-7.1)", "-8"},
        {"CEILING(7.1)", "8"},
        {"ABS(-3.25)", "3.25"},
        {"MAX(1,5,3)", "5"},
        {"MIN(4,-2,9)", "-2"},
        {"MOD(7,3)", "1"},
        {"MOD(-7,3)", "2"},
        {"MOD(7,-3)", "-2"},
        {"MOD(7.5,2)", "1.5"},
        {"dni_mies(2024,2)", "29"},
        {"DNI_MIES(2023,2)", "28"},
        // comparisons and logical operators inside IIF
        {"IIF(3>2,1,0)", "1"},
        {"iif(3<2,1,0)", "0"},
        {"IF(2=2,10,20)", "10"},
        {"IIF(2==2,10,20)", "10"},
        {"IIF(2<>2,10,20)", "20"},
        {"IIF(2#3,10,20)", "10"},
        {"IIF(2!=2,10,20)", "20"},
        {"IIF(2<=2 .AND. 3>=4,1,0)", "0"},
        {"IIF(2<=2 .OR. 3>=4,1,0)", "1"},
        {"IIF(.NOT. 1>2,1,0)", "1"},
        {"IIF(NOT 1>2 AND 2>1 OR .F.,1,0)", "1"},
        {"IIF(.T. = .T.,1,0)", "1"},
        {"IIF(.t.,1,0)", "1"},
        // only the chosen branch is computed
        {"IIF((0)=0,0,(100.0)/(0.0))", "0"},
        {"IIF(.F. .AND. 1/0>1,1,2)", "2"},
        {"IIF(1>(2000.0),(2000.0)*0.09,1*0.09)", "0.09"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(c.text), c.result) << c.text;
}

TEST(Formula, RefusesWhatIsNotACalculation)
{
    // Columns count from 1. A missing operand at the end is placed one past the text, so the eight
    // characters of "(400.0)*" give 9. An unclosed parenthesis is reported where it opens, a
    // failed operation at its operator, and a wrong argument count at the function's name.
    struct Case {
        const char* text;
        FormulaFault fault;
        int column;
    };
    const Case cases[] = {
        {"(400.0)*", FormulaFault::MissingOperand, 9},
        {"", FormulaFault::MissingOperand, 1},
        {"2*/3", FormulaFault::MissingOperand, 3},
        {"()", FormulaFault::MissingOperand, 2},
        {"MAX(1,)", FormulaFault::MissingOperand, 7},
        {"(1+2", FormulaFault::Syntax, 1},
        {"1+2)", FormulaFault::Syntax, 4},
        {"2 3", FormulaFault::Syntax, 3},
        {"2(3)", FormulaFault::Syntax, 2},
        {"1 & 2", FormulaFault::Syntax, 3},
        {"\"ABC\"", FormulaFault::Syntax, 1},
        {"1 .XOR. 2", FormulaFault::Syntax, 3},
        {"SYS(0)", FormulaFault::UnknownName, 1},
        {"FOPEN(1)", FormulaFault::UnknownName, 1},
        {"RUN", FormulaFault::UnknownName, 1},
        {"akt_mies*2", FormulaFault::UnknownName, 1},
        {"1+EVALUATE(2)", FormulaFault::UnknownName, 3},
        {"ROUND(1)", FormulaFault::WrongArguments, 1},
        {"IIF(.T.,1)", FormulaFault::WrongArguments, 1},
        {"ABS", FormulaFault::Syntax, 4},
        {"1+.T.", FormulaFault::WrongType, 2},
        {"IIF(1,2,3)", FormulaFault::WrongType, 5},
        {"IIF(.T.,1,.F.)", FormulaFault::WrongType, 11},
        {"1<2<3", FormulaFault::WrongType, 4},
        {"(100.0)/(0.0)", FormulaFault::DivisionByZero, 8},
        {"MOD(1,0)", FormulaFault::DivisionByZero, 1},
        {"0^-1", FormulaFault::DivisionByZero, 2},
        {"(-8)^(1/3)", FormulaFault::NotNumeric, 5},
        {"1>0", FormulaFault::NotNumeric, 1},
        {"9999999999999999999*9999999999999999999", FormulaFault::Overflow, 20},
        {"@P001@", FormulaFault::Syntax, 1}, // tokens are replaced before evaluation
    };
    for (const Case& c : cases) {
        FormulaResult r = evaluateFormula(QString::fromUtf8(c.text));
        // The error is dereferenced next, so a case that unexpectedly succeeds has to end the test
        // here.
        ASSERT_TRUE(r.error.has_value()) << c.text;
        EXPECT_EQ(r.error->fault, c.fault) << c.text << ": " << r.error->detail.toStdString();
        EXPECT_EQ(r.error->column, c.column) << c.text;
    }
    // Deep nesting is refused, not a crash.
    EXPECT_TRUE(evaluateFormula(QString(5000, u'(') + u'1' + QString(5000, u')')).error);
    // A run of minus signs nests as deeply as parentheses do without containing one, so the limit
    // on depth has to count it too.
    EXPECT_TRUE(evaluateFormula(QString(5000, u'-') + u'1').error);
}

TEST(Formula, CheckFindsTheFirstFaultOfAStoredFormula)
{
    // Column 0 can stand for "no fault" because real columns start at 1. Blank text passes this
    // check, although evaluating an empty text is a fault. A token counts as a number, so it
    // cannot serve as the condition of IIF.
    struct Case {
        const char* formula;
        int column; // 0: sound
    };
    const Case cases[] = {
        {"@P001@*@D000@/@DRRR@", 0},
        {"ROUND(@S010@*@P003@/100,2)", 0},
        {"IIF(@A002@>@P004@,@P004@,@A002@)", 0},
        {"   ", 0},
        {"@p001@+1", 0},
        {"@P001@*", 8},
        {"@P001@ * (@A002@ + ", 20},
        {"@P01@+1", 1},
        {"1+@P001", 3},
        {"@P001@+FOO(2)", 8},
        {"IIF(@P001@,1,2)", 5},
        {"1/0", 0}, // values are not known to the check
    };
    for (const Case& c : cases) {
        std::optional<FormulaError> e = checkFormula(QString::fromUtf8(c.formula));
        EXPECT_EQ(e ? e->column : 0, c.column) << c.formula << (e ? ": " + e->detail.toStdString() : "");
    }
    // The table compares columns alone; these two pin the kind of fault for a malformed token and
    // the Polish wording shown to the user.
    EXPECT_EQ(checkFormula(QStringLiteral("@P01@+1"))->fault, FormulaFault::BadToken);
    EXPECT_EQ(describe(*checkFormula(QStringLiteral("@P001@*"))), QStringLiteral("Brak argumentu na końcu formuły (kolumna 8)"));
}

// The program's functions are known once registered at start, before any calculation: each
// case runs in a fresh process, so no earlier calculation has registered them.
TEST(FormulaFunctions, KnownToTheCheckFromStart)
{
    // In this style the child process starts the test program anew and runs up to the tested
    // statement, so it does not inherit functions registered in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString formula = QStringLiteral("SUM_ROK(4)+@P001@");
    EXPECT_EXIT(
        {
            registerProgramFunctions();
            std::exit(checkFormula(formula) ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    // The same formula without the registration must be faulted. This shows that the success above
    // comes from registerProgramFunctions and not from an earlier state.
    EXPECT_EXIT(std::exit(checkFormula(formula) ? 1 : 0), ::testing::ExitedWithCode(1), "");
}

// A formula parsed once gives, for any values of its tokens, what its text gives with the
// values put in, and nothing where the text meets a fault.
TEST(Formula, AParsedFormulaGivesWhatItsTextGives)
{
    const char* formulas[] = {
        "@P001@+@S003@",
        "ROUND(@A001@*0.1371,2)",
        "IIF(@A001@>@P002@,@P002@,@A001@)*@P005@/100+@D001@*@P002@/30",
        "MAX(0,@A001@-@A002@*0.0976-@A002@*0.015)",
        "INT(@A001@*0.12-@P001@)-ROUND(@A002@*0.0775,2)   ",
        "IIF(@D033@>0 .AND. .NOT. @A001@=0,@P001@*@D033@/@DMMM@,0)",
        "MOD(@A001@,7)+ABS(@A002@)-CEILING(@A002@/3)+FLOOR(-@A001@)",
        "@A001@^2-2**@A002@+MIN(@A001@,@A002@,5)",
        "@A001@/@A002@",           // division by zero when the second is 0
        "IIF(@A002@=0,0,@A001@/@A002@)", // not when that branch is not taken
        "(@A001@>1) .OR. (1/@A002@>0)",  // a logical result
    };
    // Values go to token occurrences, not to names, so one token may get two values within a
    // formula. The third formula has seven tokens and wraps round to the first value: with the
    // first row it is IIF(3000>500,12,7)*2/100+31*3000/30 = 3100.24. The second row brings in zero
    // divisors, the third very small numbers.
    const std::vector<std::vector<double>> values = {
        {3000, 500, 12, 7, 2, 31}, {-12.5, 0, 0, 0, 0, 1}, {0.0000004, 1e-8, 3, 2, 1, 30}, {123456.789, 4, 5, 6, 7, 28}};
    for (const char* text : formulas) {
        const QString formula = QString::fromLatin1(text);
        const std::optional<CompiledFormula> compiled = CompiledFormula::compile(formula);
        // A formula whose result is logical is no calculation of an amount, so compile must refuse
        // it. The marker .OR. picks out that one formula of the table.
        if (formula.contains(QLatin1String(".OR."))) {
            EXPECT_FALSE(compiled) << text;
            continue;
        }
        ASSERT_TRUE(compiled) << text;
        for (const std::vector<double>& v : values) {
            // The tokens in order take the values in order.
            std::size_t next = 0;
            std::vector<Decimal> numbers;
            QString substituted;
            // The trimmed length bounds an index into the untrimmed text, which fits as long as a
            // formula here has blanks at its end but not at its start.
            for (int i = 0; i < formula.trimmed().size(); ++i) {
                if (formula[i] != u'@') {
                    substituted += formula[i];
                    continue;
                }
                const double value = v[next++ % v.size()];
                // The parentheses keep a negative value one operand: (-12.5)^2 is 156.25, while
                // -12.5^2 would be -156.25.
                substituted += u'(' + *tokenText(value) + u')';
                numbers.push_back(*tokenDecimal(value));
                // A token is six characters long; the loop's own step adds the sixth.
                i += 5;
            }
            ASSERT_EQ(numbers.size(), compiled->tokens().size()) << text;
            const FormulaResult byText = evaluateFormula(substituted);
            const std::optional<Decimal> parsed = compiled->evaluate(numbers);
            // Both ways must fail for the same values. The texts are compared after that, and only
            // when there is a result.
            ASSERT_EQ(parsed.has_value(), byText.value.has_value()) << text << " with " << v[0];
            if (parsed) {
                EXPECT_EQ(parsed->text(), byText.value->text()) << text << " with " << v[0];
            }
        }
    }
    EXPECT_FALSE(CompiledFormula::compile(QStringLiteral("@A01@+1")));
    EXPECT_FALSE(CompiledFormula::compile(QStringLiteral("1+*@A001@")));
}

} // namespace
} // namespace zep::payroll
