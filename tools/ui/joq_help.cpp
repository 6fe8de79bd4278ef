#include "tools/ui/joq_help.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zep
{

namespace
{

const char kHaslaText[] =
    "Każdy użytkownik programów systemu posiada swój 4-znakowy identyfikator (login), który "
    "administrator wpisuje na liście użytkowników po podaniu hasła ogólnego.\n\n"
    "Hasło użytkownik podaje sam przy pierwszym logowaniu (dwukrotnie, a zapisanie hasła "
    "potwierdza administrator swoim identyfikatorem). Wielkość liter i odstępy na początku i na "
    "końcu hasła nie mają znaczenia. Administrator nie zna haseł użytkowników - może jedynie "
    "usunąć hasło (\"Usuń hasło\"), a wtedy użytkownik przy następnym logowaniu poda nowe.\n\n"
    "Uprawnienia nadaje administrator, wpisując w polu \"Status dostępu (uprawnienia)\" litery, "
    "jedną po drugiej, z przecinkami lub bez (np. D,S,,Z):\n"
    "  A  - administrator\n"
    "  D  - dyspozytor (kierownik)\n"
    "  S  - sprzedaż (także doradca serwisowy)\n"
    "  Z  - zakupy (magazynier)\n"
    "  K  - kasa\n"
    "  B  - bank (rejestr operacji bankowych)\n"
    "  M  - mistrz (moduł serwisowy)\n"
    "  R  - recepcja\n"
    "  U  - uczeń\n"
    "  G  - gwarancje (moduł serwisowy)\n"
    "  KL - zarządzanie klientami\n\n"
    "Wpisanie w to pole słowa BLOKADA (przycisk \"BLOKADA\") blokuje logowanie użytkownika; "
    "odblokowanie to zmiana uprawnień (\"Edytuj\", \"Zapisz do bazy\").";

bool isHasla(const QString& key)
{
    return key.trimmed().compare(QLatin1String("HASLA"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString joq_help::topicTitle(const QString& key)
{
    return isHasla(key) ? QStringLiteral("Definiowanie indentyfikatorów i uprawnień") : QString();
}

QString joq_help::topicText(const QString& key)
{
    return isHasla(key) ? QString::fromUtf8(kHaslaText)
                        : QStringLiteral("Brak informacji na podany temat...");
}

joq_help::joq_help(const QString& key, QWidget* parent) : ZepWindow(parent)
{
    setWindowTitle(QStringLiteral("Informacje pomocnicze"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setEscClose(EscClose::Always);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* title = new QLabel(topicTitle(key), this);
    title->setObjectName(QStringLiteral("lab_tytul"));
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    auto* text = new QPlainTextEdit(topicText(key), this);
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
    if (QWidget* old = handles().window(QStringLiteral("help_obj")))
        old->close();
    auto* w = new joq_help(key);
    w->setHandle(QStringLiteral("help_obj"));
    w->show();
    return w;
}

} // namespace zep
