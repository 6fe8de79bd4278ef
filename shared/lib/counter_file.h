#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Counters kept in settings files (the last registration number of the closed lists in
// NUM_EWID.MEM, the last contract list number in LPL.MEM): the last number given, from which
// the next one is counted, so that a number is never given twice even after the records that
// carried it are gone. The file is outside input: a value that is not a whole number within
// the range of the field the numbers go to (a damaged file, NaN, an infinity, 1e300, a
// negative or fractional number) is refused, never taken for 0 or cut to fit.

namespace zep {

// The last number kept under `variable` (any case) in the settings file `path`: 0 when the
// file is missing or does not hold the variable; nullopt when the file is damaged, the
// variable is not a number, or the number is not a whole one in 0..`highest`. `refusal` then
// gets the message for the user, which names the file.
std::optional<std::int64_t> readCounter(const QString& path, const QString& variable, std::int64_t highest,
                                        QString* refusal = nullptr);

// The number after `last` (the greatest of the counter and of the numbers in use) when it
// still fits 1..`highest`; nullopt when the numbers are used up, with the message naming the
// counter's file `path` in `refusal`.
std::optional<std::int64_t> nextCounter(std::int64_t last, std::int64_t highest, const QString& path,
                                        QString* refusal = nullptr);

} // namespace zep
