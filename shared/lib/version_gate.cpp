/*
 * Decides at start-up whether the program may run with the version recorded in VERSION.MEM, and at
 * the end of work saves the window's place to SCR.MEM. Both go through the public registry: values
 * are put there first, and the MEM file is then read or written by a name mask, ver_* or scr_*.
 * The registry must already hold the data folder when either is called. A failed write is reported
 * to the user but stops neither the start nor the quit.
 */
#include "shared/lib/version_gate.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/memfile.h"
#include "shared/lib/paths.h"
#include "shared/lib/pubvars.h"

namespace zep {

namespace {

const QString kCr = QStringLiteral("\r");

// Gives the fallback both for an undeclared variable and for one of another type, so std::get
// cannot throw here.
QString textOf(const QString& name, const QString& fallback = QString())
{
    const PubValue* v = pub().find(name);
    if (!v || typeOf(*v) != PubType::Text)
        return fallback;
    return std::get<QString>(*v);
}

// Sets a public variable, declaring it when the start-up has not (or gave it another type).
void put(const QString& name, const PubValue& value)
{
    if (!pub().set(name, value))
        pub().declare(name, value);
}

void reportWriteFailure(const QString& path, const QString& error, int timeoutMs)
{
    dialogs().message(QStringLiteral("Nie udało się zapisać pliku ") + path + QStringLiteral("\n") +
                          error,
                      QStringLiteral("Błąd zapisu"), 48, timeoutMs);
}

} // namespace

bool check_ver()
{
    const QString verNr = QString::fromUtf16(kVerNr);
    const QString verDat = QString::fromUtf16(kVerDat);
    const QString path = dataFolderPath(QStringLiteral("VERSION.MEM"));

    // Blanked before the restore, so that a missing file leaves empty texts and counts as a
    // different version, not as values left over from start-up.
    put(QStringLiteral("ver_nr"), QString());
    put(QStringLiteral("ver_dat"), QString());
    restoreMem(path, QStringLiteral("ver_*"));

    const QString recNr = textOf(QStringLiteral("ver_nr"));
    const QString recDat = textOf(QStringLiteral("ver_dat"));

    // Only six characters are compared, so a recorded "v.1.13 b" still equals "v.1.13".
    if (recNr.left(6) != verNr) {
        const QString text =
            QStringLiteral("Jest to pierwsze uruchomienie nowej wersji programu. Zakres zmian "
                           "wymaga weryfikacji dotychczasowych baz danych.") +
            kCr +
            QStringLiteral("Uruchom program ponownie i zacznij od opcji 'narzędzia', "
                           "'weryfikacja struktur'...") +
            kCr + kCr + QStringLiteral("Poprzednia wersja: ") + recNr.trimmed() +
            QStringLiteral(" z dnia: ") + recDat + QStringLiteral(", aktualna: ") + verNr +
            QStringLiteral(" z dnia: ") + verDat + kCr + QStringLiteral("Folder podstawowy: ") +
            textOf(QStringLiteral("sys_dir"));
        dialogs().message(text,
                          QStringLiteral("NOWA WERSJA PROGRAMU ") +
                              textOf(QStringLiteral("ap_name"), QStringLiteral("Belton-ZEP")),
                          0, 10000);
        // The file is left as it was, so the message returns at each start until the recorded
        // number matches.
        return false;
    }

    // Same version: only a date of another build is brought up to date.
    if (!recDat.trimmed().startsWith(verDat)) {
        // The number is put back too, since the restore may have brought one with a tail, and the
        // save below writes the registry as it stands.
        put(QStringLiteral("ver_nr"), verNr);
        put(QStringLiteral("ver_dat"), verDat);
        QString error;
        if (!saveMem(path, QStringLiteral("ver_*"), pub(), &error))
            reportWriteFailure(path, error, 0);
    }
    return true;
}

void koniec_pracy(const QString& mode, const EndOfWork& end)
{
    Q_UNUSED(mode);
    // The place and size are taken while the window still stands.
    if (end.geometry) {
        const QRect g = end.geometry();
        put(QStringLiteral("scr_h"), double(g.height()));
        put(QStringLiteral("scr_w"), double(g.width()));
        put(QStringLiteral("scr_t"), double(g.top()));
        put(QStringLiteral("scr_l"), double(g.left()));
    }
    // Declared only when absent, so a value already chosen is saved unchanged.
    if (!pub().declared(QStringLiteral("scr_800")))
        pub().declare(QStringLiteral("scr_800"), true);

    // Closing comes before the save, so scr_* values changed while closing would still reach the
    // file; quitting comes last, after the file is written.
    if (end.closeAll)
        end.closeAll();

    const QString path = dataFolderPath(QStringLiteral("SCR.MEM"));
    QString error;
    if (!saveMem(path, QStringLiteral("scr_*"), pub(), &error))
        reportWriteFailure(path, error, 4000);

    if (end.quit)
        end.quit();
}

} // namespace zep
