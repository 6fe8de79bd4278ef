/*
 * Joins the item's name and a fixed notice into one message for the dialog port.
 */
#include "shell/ui/not_yet.h"

#include "shared/lib/dialog_port.h"

namespace zep {

void not_yet(const QString& what)
{
    dialogs().message(what + QStringLiteral("\n\nTa opcja nie jest jeszcze dostępna w tej wersji programu..."),
                      QStringLiteral("Nic z tego..."), 64, 4000);
}

} // namespace zep
