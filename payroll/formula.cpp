#include "payroll/formula.h"

#include "shared/lib/conv.h"

#include <cmath>
#include <map>
#include <utility>

namespace zep::payroll {

namespace {

std::map<QString, FormulaFunction>& registry()
{
    static std::map<QString, FormulaFunction> functions = [] {
        std::map<QString, FormulaFunction> f;
        f[QStringLiteral("DNI_MIES")] = {2, [](const std::vector<Decimal>& a) -> std::optional<Decimal> {
                                             const auto year = a[0].toInt64();
                                             const auto month = a[1].toInt64();
                                             if (!year || !month || *year < 1 || *year > 9999)
                                                 return Decimal();
                                             return Decimal::fromInt(zep::dni_mies(int(*year), int(*month)));
                                         }};
        return f;
    }();
    return functions;
}

enum class Tok {
    End, Number, Name, LParen, RParen, Comma, Plus, Minus, Star, Slash, Pow,
    Eq, Ne, Lt, Gt, Le, Ge, And, Or, Not, True, False, AtToken,
};

struct Token {
    Tok kind = Tok::End;
    int pos = 0;
    QString name; // names in capitals
    Decimal number;
};

struct Fail {
    FormulaError error;
};

[[noreturn]] void fail(FormulaFault fault, int pos, const QString& detail)
{
    throw Fail{FormulaError{fault, pos + 1, detail}};
}

struct Val {
    bool logical = false;
    bool truth = false;
    Decimal number;
};

bool isAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

constexpr int kMaxDepth = 200;

class Parser {
public:
    Parser(const QString& text, bool tokensAllowed) : m_text(text), m_tokens(tokensAllowed) {}

    Val run(bool live)
    {
        advance();
        Val v = orExpr(live);
        if (m_tok.kind == Tok::RParen)
            fail(FormulaFault::Syntax, m_tok.pos, QStringLiteral("Nawias zamykający bez otwierającego"));
        if (m_tok.kind != Tok::End)
            fail(FormulaFault::Syntax, m_tok.pos, QStringLiteral("Brak operatora między argumentami"));
        return v;
    }

private:
    QChar at(int i) const { return i < m_text.size() ? m_text[i] : QChar(); }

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
        if (isDigit(c) || (c == u'.' && isDigit(at(i + 1)))) {
            int j = i;
            while (isDigit(at(j)))
                ++j;
            if (at(j) == u'.') {
                ++j;
                while (isDigit(at(j)))
                    ++j;
            }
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
            const QString word = m_text.mid(i + 1, j - i - 1).toUpper();
            if (at(j) == u'.') {
                static const std::map<QString, Tok> dotted = {
                    {QStringLiteral("AND"), Tok::And}, {QStringLiteral("OR"), Tok::Or},
                    {QStringLiteral("NOT"), Tok::Not}, {QStringLiteral("T"), Tok::True},
                    {QStringLiteral("F"), Tok::False}};
                auto it = dotted.find(word);
                if (it != dotted.end())
                    return one(it->second, j + 1 - i);
            }
            fail(FormulaFault::Syntax, i, QStringLiteral("Nieznany operator .") + word + u'.');
        }
        if (isAsciiLetter(c)) {
            int j = i;
            while (isAsciiLetter(at(j)) || isDigit(at(j)))
                ++j;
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
            if (!m_tokens)
                break;
            if (i + 5 < m_text.size() && m_text[i + 1].isLetter() && m_text[i + 5] == u'@')
                return one(Tok::AtToken, 6);
            fail(FormulaFault::BadToken, i, QStringLiteral("Niepoprawny znacznik @"));
        default:
            break;
        }
        fail(FormulaFault::Syntax, i, QStringLiteral("Niedozwolony znak \"") + c + u'"');
    }

    void enter(int pos)
    {
        if (++m_depth > kMaxDepth)
            fail(FormulaFault::Syntax, pos, QStringLiteral("Zbyt głębokie zagnieżdżenie"));
    }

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
    static Decimal checked(std::optional<Decimal> d, int pos)
    {
        if (!d)
            fail(FormulaFault::Overflow, pos, QStringLiteral("Wartość poza zakresem"));
        return *d;
    }
    static Val number(Decimal d) { return Val{false, false, d}; }
    static Val logical(bool b) { return Val{true, b, Decimal()}; }

    Val orExpr(bool live)
    {
        Val left = andExpr(live);
        while (m_tok.kind == Tok::Or) {
            const int pos = m_tok.pos;
            advance();
            needLogical(left, pos, ".OR.");
            Val right = andExpr(live && !left.truth);
            needLogical(right, pos, ".OR.");
            left = logical(left.truth || right.truth);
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
            Val right = notExpr(live && left.truth);
            needLogical(right, pos, ".AND.");
            left = logical(left.truth && right.truth);
        }
        return left;
    }

    Val notExpr(bool live)
    {
        if (m_tok.kind == Tok::Not) {
            const int pos = m_tok.pos;
            enter(pos);
            advance();
            Val v = notExpr(live);
            --m_depth;
            needLogical(v, pos, ".NOT.");
            return logical(!v.truth);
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
            if (left.logical != right.logical || (left.logical && op != Tok::Eq && op != Tok::Ne))
                fail(FormulaFault::WrongType, pos, QStringLiteral("Porównanie wartości różnych typów"));
            if (left.logical) {
                left = logical((left.truth == right.truth) == (op == Tok::Eq));
                continue;
            }
            const int c = live ? left.number.compare(right.number) : 0;
            switch (op) {
            case Tok::Eq: left = logical(c == 0); break;
            case Tok::Ne: left = logical(c != 0); break;
            case Tok::Lt: left = logical(c < 0); break;
            case Tok::Gt: left = logical(c > 0); break;
            case Tok::Le: left = logical(c <= 0); break;
            default: left = logical(c >= 0); break;
            }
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
            Val v = unary(live);
            --m_depth;
            needNumber(v, pos, minus ? "-" : "+");
            if (minus)
                v.number = -v.number;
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
        advance();
        Val exponent = unary(live); // right to left: 2^3^2 is 2^9
        --m_depth;
        needNumber(base, pos, "^");
        needNumber(exponent, pos, "^");
        if (live)
            base.number = raise(base.number, exponent.number, pos);
        return base;
    }

    static Decimal raise(const Decimal& base, const Decimal& exponent, int pos)
    {
        const std::optional<std::int64_t> n = exponent.toInt64();
        if (exponent.isInteger() && n && *n >= -999 && *n <= 999) {
            if (base.isZero() && *n < 0)
                fail(FormulaFault::DivisionByZero, pos, QStringLiteral("Dzielenie przez zero"));
            Decimal result = Decimal::fromInt(1);
            Decimal square = base;
            for (std::int64_t e = *n < 0 ? -*n : *n; e > 0; e >>= 1) {
                if (e & 1)
                    result = checked(result.mul(square), pos);
                if (e > 1)
                    square = checked(square.mul(square), pos);
            }
            return *n < 0 ? checked(Decimal::fromInt(1).div(result), pos) : result;
        }
        const double r = std::pow(base.toDouble(), exponent.toDouble());
        if (std::isnan(r))
            fail(FormulaFault::NotNumeric, pos, QStringLiteral("Wynik potęgowania nie jest liczbą"));
        return checked(Decimal::fromDouble(r), pos);
    }

    Val primary(bool live)
    {
        const Token t = m_tok;
        switch (t.kind) {
        case Tok::Number:
            advance();
            return number(t.number);
        case Tok::AtToken:
            advance();
            return number(Decimal());
        case Tok::True:
        case Tok::False:
            advance();
            return logical(t.kind == Tok::True);
        case Tok::LParen: {
            enter(t.pos);
            advance();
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

    [[noreturn]] void closeMissing(int openPos)
    {
        if (m_tok.kind == Tok::End)
            fail(FormulaFault::Syntax, openPos, QStringLiteral("Brak nawiasu zamykającego"));
        fail(FormulaFault::Syntax, m_tok.pos, QStringLiteral("Brak operatora lub nawiasu zamykającego"));
    }

    // name ( arguments ): the opening parenthesis is the current token.
    Val call(bool live)
    {
        const Token name = m_tok;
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
        if (name.name == QLatin1String("IIF") || name.name == QLatin1String("IF")) {
            result = choice(live, name);
        } else {
            std::vector<Decimal> args;
            if (m_tok.kind != Tok::RParen) {
                for (;;) {
                    const int pos = m_tok.pos;
                    Val v = orExpr(live);
                    needNumber(v, pos, name.name.toUtf8().constData());
                    args.push_back(v.number);
                    if (m_tok.kind != Tok::Comma)
                        break;
                    advance();
                }
            }
            if (m_tok.kind != Tok::RParen)
                closeMissing(open);
            const int lo = builtin != builtins.end() ? builtin->second.first : program->second.arity;
            const int hi = builtin != builtins.end() ? builtin->second.second : program->second.arity;
            if (int(args.size()) < lo || int(args.size()) > hi)
                fail(FormulaFault::WrongArguments, name.pos,
                     QStringLiteral("Zła liczba argumentów funkcji ") + name.name);
            result = number(live ? apply(name, args, program) : Decimal());
        }
        --m_depth;
        advance();
        return result;
    }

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
        if (a.logical != b.logical)
            fail(FormulaFault::WrongType, bPos, QStringLiteral("Różne typy wyników funkcji ") + name.name);
        if (m_tok.kind != Tok::RParen)
            closeMissing(name.pos);
        return cond.truth ? a : b;
    }

    void expectComma(const Token& name)
    {
        if (m_tok.kind == Tok::RParen)
            fail(FormulaFault::WrongArguments, name.pos,
                 QStringLiteral("Zła liczba argumentów funkcji ") + name.name);
        if (m_tok.kind != Tok::Comma)
            fail(FormulaFault::Syntax, m_tok.pos, QStringLiteral("Brak przecinka"));
        advance();
    }

    Decimal apply(const Token& name, const std::vector<Decimal>& a,
                  std::map<QString, FormulaFunction>::const_iterator program) const
    {
        const QString& f = name.name;
        const int pos = name.pos;
        if (f == QLatin1String("ROUND")) {
            std::int64_t places = a[1].toInt64().value_or(a[1].isNegative() ? -100 : 100);
            places = std::max<std::int64_t>(-36, std::min<std::int64_t>(places, Decimal::kMaxScale));
            return checked(a[0].round(int(places)), pos);
        }
        if (f == QLatin1String("INT"))
            return a[0].truncated();
        if (f == QLatin1String("ABS"))
            return a[0].isNegative() ? -a[0] : a[0];
        if (f == QLatin1String("CEILING"))
            return a[0].ceiling();
        if (f == QLatin1String("FLOOR"))
            return a[0].floor();
        if (f == QLatin1String("MAX") || f == QLatin1String("MIN")) {
            const bool max = f == QLatin1String("MAX");
            Decimal best = a[0];
            for (const Decimal& d : a)
                if ((d.compare(best) > 0) == max && d.compare(best) != 0)
                    best = d;
            return best;
        }
        if (f == QLatin1String("MOD")) {
            // The remainder takes the divisor's sign: MOD(-7, 3) is 2.
            if (a[1].isZero())
                fail(FormulaFault::DivisionByZero, pos, QStringLiteral("Dzielenie przez zero w MOD"));
            const Decimal q = checked(a[0].div(a[1]), pos).truncated();
            Decimal r = checked(a[0].sub(checked(a[1].mul(q), pos)), pos);
            if (!r.isZero() && r.isNegative() != a[1].isNegative())
                r = checked(r.add(a[1]), pos);
            return r;
        }
        std::optional<Decimal> r = program->second.call(a);
        if (!r)
            fail(FormulaFault::NotNumeric, pos, QStringLiteral("Funkcja ") + f + QStringLiteral(" nie dała wyniku"));
        return *r;
    }

    const QString& m_text;
    const bool m_tokens;
    int m_pos = 0;
    int m_depth = 0;
    Token m_tok;
};

} // namespace

void registerFormulaFunction(const QString& name, FormulaFunction function)
{
    registry()[name.toUpper()] = std::move(function);
}

FormulaResult evaluateFormula(const QString& text)
{
    try {
        Parser parser(text, false);
        Val v = parser.run(true);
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
    if (formula.trimmed().isEmpty())
        return std::nullopt;
    try {
        Parser parser(formula, true);
        Val v = parser.run(false);
        if (v.logical)
            return FormulaError{FormulaFault::NotNumeric, 1, QStringLiteral("Wynik formuły nie jest liczbą")};
        return std::nullopt;
    } catch (const Fail& f) {
        return f.error;
    }
}

QString describe(const FormulaError& error)
{
    return error.detail + QStringLiteral(" (kolumna ") + QString::number(error.column) + u')';
}

} // namespace zep::payroll
