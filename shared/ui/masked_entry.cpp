/*
 * Helpers for line edits with an input mask: one part puts the cursor on the first unfilled place
 * after a mouse press, the other reads and checks dates typed as yyyy.MM.dd. The cursor part turns
 * the mask into a list of typed and separator places and compares it with the displayed text. The
 * date part keeps three results apart, nothing typed, a real day and an unusable text, and the
 * check of several boxes stops at the first unusable one.
 */
#include "shared/ui/masked_entry.h"

#include "shared/lib/dialog_port.h"

#include <QEvent>
#include <QLineEdit>

#include <algorithm>

namespace zep {

namespace {

bool isInputChar(QChar c)
{
    return QStringLiteral("AaNnXx90Dd#HhBb").contains(c);
}

// The places of a mask ("00 0000;_" ...): for each character of the shown text, whether the
// user types it (true) or it is a separator (false).
QList<bool> inputPlaces(const QString& mask)
{
    QList<bool> places;
    // Whatever follows the semicolon names the blank character and takes no place. For ">AA-00;_"
    // the result is true, true, false, true, true, because ">" is not shown either.
    const int end = mask.indexOf(u';');
    const QString body = end < 0 ? mask : mask.left(end);
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c == u'>' || c == u'<' || c == u'!' || c == u'[' || c == u']' || c == u'{' ||
            c == u'}')
            continue;
        // An escaped character is shown literally, so the pair counts as one separator place even
        // if the second character is a mask letter.
        if (c == u'\\' && i + 1 < body.size()) {
            places << false;
            ++i;
            continue;
        }
        places << isInputChar(c);
    }
    return places;
}

class FirstEmpty final : public QObject {
public:
    explicit FirstEmpty(QLineEdit* box) : QObject(box), m_box(box) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_box || event->type() != QEvent::MouseButtonPress || m_inside)
            return false;
        // The box places the cursor where the click fell; past the first empty place it goes
        // back to it.
        m_inside = true;
        // The box handles the press first, because only then is the clicked cursor position known.
        // Returning true afterwards keeps the same press from being delivered twice.
        m_box->event(event);
        m_inside = false;
        if (!m_box->hasSelectedText() && m_box->cursorPosition() > firstEmptyPlace(m_box))
            m_box->setCursorPosition(firstEmptyPlace(m_box));
        return true;
    }

private:
    QLineEdit* m_box;
    bool m_inside = false;
};

} // namespace

int firstEmptyPlace(const QLineEdit* box)
{
    const QString shown = box->displayText();
    if (box->inputMask().isEmpty())
        return int(box->text().size());
    const QList<bool> places = inputPlaces(box->inputMask());
    const QString mask = box->inputMask();
    const int semi = mask.indexOf(u';');
    // The blank is the character after the semicolon, "_" in "00 0000;_", and a space when the
    // mask names none.
    const QChar blank = semi >= 0 && semi + 1 < mask.size() ? mask[semi + 1] : QChar(u' ');
    for (int i = 0; i < places.size() && i < shown.size(); ++i)
        if (places[i] && shown[i] == blank)
            return i;
    return int(shown.size());
}

void startAtFirstEmpty(QLineEdit* box)
{
    // The filter is a child of the box, so it is destroyed together with it.
    box->installEventFilter(new FirstEmpty(box));
}

std::optional<QDate> typedDate(const QLineEdit* box)
{
    const QString text = box->text();
    // A text without digits, such as bare separators, counts as empty and gives a null date inside
    // a filled optional.
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
        return QDate();
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("yyyy.MM.dd"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

bool datesTyped(const QList<QLineEdit*>& boxes)
{
    for (QLineEdit* box : boxes) {
        // This tests whether the optional is filled, not whether the date is valid, so an empty
        // box passes, as does a null pointer.
        if (!box || typedDate(box))
            continue;
        dialogs().message(QStringLiteral("Błędna data: ") + box->text().trimmed() +
                              QStringLiteral(" - popraw ją lub usuń..."),
                          QStringLiteral("Nic z tego..."), 48);
        box->setFocus();
        return false;
    }
    return true;
}

} // namespace zep
