#pragma once

#include <QDate>
#include <QString>

// The biorhythm entertainment: the physical (F, 23 days), psychical (P, 28) and intellectual
// (I, 33) cycles.

namespace zep {

// The period of a cycle code, 0 for any other code.
int cyclePeriod(const QString& code);

// The vertical offset in pixels (screen coordinates grow downward) of the cycle's dot on
// `day` for a person born on `birth`: -150 x sin(2 pi x phase / period); 0 for an unknown code.
double uklad(const QDate& birth, const QDate& day, const QString& code);

// How far the cycle of two persons agrees on `today`, in percent (100: the phases coincide,
// 0: they are opposite).
double affinity(const QDate& birth1, const QDate& birth2, const QString& code,
                const QDate& today = QDate::currentDate());

// The date check of the biorhythm chart: both dates after 1410.07.15 and before 2099.12.31,
// the birth not later than today, the day not earlier than the birth.
bool bioDatesValid(const QDate& birth, const QDate& day, const QDate& today = QDate::currentDate());

} // namespace zep
