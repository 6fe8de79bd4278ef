#include "shared/lib/account_patterns.h"

#include <algorithm>

namespace zep {
namespace {

// "???-????-??????", built so that no trigraph stands in the source.
const QString kAnyAccount = QString(3, u'?') + u'-' + QString(4, u'?') + u'-' + QString(6, u'?');

QChar at(const QString& text, qsizetype i)
{
    return i < text.size() ? text[i] : QChar(u' ');
}

bool imposesNothing(const QString& pattern)
{
    return pattern.trimmed().isEmpty() || pattern == kAnyAccount;
}

} // namespace

bool comp_str(const QString& text, const QString& pattern, int length)
{
    for (int i = 0; i < length; ++i) {
        const QChar p = at(pattern, i);
        if (p != u'?' && p != at(text, i))
            return false;
    }
    return true;
}

bool por_kod(const QString& code, const QString& pattern, int length)
{
    return comp_str(code, pattern, length);
}

QString fill_knt(const QString& account)
{
    QString out = account.left(15).leftJustified(15, u' ');
    for (qsizetype i = 0; i < 15; ++i) {
        if (i == 3 || i == 8)
            out[i] = u'-';
        else if (out[i] == u' ')
            out[i] = u'0';
    }
    return out + account.mid(15);
}

bool test_zgod(const QString& account, const QString& pattern, bool strict)
{
    const QString acc = account.leftJustified(15, u' ');
    if (strict) {
        const QString lower = acc.mid(4, 11);
        if (pattern.size() == 3) {
            if (lower != QStringLiteral("0000-000000"))
                return false;
        } else if (pattern.size() == 8) {
            for (qsizetype i = 9; i < acc.size(); ++i)
                if (acc[i] != u'0' && acc[i] != u'-')
                    return false;
            if (acc.mid(4, 4) == QStringLiteral("0000"))
                return false;
        } else if (lower == QStringLiteral("0000-000000") || acc.mid(9, 6) == QStringLiteral("000000")) {
            return false;
        }
    }
    const qsizetype n = std::min<qsizetype>(pattern.size(), 15);
    for (qsizetype i = 0; i < n; ++i) {
        const QChar p = pattern[i];
        if (p == u'?' || (p == u'-' && (i == 3 || i == 8)))
            continue;
        if (p != acc[i])
            return false;
    }
    return true;
}

bool test_zgod4(const QString& account, const QString& a, const QString& b, const QString& c,
                const QString& d)
{
    const bool useA = !imposesNothing(a);
    const bool useB = !imposesNothing(b);
    if (useA && useB) {
        if (!test_zgod(account, a) && !test_zgod(account, b))
            return false;
    } else if (useA) {
        if (!test_zgod(account, a))
            return false;
    } else if (useB) {
        if (!test_zgod(account, b))
            return false;
    }
    if (!imposesNothing(c) && test_zgod(account, c))
        return false;
    if (!imposesNothing(d) && test_zgod(account, d))
        return false;
    return true;
}

} // namespace zep
