#pragma once

#include <QLabel>
#include <QString>

// Texts that come from the data (a firm's name, a department's name, a folder) shown in the
// windows: never read as shortcut marks, and never widening a window past its screen.

namespace zep {

// The text for a caption that takes "&" as a shortcut mark (group box titles, buttons, check
// boxes): every "&" shown as it is.
QString noShortcut(const QString& text);

// A label for a text of any length: it asks for no more room than a short text needs, shows
// as much of the text as fits with "…" at the end, and the whole text as its tool tip when it
// is cut.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_full; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    QString m_full;
};

} // namespace zep
