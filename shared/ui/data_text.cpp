#include "shared/ui/data_text.h"

#include <QResizeEvent>

#include <algorithm>

namespace zep {

QString noShortcut(const QString& text)
{
    QString out = text;
    return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setFullText(const QString& text)
{
    m_full = text.trimmed();
    updateGeometry();
    refresh();
}

// As wide as the text up to forty average characters; a longer text is cut rather than
// widening the window.
QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    const int width = std::min(fm.horizontalAdvance(m_full), fm.averageCharWidth() * 40) + 2 * margin() + 2;
    return {width, QLabel::sizeHint().height()};
}

// Room for a dozen characters at least, so that a cut text still says what it is.
QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    const int width = std::min(fm.horizontalAdvance(m_full), fm.averageCharWidth() * 12) + 2 * margin() + 2;
    return {width, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    refresh();
}

void ElidedLabel::refresh()
{
    const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, contentsRect().width()));
    QLabel::setText(shown);
    setToolTip(shown == m_full ? QString() : m_full);
}

} // namespace zep
