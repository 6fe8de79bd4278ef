#pragma once

#include "shared/ui/zep_window.h"

#include <array>

class QLabel;
class QTimer;

namespace zep {

// The splash window: the system code, description, version and date, each shown twice (a
// shadow set under the face set). No title bar, always on top, centred; the user cannot
// close it. After 5 seconds the labels move, after 7 seconds it closes itself. Modeless;
// its handle is `spl_obj`.
class starter final : public ZepWindow {
    Q_OBJECT
public:
    static constexpr int kMoveMs = 5000;
    static constexpr int kCloseMs = 7000;

    explicit starter(QWidget* parent = nullptr);

    QTimer* moveTimer() const { return m_moveTimer; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refreshTexts();
    void moveLabels();

    // [set][0 code, 1 description, 2 version, 3 date]
    std::array<std::array<QLabel*, 4>, 2> m_labels{};
    QTimer* m_moveTimer = nullptr;
};

} // namespace zep
