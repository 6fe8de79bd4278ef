/*
 * Shows one help topic in a small window with a title, a read-only text and a closing button. The
 * constructor gets both strings from the static lookups, which replace an unknown key by an empty
 * title and a fixed message.
 */
#include "tools/ui/joq_help.h"

#include "tools/ui/help_topics.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zep
{

QString joq_help::topicTitle(const QString& key)
{
    const HelpTopic* t = findHelpTopic(key);
    return t ? t->caption : QString();
}

QString joq_help::topicText(const QString& key)
{
    const HelpTopic* t = findHelpTopic(key);
    return t ? t->text : QStringLiteral("Brak informacji na podany temat...");
}

joq_help::joq_help(const QString& key, QWidget* parent) : ZepWindow(parent)
{
    setWindowTitle(QStringLiteral("Informacje pomocnicze"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setEscClose(EscClose::Always);
    // The window deletes itself when closed, so a pointer from open() must not be used after that
    // or deleted by the caller.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* title = new QLabel(topicTitle(key), this);
    title->setObjectName(QStringLiteral("lab_tytul"));
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    auto* text = new QPlainTextEdit(this);
    // The topics end lines with CR LF; the text box works with LF alone.
    text->setPlainText(topicText(key).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    text->setObjectName(QStringLiteral("edt_info"));
    text->setReadOnly(true);
    auto* end = new QPushButton(QStringLiteral("Koniec"), this);
    end->setObjectName(QStringLiteral("bt_end"));
    connect(end, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(text, 1);
    layout->addWidget(end, 0, Qt::AlignRight);
    resize(560, 460);
}

joq_help* joq_help::open(const QString& key)
{
    // The previous viewer is closed before the new one takes over its handle.
    if (QWidget* old = handles().window(QStringLiteral("help_obj")))
        old->close();
    auto* w = new joq_help(key);
    w->setHandle(QStringLiteral("help_obj"));
    w->show();
    return w;
}

} // namespace zep
