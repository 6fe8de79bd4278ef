/*
 * Asks for a short identifier in a masked field and hands the text to a verifier function, which
 * decides. A window gives one attempt: confirm() stores the verdict in m_granted and closes the
 * window either way. ask() wraps the whole exchange and reads the verdict once the window's event
 * loop has ended.
 */
#include "shell/ui/has_og.h"

#include "shared/lib/dialog_port.h"
#include "shell/identity.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace zep {

namespace {

constexpr int kIdLength = 4;

// Letters become capitals as they are typed (the identifier is compared in capitals).
class CapitalsValidator final : public QValidator {
public:
    using QValidator::QValidator;
    // Edits the input in place and accepts whatever results, so no character is refused for its
    // kind. The cursor is pulled back when the cut shortens the text: "abcde" with pos 5 becomes
    // "ABCD" with pos 4.
    State validate(QString& input, int& pos) const override
    {
        input = input.toUpper().left(kIdLength);
        pos = std::min(pos, int(input.size()));
        return Acceptable;
    }
};

} // namespace

QString has_og::refusedText()
{
    return QStringLiteral("Niepoprawny identyfikator administratora");
}

// An empty verifier is replaced by checkAdminId(), so m_verifier can be called without a test;
// calling an empty std::function would throw.
has_og::has_og(Verifier verifier, QWidget* parent)
    : ZepWindow(parent)
    , m_verifier(verifier ? std::move(verifier)
                          : Verifier([](const QString& typed) { return checkAdminId(typed); }))
{
    setObjectName(QStringLiteral("has_og"));
    setWindowTitle(QStringLiteral("Logowanie"));
    // No control box: a title bar without its buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setCentred(true);
    setEscClose(EscClose::Always);

    auto* label = new QLabel(QStringLiteral("Identyfikator administratora"), this);
    label->setObjectName(QStringLiteral("lbl_haslo"));

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("txt_haslo"));
    m_field->setMaxLength(kIdLength);
    m_field->setValidator(new CapitalsValidator(m_field));
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    // The width of six "W" letters (4 + 2) in the field's own font, so it follows the font size.
    m_field->setFixedWidth(m_field->fontMetrics().horizontalAdvance(QLatin1Char('W')) *
                               (kIdLength + 2));
    m_field->installEventFilter(this);
    label->setBuddy(m_field);

    auto* ok = new QPushButton(QStringLiteral("Zatwierdź"), this);
    ok->setObjectName(QStringLiteral("bt_ok"));
    auto* cancel = new QPushButton(QStringLiteral("Rezygnacja"), this);
    cancel->setObjectName(QStringLiteral("bt_end"));
    // Enter belongs to the field, never to a default button.
    for (QPushButton* b : {ok, cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto* fieldRow = new QHBoxLayout;
    fieldRow->addWidget(label);
    fieldRow->addWidget(m_field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fieldRow);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &has_og::confirm);
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_granted = false;
        reject();
    });

    m_field->setFocus(Qt::OtherFocusReason);
}

// A caller's own verifier skips the test for a stored identifier, since only the default check
// depends on it.
bool has_og::ask(Verifier verifier, QWidget* parent)
{
    // Against the installation's identifier: without one no answer could be right, so the
    // user is told what is missing instead of being refused every time.
    if (!verifier && !adminIdSet()) {
        dialogs().message(QStringLiteral("Instalacja nie ma jeszcze identyfikatora administratora "
                                         "(danych instalacji nie podano przy pierwszym "
                                         "uruchomieniu). Uruchom program ponownie i podaj je w "
                                         "oknie, które pojawi się przy starcie."),
                          QStringLiteral("Brak identyfikatora administratora"), 48);
        return false;
    }
    has_og window(std::move(verifier), parent);
    window.exec();
    // The window object is still alive here. Any closing that did not pass through a successful
    // confirm() leaves the verdict false.
    return window.granted();
}

// Tab is taken like Enter, so from the field it does not lead to the buttons. Returning true also
// keeps the key from the line edit and the dialog once confirm() has closed the window.
bool has_og::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Leaving the field gives the verdict.
            confirm();
            return true;
        default:
            break;
        }
    }
    return ZepWindow::eventFilter(watched, event);
}

// There is no minimum length: an empty or half-filled field goes to the verifier as it stands.
void has_og::confirm()
{
    m_granted = m_verifier(m_field->text().toUpper());
    if (m_granted) {
        accept();
        return;
    }
    // Closed first, so the message does not appear over the open prompt. When run from ask(), the
    // window object outlives the message, because its exec() returns only after this function
    // does.
    reject();
    dialogs().message(refusedText(), QStringLiteral("Logowanie"), 48, 2000);
}

} // namespace zep
