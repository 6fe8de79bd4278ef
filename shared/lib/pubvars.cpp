/*
 * Keeps named, typed values in one map whose keys are put in lower case on every access, so
 * lookups ignore case. A variable has to be declared first: set only replaces a value of the same
 * type and creates nothing. The getters, textOr and numberOr all read through find; the getters
 * throw on a missing name or another type, while textOr and numberOr convert or fall back. pub()
 * hands out the shared instance, which those two use unless given another.
 */
#include "shared/lib/pubvars.h"

namespace zep {

PubType typeOf(const PubValue& value)
{
    // The cast relies on PubType listing its members in the order of PubValue's alternatives: a
    // QDate has index 2, which is PubType::Date. Change both together.
    return static_cast<PubType>(value.index());
}

void PublicVars::declare(const QString& name, const PubValue& start)
{
    m_vars[name.toLower()] = start;
}

bool PublicVars::declared(const QString& name) const
{
    return m_vars.count(name.toLower()) != 0;
}

void PublicVars::release(const QString& name)
{
    m_vars.erase(name.toLower());
}

void PublicVars::releaseAll()
{
    m_vars.clear();
}

bool PublicVars::set(const QString& name, const PubValue& value)
{
    auto it = m_vars.find(name.toLower());
    // Comparing the variant indexes keeps the declared type; only declare can change it.
    if (it == m_vars.end() || it->second.index() != value.index())
        return false;
    it->second = value;
    return true;
}

const PubValue* PublicVars::find(const QString& name) const
{
    auto it = m_vars.find(name.toLower());
    // The pointer leads into the map: declaring other variables leaves it valid, releasing this
    // one does not.
    return it == m_vars.end() ? nullptr : &it->second;
}

PubValue PublicVars::value(const QString& name) const
{
    if (const PubValue* v = find(name))
        return *v;
    throw UndeclaredVariable("undeclared variable " + name.toStdString());
}

namespace {
template <typename T> T get(const PublicVars& vars, const QString& name)
{
    const PubValue* v = vars.find(name);
    if (!v)
        throw PublicVars::UndeclaredVariable("undeclared variable " + name.toStdString());
    if (const T* t = std::get_if<T>(v))
        return *t;
    throw PublicVars::UndeclaredVariable("variable " + name.toStdString() + " has another type");
}
} // namespace

QString PublicVars::text(const QString& name) const { return get<QString>(*this, name); }
double PublicVars::number(const QString& name) const { return get<double>(*this, name); }
QDate PublicVars::date(const QString& name) const { return get<QDate>(*this, name); }
bool PublicVars::logical(const QString& name) const { return get<bool>(*this, name); }

QStringList PublicVars::names(const QString& pattern) const
{
    QStringList out;
    for (const auto& [name, value] : m_vars)
        if (skeletonMatch(pattern, name))
            out << name;
    return out;
}

PublicVars& pub()
{
    static PublicVars vars;
    return vars;
}

bool skeletonMatch(const QString& pattern, const QString& name)
{
    const QString p = pattern.toLower();
    const QString n = name.toLower();
    // Iterative wildcard match with one back-tracking point for the last '*'.
    qsizetype pi = 0, ni = 0, star = -1, mark = 0;
    // On a mismatch the last '*' takes one more character and matching resumes right after it.
    // "a*c" against "abbc": the star first takes nothing, then "b", then "bb", and the c fits.
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == u'?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == u'*') {
            star = pi++;
            mark = ni;
        } else if (star >= 0) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    // The name is used up here. Stars left over match an empty run, so "slp_*" also fits "slp_".
    while (pi < p.size() && p[pi] == u'*')
        ++pi;
    return pi == p.size();
}

QString textOr(const QString& name, const QString& fallback, const PublicVars& vars)
{
    const PubValue* v = vars.find(name);
    if (!v)
        return fallback;
    if (const QString* t = std::get_if<QString>(v))
        return *t;
    // Written without decimals: 23.0 gives "23" and 2.7 gives "3".
    if (const double* d = std::get_if<double>(v))
        return QString::number(*d, 'f', 0);
    return fallback;
}

double numberOr(const QString& name, double fallback, const PublicVars& vars)
{
    const PubValue* v = vars.find(name);
    if (!v)
        return fallback;
    if (const double* d = std::get_if<double>(v))
        return *d;
    if (const QString* t = std::get_if<QString>(v)) {
        bool ok = false;
        const double n = t->trimmed().toDouble(&ok);
        return ok ? n : fallback;
    }
    return fallback;
}

} // namespace zep
