// libFuzzer target: the payroll formula language. Any text, as a stored formula and as the
// text after substitution, must give a value or a fault, never a crash or a hang.

#include "payroll/tokens.h"
#include "payroll/formula.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)zep::payroll::checkFormula(text);
    (void)zep::payroll::evaluateFormula(text);
    const zep::payroll::Substituted s =
        zep::payroll::substituteTokens(text, [](QChar kind, const QString& code) {
            return kind == u'P' ? 1234.56 : double(zep::payroll::tokenCode(code)) / 7.0;
        });
    if (!s.error)
        (void)zep::payroll::evaluateFormula(s.text);
    return 0;
}
