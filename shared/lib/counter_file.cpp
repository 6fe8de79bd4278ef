/*
 * Reads the last number given from a settings file and works out the one after it, refusing
 * whatever cannot be trusted as a whole number in range. A caller takes the result of
 * `readCounter`, and passes the last number in use to `nextCounter`. Neither writes the file, so
 * storing the new number is left to the caller. Refusals come back as nullopt, with the message
 * handed over through `say`.
 */
#include "shared/lib/counter_file.h"

#include "shared/lib/memfile.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <variant>

namespace zep {

namespace {

QString fileName(const QString& path) { return QFileInfo(path).fileName(); }

// Callers may pass no `refusal`; nullopt alone then tells them of the failure.
void say(QString* refusal, const QString& text)
{
    if (refusal)
        *refusal = text;
}

} // namespace

std::optional<std::int64_t> readCounter(const QString& path, const QString& variable, std::int64_t highest,
                                        QString* refusal)
{
    QFile file(path);
    // No file yet means no number given yet, so counting starts at 1. A file that exists but
    // cannot be opened is refused instead, since 0 would restart the numbering.
    if (!file.exists())
        return 0;
    const QString damaged = QStringLiteral("Plik ") + fileName(path) +
                            QStringLiteral(" jest uszkodzony - nie można ustalić kolejnego numeru. Popraw licznik "
                                           "w tym pliku i spróbuj ponownie...");
    if (!file.open(QIODevice::ReadOnly)) {
        say(refusal, QStringLiteral("Nie można odczytać pliku ") + fileName(path) +
                         QStringLiteral(" - nie można ustalić kolejnego numeru..."));
        return std::nullopt;
    }
    const auto entries = decodeMem(file.readAll());
    if (!entries) {
        say(refusal, damaged);
        return std::nullopt;
    }
    for (const MemEntry& e : *entries) {
        // The first entry with a matching name decides; later ones are not looked at.
        if (e.name.compare(variable, Qt::CaseInsensitive) != 0)
            continue;
        const double* v = std::get_if<double>(&e.value);
        if (!v) {
            say(refusal, damaged);
            return std::nullopt;
        }
        // The comparison is made on the double before any conversion: NaN fails it, and an
        // infinity or 1e300 never reaches a cast.
        if (!(*v >= 0 && *v <= double(highest)) || std::trunc(*v) != *v) {
            // Seventeen significant digits keep the fraction that caused the refusal in view, for
            // instance 12.5.
            say(refusal, QStringLiteral("Plik ") + fileName(path) + QStringLiteral(" podaje numer ") +
                             QString::number(*v, 'g', 17) + QStringLiteral(" spoza zakresu 0..") +
                             QString::number(highest) +
                             QStringLiteral(" - popraw licznik w tym pliku i spróbuj ponownie..."));
            return std::nullopt;
        }
        return std::int64_t(*v);
    }
    return 0;
}

std::optional<std::int64_t> nextCounter(std::int64_t last, std::int64_t highest, const QString& path,
                                        QString* refusal)
{
    // With `highest` 999, 998 gives 999 and 999 is refused. Because `last` is below `highest` from
    // here on, adding 1 cannot overflow.
    if (last < 0 || last >= highest) {
        say(refusal, QStringLiteral("Wyczerpano numery: kolejny numer po ") + QString::number(last) +
                         QStringLiteral(" nie mieści się w polu (najwyżej ") + QString::number(highest) +
                         QStringLiteral("). Licznik jest w pliku ") + fileName(path) + QStringLiteral("..."));
        return std::nullopt;
    }
    return last + 1;
}

} // namespace zep
