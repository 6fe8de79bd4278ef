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

com_line::com_line(QWidget* parent, CommandLanguage::Opener opener) : ZepWindow(parent)
{
    setObjectName(QStringLiteral("com_line"));
    setWindowTitle(QStringLiteral("Wiersz poleceń"));
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setEscClose(EscClose::Always);

    m_line = new QComboBox(this);
    m_line->setObjectName(QStringLiteral("pole_line"));
    m_line->setEditable(true);
    m_line->setInsertPolicy(QComboBox::NoInsert);
    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("line_old"));
    m_log->setReadOnly(true);
    m_log->setFont(QFont(QStringLiteral("Monospace")));
    auto* run = new QPushButton(QStringLiteral("Wykonaj"), this);
    run->setObjectName(QStringLiteral("bt_ok"));
    run->setDefault(true);
    auto* end = new QPushButton(QStringLiteral("Koniec"), this);
    end->setObjectName(QStringLiteral("bt_end"));
    connect(run, &QPushButton::clicked, this, &com_line::execute);
    connect(end, &QPushButton::clicked, this, &com_line::closeNow);
    connect(m_line->lineEdit(), &QLineEdit::returnPressed, this, &com_line::execute);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_line, 1);
    buttons->addWidget(run);
    buttons->addWidget(end);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_log, 1);
    resize(760, 460);

    if (!opener)
        opener = [](const QString& table, const QString& alias) {
            return SharedTables().open_file(table, alias, QString());
        };
    m_language = std::make_unique<CommandLanguage>(workAreas(), std::move(opener));

    // The right first, then the phrase. An installation without a phrase gets one from the
    // administrator first; until then the window opens for nobody.
    const QString folder = pub().text(QStringLiteral("cur_dir"));
    const bool right = hasAdministratorRight(pub().text(QStringLiteral("has_status")));
    QString hash = right ? commandPhraseHash(folder) : QString();
    if (right && hash.isEmpty() && phraseSetter && phraseSetter(folder))
        hash = commandPhraseHash(folder);
    if (!right || hash.isEmpty() || !tak_nie(QStringLiteral("Obsługa wiersza polecenia"), hash))
        m_marker = QStringLiteral("END");
    m_history = QStringList{QString()};
    m_line->addItems(m_history);
}

void com_line::showEvent(QShowEvent* event)
{
    ZepWindow::showEvent(event);
    if (!accepted())
        QTimer::singleShot(0, this, &com_line::closeNow);
}

void com_line::execute()
{
    if (!accepted())
        return;
    const QString text = m_line->currentText();
    if (text.trimmed().isEmpty())
        return;
    m_log->appendPlainText(text);
    const CommandLanguage::Outcome out = m_language->execute(text);
    m_log->appendPlainText(out.ok ? out.text : QStringLiteral("*** ") + out.text);
    ++m_count;
    if (m_count == 1)
        m_history[0] = text;
    else
        m_history.append(text);
    m_line->clear();
    m_line->addItems(m_history);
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
