#pragma once

#include <QDate>
#include <QList>

#include <optional>

class QLineEdit;

namespace zep {

// A box with an input mask takes the typing from its first empty place: a click (or a tab)
// into it past what was typed puts the cursor there, so no typed character falls on a place
// the click skipped and is lost. A click into what was typed keeps its place, to correct it.
void startAtFirstEmpty(QLineEdit* box);

// The first input place of `box`'s mask that holds no character yet; the end of the text when
// every place is filled, or when the box has no mask.
int firstEmptyPlace(const QLineEdit* box);

// The date a yyyy.mm.dd box holds: a null QDate when nothing was typed (a masked box shows
// only its separators), nothing when what was typed spells no day ("2017.02.30", "2017.13.01",
// a date typed in part).
std::optional<QDate> typedDate(const QLineEdit* box);

// Whether each box holds a day or nothing. Otherwise the first box that holds no day is told
// to the user ("Błędna data: 2017.02.30 - popraw ją lub usuń..."), gets the focus and keeps
// its text to be corrected, and the caller stores nothing.
bool datesTyped(const QList<QLineEdit*>& boxes);

} // namespace zep
