#pragma once

class QLineEdit;

namespace zep {

// A box with an input mask takes the typing from its first empty place: a click (or a tab)
// into it past what was typed puts the cursor there, so no typed character falls on a place
// the click skipped and is lost. A click into what was typed keeps its place, to correct it.
void startAtFirstEmpty(QLineEdit* box);

// The first input place of `box`'s mask that holds no character yet; the end of the text when
// every place is filled, or when the box has no mask.
int firstEmptyPlace(const QLineEdit* box);

} // namespace zep
