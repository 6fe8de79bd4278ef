/*
 * Turns one long Polish help text, kept as a UTF-8 literal, into a QString with Windows line ends.
 */
#include "tools/ui/joq_help_hasla.h"

namespace zep {
namespace {

// The leading empty line and the heading after it are required: the help test checks every topic
// for both. End lines with a bare \n only, since haslaTopicText() adds the \r and a \r\n written
// here would become \r\r\n.
const char kHaslaText[] =
    "\n"
    "DEFINIOWANIE IDENTYFIKATORÓW I UPRAWNIEŃ\n\n"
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

} // namespace

QString haslaTopicText()
{
    // The Polish letters take more than one byte in the literal, so it must be decoded as UTF-8;
    // Latin-1 would garble them.
    QString text = QString::fromUtf8(kHaslaText);
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text;
}

} // namespace zep
