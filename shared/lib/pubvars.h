#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <map>
#include <stdexcept>
#include <variant>

namespace zep {

// The value of a public variable: text, number, date (a null QDate is the empty date) or
// logical.
using PubValue = std::variant<QString, double, QDate, bool>;

enum class PubType { Text, Number, Date, Logical };

PubType typeOf(const PubValue& value);

// The program's public variables (`glob_*`, `has_*`, `mm_*`, `slp_*` ...): one registry of
// named, typed values. A variable exists once it is declared with its start value; names are
// case-insensitive (kept in lower case). Reading or writing an undeclared name is refused:
// the typed getters then throw UndeclaredVariable, `set` returns false. Writing a value of
// another type than the declared one is refused the same way (`set` returns false).
class PublicVars {
public:
    struct UndeclaredVariable : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // Declares `name` with `start`, or gives an already declared variable that value and
    // type (xBase's PUBLIC followed by a store).
    void declare(const QString& name, const PubValue& start);
    bool declared(const QString& name) const;
    void release(const QString& name);
    void releaseAll();

    bool set(const QString& name, const PubValue& value);
    const PubValue* find(const QString& name) const; // nullptr when undeclared

    QString text(const QString& name) const;
    double number(const QString& name) const;
    QDate date(const QString& name) const;
    bool logical(const QString& name) const;
    PubValue value(const QString& name) const;

    // Declared names matching an xBase skeleton such as "slp_*" or "glob_??" (case-blind),
    // in alphabetical order.
    QStringList names(const QString& pattern = QStringLiteral("*")) const;

private:
    std::map<QString, PubValue> m_vars;
};

// The program's one registry.
PublicVars& pub();

// True when `name` matches the xBase skeleton `pattern` ('*' any run, '?' one character),
// ignoring case.
bool skeletonMatch(const QString& pattern, const QString& name);

// A setting that the suite's other programs supply and this program may not declare: its
// value when it is declared with the type asked for, else `fallback`. A number is also read
// from a text ("23"), and a text from a number, so settings files of either form serve.
QString textOr(const QString& name, const QString& fallback = QString(), const PublicVars& vars = pub());
double numberOr(const QString& name, double fallback = 0, const PublicVars& vars = pub());

} // namespace zep
