/*
 * Provides small always-on-top windows: a bare grid, a message that closes itself, and a command
 * window without history. They share the caption, placement and stacking set by their base, whose
 * constructor runs first, so a derived one can replace the caption. The command window takes its
 * widgets, phrase check and logging from the helpers in com_line.h and adds the closing of tables
 * and databases around its session.
 */
#include "tools/ui/comm_lib.h"

#include "tools/ui/com_line.h"

#include "shared/lib/table_access.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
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
    // The text box receives key presses first when it has the focus, so the closing keys are
    // caught by this filter; keyPressEvent handles those that reach the window itself.
    m_info->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_info);
    resize(420, 160);
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(6000);
    connect(m_timer, &QTimer::timeout, this, [this] { closeNow(); });
    // Started in the constructor, so time spent before the window is shown counts towards the 6
    // seconds.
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

namespace {

// Work areas are closed before the databases, and the result is dropped, so the databases are
// closed whatever it says.
void closeTablesAndDatabases()
{
    (void)workAreas().closeAll();
    databases().closeAll();
}

} // namespace

comm_line::comm_line(QWidget* parent, CommandLanguage::Opener opener) : maly_form(parent)
{
    setObjectName(QStringLiteral("comm_line"));
    setWindowTitle(QStringLiteral("Wiersz poleceń"));
    setEscClose(EscClose::Always);
    // Runs before the phrase is asked, so tables and databases are closed even when the window is
    // then refused.
    closeTablesAndDatabases();

    m_line = new QLineEdit(this);
    m_line->setObjectName(QStringLiteral("pole_line"));
    CommandWindowParts parts = buildCommandWindow(this, m_line, std::move(opener));
    m_log = parts.log;
    m_language = std::move(parts.language);
    connect(parts.run, &QPushButton::clicked, this, &comm_line::execute);
    connect(parts.end, &QPushButton::clicked, this, &comm_line::closeNow);
    connect(m_line, &QLineEdit::returnPressed, this, &comm_line::execute);
    resize(700, 400);
    if (!askCommandPhrase())
        m_marker = QStringLiteral("END");
}

comm_line::~comm_line() = default;

void comm_line::showEvent(QShowEvent* event)
{
    maly_form::showEvent(event);
    if (!accepted())
        QTimer::singleShot(0, this, &comm_line::closeNow);
}

void comm_line::done(int result)
{
    maly_form::done(result);
    // Closes what the commands of the session left open, for instance a table opened with USE.
    closeTablesAndDatabases();
}

void comm_line::execute()
{
    if (!accepted())
        return;
    const QString text = m_line->text();
    // A blank line is neither logged nor run, and the text box keeps its content.
    if (text.trimmed().isEmpty())
        return;
    runLogged(*m_language, m_log, text);
    m_line->clear();
    m_line->setFocus();
}

} // namespace zep::comm_lib
