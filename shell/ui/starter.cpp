/*
 * Draws the splash texts as two sets of four labels, white over black, and fills both from the
 * public variables. The texts are read in the constructor, at each show and at each activation, so
 * values declared after the window was made still appear. The first show by the program starts a
 * one-shot timer that rearranges the code and description labels before the window closes itself.
 */
#include "shell/ui/starter.h"

#include "shell/ui/shell_vars.h"

#include <QEvent>
#include <QLabel>
#include <QShowEvent>
#include <QTimer>

namespace zep {

namespace {

// kNames and kVars run in parallel: index i names both a label and the variable it shows, so they
// must keep the same order.
const char* const kNames[4] = {"lbl_sys", "lbl_opis", "lbl_ver", "lbl_dat"};
const char* const kVars[4] = {"ver_sys", "ver_opis", "ver_nr", "ver_dat"};

} // namespace

starter::starter(QWidget* parent)
    : ZepWindow(parent)
{
    setObjectName(QStringLiteral("starter"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setUserClosable(false);
    setHandle(QStringLiteral("spl_obj"));
    setFixedSize(480, 300);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(29, 59, 90));
    setPalette(pal);

    // Face set over a shadow set two points lower right; placed code above description above
    // version and date.
    const int tops[4] = {40, 80, 200, 230};
    const double sizes[4] = {2.6, 1.6, 1.2, 1.0};
    for (int set = 0; set < 2; ++set) {
        for (int i = 0; i < 4; ++i) {
            auto* l = new QLabel(this);
            l->setObjectName(QString::fromLatin1(kNames[i]) + QString::number(set + 1));
            QFont f = l->font();
            f.setBold(true);
            f.setPointSizeF(f.pointSizeF() * sizes[i]);
            l->setFont(f);
            QPalette lp = l->palette();
            lp.setColor(QPalette::WindowText, set == 0 ? QColor(255, 255, 255) : QColor(0, 0, 0));
            l->setPalette(lp);
            const int shift = set == 0 ? 0 : 2;
            // The shadow is offset by 2 both ways: the description's face stands at (60, 80), its
            // shadow at (62, 82).
            l->move(60 + shift, tops[i] + shift);
            m_labels[set][i] = l;
        }
    }
    // The shadow labels were created later and would otherwise lie on top of the face.
    for (QLabel* l : m_labels[0])
        l->raise();

    m_moveTimer = new QTimer(this);
    m_moveTimer->setSingleShot(true);
    m_moveTimer->setInterval(kMoveMs);
    connect(m_moveTimer, &QTimer::timeout, this, &starter::moveLabels);
    setAutoClose(kCloseMs);
    refreshTexts();
}

bool starter::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        refreshTexts();
    return ZepWindow::event(event);
}

void starter::showEvent(QShowEvent* event)
{
    refreshTexts();
    ZepWindow::showEvent(event);
    if (!event->spontaneous() && !m_moveTimer->isActive())
        m_moveTimer->start();
}

void starter::refreshTexts()
{
    for (int i = 0; i < 4; ++i) {
        const QString text = shell_vars::text(QString::fromLatin1(kVars[i]));
        for (int set = 0; set < 2; ++set) {
            m_labels[set][i]->setText(text);
            // No layout manages these labels, so each must be resized to its new text or the text
            // would be cut off.
            m_labels[set][i]->adjustSize();
        }
    }
}

void starter::moveLabels()
{
    for (int set = 0; set < 2; ++set) {
        QLabel* code = m_labels[set][0];
        QLabel* desc = m_labels[set][1];
        // The code label takes its place from the description's old position, so it must move
        // first. For the face, with the description at 80, the code goes to 55 and the description
        // to 180.
        code->move(desc->x(), desc->y() - 25);
        desc->move(desc->x(), desc->y() + 100);
    }
}

} // namespace zep
