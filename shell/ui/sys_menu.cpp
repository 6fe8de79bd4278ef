/*
 * Describes the system menu as a tree of entries and builds it on a menu bar. sys_menu stores the
 * program's name and version as public variables, removes the earlier menu, gets the tree from
 * sys_menu_table and adds each pad, while addEntries descends into the popups. Hot keys are
 * settled on the finished tree, before any widget exists, because a key may belong to one entry of
 * the bar. A click and a hot key meet in the same QAction, whose signal calls run with the entry's
 * action.
 */
#include "shell/ui/sys_menu.h"

#include "shared/lib/environment.h"
#include "shell/ui/shell_vars.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

#include <set>

namespace zep {

namespace {

// Expects a capital letter from A to Z: 'K' is 10 after 'A', which gives Qt::Key_A + 10, the K
// key.
QKeySequence alt(char letter)
{
    return QKeySequence(Qt::ALT | Qt::Key(Qt::Key_A + (letter - 'A')));
}

SysMenuEntry separatorLine()
{
    return SysMenuEntry{};
}

// Keeps each hot key on the first entry of the bar that has it (pads first, then the popups
// in the order of the bar) and empties it on the later ones.
void dropRepeatedKeys(std::vector<SysMenuEntry>& entries, std::set<QString>& taken)
{
    for (SysMenuEntry& e : entries) {
        if (!e.hotKey.isEmpty()) {
            const QString key = e.hotKey.toString(QKeySequence::PortableText);
            // insert reports false when the key is already in the set, and the entry then loses
            // its own. The portable text gives equal keys equal strings.
            if (!taken.insert(key).second)
                e.hotKey = QKeySequence();
        }
    }
    // A separate loop, so that a whole level claims its keys before the popups below it. Thus
    // pad_koniec keeps Alt+K, although bar_start, which asks for it too, stands in the popup of an
    // earlier pad.
    for (SysMenuEntry& e : entries)
        dropRepeatedKeys(e.popup, taken);
}

// A hot key whose text the menu does not show beside the prompt: a shortcut of the
// application window rather than of the action.
void bindHotKey(QMenuBar* bar, const SysMenuEntry& e, std::function<void()> fire)
{
    // An entry that lost its key to an earlier one gets no shortcut but can still be chosen by
    // mouse or access letter.
    if (e.hotKey.isEmpty())
        return;
    // Being a direct child of the bar lets sys_menu find the shortcut and delete it at the next
    // build.
    auto* key = new QShortcut(e.hotKey, bar);
    key->setObjectName(e.name + QStringLiteral("_key"));
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, bar, std::move(fire));
}

void addEntries(QMenuBar* bar, QMenu* menu, const std::vector<SysMenuEntry>& entries,
                const std::function<void(MenuAction)>& run)
{
    for (const SysMenuEntry& e : entries) {
        if (e.separator()) {
            menu->addSeparator();
            continue;
        }
        // An entry with a popup only opens it; its own action is not passed to run.
        if (!e.popup.empty()) {
            QMenu* sub = menu->addMenu(e.prompt);
            sub->setObjectName(e.name + QStringLiteral("_popup"));
            QAction* a = sub->menuAction();
            a->setObjectName(e.name);
            a->setStatusTip(e.status);
            // The hot key of an item that opens a popup opens it under the bar.
            bindHotKey(bar, e, [bar, sub] {
                // popup expects screen coordinates; (0, height) is the lower left corner of the
                // bar.
                sub->popup(bar->mapToGlobal(QPoint(0, bar->height())));
            });
            addEntries(bar, sub, e.popup, run);
            continue;
        }
        QAction* a = menu->addAction(e.prompt);
        a->setObjectName(e.name);
        a->setStatusTip(e.status);
        bindHotKey(bar, e, [a] { a->trigger(); });
        // The action and run are copied into the connection, because e belongs to a table that is
        // gone once sys_menu returns.
        const MenuAction what = e.action;
        QObject::connect(a, &QAction::triggered, menu, [run, what] { run(what); });
    }
}

} // namespace

// The popups are built from the inside out, because an entry holds its popup by value: games goes
// into maintenance, that into tools, and tools into the pads. A list changed after it was copied
// into its parent would not change the menu.
std::vector<SysMenuEntry> sys_menu_table(const QString& apName, const QString& apVer)
{
    const QString prog = apName + QLatin1Char(' ') + apVer;

    std::vector<SysMenuEntry> start{
        {QStringLiteral("bar_start"), QStringLiteral("1 - START - &ZEP"), alt('K'),
         QStringLiteral("Uruchomienie programu ") + prog + QStringLiteral(" (kadry i płace)"),
         MenuAction::Start, {}},
        separatorLine(),
        {QStringLiteral("bar_zakonczenie"), QStringLiteral("&Zakończenie pracy"), alt('Z'),
         QStringLiteral("Wyjście z programu  ") + prog + QStringLiteral(" - powrót do Windows"),
         MenuAction::QuitNow, {}},
    };

    std::vector<SysMenuEntry> games{
        {QStringLiteral("bar_biorytmy"), QStringLiteral("&Biorytmy"), alt('B'), {},
         MenuAction::Game1, {}},
        {QStringLiteral("bar_powinowactwa"), QStringLiteral("&Powinowactwa"), alt('P'), {},
         MenuAction::Game2, {}},
    };

    std::vector<SysMenuEntry> maintenance{
        {QStringLiteral("bar_indeksy"), QStringLiteral("&Pliki indeksowe"), alt('P'), {},
         MenuAction::CheckSys1, {}},
        {QStringLiteral("bar_struktura"), QStringLiteral("&Struktura baz danych"), alt('S'), {},
         MenuAction::CheckSys2, {}},
        {QStringLiteral("bar_awaria"), QStringLiteral("Porządkow&anie po awarii"), alt('A'), {},
         MenuAction::CheckSys3, {}},
        {QStringLiteral("bar_import"), QStringLiteral("&Import danych z  systemu ZEP (DOS)"),
         alt('I'), {}, MenuAction::CheckSys4, {}},
        {QStringLiteral("bar_wiersz"), QStringLiteral("Wiersz  pole&cenia"), alt('C'), {},
         MenuAction::CommLine, {}},
        {QStringLiteral("bar_rozrywka"), QStringLiteral("&Rozrywka"), alt('R'), {},
         MenuAction::None, games},
    };

    std::vector<SysMenuEntry> tools{
        {QStringLiteral("bar_info"), QStringLiteral("&Informacje o programie"), alt('I'), {},
         MenuAction::SysInfo, {}},
        {QStringLiteral("bar_firm_adr"), QStringLiteral("&Adres firmy obsługiwanej"), alt('A'), {},
         MenuAction::FirmAdr, {}},
        {QStringLiteral("bar_weryfikacja"), QStringLiteral("&Weryfikacja struktury programu"),
         alt('W'), QStringLiteral("Sprawdzenie wewnętrznej struktury przechowywanych informacji"),
         MenuAction::None, maintenance},
        {QStringLiteral("bar_kody"), QStringLiteral("&Kody dostępu"), alt('K'),
         QStringLiteral("Wprowadzanie indywidualnych haseł dostępu do programu"),
         MenuAction::SysKody, {}},
    };

    // Runs koniec_pracy, whereas bar_zakonczenie quits at once. Both ask for Alt+Z, and the
    // earlier bar_zakonczenie keeps it.
    std::vector<SysMenuEntry> end{
        {QStringLiteral("bar_koniec_pracy"), QStringLiteral("&Zakończenie pracy programu"),
         alt('Z'), {}, MenuAction::KoniecPracy, {}},
    };

    std::vector<SysMenuEntry> pads{
        {QStringLiteral("pad_system"), QStringLiteral("&System ") + apName + QLatin1Char(' '),
         alt('S'), QStringLiteral("Rozpoczęcie pracy z programem ") + prog, MenuAction::None,
         start},
        {QStringLiteral("pad_narzedzia"), QStringLiteral("&Narzędzia pomocnicze"), alt('N'),
         QStringLiteral("Opcje pomocnicze możliwe do wykonania bez uruchomienia systemu"),
         MenuAction::None, tools},
        {QStringLiteral("pad_koniec"), QStringLiteral("&Koniec"), alt('K'),
         QStringLiteral("Koniec pracy - powrót do systemu operacyjnego"), MenuAction::None, end},
    };

    // One set serves the whole tree and starts empty for each table, so building the menu again
    // gives the same keys.
    std::set<QString> taken;
    dropRepeatedKeys(pads, taken);
    return pads;
}

void sys_menu(QMenuBar* bar, const std::function<void(MenuAction)>& run)
{
    all_sets();
    // The variables must be set before the table is made, since the prompts and status texts take
    // the name and version from them.
    shell_vars::put(QStringLiteral("ap_name"), QStringLiteral("Belton-ZEP"));
    shell_vars::put(QStringLiteral("ap_ver"), QStringLiteral("v.1.13"));
    shell_vars::put(QStringLiteral("ap_ver_data"), QStringLiteral("2017.03.14"));

    bar->clear();
    // clear removes the actions but not these popups, which would pile up as children of the bar.
    // Deleting the direct children is enough, because each nested popup belongs to the menu above
    // it.
    for (QMenu* old : bar->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    // An old shortcut left here would share its key with the new one, making the key ambiguous so
    // that neither is activated. Its callback would also point to an action or popup deleted just
    // above.
    for (QShortcut* old : bar->findChildren<QShortcut*>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    const std::vector<SysMenuEntry> pads =
        sys_menu_table(shell_vars::text(QStringLiteral("ap_name")),
                       shell_vars::text(QStringLiteral("ap_ver")));
    for (const SysMenuEntry& pad : pads) {
        // A pad's hot key is Alt with its access letter, which the bar itself provides.
        QMenu* popup = bar->addMenu(pad.prompt);
        popup->setObjectName(pad.name + QStringLiteral("_popup"));
        popup->menuAction()->setObjectName(pad.name);
        popup->menuAction()->setStatusTip(pad.status);
        addEntries(bar, popup, pad.popup, run);
    }
}

} // namespace zep
