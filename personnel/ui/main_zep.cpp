/*
 * Builds and runs the main personnel window: the employee register in a grid, one employee's card
 * with the lendings, and the buttons and right-click menu that open other windows. Grid and card
 * both follow one table cursor, prac(): handlers move it, then call refreshGrid and, where the
 * card must follow, loadCard. setMode switches the card between viewing and editing, and m_card is
 * the state that readCard is compared with to detect changes. settleUnsavedCard asks about them
 * before another row is chosen or the window closes. Other windows are reached through
 * mainZepTargets, with public variables carrying some results back.
 */
#include "personnel/ui/main_zep.h"

#include "shared/ui/data_text.h"

#include "personnel/fields.h"
#include "personnel/lendings.h"
#include "personnel/register.h"
#include "personnel/reminders.h"
#include "personnel/ui/boxes.h"
#include "personnel/ui/later.h"
#include "personnel/ui/register_model.h"
#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/table_access.h"
#include "shared/ui/masked_entry.h"
#include "shell/open_all.h"
#include "shell/startup.h"

#include <algorithm>

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace zep {

using personnel::Card;
using personnel::CardMode;

namespace {

const QString kNothing = QStringLiteral("Nic z tego...");

// Public variables read here, with what they hold before the start-up declares them.
QString pubText(const char* name)
{
    // A variable that is declared but does not hold text also gives the empty string, so text() is
    // called on text values only.
    const QString n = QString::fromLatin1(name);
    return pub().declared(n) && typeOf(pub().value(n)) == PubType::Text ? pub().text(n) : QString();
}

// Falls back to `otherwise` when the variable is undeclared or not a number; callers use this to
// take today's month and year until mm_miesiac and mm_rok are there.
double pubNumber(const char* name, double otherwise = 0)
{
    const QString n = QString::fromLatin1(name);
    return pub().declared(n) && typeOf(pub().value(n)) == PubType::Number ? pub().number(n)
                                                                          : otherwise;
}

// Declares the variable on first use and sets it afterwards, so callers need not know whether the
// start-up has declared it yet.
void setPub(const char* name, const PubValue& value)
{
    const QString n = QString::fromLatin1(name);
    if (!pub().declared(n))
        pub().declare(n, value);
    else
        pub().set(n, value);
}

// How a box of the card takes its text.
enum class Entry {
    Typed,  // any text up to the length
    Upper,  // "!" masks: any character, in capitals
    Digits, // "9" masks: digits only
    Masked, // a mask with separators
    // Gets its input mask like Masked, but the box is kept in m_dataUr and not in m_boxes.
    Date,
};

struct BoxDef {
    // Also the key of the box in m_boxes and in the card's own boxes, and, in small letters, the
    // end of the box's object name.
    const char* field;
    const char* caption;
    Entry entry;
    // 0 for Masked boxes, whose mask sets both the number of characters and the width on screen.
    int length;          // characters accepted (Typed, Upper, Digits)
    const char* mask;    // Masked: the toolkit's form of the mask
};

// The card's boxes, group by group, in the order of the card.
const BoxDef kPersonal[] = {
    {"NAZWA", "Nazwa", Entry::Typed, 60, nullptr},
    {"IMIE", "Imię", Entry::Typed, 60, nullptr},
    {"NAZWISKO", "Nazwisko", Entry::Typed, 60, nullptr},
    {"IMIE_2", "Imię 2", Entry::Typed, 60, nullptr},
    {"IMIE_O", "Imię ojca", Entry::Typed, 60, nullptr},
    {"IMIE_M", "Matki", Entry::Typed, 60, nullptr},
    {"STATUS", "Stat.", Entry::Upper, 3, nullptr},
    {"MIEJSCE_UR", "Miejsce urodzenia", Entry::Typed, 20, nullptr},
    {"DATA_UR", "Data urodzenia", Entry::Date, 10, "0000.00.00"},
    {"PESEL", "Pesel", Entry::Typed, 11, nullptr},
    {"NIP", "NIP", Entry::Typed, 13, nullptr},
    {"GRUPA", "Grupa", Entry::Upper, 2, nullptr},
    {"KATEGORIA", "Kategor.", Entry::Upper, 2, nullptr},
    {"TECZKA", "Num.teczki", Entry::Typed, 10, nullptr},
    {"KONTO", "Bank", Entry::Masked, 0, "00 0000 0000 0000 0000 0000 0000"},
};
// In the masks ">" turns the letters after it into capitals, and "x" is a place that may stay
// empty, so a half-typed postal code can still stand in the box.
const BoxDef kAddress[] = {
    {"KOD_POCZT", "Kod poczt.", Entry::Masked, 0, ">xx-xxx"},
    {"MIASTO", "Miasto", Entry::Typed, 20, nullptr},
    {"ADRES", "Ulica", Entry::Typed, 40, nullptr},
    {"ADRES_D", "Num.", Entry::Typed, 7, nullptr},
    {"ADRES_M", "/", Entry::Typed, 4, nullptr},
    {"GMINA", "Gmina", Entry::Typed, 11, nullptr},
    {"WOJEWODZ", "Województ.", Entry::Typed, 25, nullptr},
};
const BoxDef kAddress2[] = {
    {"KOD_POCZT2", "Kod poczt.", Entry::Masked, 0, ">xx-xxx"},
    {"MIASTO2", "Miasto", Entry::Typed, 20, nullptr},
    {"ADRES2", "Ulica", Entry::Typed, 40, nullptr},
    {"ADRES2_D", "Num.", Entry::Typed, 7, nullptr},
    {"ADRES2_M", "/", Entry::Typed, 4, nullptr},
};
// buildCard recognises this table by its address and adds the two employment dates below its
// boxes.
const BoxDef kEmployment[] = {
    {"DZIAL", "Dział", Entry::Masked, 0, ">xxx-xxx"},
    {"KOD_ZAW", "Zawód", Entry::Typed, 11, nullptr},
    {"STANOWISKO", "Stanowisko", Entry::Typed, 11, nullptr},
    {"ETAT_1", "Etat", Entry::Digits, 1, nullptr},
    {"ETAT_2", "/", Entry::Digits, 1, nullptr},
    {"URZAD", "Urząd skarbowy", Entry::Digits, 4, nullptr},
    {"KONTO_LUN", "LUN", Entry::Masked, 0, "000->xxxx-xxxxxx"},
    {"KOD_UBEZP", "Kod ubezp.", Entry::Digits, 6, nullptr},
};

// The pickers beside the codes: the box, the picker, its result variable, whether the
// variable is a number, and the picker's name for the notice while it is not there.
struct PickerDef {
    const char* field;
    // A pointer to the member, not a copy of the function, so a picker set after the window was
    // built is still found when its button is pressed.
    std::function<void(const QString&)> MainZepTargets::*picker;
    const char* variable;
    bool number;
    const char* what;
};
// The field names must match those in the box tables, because buildCard places a "?" button only
// where they are equal. URZAD is the one row with a numeric result, and pick() writes it to
// m_urzad.
const PickerDef kPickers[] = {
    {"DZIAL", &MainZepTargets::get_dzi, "glob_dz", false, "Działy firmy"},
    {"KOD_ZAW", &MainZepTargets::get_zaw, "glob_zw", false, "Zawody"},
    {"STANOWISKO", &MainZepTargets::get_stn, "glob_st", false, "Stanowiska"},
    {"GMINA", &MainZepTargets::get_gm, "glob_gm", false, "Gminy"},
    {"URZAD", &MainZepTargets::get_urz, "glob_uz", true, "Urzędy skarbowe"},
};

// For example "KOD_POCZT" gives "pole_kod_poczt".
QString boxName(const QString& field)
{
    return QStringLiteral("pole_") + field.toLower();
}

QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    return personnel::plainButton(caption, QString::fromLatin1(name), parent);
}

} // namespace

} // namespace zep

namespace zep::personnel {

main_zep::main_zep(store::Session& session, QWidget* parent) : ZepWindow(parent), m_session(session)
{
    setObjectName(QStringLiteral("main_zep"));
    setModal(false);
    // Must come first: it creates the labels, the grid, the boxes and the lendings model that the
    // rest of the constructor fills.
    buildUi();

    // No lendings yet; the shared tables are open (open_main_zep).
    m_lendings->clear();
    // The blank record away, the register on its first employee by sort name.
    if (store::Cursor* p = prac())
        personnel::openRegister(*p);
    // The grid and the card.
    refreshGrid();
    // Runs after the register has been placed, since it shows whatever record the cursor stands
    // on, and it leaves the card in View mode.
    loadCard();
    // The user and the caption.
    m_user->setFullText((pubText("has_imie").trimmed() + u' ' + pubText("has_nazwisko").trimmed()));
    setWindowTitle(QStringLiteral("Kadry, płace - ") + pubText("main_adr"));
    // Called directly so that the month and the folder are filled in before the first activation
    // event arrives.
    activated();
}

main_zep::~main_zep() = default;

// Asks the session for the cursor at each call instead of keeping a pointer. The result can be
// null, so test it, or rely on a non-zero currentKod(), which implies a cursor.
store::Cursor* main_zep::prac() const
{
    return m_session.cursor(personnel::kPracAlias);
}

void main_zep::buildUi()
{
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Użytkownik"), this));
    m_user = new ElidedLabel(this);
    m_user->setObjectName(QStringLiteral("lab_user"));
    top->addWidget(m_user);
    top->addSpacing(20);
    top->addWidget(new QLabel(QStringLiteral("Bieżący miesiąc ewidencji"), this));
    m_month = new QLabel(this);
    m_month->setObjectName(QStringLiteral("lab_miesiac"));
    top->addWidget(m_month);
    top->addStretch(1);
    m_folder = new ElidedLabel(this);
    m_folder->setObjectName(QStringLiteral("lab_folder"));
    top->addWidget(m_folder, 1);
    left->addLayout(top);

    auto* seekRow = new QHBoxLayout;
    seekRow->addWidget(new QLabel(QStringLiteral("Wyszukaj"), this));
    m_seek = new QLineEdit(this);
    m_seek->setObjectName(QStringLiteral("pole_seek"));
    seekRow->addWidget(m_seek, 1);
    QPushButton* sort = button(QStringLiteral("<<<>>>"), "bt_sort", this);
    seekRow->addWidget(sort);
    left->addLayout(seekRow);

    m_model = new PracModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grid_prac"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter see the grid lose focus, which is when the right-click menu may have to go.
    m_grid->installEventFilter(this);
    m_model->attach(m_grid);
    // Every caption of the register whole.
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const QString caption = m_model->headerData(c, Qt::Horizontal).toString();
        const int chars = c == 4 || c == 7 ? 24 : c == 1 ? 15 : 0; // names and addresses
        // Takes the widest of three: the default width, the caption plus 24 pixels, and the room
        // for `chars` average characters. With a default of 100, a caption of 50 and characters 7
        // wide, column 1 gets max(100, 74, 105) = 105.
        m_grid->horizontalHeader()->resizeSection(
            c, std::max({m_grid->horizontalHeader()->defaultSectionSize(),
                         m_grid->fontMetrics().horizontalAdvance(caption) + 24,
                         m_grid->fontMetrics().averageCharWidth() * chars}));
    }
    // Room for the heading and five rows, so the card below cannot squeeze the register away on a
    // low screen.
    m_grid->setMinimumHeight(m_grid->verticalHeader()->defaultSectionSize() * 5 +
                             m_grid->horizontalHeader()->sizeHint().height() + 4);
    left->addWidget(m_grid, 1);

    left->addWidget(buildCard());

    auto* buttons = new QVBoxLayout;
    root->addLayout(buttons);
    struct Btn {
        const char* caption;
        const char* name;
        void (main_zep::*slot)();
    };
    const Btn list[] = {
        {"LISTY PŁAC", "bt_listy", &main_zep::onListy},
        {"Umowy-zlecenia", "bt_umowy", &main_zep::onUmowy},
        {"Rejestr nieobecności", "bt_rejestr", &main_zep::onRejestr},
        {"Kalendarz", "bt_kalendarz", &main_zep::onKalendarz},
        {"Działy firmy", "bt_dzialy", &main_zep::onDzialy},
        {"Urzędy skarbowe", "bt_urzedy", &main_zep::onUrzedy},
        {"opcje", "bt_opcje", &main_zep::onOpcje},
        {"Raporty", "bt_raporty", &main_zep::onRaporty},
        {"Info", "bt_info", &main_zep::onInfo},
    };
    for (const Btn& b : list) {
        QPushButton* pb = button(QString::fromUtf8(b.caption), b.name, this);
        connect(pb, &QPushButton::clicked, this, b.slot);
        buttons->addWidget(pb);
    }
    // The stretch takes the spare height, which keeps "Koniec pracy" at the bottom, apart from the
    // others.
    buttons->addStretch(1);
    QPushButton* end = button(QStringLiteral("Koniec pracy"), "bt_end", this);
    connect(end, &QPushButton::clicked, this, &main_zep::onKoniec);
    buttons->addWidget(end);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("menu_prac"));
    struct Item {
        const char* caption;
        const char* name;
        void (main_zep::*slot)();
    };
    // The order matters: showMenu keeps the entry at index 5, "Ukryj menu", enabled without an
    // employee. Adding or moving an entry means changing that index too.
    const Item items[] = {
        {"Zatrudnienie / Zwolnienie", "mn_zatrudnienie", &main_zep::onZatrudnienie},
        {"Rejestr nieobecności", "mn_nieobecnosci", &main_zep::onNieobecnosci},
        {"Dni wolne / Limity", "mn_limity", &main_zep::onLimity},
        {"Karta zarobkowa", "mn_karta", &main_zep::onKarta},
        {"Parametry pracy", "mn_parametry", &main_zep::onOpcje},
        {"Ukryj menu", "mn_ukryj", &main_zep::hideMenu},
    };
    for (const Item& it : items) {
        QAction* a = m_menu->addAction(QString::fromUtf8(it.caption));
        a->setObjectName(QString::fromLatin1(it.name));
        // Copied out because the lambda runs long after buildUi has returned, when `items` no
        // longer exists.
        auto slot = it.slot;
        connect(a, &QAction::triggered, this, [this, slot] {
            // The menu goes before the action starts, so it does not stay above a modal window
            // that the action opens.
            hideMenu();
            (this->*slot)();
        });
    }

    // textChanged fires for each change of the text, also one made by the program, so setting the
    // box from code searches as well.
    connect(m_seek, &QLineEdit::textChanged, this, &main_zep::onSearch);
    connect(sort, &QPushButton::clicked, this, &main_zep::onSort);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &main_zep::onHeaderClicked);
    connect(m_grid, &QTableView::customContextMenuRequested, this,
            [this](const QPoint& pos) { showMenu(m_grid->viewport()->mapToGlobal(pos)); });
    // The selection model exists only since setModel above. Giving the grid another model later
    // would replace it and leave this connection on the old one.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                // refreshGrid moves the current row itself with m_syncing set. Without this test
                // each refresh would count as a choice and lead back into onRowChosen, which
                // refreshes again.
                if (!m_syncing && current.isValid())
                    onRowChosen(current.row());
            });
    // Choosing the row that is already current changes no row, so the connection above stays
    // silent. After a search has moved the grid, this click is what brings the found employee onto
    // the card.
    connect(m_grid, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // A click on another row reaches onRowChosen through currentRowChanged first. If the user
        // then chose to stay on the card, the current row has gone back, the clicked row no longer
        // matches it, and the question is not asked a second time.
        if (m_syncing || !index.isValid() || index.row() != m_grid->currentIndex().row())
            return;
        onRowChosen(index.row());
    });
}

// Builds the head with its buttons, then the groups of boxes from the BoxDef tables, then the
// lendings grid. It fills m_boxes, m_dataUr, m_urzad, m_pickers and m_descriptions, on which
// loading, reading and switching the card depend.
QWidget* main_zep::buildCard()
{
    auto* card = new QWidget(this);
    auto* layout = new QGridLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* head = new QHBoxLayout;
    m_kod = new QLabel(card);
    m_kod->setObjectName(QStringLiteral("lab_kod"));
    head->addWidget(m_kod);
    m_new = button(QStringLiteral("Nowy pracownik"), "bt_nowy", card);
    m_correct = button(QStringLiteral("Korekta danych"), "bt_korekta", card);
    m_save = button(QStringLiteral("Zapisz"), "bt_zapisz", card);
    QPushButton* del = button(QStringLiteral("Usuń"), "bt_usun", card); // no action
    for (QPushButton* b : {m_new, m_correct, m_save, del})
        head->addWidget(b);
    head->addStretch(1);
    m_stamps = new QLabel(card);
    m_stamps->setObjectName(QStringLiteral("lab_stamps"));
    head->addWidget(m_stamps);
    layout->addLayout(head, 0, 0, 1, 3);
    connect(m_new, &QPushButton::clicked, this, &main_zep::onNew);
    connect(m_correct, &QPushButton::clicked, this, &main_zep::onCorrection);
    // The result matters only to settleUnsavedCard; here a save that did not succeed simply leaves
    // the card open.
    connect(m_save, &QPushButton::clicked, this, [this] { (void)onSave(); });

    // Makes one titled group from a table, a row for each box: caption in column 0, box in 1, "?"
    // button in 2, description in 3.
    auto addGroup = [&](const QString& title, const BoxDef* defs, std::size_t count, int row, int col,
                        int rowSpan) {
        auto* group = new QGroupBox(title, card);
        auto* g = new QGridLayout(group);
        g->setContentsMargins(6, 4, 6, 4);
        g->setVerticalSpacing(2);
        int r = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const BoxDef& d = defs[i];
            const QString field = QString::fromLatin1(d.field);
            auto* box = new QLineEdit(group);
            box->setObjectName(boxName(field));
            switch (d.entry) {
            case Entry::Typed:
                box->setMaxLength(d.length);
                break;
            case Entry::Upper:
                box->setMaxLength(d.length);
                // textEdited comes from typing only, so the setText below does not call this
                // again. The cursor position is put back because setText moves it to the end,
                // which would spoil typing in the middle.
                connect(box, &QLineEdit::textEdited, box, [box](const QString& text) {
                    const int at = box->cursorPosition();
                    box->setText(text.toUpper());
                    box->setCursorPosition(at);
                });
                break;
            case Entry::Digits:
                box->setMaxLength(d.length);
                // For a length of 4 the pattern is [0-9]{0,4}; the lower bound of 0 lets the box
                // be emptied.
                box->setValidator(new QRegularExpressionValidator(
                    QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(d.length)), box));
                break;
            case Entry::Masked:
            case Entry::Date:
                // No maximum length is set here, since the mask itself limits what the box takes.
                box->setInputMask(QString::fromLatin1(d.mask));
                startAtFirstEmpty(box);
                break;
            }
            // Wide enough for what the field holds: a masked box shows its whole mask, a typed
            // one up to 14 characters (longer texts scroll).
            const QFontMetrics fm = box->fontMetrics();
            // A length of 60 is held to 12 average characters, a length of 1 is raised to 4, and a
            // date of 10 gets 11. The mask ">xx-xxx" has 7 signs, so its box is 8 digits wide.
            // Each gets 12 pixels more for the frame.
            box->setMinimumWidth(
                d.length > 0 ? fm.averageCharWidth() * std::clamp(int(d.length) + 1, 4, 12) + 12
                             : fm.horizontalAdvance(QLatin1Char('0')) *
                                       int(QString::fromLatin1(d.mask).size() + 1) +
                                   12);
            g->addWidget(new QLabel(QString::fromUtf8(d.caption), group), r, 0);
            // The long account numbers take the picker's column as well.
            const bool wide = field == QLatin1String("KONTO") || field == QLatin1String("KONTO_LUN");
            g->addWidget(box, r, 1, 1, wide ? 2 : 1);
            // The birth date and the tax office are not plain texts in the card but a date and a
            // number. They stay out of m_boxes, so every loop over m_boxes needs its own lines for
            // these two, as in fillBoxes, readCard and setMode.
            if (d.entry == Entry::Date)
                m_dataUr = box;
            else if (field == QLatin1String("URZAD"))
                m_urzad = box;
            else
                m_boxes.insert(field, box);
            for (const PickerDef& p : kPickers) {
                if (field != QLatin1String(p.field))
                    continue;
                QPushButton* pb = button(QStringLiteral("?"), "", group);
                pb->setObjectName(QStringLiteral("bt_pick_") + field.toLower());
                pb->setFixedWidth(pb->fontMetrics().horizontalAdvance(QStringLiteral("??")) + 16);
                g->addWidget(pb, r, 2);
                // Collected so that setMode can enable the pickers while the card is edited and
                // disable them otherwise.
                m_pickers << pb;
                // The field name is captured by value, as the loop variable is gone by the time
                // the button is pressed.
                connect(pb, &QPushButton::clicked, this, [this, field] { pick(field); });
            }
            if (field == QLatin1String("TECZKA")) {
                QPushButton* pb = button(QStringLiteral("?"), "bt_teczka", group); // no action
                pb->setFixedWidth(pb->fontMetrics().horizontalAdvance(QStringLiteral("??")) + 16);
                g->addWidget(pb, r, 2);
            }
            if (field == QLatin1String("DZIAL") || field == QLatin1String("KOD_ZAW") ||
                field == QLatin1String("STANOWISKO") || field == QLatin1String("URZAD")) {
                auto* opis = new ElidedLabel(group);
                opis->setObjectName(QStringLiteral("opis_") + field.toLower());
                g->addWidget(opis, r, 3);
                m_descriptions.insert(field, opis);
                // textChanged, not textEdited, so the description follows typing, a pick and a
                // newly loaded card alike.
                connect(box, &QLineEdit::textChanged, this, [this] { refreshDescriptions(); });
            }
            ++r;
        }
        // Compares addresses, not contents: only the call that passes kEmployment itself gets the
        // date labels.
        if (defs == kEmployment) {
            m_dataZatLabel = new QLabel(QStringLiteral("Data zatr."), group);
            m_dataZat = new QLabel(group);
            m_dataZat->setObjectName(QStringLiteral("lab_data_zat"));
            m_dataZwolLabel = new QLabel(QStringLiteral("Data zwol."), group);
            m_dataZwol = new QLabel(group);
            m_dataZwol->setObjectName(QStringLiteral("lab_data_zwol"));
            g->addWidget(m_dataZatLabel, r, 0);
            g->addWidget(m_dataZat, r, 1);
            g->addWidget(m_dataZwolLabel, r + 1, 0);
            g->addWidget(m_dataZwol, r + 1, 1);
        }
        // The employment dates take rows r and r + 1, so the first free row is r + 2. Stretching
        // it keeps the boxes together at the top of a group that is higher than it needs.
        g->setRowStretch(r + 2, 1);
        layout->addWidget(group, row, col, rowSpan, 1);
    };
    // Three columns, so that the card fits an ordinary screen: the personal data; the two
    // addresses one above the other; the employment data above the lendings.
    addGroup(QString(), kPersonal, std::size(kPersonal), 1, 0, 2);
    addGroup(QStringLiteral("Dane adresowe - adres zameldowania"), kAddress, std::size(kAddress), 1, 1, 1);
    addGroup(QStringLiteral("Adres tymczasowy / korespondecyjny"), kAddress2, std::size(kAddress2), 2, 1, 1);
    addGroup(QStringLiteral("Dane o zatrudnieniu"), kEmployment, std::size(kEmployment), 1, 2, 1);

    // Typing the surname gives the sort name.
    connect(m_boxes.value(QStringLiteral("NAZWISKO")), &QLineEdit::textEdited, this,
            [this](const QString& text) {
                // textEdited does not fire when fillBoxes sets the surname, so a sort name stored
                // in the table is not overwritten on loading. One typed by hand lasts until the
                // next keystroke in the surname.
                m_boxes.value(QStringLiteral("NAZWA"))->setText(personnel::sortName(text));
            });

    m_lendings = new LendingModel(this);
    m_lendGrid = new QTableView(card);
    m_lendGrid->setObjectName(QStringLiteral("grid_wyp"));
    m_lendGrid->setModel(m_lendings);
    m_lendGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lendGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lendGrid->verticalHeader()->hide();
    m_lendGrid->setMinimumHeight(90);
    // Row 2 of the third column, directly under the employment group, which spans one row only.
    layout->addWidget(m_lendGrid, 2, 2);
    return card;
}

// Coming back from another window re-reads the month and the folder, which may have changed
// meanwhile. The event still goes on to the base class.
bool main_zep::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        activated();
    return ZepWindow::event(event);
}

void main_zep::activated()
{
    hideMenu();
    const int month = static_cast<int>(pubNumber("mm_miesiac", QDate::currentDate().month()));
    const int year = static_cast<int>(pubNumber("mm_rok", QDate::currentDate().year()));
    m_month->setText(mies(month) + u' ' + str(year, 4));
    // The drive is cut off: "C:\DANE" is shown as "\DANE", while a path without a colon in second
    // place is shown whole.
    QString folder = QDir::toNativeSeparators(QDir::currentPath());
    if (folder.size() >= 2 && folder.at(1) == u':')
        folder = folder.mid(2);
    m_folder->setFullText(QStringLiteral("folder danych: ") + folder);
}

// Asks about unsaved data unless closingNow() reports that closing is already under way. If the
// user stays, or the save does not succeed, the event is ignored and the window remains.
void main_zep::closeEvent(QCloseEvent* event)
{
    if (!closingNow() && !settleUnsavedCard()) {
        event->ignore();
        return;
    }
    ZepWindow::closeEvent(event);
}

void main_zep::keyPressEvent(QKeyEvent* event)
{
    // Only hides the menu; what else Esc does is left to the base class, which gets the key in
    // both cases.
    if (event->key() == Qt::Key_Escape)
        hideMenu();
    ZepWindow::keyPressEvent(event);
}

// The menu takes the focus from the grid when it opens, so losing focus alone must not hide it.
// With the pointer over the menu it stays, and otherwise it goes. Both positions are in screen
// coordinates, as the menu is a window of its own.
bool main_zep::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::FocusOut && m_menu->isVisible() &&
        !m_menu->geometry().contains(QCursor::pos()))
        hideMenu();
    return ZepWindow::eventFilter(watched, event);
}

// ---- Register ----

void main_zep::refreshGrid()
{
    // Tells the two row handlers that the changes below are not the user's. It must be cleared on
    // every way out, so do not add a return before the last line.
    m_syncing = true;
    store::Cursor* p = prac();
    const int year = static_cast<int>(pubNumber("mm_rok", QDate::currentDate().year()));
    m_model->refresh(p, m_session.cursor("DAY"), year);
    // -1 stands for no cursor or a cursor past the end; a record that the model does not list
    // lands in the same branch below.
    const int row = p && !p->eof() ? m_model->rowOf(p->recno()) : -1;
    if (row >= 0) {
        m_grid->setCurrentIndex(m_model->index(row, 0));
        m_grid->scrollTo(m_model->index(row, 0));
    } else {
        // Both steps are needed: the first removes the highlight, the second the current row, so
        // that a later click on the same row counts as a change again.
        m_grid->selectionModel()->clearSelection();
        m_grid->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    }
    m_syncing = false;
}

// Moves the cursor and the grid at each keystroke but does not load the card, which goes on
// showing its employee until a row is chosen.
void main_zep::onSearch(const QString& text)
{
    if (store::Cursor* p = prac())
        personnel::searchRegister(*p, text);
    refreshGrid();
}

// Brings the cursor and then the card to the chosen row, once unsaved typing has been settled. The
// cursor moves last, so a refusal leaves it where it was.
void main_zep::onRowChosen(int row)
{
    // Read before the question, because answering Yes saves and refreshes the grid, after which
    // the same row number may belong to another employee.
    const std::uint32_t recno = m_model->recnoAt(row);
    if (!settleUnsavedCard()) {
        refreshGrid(); // the grid back on the card's employee
        return;
    }
    store::Cursor* p = prac();
    if (p && recno != 0)
        (void)p->go(recno);
    refreshGrid();
    loadCard();
}

// Only the PESEL heading changes the order; clicks on the others are ignored. The refresh then
// finds the current record at its new row.
void main_zep::onHeaderClicked(int section)
{
    if (section != PracModel::kPeselColumn)
        return;
    if (store::Cursor* p = prac())
        (void)p->setOrder(personnel::orderPesel());
    refreshGrid();
}

void main_zep::onSort()
{
    if (store::Cursor* p = prac())
        personnel::sortCycle(*p);
    refreshGrid();
}

// 0 means that there is no employee: no cursor, or one past the end. The menu actions return on 0,
// and so may dereference prac() right afterwards.
int main_zep::currentKod() const
{
    store::Cursor* p = prac();
    if (!p || p->eof())
        return 0;
    return static_cast<int>(personnel::numberOf(*p, "KOD"));
}

// Enables the entries afresh each time it opens, because the register may have become empty or
// been filled since the last time.
void main_zep::showMenu(const QPoint& globalPos)
{
    const bool employee = currentKod() != 0;
    const QList<QAction*> actions = m_menu->actions();
    // Index 5 is "Ukryj menu", which needs no employee.
    for (int i = 0; i < actions.size(); ++i)
        actions[i]->setEnabled(i == 5 || employee);
    m_menu->popup(globalPos);
}

// Does nothing when the menu is missing or already hidden, so callers use it without a test of
// their own.
void main_zep::hideMenu()
{
    if (m_menu && m_menu->isVisible())
        m_menu->hide();
}

// ---- Buttons ----

namespace {

bool hasEmployees(store::Cursor* prac)
{
    if (!prac)
        return false;
    // A cursor of its own on the same table, so going to the top does not move the register's
    // cursor or the row shown.
    store::Cursor probe(prac->sharedTable());
    (void)probe.goTop();
    return !probe.eof();
}

} // namespace

// Needs at least one employee. An open payroll window is brought forward by its handle instead of
// being opened twice.
void main_zep::onListy()
{
    if (!hasEmployees(prac())) {
        dialogs().message(QStringLiteral("Musisz zdefiniować jakichś pracowników..."),
                          QStringLiteral("Nic  z tego..."), 0, 4000);
        return;
    }
    if (handles().isWindow(QStringLiteral("list_obj"))) {
        handles().focus(QStringLiteral("list_obj"), QStringLiteral("bt_end"));
    } else if (mainZepTargets().zep_licz) {
        // The window is modeless, so the call returns at once. Its handle is stored here for the
        // next click, and a null result stores nothing.
        if (QWidget* w = mainZepTargets().zep_licz())
            handles().set(QStringLiteral("list_obj"), w);
    } else {
        notThereYet(QStringLiteral("LISTY PŁAC"));
    }
    // Whichever branch ran, the register goes to its first record in the current order, and the
    // card follows.
    if (store::Cursor* p = prac())
        (void)p->goTop();
    refreshGrid();
    loadCard();
}

// Works like onListy, but the contracts window is modal: the lines after the call run once it has
// closed, and no handle is stored here.
void main_zep::onUmowy()
{
    if (!hasEmployees(prac())) {
        dialogs().message(QStringLiteral("Musisz zdefiniować jakichś pracowników..."),
                          QStringLiteral("Nic  z tego..."), 0, 4000);
        return;
    }
    if (handles().isWindow(QStringLiteral("umz_obj")))
        handles().focus(QStringLiteral("umz_obj"), QStringLiteral("bt_end"));
    else if (mainZepTargets().um_zlec)
        mainZepTargets().um_zlec();
    else
        notThereYet(QStringLiteral("Umowy-zlecenia"));
    if (store::Cursor* p = prac())
        (void)p->goTop();
    refreshGrid();
    loadCard();
}

void main_zep::onRejestr()
{
    if (handles().isWindow(QStringLiteral("rejd_obj"))) {
        handles().focus(QStringLiteral("rejd_obj"), QStringLiteral("bt_end"));
        return;
    }
    if (!mainZepTargets().dni_wol) {
        notThereYet(QStringLiteral("Rejestr nieobecności"));
        return;
    }
    store::Cursor* p = prac();
    // Taken before the window opens, so that the register can return to the same record and order.
    // The default place is there only for a missing cursor.
    const personnel::RegisterPlace place = p ? personnel::rememberPlace(*p) : personnel::RegisterPlace{};
    mainZepTargets().dni_wol();
    // Fetched again and tested, since the pointer from before the modal window is not relied on
    // after it.
    if ((p = prac()))
        personnel::restoreRecordAndOrder(*p, place);
    refreshGrid();
}

void main_zep::onKalendarz()
{
    if (!mainZepTargets().kalend) {
        notThereYet(QStringLiteral("Kalendarz"));
        return;
    }
    store::Cursor* p = prac();
    const personnel::RegisterPlace place = p ? personnel::rememberPlace(*p) : personnel::RegisterPlace{};
    const QDate today = QDate::currentDate();
    // Always the first of the month: mm_rok 2024 and mm_miesiac 3 give 2024.03.01. With the span
    // of 90 days the calendar then reaches from March into May.
    const QDate first(static_cast<int>(pubNumber("mm_rok", today.year())),
                      static_cast<int>(pubNumber("mm_miesiac", today.month())), 1);
    // The calendar closes to redraw itself after the day schedule; it is opened again while
    // it says so.
    do {
        // Cleared before each opening, so that only a day schedule saved during this one repeats
        // the loop. Without it a 1 left from the last pass would open the calendar for ever.
        setPub("glob_kal", 0.0);
        mainZepTargets().kalend(first, 90, QStringLiteral("F"), 0);
    } while (pubNumber("glob_kal") != 0);
    // Uses restoreOrder, not restoreRecordAndOrder as the absence register does; the two other
    // dictionary buttons below do the same.
    if ((p = prac()))
        personnel::restoreOrder(*p, place);
    refreshGrid();
}

void main_zep::onDzialy()
{
    if (!mainZepTargets().get_dzi) {
        notThereYet(QStringLiteral("Działy firmy"));
        return;
    }
    store::Cursor* p = prac();
    const personnel::RegisterPlace place = p ? personnel::rememberPlace(*p) : personnel::RegisterPlace{};
    // Called without the "G" with which pick() asks for a choice, and nothing is read from glob_dz
    // afterwards.
    mainZepTargets().get_dzi(QString());
    if ((p = prac()))
        personnel::restoreOrder(*p, place);
    refreshGrid();
}

void main_zep::onUrzedy()
{
    if (!mainZepTargets().get_urz) {
        notThereYet(QStringLiteral("Urzędy skarbowe"));
        return;
    }
    store::Cursor* p = prac();
    const personnel::RegisterPlace place = p ? personnel::rememberPlace(*p) : personnel::RegisterPlace{};
    mainZepTargets().get_urz(QString());
    if ((p = prac()))
        personnel::restoreOrder(*p, place);
    refreshGrid();
}

// Serves both the "opcje" button and the menu entry "Parametry pracy", so it must not count on a
// current employee.
void main_zep::onOpcje()
{
    if (mainZepTargets().zep_opc)
        mainZepTargets().zep_opc();
    else
        notThereYet(QStringLiteral("Parametry pracy"));
}

void main_zep::onRaporty()
{
    // The returned window is dropped because the reports have no handle; each click calls the
    // opener again.
    if (mainZepTargets().zep_rap)
        (void)mainZepTargets().zep_rap();
    else
        notThereYet(QStringLiteral("Raporty"));
}

void main_zep::onInfo()
{
    store::Cursor* p = prac();
    if (!p)
        return;
    // The reminders look 14 days ahead unless std_dni gives another number.
    const int days = static_cast<int>(pubNumber("std_dni", 14));
    const QStringList lines = personnel::reminderLines(*p, days, QDate::currentDate());
    // Collecting the reminders works on the register's own cursor, so the grid is matched to it
    // again.
    refreshGrid();
    // Made absolute because the file URL below needs a full path; the file lies in the current
    // data folder.
    const QString path = QDir::current().absoluteFilePath(QString::fromLatin1(personnel::kReminderFile));
    if (!personnel::writeReminderFile(path, lines)) {
        dialogs().message(QStringLiteral("Nie można zapisać pliku ") + path, kNothing, 48, 4000);
        return;
    }
    // The file is written by now, so when no program opens it the message gives its path for
    // opening by hand.
    if (QFileInfo::exists(path) && !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        dialogs().message(QStringLiteral("Plik przypomnień został zapisany, ale żaden program nie "
                                         "potrafi go otworzyć. Otwórz go sam: ") +
                              QDir::toNativeSeparators(path),
                          kNothing, 48);
}

// A quitProgram target takes over the whole ending and nothing below it runs. Otherwise the tables
// are closed before the quit hook, since no code may follow once the program ends.
void main_zep::onKoniec()
{
    if (mainZepTargets().quitProgram) {
        mainZepTargets().quitProgram();
        return;
    }
    if (startupHooks().closeAllTables)
        startupHooks().closeAllTables();
    if (errHooks().quit)
        errHooks().quit();
}

// ---- Right-click menu ----

void main_zep::onZatrudnienie()
{
    const int kod = currentKod();
    if (kod == 0)
        return;
    // The status decides which of the two windows opens: "AKT" leads to the end of employment, any
    // other value, also an empty one, to its start.
    const bool employed = personnel::trimmedOf(*prac(), "STATUS") == QLatin1String("AKT");
    auto& target = employed ? mainZepTargets().zt_stop : mainZepTargets().zt_start;
    if (!target) {
        notThereYet(QStringLiteral("Zatrudnienie / Zwolnienie"));
        return;
    }
    target(kod);
    refreshGrid();
    // Reloaded because the employment window may have changed the status and the dates that the
    // card shows.
    loadCard();
}

void main_zep::onNieobecnosci()
{
    const int kod = currentKod();
    if (kod == 0)
        return;
    if (!mainZepTargets().dni_new) {
        notThereYet(QStringLiteral("Rejestr nieobecności"));
        return;
    }
    // prac() is not null here, because currentKod() gave a code other than 0. The place is put
    // back after the window, so the card and the grid stay on the same employee.
    const personnel::RegisterPlace place = personnel::rememberPlace(*prac());
    mainZepTargets().dni_new(kod);
    if (store::Cursor* p = prac())
        personnel::restoreRecordAndOrder(*p, place);
    refreshGrid();
}

void main_zep::onLimity()
{
    const int kod = currentKod();
    if (kod == 0)
        return;
    if (!mainZepTargets().dni_lim) {
        notThereYet(QStringLiteral("Dni wolne / Limity"));
        return;
    }
    const personnel::RegisterPlace place = personnel::rememberPlace(*prac());
    mainZepTargets().dni_lim(kod);
    if (store::Cursor* p = prac())
        personnel::restoreRecordAndOrder(*p, place);
    refreshGrid();
}

void main_zep::onKarta()
{
    const int kod = currentKod();
    if (kod == 0)
        return;
    if (!mainZepTargets().kart_zar) {
        notThereYet(QStringLiteral("Karta zarobkowa"));
        return;
    }
    // The earnings card leaves the register in code order on the employee.
    mainZepTargets().kart_zar(kod);
    refreshGrid();
}

// ---- Card ----

void main_zep::loadCard()
{
    hideMenu();
    store::Cursor* p = prac();
    // Without a cursor a blank card is shown, so the steps below need no case of their own for it.
    m_card = p ? personnel::loadCard(*p) : personnel::newCard();
    fillBoxes(m_card);
    m_kod->setText(QString::number(m_card.kod));
    m_stamps->setText(personnel::stampsLine(m_card));
    m_dataZat->setText(dtoc(m_card.dataZat));
    m_dataZwol->setText(dtoc(m_card.dataZwol));
    // An employment date that is not set hides its caption too, instead of leaving a caption with
    // nothing beside it.
    m_dataZatLabel->setVisible(m_card.dataZat.isValid());
    m_dataZat->setVisible(m_card.dataZat.isValid());
    m_dataZwolLabel->setVisible(m_card.dataZwol.isValid());
    m_dataZwol->setVisible(m_card.dataZwol.isValid());
    showLendings(m_card.kod);
    // Comes last and ends any editing. The boxes have been refilled by then, so typed data is
    // gone; onRowChosen therefore settles it before calling this.
    setMode(CardMode::View);
}

void main_zep::showLendings(int kod)
{
    m_lendings->show(personnel::lendingsOf(m_session, kod));
    // The first lending becomes current; an empty list has no row to point at.
    if (m_lendings->rowCount() > 0)
        m_lendGrid->setCurrentIndex(m_lendings->index(0, 0));
}

void main_zep::fillBoxes(const Card& card)
{
    for (auto it = m_boxes.begin(); it != m_boxes.end(); ++it)
        it.value()->setText(card.box(it.key()));
    // An invalid date empties the box, where only the mask then shows.
    m_dataUr->setText(card.dataUr.isValid() ? card.dataUr.toString(QStringLiteral("yyyy.MM.dd"))
                                            : QString());
    m_urzad->setText(QString::number(card.urzad));
    // Needed although the boxes report changes themselves: setting the same code again sends no
    // signal, while the dictionary behind it may have changed.
    refreshDescriptions();
}

Card main_zep::readCard() const
{
    // Starts from m_card so that what has no box, such as the record number, the code and the
    // employment dates, is carried over unchanged.
    Card card = m_card;
    for (auto it = m_boxes.begin(); it != m_boxes.end(); ++it)
        card.boxes[it.key()] = boxText(it.value());
    // An empty or half-typed date becomes an invalid QDate, and a tax office that is not a number
    // becomes 0 on the next line.
    card.dataUr = QDate::fromString(m_dataUr->text(), QStringLiteral("yyyy.MM.dd"));
    card.urzad = m_urzad->text().trimmed().toInt();
    return card;
}

// Compares the boxes with m_card, which onNew and onCorrection set when editing begins. In View
// mode nothing can have been typed, so the answer is no without reading the boxes.
bool main_zep::cardChanged() const
{
    if (m_mode == CardMode::View)
        return false;
    return !readCard().sameTyped(m_card);
}

void main_zep::refreshDescriptions()
{
    using personnel::Dictionary;
    const struct {
        const char* field;
        Dictionary dictionary;
    } list[] = {
        {"DZIAL", Dictionary::Department},
        {"KOD_ZAW", Dictionary::Occupation},
        {"STANOWISKO", Dictionary::Position},
        {"URZAD", Dictionary::TaxOffice},
    };
    for (const auto& d : list) {
        const QString field = QString::fromLatin1(d.field);
        ElidedLabel* label = m_descriptions.value(field);
        if (!label)
            continue;
        // The tax office has its own member and would not be found in m_boxes.
        const QLineEdit* box = field == QLatin1String("URZAD") ? m_urzad : m_boxes.value(field);
        if (!box)
            continue;
        label->setFullText(personnel::describe(m_session, d.dictionary, boxText(box)));
    }
}

// The one place that matches buttons, boxes and pickers to the mode. New and Correction give the
// same controls; only saveCard tells them apart.
void main_zep::setMode(CardMode mode)
{
    m_mode = mode;
    const bool editing = mode != CardMode::View;
    store::Cursor* p = prac();
    m_new->setEnabled(!editing);
    // A correction needs an employee to correct.
    m_correct->setEnabled(!editing && p && !p->eof());
    m_save->setEnabled(editing);
    for (QLineEdit* box : m_boxes)
        box->setReadOnly(!editing);
    m_dataUr->setReadOnly(!editing);
    m_urzad->setReadOnly(!editing);
    // Picked-only codes take typing while their picker is not in the program.
    if (editing) {
        // Must come after the loop above, which has just opened each box for typing. With get_dzi
        // set, the department can be entered through its "?" button only; the other codes, apart
        // from the tax office, stay open to typing.
        m_boxes.value(QStringLiteral("DZIAL"))->setReadOnly(bool(mainZepTargets().get_dzi));
        m_urzad->setReadOnly(bool(mainZepTargets().get_urz));
    }
    for (QPushButton* b : m_pickers)
        b->setEnabled(editing);
    if (editing)
        m_boxes.value(QStringLiteral("IMIE"))->setFocus();
}

void main_zep::onNew()
{
    hideMenu();
    m_card = personnel::newCard();
    fillBoxes(m_card);
    // Dots stand for the code, which a new employee does not have until the card is saved.
    m_kod->setText(QStringLiteral("...."));
    m_stamps->clear();
    for (QWidget* w : {static_cast<QWidget*>(m_dataZatLabel), static_cast<QWidget*>(m_dataZat),
                       static_cast<QWidget*>(m_dataZwolLabel), static_cast<QWidget*>(m_dataZwol)})
        w->hide();
    // A new employee has no lendings, and those of the previous one must not stay beside the blank
    // card.
    m_lendings->clear();
    setMode(CardMode::New);
    // What the boxes show once filled is the card's starting point for telling changes.
    m_card = readCard();
}

void main_zep::onCorrection()
{
    hideMenu();
    setMode(CardMode::Correction);
    // Taken from the boxes and not from the table, because a mask or a length limit can show a
    // value otherwise than it is stored. An untouched card would then pass for a changed one.
    m_card = readCard();
}

// Returns true only when the record was written; settleUnsavedCard passes this on, so each false
// keeps the user on the card.
bool main_zep::onSave()
{
    store::Cursor* p = prac();
    if (!p || m_mode == CardMode::View)
        return false;
    if (!datesTyped({m_dataUr}))
        return false;
    // Not const: saveCard can fill in the record number and the code, which the Failed case below
    // reads.
    Card card = readCard();
    // Local date and time marked as UTC, so that no time zone conversion is applied: 14:30 on the
    // clock remains 14:30 in the stamp.
    const QDateTime now(QDate::currentDate(), QTime::currentTime(), Qt::UTC);
    const personnel::SaveResult result =
        personnel::saveCard(*p, m_mode, card, pubText("has_user"), now);
    switch (result) {
    case personnel::SaveResult::Saved:
        // The grid first, so that it shows the saved record; loadCard then reads it back from the
        // table and returns to View.
        refreshGrid();
        loadCard();
        return true;
    // The mode stays as it is, so the user goes on editing, with the cursor in the bank account
    // box.
    case personnel::SaveResult::AccountFocus:
        m_boxes.value(QStringLiteral("KONTO"))->setFocus();
        return false;
    case personnel::SaveResult::Refused:
        return false;
    case personnel::SaveResult::Failed:
        // A new employee's record may be in the table already: saving again corrects it.
        if (m_mode == CardMode::New && card.recno != 0) {
            // Only the record number and the code are taken over. The typed texts stay out of
            // m_card, so the card still counts as changed and closing the window asks about it.
            m_card.recno = card.recno;
            m_card.kod = card.kod;
            m_kod->setText(QString::number(card.kod));
            // Set directly, as setMode would change nothing on the controls between these two
            // modes but would pull the focus to the first name.
            m_mode = CardMode::Correction;
        }
        refreshGrid();
        return false;
    }
    return false;
}

// Runs the picker that belongs to the field and copies its result variable into the box. A missing
// picker gives only the notice and leaves the box alone.
void main_zep::pick(const QString& field)
{
    for (const PickerDef& d : kPickers) {
        if (field != QLatin1String(d.field))
            continue;
        const auto& picker = mainZepTargets().*(d.picker);
        if (!picker) {
            notThereYet(QString::fromUtf8(d.what));
            return;
        }
        // Cleared first so that a choice from an earlier run is not taken for a new one. The box
        // gets whatever this run leaves: the chosen code, or an empty text or 0 when nothing was
        // set.
        setPub(d.variable, d.number ? PubValue(0.0) : PubValue(QString()));
        // The picker is modal, so the variable can be read as soon as the call returns.
        picker(QStringLiteral("G"));
        if (d.number)
            m_urzad->setText(QString::number(static_cast<int>(pubNumber(d.variable))));
        else
            m_boxes.value(field)->setText(pubText(d.variable));
        refreshDescriptions();
        return;
    }
}

// Returns true when the caller may go on: nothing was changed, the save succeeded, or the changes
// were given up.
bool main_zep::settleUnsavedCard()
{
    if (!cardChanged())
        return true;
    const Answer a = dialogs().message(
        QStringLiteral("Dane pracownika nie zostały zapisane.\nCzy zapisać wprowadzone zmiany?"),
        QStringLiteral("Jesteś pewien?"), 3 + 32);
    if (a == Answer::Yes)
        return onSave();
    if (a == Answer::No) {
        // View mode makes cardChanged() false, so the same changes are not asked about twice. The
        // boxes still hold the typed texts until the caller loads a card or closes the window.
        setMode(CardMode::View);
        return true;
    }
    // Every other answer means staying on the card, with the typing and the mode kept.
    return false;
}

} // namespace zep::personnel

namespace zep {

// Keeps a single main window, known by the handle main_obj: a second call brings the open one
// forward and returns it.
personnel::main_zep* open_main_zep(store::Session& session)
{
    if (handles().isWindow(QStringLiteral("main_obj"))) {
        handles().focus(QStringLiteral("main_obj"), QStringLiteral("bt_end"));
        // Gives null if the window under this handle is of another class.
        return qobject_cast<personnel::main_zep*>(handles().window(QStringLiteral("main_obj")));
    }
    auto* window = new personnel::main_zep(session);
    // The window deletes itself when closed, so the caller must not delete it or use the pointer
    // after that.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setHandle(QStringLiteral("main_obj"));
    window->show();
    return window;
}

personnel::main_zep* open_main_zep()
{
    // With the window open the tables must not be closed and opened again, because its cursors
    // work on them; the call below then only gives it the focus.
    if (handles().isWindow(QStringLiteral("main_obj")))
        return open_main_zep(workAreas());
    // Every shared table, closed and opened anew; never a window on a half-opened set.
    if (!open_shared_tables())
        return nullptr;
    return open_main_zep(workAreas());
}

} // namespace zep
