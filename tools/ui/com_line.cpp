/*
 * Runs typed lines of the command language in a window and guards that window with a pass phrase.
 * The constructor builds the widgets and then asks for the phrase; the outcome is held in the
 * marker, which execute, showEvent and open_com_line consult through accepted(). An accepted line
 * goes from the command box through runLogged to the language object and the log, then into the
 * history. The phrase check, window building and logging are free functions, so another window can
 * use them too.
 */
#include "tools/ui/com_line.h"

#include "tools/ui/command_phrase_window.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/suite_launchers.h"
#include "shared/lib/table_access.h"
#include "shared/maintenance/check_sys.h"
#include "shell/open_all.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zep {

std::function<bool(const QString& startFolder)> com_line::phraseSetter = &setCommandPhrase;

// The hash is read again after the setter reports success, so the stored value decides, not the
// setter's answer alone. The setter is tested first because calling an empty std::function throws.
bool askCommandPhrase()
{
    const QString folder = pub().text(QStringLiteral("cur_dir"));
    QString hash = commandPhraseHash(folder);
    if (hash.isEmpty() && com_line::phraseSetter && com_line::phraseSetter(folder))
        hash = commandPhraseHash(folder);
    if (hash.isEmpty()) {
        dialogs().message(QStringLiteral("Wiersz polecenia nie ma ustalonego hasła - otworzy się, gdy administrator "
                                         "je ustali..."),
                          QStringLiteral("Nic z tego..."), 0, 4000);
        return false;
    }
    return tak_nie(QStringLiteral("Obsługa wiersza polecenia"), hash);
}

// The widgets belong to `window`, but the language object belongs to the caller, who must keep it
// as long as lines are to be run.
CommandWindowParts buildCommandWindow(QWidget* window, QWidget* commandBox, CommandLanguage::Opener opener)
{
    CommandWindowParts parts;
    parts.log = new QPlainTextEdit(window);
    parts.log->setObjectName(QStringLiteral("line_old"));
    parts.log->setReadOnly(true);
    parts.log->setFont(QFont(QStringLiteral("Monospace")));
    parts.run = new QPushButton(QStringLiteral("Wykonaj"), window);
    parts.run->setObjectName(QStringLiteral("bt_ok"));
    parts.run->setDefault(true);
    parts.end = new QPushButton(QStringLiteral("Koniec"), window);
    parts.end->setObjectName(QStringLiteral("bt_end"));
    parts.end->setAutoDefault(false);
    auto* top = new QHBoxLayout;
    top->addWidget(commandBox, 1);
    top->addWidget(parts.run);
    top->addWidget(parts.end);
    auto* layout = new QVBoxLayout(window);
    layout->addLayout(top);
    layout->addWidget(parts.log, 1);
    // Replaced before the move below, so the language object always receives a callable opener.
    if (!opener)
        opener = [](const QString& table, const QString& alias) {
            return SharedTables().open_file(table, alias, QString());
        };
    parts.language = std::make_unique<CommandLanguage>(workAreas(), std::move(opener));
    return parts;
}

void runLogged(CommandLanguage& language, QPlainTextEdit* log, const QString& line)
{
    log->appendPlainText(line);
    const CommandLanguage::Outcome out = language.execute(line);
    log->appendPlainText(out.ok ? out.text : QStringLiteral("*** ") + out.text);
}

com_line::com_line(QWidget* parent, CommandLanguage::Opener opener) : ZepWindow(parent)
{
    setObjectName(QStringLiteral("com_line"));
    setWindowTitle(QStringLiteral("Wiersz poleceń"));
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setEscClose(EscClose::Always);

    m_line = new QComboBox(this);
    m_line->setObjectName(QStringLiteral("pole_line"));
    m_line->setEditable(true);
    // Without NoInsert the box would add the entered text to its list by itself, beside the
    // entries execute takes from m_history.
    m_line->setInsertPolicy(QComboBox::NoInsert);
    CommandWindowParts parts = buildCommandWindow(this, m_line, std::move(opener));
    m_log = parts.log;
    m_language = std::move(parts.language);
    connect(parts.run, &QPushButton::clicked, this, &com_line::execute);
    connect(parts.end, &QPushButton::clicked, this, &com_line::closeNow);
    connect(m_line->lineEdit(), &QLineEdit::returnPressed, this, &com_line::execute);
    resize(760, 460);

    if (!askCommandPhrase())
        m_marker = QStringLiteral("END");
    // One empty placeholder entry, which the first executed line overwrites through m_history[0];
    // later lines are appended. After two lines the list holds two entries and m_count is 2.
    m_history = QStringList{QString()};
    m_line->addItems(m_history);
}

void com_line::showEvent(QShowEvent* event)
{
    ZepWindow::showEvent(event);
    // The zero timer closes the window from the event loop, after the show event has been handled.
    if (!accepted())
        QTimer::singleShot(0, this, &com_line::closeNow);
}

void com_line::execute()
{
    if (!accepted())
        return;
    const QString text = m_line->currentText();
    // The box is emptied after a run, so a repeated trigger by button or Enter stops here.
    if (text.trimmed().isEmpty())
        return;
    runLogged(*m_language, m_log, text);
    ++m_count;
    if (m_count == 1)
        m_history[0] = text;
    else
        m_history.append(text);
    m_line->clear();
    m_line->addItems(m_history);
    // Filling an empty combo box selects its first entry, so the selection and the edit text are
    // reset to leave the box blank.
    m_line->setCurrentIndex(-1);
    m_line->setEditText(QString());
    m_line->setFocus();
}

void open_com_line()
{
    com_line window;
    if (window.accepted())
        window.exec();
}

void wiersz_polecenia()
{
    if (handles().isWindow(QStringLiteral("main_obj"))) {
        dialogs().message(QString::fromUtf16(check_sys_text::kCloseWindows),
                          QString::fromUtf16(check_sys_text::kCloseWindowsTitle));
        return;
    }
    comm_line();
}

} // namespace zep
