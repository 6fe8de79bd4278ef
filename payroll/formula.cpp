/*
 * Computes the number a payroll formula stands for, checks a formula's form before use, and
 * compiles one whose @ tokens are filled with values later. A hand-written tokenizer and a
 * recursive-descent parser do the work in one pass: with the live flag set, values are computed
 * while parsing, and without it just syntax, names, argument counts and types are checked. Given a
 * node list, the same parser also records a tree, which evaluateNode walks for a compiled formula.
 * Faults travel as a thrown Fail, which the public functions turn into an error or an empty
 * result. Functions registered by the program share one table.
 */
#include "payroll/formula.h"

#include "shared/lib/conv.h"

#include <cmath>
#include <map>
#include <utility>

namespace zep::payroll {

namespace {

std::map<QString, FormulaFunction>& registry()
{
    // A function-local static is built on the first call, so code that registers a function during
    // its own static initialization already finds the table with DNI_MIES in it.
    static std::map<QString, FormulaFunction> functions = [] {
        std::map<QString, FormulaFunction> f;
        // The 2 is the arity. The parser compares it with the argument count before a call, so the
        // body may read a[0] and a[1] without looking at the size.
        f[QStringLiteral("DNI_MIES")] = {2, [](const std::vector<Decimal>& a) -> std::optional<Decimal> {
                                             const auto year = a[0].toInt64();
                                             const auto month = a[1].toInt64();
                                             // A year outside 1 to 9999, or an argument that
                                             // toInt64 gives nothing for, yields a default Decimal
                                             // and not an empty result, so the formula goes on and
                                             // NotNumeric is not raised. The month's range is left
                                             // to dni_mies.
                                             if (!year || !month || *year < 1 || *year > 9999)
                                                 return Decimal();
                                             return Decimal::fromInt(zep::dni_mies(int(*year), int(*month)));
                                         }};
        return f;
    }();
    return functions;
}

// Several spellings share a kind: = and == are Eq, # and <> and != are Ne, ^ and ** are Pow, and
// the words AND, OR, NOT count with or without their dots. True and False need the dots.
enum class Tok {
    End, Number, Name, LParen, RParen, Comma, Plus, Minus, Star, Slash, Pow,
    Eq, Ne, Lt, Gt, Le, Ge, And, Or, Not, True, False, AtToken,
};

// End is the default kind, so a freshly reset token already means the end of the text; pos is
// counted from zero.
struct Token {
    Tok kind = Tok::End;
    int pos = 0;
    QString name; // names in capitals
    Decimal number;
};

// Thrown by fail and caught at the public entry points, which lets a deeply nested parse or
// evaluation stop without each level testing for an error.
struct Fail {
    FormulaError error;
};

// Takes a zero-based position and stores a one-based column: a fault at the first character, pos
// 0, is reported as column 1.
[[noreturn]] void fail(FormulaFault fault, int pos, const QString& detail)
{
    throw Fail{FormulaError{fault, pos + 1, detail}};
}

// A result of either type: logical tells whether truth or number holds it, and the other field is
// then just a default. In a part parsed without live the type still counts, but the value does
// not.
struct Val {
    bool logical = false;
    bool truth = false;
    Decimal number;
    int node = -1; // the value's node when the parser builds a compiled formula
};

// The builtin functions, and the program's ones.
enum class Fn { Round, Int, Abs, Ceiling, Floor, Max, Min, Mod, Program };

// Expects a name in capitals that is already known to exist, because whatever is not listed here
// counts as a program function. IIF and IF do not come this way; the parser handles them in
// choice.
Fn fnOf(const QString& f)
{
    if (f == QLatin1String("ROUND"))
        return Fn::Round;
    if (f == QLatin1String("INT"))
        return Fn::Int;
    if (f == QLatin1String("ABS"))
        return Fn::Abs;
    if (f == QLatin1String("CEILING"))
        return Fn::Ceiling;
    if (f == QLatin1String("FLOOR"))
        return Fn::Floor;
    if (f == QLatin1String("MAX"))
        return Fn::Max;
    if (f == QLatin1String("MIN"))
        return Fn::Min;
    if (f == QLatin1String("MOD"))
        return Fn::Mod;
    return Fn::Program;
}

// An empty result from Decimal arithmetic becomes an Overflow fault at the operator or function
// that caused it, so later steps work on a real number.
Decimal checkedValue(std::optional<Decimal> d, int pos)
{
    if (!d)
        fail(FormulaFault::Overflow, pos, QStringLiteral("Wartość poza zakresem"));
    return *d;
}

// A function applied to its numeric arguments (their count checked).
Decimal applyFn(Fn fn, const QString& f, int pos, const std::vector<Decimal>& a, const FormulaFunction* program)
{
    switch (fn) {
    case Fn::Round: {
        // A count of places that does not convert to int64 is replaced by -100 or 100 according to
        // its sign, then clamped to -36 up to kMaxScale. The clamp comes before the narrowing to
        // int: ROUND(x, -50) rounds as ROUND(x, -36).
        std::int64_t places = a[1].toInt64().value_or(a[1].isNegative() ? -100 : 100);
        places = std::max<std::int64_t>(-36, std::min<std::int64_t>(places, Decimal::kMaxScale));
        return checkedValue(a[0].round(int(places)), pos);
    }
    case Fn::Int:
        return a[0].truncated();
    case Fn::Abs:
        return a[0].isNegative() ? -a[0] : a[0];
    case Fn::Ceiling:
        return a[0].ceiling();
    case Fn::Floor:
        return a[0].floor();
    case Fn::Max:
    case Fn::Min: {
        // One loop serves both: for MAX a greater value replaces best, for MIN a smaller one.
        // Equal values leave the earlier argument in place. Reading a[0] relies on the parser's
        // minimum of two arguments.
        const bool max = fn == Fn::Max;
        Decimal best = a[0];
        for (const Decimal& d : a)
            if ((d.compare(best) > 0) == max && d.compare(best) != 0)
                best = d;
        return best;
    }
    case Fn::Mod: {
        // The remainder takes the divisor's sign: MOD(-7, 3) is 2.
        if (a[1].isZero())
            fail(FormulaFault::DivisionByZero, pos, QStringLiteral("Dzielenie przez zero w MOD"));
        // For MOD(-7, 3) the quotient is cut to -2 and the remainder is -7 - (-6) = -1; its sign
        // differs from the divisor's, so 3 is added and the result is 2. A zero remainder is left
        // alone, otherwise MOD(6, -3) would give -3.
        const Decimal q = checkedValue(a[0].div(a[1]), pos).truncated();
        Decimal r = checkedValue(a[0].sub(checkedValue(a[1].mul(q), pos)), pos);
        if (!r.isZero() && r.isNegative() != a[1].isNegative())
            r = checkedValue(r.add(a[1]), pos);
        return r;
    }
    case Fn::Program:
        break;
    }
    // Reached just for Fn::Program, where the caller must pass a non-null program. An empty result
    // is the function's way to refuse, and it becomes a NotNumeric fault that names the function.
    std::optional<Decimal> r = program->call(a);
    if (!r)
        fail(FormulaFault::NotNumeric, pos, QStringLiteral("Funkcja ") + f + QStringLiteral(" nie dała wyniku"));
    return *r;
}

// A power as the language computes it.
Decimal raisePower(const Decimal& base, const Decimal& exponent, int pos)
{
    // Whole exponents from -999 to 999 are worked out in Decimal, so whole powers avoid binary
    // rounding; other exponents go through double.
    const std::optional<std::int64_t> n = exponent.toInt64();
    if (exponent.isInteger() && n && *n >= -999 && *n <= 999) {
        if (base.isZero() && *n < 0)
            fail(FormulaFault::DivisionByZero, pos, QStringLiteral("Dzielenie przez zero"));
        // Square and multiply: for 2^10 the exponent bits are 1010, so square runs through 2, 4,
        // 16, 256 and result takes 4 and then 256, giving 1024. With exponent 0 the loop does not
        // run and the result is 1, for base 0 too.
        Decimal result = Decimal::fromInt(1);
        Decimal square = base;
        for (std::int64_t e = *n < 0 ? -*n : *n; e > 0; e >>= 1) {
            if (e & 1)
                result = checkedValue(result.mul(square), pos);
            // The square is not computed after the last bit, since it would not be used and could
            // overflow although the result itself fits.
            if (e > 1)
                square = checkedValue(square.mul(square), pos);
        }
        // A negative exponent is worked out as its positive power and then inverted: 2^-2 gives 4,
        // then 1/4. The zero base was refused above, so this division does not meet it.
        return *n < 0 ? checkedValue(Decimal::fromInt(1).div(result), pos) : result;
    }
    const double r = std::pow(base.toDouble(), exponent.toDouble());
    // For example a negative base with exponent 0.5 has no real result, and std::pow returns NaN.
    if (std::isnan(r))
        fail(FormulaFault::NotNumeric, pos, QStringLiteral("Wynik potęgowania nie jest liczbą"));
    return checkedValue(Decimal::fromDouble(r), pos);
}

// Plain ASCII letters and the underscore; accented letters are refused in names. The null QChar
// that at() returns past the end fails this test and isDigit, which is what ends the scanning
// loops.
bool isAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Limits the parser's recursion. Parentheses, calls, signs, NOT and the right side of a power each
// take one level, so ((1)) reaches depth 2; a chain such as 1+1+1 is read in a loop and takes
// none.
constexpr int kMaxDepth = 200;

// A formula's expression as a tree of nodes, each naming its operands by index.
struct Node {
    // The kind decides which fields count. Binary operations use a and b, Not and Neg use a,
    // Choice uses a as the condition with b and c as its results, and Call uses args.
    enum Kind { Number, Slot, Logical, Or, And, Not, Compare, Add, Sub, Mul, Div, Neg, Pow, Call, Choice };
    Kind kind = Number;
    Tok op = Tok::End;  // the comparison
    Decimal number;
    // The value of a Logical node; in a Compare node it means instead that both operands are
    // logical.
    bool truth = false;
    // Index into the values passed to evaluate, counted in the order the tokens stand in the text.
    int slot = 0;
    int a = -1;
    int b = -1;
    int c = -1;
    std::vector<int> args;
    Fn fn = Fn::Program;
    // Points into the registry. Elements of a std::map keep their address when others are added,
    // so the pointer stays good, and registering the same name again changes what an already
    // compiled formula calls. Such a replacement must keep the arity, which is checked just at
    // compile time.
    const FormulaFunction* program = nullptr;
    QString name;
    int pos = 0;
};

// The grammar from loosest to tightest: OR, AND, NOT, comparison, + and -, * and /, sign, power,
// primary. Each level reads its operands from the next one and leaves m_tok on the first token it
// did not use. An object is good for one run, as its position and slot counter are not reset.
class Parser {
public:
    Parser(const QString& text, bool tokensAllowed, std::vector<Node>* nodes = nullptr)
        : m_text(text), m_tokens(tokensAllowed), m_nodes(nodes)
    {
    }
    // The deepest nesting met so far, meaningful after run; compile uses it to leave room for the
    // values put in place of tokens.
    int maxDepth() const { return m_maxDepth; }

    // With live false the whole text is parsed and type-checked but nothing is computed, so
    // division by zero or a function's refusal cannot be reported.
    Val run(bool live)
    {
        advance();
        Val v = orExpr(live);
        // The expression stops at the first token it cannot use, so a leftover token is a fault:
        // 2) has a stray parenthesis, while 2 3 lacks an operator.
        if (m_tok.kind == Tok::RParen)
            fail(FormulaFault::Syntax, m_tok.pos, QStringLiteral("Nawias zamykający bez otwierającego"));
        if (m_tok.kind != Tok::End)
            fail(FormulaFault::Syntax, m_tok.pos, QStringLiteral("Brak operatora między argumentami"));
        return v;
    }

private:
    QChar at(int i) const { return i < m_text.size() ? m_text[i] : QChar(); }

    // Reads the token at m_pos into m_tok and moves m_pos behind it. The parser looks just one
    // token ahead, so whoever needs the current token later must copy it first.
    void advance()
    {
        int i = m_pos;
        while (i < m_text.size() && (m_text[i] == u' ' || m_text[i] == u'\t' || m_text[i] == u'\r' ||
                                     m_text[i] == u'\n'))
            ++i;
        m_tok = Token{};
        m_tok.pos = i;
        if (i >= m_text.size()) {
            m_pos = i;
            return;
        }
        const QChar c = m_text[i];
        auto one = [&](Tok kind, int len) {
            m_tok.kind = kind;
            m_pos = i + len;
        };
        // A leading dot starts a number if a digit follows, so .5 is read here and .T. goes on to
        // the dotted words.
        if (isDigit(c) || (c == u'.' && isDigit(at(i + 1)))) {
            int j = i;
            while (isDigit(at(j)))
                ++j;
            if (at(j) == u'.') {
                ++j;
                while (isDigit(at(j)))
                    ++j;
            }
            // The text has the form of a number by now, so a failed parse is reported as a number
            // too long. This happens in parts that are not live as well.
            std::optional<Decimal> d = Decimal::parse(m_text.mid(i, j - i).toStdString());
            if (!d)
                fail(FormulaFault::Overflow, i, QStringLiteral("Liczba zbyt długa"));
            m_tok.kind = Tok::Number;
            m_tok.number = *d;
            m_pos = j;
            return;
        }
        if (c == u'.' && isAsciiLetter(at(i + 1))) {
            int j = i + 1;
            while (isAsciiLetter(at(j)))
                ++j;
            // Without the closing dot, or with a word not in the table, the text is a syntax fault
            // and is not tried as anything else.
            const QString word = m_text.mid(i + 1, j - i - 1).toUpper();
            if (at(j) == u'.') {
                static const std::map<QString, Tok> dotted = {
                    {QStringLiteral("AND"), Tok::And}, {QStringLiteral("OR"), Tok::Or},
                    {QStringLiteral("NOT"), Tok::Not}, {QStringLiteral("T"), Tok::True},
                    {QStringLiteral("F"), Tok::False}};
                auto it = dotted.find(word);
                // The length covers both dots: .AND. has i at the first dot and j at the last, so
                // j + 1 - i is 5.
                if (it != dotted.end())
                    return one(it->second, j + 1 - i);
            }
            fail(FormulaFault::Syntax, i, QStringLiteral("Nieznany operator .") + word + u'.');
        }
        if (isAsciiLetter(c)) {
            int j = i;
            while (isAsciiLetter(at(j)) || isDigit(at(j)))
                ++j;
            // Capitals make keywords and function names independent of case, and match the
            // capitals used as keys in the registry.
            const QString word = m_text.mid(i, j - i).toUpper();
            if (word == QLatin1String("AND"))
                return one(Tok::And, j - i);
            if (word == QLatin1String("OR"))
                return one(Tok::Or, j - i);
            if (word == QLatin1String("NOT"))
                return one(Tok::Not, j - i);
            m_tok.kind = Tok::Name;
            m_tok.name = word;
            m_pos = j;
            return;
        }
        switch (c.unicode()) {
        case u'(': return one(Tok::LParen, 1);
        case u')': return one(Tok::RParen, 1);
        case u',': return one(Tok::Comma, 1);
        case u'+': return one(Tok::Plus, 1);
        case u'-': return one(Tok::Minus, 1);
        case u'/': return one(Tok::Slash, 1);
        case u'^': return one(Tok::Pow, 1);
        case u'#': return one(Tok::Ne, 1);
        case u'*': return at(i + 1) == u'*' ? one(Tok::Pow, 2) : one(Tok::Star, 1);
        case u'=': return at(i + 1) == u'=' ? one(Tok::Eq, 2) : one(Tok::Eq, 1);
        case u'<':
            if (at(i + 1) == u'=')
                return one(Tok::Le, 2);
            return at(i + 1) == u'>' ? one(Tok::Ne, 2) : one(Tok::Lt, 1);
        case u'>': return at(i + 1) == u'=' ? one(Tok::Ge, 2) : one(Tok::Gt, 1);
        case u'!':
            if (at(i + 1) == u'=')
                return one(Tok::Ne, 2);
            break;
        case u'@':
            // Where tokens are not allowed, @ falls through to the forbidden-character fault, so a
            // formula evaluated directly must have its tokens replaced beforehand.
            if (!m_tokens)
                break;
            // A token is six characters: @, a letter, three characters of any kind, @. Compile
            // scans for the same shape, and the two must stay in step.
            if (i + 5 < m_text.size() && m_text[i + 1].isLetter() && m_text[i + 5] == u'@')
                return one(Tok::AtToken, 6);
            fail(FormulaFault::BadToken, i, QStringLiteral("Niepoprawny znacznik @"));
        default:
            break;
        }
        fail(FormulaFault::Syntax, i, QStringLiteral("Niedozwolony znak \"") + c + u'"');
    }

    // Appends a node and returns its index, or -1 when no tree is being built. Operands are stored
    // before the node that uses them, so the finished root comes last. Indexes are kept because
    // pointers would break when the vector grows.
    int mk(Node n)
    {
        if (!m_nodes)
            return -1;
        m_nodes->push_back(std::move(n));
        return int(m_nodes->size()) - 1;
    }
    int mk(Node::Kind kind, int pos, int a, int b = -1)
    {
        Node n;
        n.kind = kind;
        n.pos = pos;
        n.a = a;
        n.b = b;
        return mk(std::move(n));
    }

    // Called before each recursive descent and paired with a decrease of m_depth afterwards. A
    // fault skips the decrease, which does no harm because the parser is then abandoned.
    void enter(int pos)
    {
        m_maxDepth = std::max(m_maxDepth, m_depth + 1);
        if (++m_depth > kMaxDepth)
            fail(FormulaFault::Syntax, pos, QStringLiteral("Zbyt głębokie zagnieżdżenie"));
    }

    // The type checks run whether or not the part is live, so a type error in a branch that is not
    // taken is still found.
    static void needNumber(const Val& v, int pos, const char* what)
    {
        if (v.logical)
            fail(FormulaFault::WrongType, pos,
                 QStringLiteral("Wartość logiczna zamiast liczby: ") + QString::fromUtf8(what));
    }
    static void needLogical(const Val& v, int pos, const char* what)
    {
        if (!v.logical)
            fail(FormulaFault::WrongType, pos,
                 QStringLiteral("Liczba zamiast wartości logicznej: ") + QString::fromUtf8(what));
    }
    static Decimal checked(std::optional<Decimal> d, int pos) { return checkedValue(d, pos); }
    static Val number(Decimal d) { return Val{false, false, d}; }
    static Val logical(bool b) { return Val{true, b, Decimal()}; }

    Val orExpr(bool live)
    {
        Val left = andExpr(live);
        while (m_tok.kind == Tok::Or) {
            const int pos = m_tok.pos;
            advance();
            needLogical(left, pos, ".OR.");
            // Once the left side is true the right one is parsed without live: .T. .OR. 1/0=1 is
            // true and raises no division fault, yet its syntax and types are still checked.
            Val right = andExpr(live && !left.truth);
            needLogical(right, pos, ".OR.");
            const int node = mk(Node::Or, pos, left.node, right.node);
            left = logical(left.truth || right.truth);
            left.node = node;
        }
        return left;
    }

    Val andExpr(bool live)
    {
        Val left = notExpr(live);
        while (m_tok.kind == Tok::And) {
            const int pos = m_tok.pos;
            advance();
            needLogical(left, pos, ".AND.");
            // The mirror case of OR: a false left side settles the result, so the right side is
            // parsed but not computed.
            Val right = notExpr(live && left.truth);
            needLogical(right, pos, ".AND.");
            const int node = mk(Node::And, pos, left.node, right.node);
            left = logical(left.truth && right.truth);
            left.node = node;
        }
        return left;
    }

    Val notExpr(bool live)
    {
        if (m_tok.kind == Tok::Not) {
            const int pos = m_tok.pos;
            enter(pos);
            advance();
            // The operand is read by notExpr again, which permits NOT NOT x and makes NOT cover a
            // whole comparison: NOT 1=2 means NOT (1=2).
            Val v = notExpr(live);
            --m_depth;
            needLogical(v, pos, ".NOT.");
            Val r = logical(!v.truth);
            r.node = mk(Node::Not, pos, v.node);
            return r;
        }
        return comparison(live);
    }

    static bool isComparison(Tok op)
    {
        return op == Tok::Eq || op == Tok::Ne || op == Tok::Lt || op == Tok::Gt || op == Tok::Le || op == Tok::Ge;
    }

    Val comparison(bool live)
    {
        Val left = additive(live);
        while (isComparison(m_tok.kind)) {
            const Tok op = m_tok.kind;
            const int pos = m_tok.pos;
            advance();
            Val right = additive(live);
            // Both sides must have one type, and logical values can be tested for equality or
            // inequality but have no order. Since the loop runs left to right, 1<2<3 fails here:
            // its left side is already logical.
            if (left.logical != right.logical || (left.logical && op != Tok::Eq && op != Tok::Ne))
                fail(FormulaFault::WrongType, pos, QStringLiteral("Porównanie wartości różnych typów"));
            int node = -1;
            if (m_nodes) {
                Node n;
                n.kind = Node::Compare;
                n.op = op;
                n.pos = pos;
                n.a = left.node;
                n.b = right.node;
                n.truth = left.logical; // logical operands
                node = mk(std::move(n));
            }
            if (left.logical) {
                // For Eq the result is whether the truths agree; for the other operator let
                // through, Ne, the comparison with false turns it round.
                left = logical((left.truth == right.truth) == (op == Tok::Eq));
                left.node = node;
                continue;
            }
            // Numbers from a part that is not live mean nothing, so they are not compared; the
            // result just has to be logical for the type checks further up.
            const int c = live ? left.number.compare(right.number) : 0;
            switch (op) {
            case Tok::Eq: left = logical(c == 0); break;
            case Tok::Ne: left = logical(c != 0); break;
            case Tok::Lt: left = logical(c < 0); break;
            case Tok::Gt: left = logical(c > 0); break;
            case Tok::Le: left = logical(c <= 0); break;
            default: left = logical(c >= 0); break;
            }
            left.node = node;
        }
        return left;
    }

    Val additive(bool live)
    {
        Val left = multiplicative(live);
        while (m_tok.kind == Tok::Plus || m_tok.kind == Tok::Minus) {
            const bool plus = m_tok.kind == Tok::Plus;
            const int pos = m_tok.pos;
            advance();
            Val right = multiplicative(live);
            needNumber(left, pos, plus ? "+" : "-");
            needNumber(right, pos, plus ? "+" : "-");
            // The node is made before the computation and regardless of live, since compile parses
            // with live false and still needs the full tree. The left operand gathers the result,
            // so 10-3-2 is (10-3)-2.
            left.node = mk(plus ? Node::Add : Node::Sub, pos, left.node, right.node);
            if (live)
                left.number = checked(plus ? left.number.add(right.number) : left.number.sub(right.number), pos);
        }
        return left;
    }

    Val multiplicative(bool live)
    {
        Val left = unary(live);
        while (m_tok.kind == Tok::Star || m_tok.kind == Tok::Slash) {
            const bool times = m_tok.kind == Tok::Star;
            const int pos = m_tok.pos;
            advance();
            Val right = unary(live);
            needNumber(left, pos, times ? "*" : "/");
            needNumber(right, pos, times ? "*" : "/");
            left.node = mk(times ? Node::Mul : Node::Div, pos, left.node, right.node);
            // Skips the zero test too, which is why IIF(.F., 1/0, 5) gives 5 and a token's
            // placeholder zero can stand as a divisor.
            if (!live)
                continue;
            if (!times && right.number.isZero())
                fail(FormulaFault::DivisionByZero, pos, QStringLiteral("Dzielenie przez zero"));
            left.number = checked(times ? left.number.mul(right.number) : left.number.div(right.number), pos);
        }
        return left;
    }

    Val unary(bool live)
    {
        if (m_tok.kind == Tok::Minus || m_tok.kind == Tok::Plus) {
            const bool minus = m_tok.kind == Tok::Minus;
            const int pos = m_tok.pos;
            enter(pos);
            advance();
            // The sign takes a whole power as its operand, so -2^2 is -(2^2) = -4. A plus needs a
            // number but leaves the value and the tree unchanged.
            Val v = unary(live);
            --m_depth;
            needNumber(v, pos, minus ? "-" : "+");
            if (minus) {
                v.number = -v.number;
                v.node = mk(Node::Neg, pos, v.node);
            }
            return v;
        }
        return power(live);
    }

    Val power(bool live)
    {
        Val base = primary(live);
        if (m_tok.kind != Tok::Pow)
            return base;
        const int pos = m_tok.pos;
        enter(pos);
        // The exponent is read by unary, which accepts a sign, so 2^-1 works without parentheses.
        advance();
        Val exponent = unary(live); // right to left: 2^3^2 is 2^9
        --m_depth;
        needNumber(base, pos, "^");
        needNumber(exponent, pos, "^");
        base.node = mk(Node::Pow, pos, base.node, exponent.node);
        if (live)
            base.number = raisePower(base.number, exponent.number, pos);
        return base;
    }

    Val primary(bool live)
    {
        // Copied because advance overwrites m_tok and the value is needed afterwards.
        const Token t = m_tok;
        switch (t.kind) {
        case Tok::Number: {
            advance();
            Val v = number(t.number);
            if (m_nodes) {
                Node n;
                n.kind = Node::Number;
                n.number = t.number;
                v.node = mk(std::move(n));
            }
            return v;
        }
        case Tok::AtToken: {
            advance();
            // The zero is a placeholder that gives the token the type of a number; the real value
            // comes in through the slot when the compiled formula is evaluated.
            Val v = number(Decimal());
            if (m_nodes) {
                Node n;
                n.kind = Node::Slot;
                // Numbered in reading order, which is the order in which compile collects the
                // slots. A token written twice takes two slots.
                n.slot = m_slots++;
                v.node = mk(std::move(n));
            }
            return v;
        }
        case Tok::True:
        case Tok::False: {
            advance();
            Val v = logical(t.kind == Tok::True);
            if (m_nodes) {
                Node n;
                n.kind = Node::Logical;
                n.truth = t.kind == Tok::True;
                v.node = mk(std::move(n));
            }
            return v;
        }
        case Tok::LParen: {
            enter(t.pos);
            advance();
            // Tested here so that () is reported as an empty parenthesis and not as a missing
            // operand.
            if (m_tok.kind == Tok::RParen)
                fail(FormulaFault::MissingOperand, m_tok.pos, QStringLiteral("Pusty nawias"));
            Val v = orExpr(live);
            if (m_tok.kind != Tok::RParen)
                closeMissing(t.pos);
            --m_depth;
            advance();
            return v;
        }
        case Tok::Name:
            return call(live);
        case Tok::End:
            fail(FormulaFault::MissingOperand, t.pos, QStringLiteral("Brak argumentu na końcu formuły"));
        default:
            fail(FormulaFault::MissingOperand, t.pos, QStringLiteral("Brak argumentu operacji"));
        }
    }

    // Expects the current token not to be a closing parenthesis. At the end of the text the
    // opening one is blamed, otherwise the token that stands where an operator or the closing one
    // was expected.
    [[noreturn]] void closeMissing(int openPos)
    {
        if (m_tok.kind == Tok::End)
            fail(FormulaFault::Syntax, openPos, QStringLiteral("Brak nawiasu zamykającego"));
        fail(FormulaFault::Syntax, m_tok.pos, QStringLiteral("Brak operatora lub nawiasu zamykającego"));
    }

    // name ( arguments ): the opening parenthesis is the current token.
    Val call(bool live)
    {
        // On entry the current token is the name itself; it is copied because the following
        // advance overwrites it. The name is looked up before the parenthesis is required, so an
        // unknown word is reported as unknown and not as lacking its parenthesis.
        const Token name = m_tok;
        // The smallest and largest number of arguments. A builtin wins over a program function
        // registered under the same name.
        static const std::map<QString, std::pair<int, int>> builtins = {
            {QStringLiteral("IIF"), {3, 3}},     {QStringLiteral("IF"), {3, 3}},
            {QStringLiteral("ROUND"), {2, 2}},   {QStringLiteral("INT"), {1, 1}},
            {QStringLiteral("ABS"), {1, 1}},     {QStringLiteral("MAX"), {2, 255}},
            {QStringLiteral("MIN"), {2, 255}},   {QStringLiteral("MOD"), {2, 2}},
            {QStringLiteral("CEILING"), {1, 1}}, {QStringLiteral("FLOOR"), {1, 1}}};
        auto builtin = builtins.find(name.name);
        const auto program = registry().find(name.name);
        if (builtin == builtins.end() && program == registry().end())
            fail(FormulaFault::UnknownName, name.pos, QStringLiteral("Nieznana nazwa ") + name.name);
        advance();
        if (m_tok.kind != Tok::LParen)
            fail(FormulaFault::Syntax, m_tok.pos, QStringLiteral("Brak nawiasu po nazwie ") + name.name);
        const int open = m_tok.pos;
        enter(open);
        advance();
        Val result;
        // The choice cannot use the general argument loop, which computes every argument and
        // accepts just numbers: here one result must stay uncomputed and the condition is logical.
        if (name.name == QLatin1String("IIF") || name.name == QLatin1String("IF")) {
            result = choice(live, name);
        } else {
            std::vector<Decimal> args;
            std::vector<int> argNodes;
            // An empty list is accepted at this point, for program functions without arguments;
            // the count is judged below.
            if (m_tok.kind != Tok::RParen) {
                for (;;) {
                    const int pos = m_tok.pos;
                    Val v = orExpr(live);
                    needNumber(v, pos, name.name.toUtf8().constData());
                    args.push_back(v.number);
                    argNodes.push_back(v.node);
                    if (m_tok.kind != Tok::Comma)
                        break;
                    advance();
                }
            }
            if (m_tok.kind != Tok::RParen)
                closeMissing(open);
            const int lo = builtin != builtins.end() ? builtin->second.first : program->second.arity;
            const int hi = builtin != builtins.end() ? builtin->second.second : program->second.arity;
            // Checked before applyFn, which indexes the arguments without testing their number,
            // and also when not live, so checkFormula and compile find a wrong count.
            if (int(args.size()) < lo || int(args.size()) > hi)
                fail(FormulaFault::WrongArguments, name.pos,
                     QStringLiteral("Zła liczba argumentów funkcji ") + name.name);
            const FormulaFunction* function = program == registry().end() ? nullptr : &program->second;
            // A program function is not called unless live is set, so checking or compiling a
            // formula does not run it.
            result = number(live ? applyFn(fnOf(name.name), name.name, name.pos, args, function) : Decimal());
            if (m_nodes) {
                Node n;
                n.kind = Node::Call;
                n.fn = builtin != builtins.end() ? fnOf(name.name) : Fn::Program;
                n.program = builtin != builtins.end() ? nullptr : function;
                n.name = name.name;
                n.pos = name.pos;
                n.args = std::move(argNodes);
                result.node = mk(std::move(n));
            }
        }
        --m_depth;
        advance();
        return result;
    }

    // Reads condition, result, result, with live passed on just to the result the condition
    // selects: in IIF(2>1, 5, 1/0) the second division is parsed, not computed, and 5 comes out.
    Val choice(bool live, const Token& name)
    {
        const int condPos = m_tok.pos;
        Val cond = orExpr(live);
        needLogical(cond, condPos, name.name.toUtf8().constData());
        expectComma(name);
        Val a = orExpr(live && cond.truth);
        expectComma(name);
        const int bPos = m_tok.pos;
        Val b = orExpr(live && !cond.truth);
        // The types must match even though one result is dropped, so the type of the whole does
        // not depend on the condition. Compile relies on this when it decides once that a formula
        // gives a number.
        if (a.logical != b.logical)
            fail(FormulaFault::WrongType, bPos, QStringLiteral("Różne typy wyników funkcji ") + name.name);
        if (m_tok.kind != Tok::RParen)
            closeMissing(name.pos);
        Val r = cond.truth ? a : b;
        if (m_nodes) {
            Node n;
            n.kind = Node::Choice;
            n.a = cond.node;
            n.b = a.node;
            n.c = b.node;
            r.node = mk(std::move(n));
        }
        return r;
    }

    void expectComma(const Token& name)
    {
        // A closing parenthesis here means too few arguments, as in IIF(.T., 1); any other token
        // means that the comma is missing.
        if (m_tok.kind == Tok::RParen)
            fail(FormulaFault::WrongArguments, name.pos,
                 QStringLiteral("Zła liczba argumentów funkcji ") + name.name);
        if (m_tok.kind != Tok::Comma)
            fail(FormulaFault::Syntax, m_tok.pos, QStringLiteral("Brak przecinka"));
        advance();
    }

    // A reference, so the text must outlive the parser; a temporary must not be passed to the
    // constructor.
    const QString& m_text;
    const bool m_tokens;
    // Null when the text is just checked or evaluated; otherwise the list, owned by the caller,
    // that receives the tree.
    std::vector<Node>* m_nodes;
    int m_slots = 0;
    int m_maxDepth = 0;
    // The first character behind the current token.
    int m_pos = 0;
    int m_depth = 0;
    Token m_tok;
};

// The value of node `i` of a compiled formula with the slots' values; a fault throws.
Val evaluateNode(const std::vector<Node>& nodes, int i, const std::vector<Decimal>& values)
{
    // Types and argument counts were checked when the tree was built and are not tested again. The
    // arithmetic goes through the same helpers as the parser's, so a rule changed in applyFn or
    // raisePower holds for both; the operators and comparisons are written out twice and must be
    // changed together.
    const Node& n = nodes[std::size_t(i)];
    auto num = [](Decimal d) { return Val{false, false, d, -1}; };
    auto truth = [](bool b) { return Val{true, b, Decimal(), -1}; };
    switch (n.kind) {
    case Node::Number:
        return num(n.number);
    case Node::Slot:
        return num(values[std::size_t(n.slot)]);
    case Node::Logical:
        return truth(n.truth);
    case Node::Or:
        // The short circuit of C++ does here what the live flag does in the parser: the right side
        // is not evaluated, and cannot fault, once the left one settles the result.
        return truth(evaluateNode(nodes, n.a, values).truth || evaluateNode(nodes, n.b, values).truth);
    case Node::And:
        return truth(evaluateNode(nodes, n.a, values).truth && evaluateNode(nodes, n.b, values).truth);
    case Node::Not:
        return truth(!evaluateNode(nodes, n.a, values).truth);
    case Node::Compare: {
        const Val a = evaluateNode(nodes, n.a, values);
        const Val b = evaluateNode(nodes, n.b, values);
        // Set at compile time for logical operands, whose number fields hold no value.
        if (n.truth)
            return truth((a.truth == b.truth) == (n.op == Tok::Eq));
        const int c = a.number.compare(b.number);
        switch (n.op) {
        case Tok::Eq: return truth(c == 0);
        case Tok::Ne: return truth(c != 0);
        case Tok::Lt: return truth(c < 0);
        case Tok::Gt: return truth(c > 0);
        case Tok::Le: return truth(c <= 0);
        default: return truth(c >= 0);
        }
    }
    case Node::Add:
    case Node::Sub:
    case Node::Mul:
    case Node::Div: {
        const Decimal a = evaluateNode(nodes, n.a, values).number;
        const Decimal b = evaluateNode(nodes, n.b, values).number;
        if (n.kind == Node::Add)
            return num(checkedValue(a.add(b), n.pos));
        if (n.kind == Node::Sub)
            return num(checkedValue(a.sub(b), n.pos));
        if (n.kind == Node::Mul)
            return num(checkedValue(a.mul(b), n.pos));
        if (b.isZero())
            fail(FormulaFault::DivisionByZero, n.pos, QStringLiteral("Dzielenie przez zero"));
        return num(checkedValue(a.div(b), n.pos));
    }
    case Node::Neg:
        return num(-evaluateNode(nodes, n.a, values).number);
    case Node::Pow: {
        const Decimal base = evaluateNode(nodes, n.a, values).number;
        return num(raisePower(base, evaluateNode(nodes, n.b, values).number, n.pos));
    }
    case Node::Call: {
        std::vector<Decimal> args;
        args.reserve(n.args.size());
        for (int arg : n.args)
            args.push_back(evaluateNode(nodes, arg, values).number);
        return num(applyFn(n.fn, n.name, n.pos, args, n.program));
    }
    case Node::Choice:
        // Just the selected branch is walked, so a division by zero in the other one does no harm.
        return evaluateNode(nodes, n.a, values).truth ? evaluateNode(nodes, n.b, values)
                                                      : evaluateNode(nodes, n.c, values);
    }
    return num(Decimal());
}

} // namespace

// Defined here because Node is local to this file. Root is the index of the node that gives the
// formula's value.
struct CompiledFormula::Tree {
    std::vector<Node> nodes;
    int root = -1;
};

// Returns nothing for a malformed token, a parse fault, a logical result or nesting too deep,
// without saying which; checkFormula is the one that gives a reason.
std::optional<CompiledFormula> CompiledFormula::compile(const QString& formula)
{
    // The tokens as substituteTokens finds them: blanks at the end dropped first.
    int end = int(formula.size());
    while (end > 0 && formula[end - 1] == u' ')
        --end;
    const QString text = formula.left(end);
    CompiledFormula out;
    // Collects the slots in text order. For @A001@*2 the slot gets A and 001, then i moves on by 5
    // and the loop's own step brings it to the asterisk.
    for (int i = 0; i < end; ++i) {
        if (text[i] != u'@')
            continue;
        if (i + 5 >= end || !text[i + 1].isLetter() || text[i + 5] != u'@')
            return std::nullopt;
        out.m_slots.push_back({text[i + 1], text.mid(i + 2, 3)});
        i += 5;
    }
    auto tree = std::make_shared<Tree>();
    try {
        Parser parser(text, true, &tree->nodes);
        // Live is false because the tokens have no values yet: computing with their placeholder
        // zeros would raise faults that the real values may not cause.
        Val v = parser.run(false);
        // A token enters as a number in parentheses, a negative one with its sign: room for
        // both below the depth that the text may reach.
        if (v.logical || v.node < 0 || parser.maxDepth() + 2 > kMaxDepth)
            return std::nullopt;
        tree->root = v.node;
    } catch (const Fail&) {
        return std::nullopt;
    }
    // Evaluation indexes the values by slot number and checks their count against m_slots, so the
    // scan above and the parser must have found the same number of tokens.
    std::size_t slotNodes = 0;
    for (const Node& n : tree->nodes)
        slotNodes += n.kind == Node::Slot ? 1 : 0;
    if (slotNodes != out.m_slots.size())
        return std::nullopt;
    out.m_tree = std::move(tree);
    return out;
}

std::optional<Decimal> CompiledFormula::evaluate(const std::vector<Decimal>& slotValues) const
{
    // Values are matched by position: one for each slot, in slot order, with a repeated token
    // given its value again.
    if (!m_tree || slotValues.size() != m_slots.size())
        return std::nullopt;
    try {
        const Val v = evaluateNode(m_tree->nodes, m_tree->root, slotValues);
        if (v.logical)
            return std::nullopt;
        return v.number;
    } catch (const Fail&) {
        // Overflow, division by zero and a function's refusal all end as an empty result; the kind
        // of fault and its column are dropped here.
        return std::nullopt;
    }
}

// The key is put in capitals because the tokenizer does the same to names in a formula.
// Registering a name again replaces the earlier function.
void registerFormulaFunction(const QString& name, FormulaFunction function)
{
    registry()[name.toUpper()] = std::move(function);
}

FormulaResult evaluateFormula(const QString& text)
{
    try {
        // Tokens are not allowed, so an @ left in the text is a fault. An empty text is one too:
        // the parser finds no operand and reports MissingOperand.
        Parser parser(text, false);
        Val v = parser.run(true);
        // A comparison on its own, such as 1=1, parses well but is refused, as the caller expects
        // a number.
        if (v.logical)
            return {std::nullopt, FormulaError{FormulaFault::NotNumeric, 1,
                                               QStringLiteral("Wynik formuły nie jest liczbą")}};
        return {v.number, std::nullopt};
    } catch (const Fail& f) {
        return {std::nullopt, f.error};
    }
}

std::optional<FormulaError> checkFormula(const QString& formula)
{
    // A blank formula passes the check, though evaluateFormula refuses it.
    if (formula.trimmed().isEmpty())
        return std::nullopt;
    try {
        Parser parser(formula, true);
        // Nothing is computed, since the tokens' values are unknown. A formula that passes can
        // still fail when evaluated, as 5/@A001@ does when the value is zero.
        Val v = parser.run(false);
        if (v.logical)
            return FormulaError{FormulaFault::NotNumeric, 1, QStringLiteral("Wynik formuły nie jest liczbą")};
        return std::nullopt;
    } catch (const Fail& f) {
        return f.error;
    }
}

// Builds the text shown for a fault: the detail, then the one-based column in parentheses, for
// example "Brak przecinka (kolumna 7)".
QString describe(const FormulaError& error)
{
    return error.detail + QStringLiteral(" (kolumna ") + QString::number(error.column) + u')';
}

} // namespace zep::payroll
