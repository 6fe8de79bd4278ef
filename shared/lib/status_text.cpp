/*
 * Builds the Polish text for a store status from two sources: the code picks the phrase, and
 * regular expressions pull the details out of the engine's English message. A detail that the
 * message lacks is left out, and so are the parentheses when none is found. The patterns depend on
 * the wording of those messages, so rewording them in the store can make details vanish here
 * without any error.
 */
#include "shared/lib/status_text.h"

#include <QRegularExpression>
#include <QStringList>

namespace zep {

namespace {

using store::Code;

QString whatFailed(Code code)
{
    switch (code) {
    case Code::None: return QString();
    case Code::FileNotFound: return QStringLiteral("brak pliku");
    case Code::FileAccessDenied: return QStringLiteral("brak dostępu do pliku: używa go inny użytkownik");
    case Code::NotATable: return QStringLiteral("plik nie jest tabelą albo ma uszkodzony nagłówek");
    case Code::TableCorrupt: return QStringLiteral("tabela jest uszkodzona");
    case Code::MemoCorrupt: return QStringLiteral("brak pliku pól memo albo jest on uszkodzony");
    case Code::IndexMismatch: return QStringLiteral("indeks nie pasuje do tabeli");
    case Code::IndexMissing: return QStringLiteral("brak indeksu tabeli");
    case Code::RecordLocked: return QStringLiteral("rekord jest zablokowany przez innego użytkownika");
    case Code::FileLocked: return QStringLiteral("plik jest zablokowany przez innego użytkownika");
    case Code::NumericOverflow: return QStringLiteral("liczba nie mieści się w polu");
    case Code::CodePage: return QStringLiteral("znaku nie można zapisać w stronie kodowej tabeli");
    case Code::NoSuchField: return QStringLiteral("brak takiego pola w tabeli");
    case Code::NoSuchAlias: return QStringLiteral("brak takiego obszaru roboczego");
    case Code::AliasInUse: return QStringLiteral("nazwa obszaru roboczego jest już zajęta");
    case Code::TypeMismatch: return QStringLiteral("wartość innego typu niż pole");
    case Code::RecordOutOfRange: return QStringLiteral("numer rekordu spoza tabeli");
    case Code::EndOfFile: return QStringLiteral("koniec pliku");
    case Code::WriteFailed: return QStringLiteral("błąd zapisu pliku");
    case Code::ReadOnly: return QStringLiteral("tabela jest otwarta tylko do odczytu");
    case Code::InvalidArgument: return QStringLiteral("nieprawidłowa wartość");
    case Code::NotExclusive: return QStringLiteral("plik musi być otwarty na wyłączność");
    case Code::Unsupported: return QStringLiteral("nieobsługiwana budowa pliku");
    case Code::FileInUse: return QStringLiteral("plik jest w użyciu");
    case Code::FileExists: return QStringLiteral("plik już istnieje");
    case Code::IndexTagNotFound: return QStringLiteral("brak takiego znacznika indeksu");
    case Code::FileReadOnly: return QStringLiteral("plik jest tylko do odczytu");
    case Code::InvalidPath: return QStringLiteral("nieprawidłowa ścieżka lub nazwa pliku");
    case Code::ContainerCorrupt: return QStringLiteral("baza danych (.DBC) jest uszkodzona");
    }
    // Reached by a code that has no case above, which is then shown by its number. The switch has
    // no default branch, so a compiler that checks enum switches can point out such a code.
    return QStringLiteral("błąd tabeli nr ") + QString::number(static_cast<int>(code));
}

// The first capture of `pattern` in `message`, or empty text.
QString captured(const QString& message, const char* pattern)
{
    const QRegularExpression re(QString::fromLatin1(pattern));
    const QRegularExpressionMatch m = re.match(message);
    // Group 1 is what counts, so each pattern needs one capturing group around the wanted part; a
    // second match in the message is ignored.
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

QString statusText(const store::Status& status)
{
    if (status.isOk())
        return QString();
    const QString message = QString::fromStdString(status.message());
    QStringList named;
    auto add = [&named](const QString& label, const QString& value) {
        if (!value.isEmpty())
            named << label + value;
    };
    // The engine quotes a file's path, or for a code page fault the character.
    const QString quoted = captured(message, "\"([^\"]*)\"");
    // The quoted text is labelled either here or as the file further down, never both. The quotes
    // are put back only around a text that was found: a bare pair of quotes would not be empty,
    // and add would list it.
    if (status.code() == Code::CodePage)
        add(QStringLiteral("znak "), quoted.isEmpty() ? QString() : u'"' + quoted + u'"');
    // The lookahead passes over "field of", so that "of" is not taken for a field's name; a later
    // "field KWOTA" in the same message is still found.
    add(QStringLiteral("pole "), captured(message, "\\bfield (?!of\\b)([A-Za-z0-9_]+)"));
    add(QStringLiteral("rekord "), captured(message, "\\brecord ([0-9]+)"));
    // The character set covers sign, decimal point and exponent, so "-1.5e+10" is captured whole.
    add(QStringLiteral("liczba "), captured(message, "\\bthe number ([-+0-9.eE]+)"));
    add(QStringLiteral("szerokość "), captured(message, "\\bwidth ([0-9]+)"));
    if (status.code() != Code::CodePage)
        add(QStringLiteral("plik "), quoted.isEmpty() ? QString() : u'"' + quoted + u'"');
    QString text = whatFailed(status.code());
    // The details keep the order in which they were added: a field and a width give " (pole KWOTA,
    // szerokość 6)" after the phrase.
    if (!named.isEmpty())
        text += QStringLiteral(" (") + named.join(QStringLiteral(", ")) + u')';
    return text;
}

} // namespace zep
