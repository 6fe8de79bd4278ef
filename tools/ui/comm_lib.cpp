#include "tools/ui/comm_lib.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace zep::comm_lib {

maly_form::maly_form(QWidget* parent) : ZepWindow(parent)
{
    setWindowTitle(QStringLiteral("..."));
    setAlwaysOnTop(true);
    setCentred(true);
}

hist_zam::hist_zam(QWidget* parent) : maly_form(parent)
{
    setObjectName(QStringLiteral("hist_zam"));
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    resize(600, 360);
}

short_info::short_info(const QString& text, QWidget* parent) : maly_form(parent)
{
    setObjectName(QStringLiteral("short_info"));
    m_info = new QPlainTextEdit(this);
    m_info->setObjectName(QStringLiteral("pole_info"));
    m_info->setReadOnly(true);
    m_info->setPlainText(text);
    m_info->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_info);
    resize(420, 160);
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(6000);
    connect(m_timer, &QTimer::timeout, this, [this] { closeNow(); });
    m_timer->start();
}

void short_info::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        closeNow();
        return;
    }
    maly_form::keyPressEvent(event);
}

bool short_info::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_info && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            closeNow();
            return true;
        }
    }
    return maly_form::eventFilter(watched, event);
}

} // namespace zep::comm_lib
