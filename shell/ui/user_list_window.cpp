/*
 * Runs the modal editor of the user table behind a one-try code prompt. The constructor builds the
 * controls, hides the body and opens the table; an accepted code reveals the body, while a failure
 * at either point starts a timer that closes the window. Picking a grid row loads that record into
 * the card read-only; an entry unlocks the fields, and saving reads them back, stores them and
 * refills the grid. The current record number, the record under change and the adding flag tie
 * these steps together. The printout is made apart from the card, as an HTML table from freshly
 * read rows.
 */
#include "shell/ui/user_list_window.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/paths.h"
#include "shared/lib/table_access.h"
#include "shared/ui/caption_width.h"
#include "shell/identity.h"
#include "shell/ui/not_yet.h"
#include "shell/ui/shell_vars.h"
#include "shell/ui/tool_targets.h"

#include <QDate>

#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace zep
{

namespace
{

const char* const kLegend[] = {
    "A-administrator",
    "D-dyspozytor (kierownik)",
    "S-sprzedaż (doradca)",
    "Z-zakupy (magazynier)",
    "K-kasa",
    "B-bank",
    "M-mistrz",
    "R-recepcja",
    "U-uczeń",
    "G-gwarancje",
    "KL-zarządz.klientami",
};

// Raises the first letter and leaves the rest as typed: "abc dE" becomes "Abc dE". Empty text, or
// text that starts with a capital, a digit or a blank, comes back unchanged.
QString capitalFirst(const QString& text)
{
    if (text.isEmpty() || !text.at(0).isLower())
        return text;
    return text.at(0).toUpper() + text.mid(1);
}

// Capitals, or a capital first letter, as the user types.
void shapeAsTyped(QLineEdit* edit, QString (*shape)(const QString&))
{
    // textEdited fires for the user's typing but not for setText(), so the correction below does
    // not call this handler again, and values loaded from the table are not reshaped.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, shape](const QString& text) {
        const QString shaped = shape(text);
        if (shaped != text) {
            // setText() moves the cursor to the end. Without putting it back, a letter typed in
            // the middle of a word would send the following ones to its end.
            const int pos = edit->cursorPosition();
            edit->setText(shaped);
            edit->setCursorPosition(pos);
        }
    });
}

QString upper(const QString& text)
{
    return text.toUpper();
}

QString numberText(double n)
{
    // Drops any fraction toward zero and avoids the exponent form: 12.0 and 12.7 both give "12".
    return QString::number(static_cast<long long>(n));
}

} // namespace

get_users::get_users(const QString& text, Verifier verifier, QWidget* parent)
    : ZepWindow(parent), m_verifier(std::move(verifier))
{
    // An empty verifier falls back to the administrator identifier check; a caller that passes its
    // own replaces that check completely.
    if (!m_verifier)
        m_verifier = [](const QString& typed) { return checkAdminId(typed); };
    // The printout names the system by the first three characters, so "VOR abc" gives "VOR". If
    // those three are blank or the text is empty, the name comes from the shell variable glob_sys.
    m_opisSys = text.left(3).trimmed().isEmpty() ? shell_vars::text(QStringLiteral("glob_sys"))
                                                 : text.left(3);
    setWindowTitle(QStringLiteral("Definiowanie listy użytkowników systemu ") + text);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    keepCaptionWhole(this);
    setAlwaysOnTop(true);
    setEscClose(EscClose::Always);

    // Closing goes through a timer because the constructor can already find that the window must
    // close, before exec() has started its event loop. The timer is created stopped;
    // raiseCloseFlag() starts it.
    m_closeTimer = new QTimer(this);
    m_closeTimer->setInterval(600);
    connect(m_closeTimer, &QTimer::timeout, this, &ZepWindow::closeNow);

    auto* top = new QVBoxLayout(this);
    auto* sys = new QLineEdit(text.left(3), this);
    sys->setObjectName(QStringLiteral("pole_sys"));
    sys->hide();

    // The gate.
    m_prompt = new QLabel(QStringLiteral("Podaj hasło ogólne i wciśnij Enter"), this);
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("pole_haslo_ogolne"));
    m_code->setMaxLength(4);
    m_code->setEchoMode(QLineEdit::Password);
    // 35 is the character code of "#", which is drawn in place of each typed character.
    m_code->setStyleSheet(QStringLiteral("lineedit-password-character: 35;"));
    shapeAsTyped(m_code, upper);
    // editingFinished comes with Enter and also when the field loses focus, so leaving the field
    // counts as the attempt too.
    connect(m_code, &QLineEdit::editingFinished, this, &get_users::generalCode);
    auto* gate = new QHBoxLayout;
    gate->addWidget(m_prompt);
    gate->addWidget(m_code);
    top->addLayout(gate);

    m_body = new QWidget(this);
    top->addWidget(m_body, 1);
    // The list above, the user's card below it across the whole width, so that every label
    // stands whole beside its field.
    auto* body = new QVBoxLayout(m_body);

    m_grid = new QTableWidget(0, 5, m_body);
    m_grid->setObjectName(QStringLiteral("grd_kody"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Login"), QStringLiteral("Imię"),
                                       QStringLiteral("Nazwisko"), QStringLiteral("Uprawnienia"),
                                       QStringLiteral("Folder bazowy")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    // Moving by keyboard or mouse loads the new row. The signal also comes while fillGrid()
    // rebuilds the grid, and with row -1 when no cell is current; both are ignored.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (!m_filling && row >= 0)
            showUser(m_grid->item(row, 0)->data(Qt::UserRole).toUInt());
    });
    // A click on the row that is already current changes no cell, so the handler above stays
    // silent. This one reloads the user, which is also how a click drops an entry begun on the
    // same row.
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (row >= 0)
            showUser(m_grid->item(row, 0)->data(Qt::UserRole).toUInt());
    });
    m_grid->setMinimumHeight(m_grid->verticalHeader()->defaultSectionSize() * 5);
    body->addWidget(m_grid, 1);

    auto* side = new QVBoxLayout;
    body->addLayout(side, 0);
    m_nameLine = new QLabel(QStringLiteral("Imię i nazwisko"), m_body);
    m_nameLine->setObjectName(QStringLiteral("lab_nazwa"));
    m_loginLine = new QLabel(QStringLiteral("ostatnie logowanie:"), m_body);
    m_loginLine->setObjectName(QStringLiteral("lab_login"));
    m_passwordState = new QLabel(m_body);
    m_passwordState->setObjectName(QStringLiteral("lab_haslo"));
    side->addWidget(m_nameLine);
    side->addWidget(m_loginLine);
    side->addWidget(m_passwordState);

    auto* form = new QGridLayout;
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    form->setHorizontalSpacing(12);
    side->addLayout(form);
    int row = 0;
    // Adds a label and its field on the next row of the form and returns the field. The counter is
    // captured by reference, so the notes box, placed by hand between two calls, takes its row
    // from the same sequence.
    auto line = [&](const char* name, const char* label, int maxLength) {
        auto* e = new QLineEdit(m_body);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(maxLength);
        // Wide enough for what the field usually holds (longer texts scroll).
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('W')) *
                               std::min(maxLength, 14) + 12);
        form->addWidget(new QLabel(QString::fromUtf8(label), m_body), row, 0);
        form->addWidget(e, row++, 1);
        return e;
    };
    m_kod = line("pole_kod", "Identyfikator / login", 4);
    shapeAsTyped(m_kod, upper);
    connect(m_kod, &QLineEdit::textEdited, this, &get_users::identTyped);
    m_imie = line("pole_imie", "Imię", 25);
    shapeAsTyped(m_imie, capitalFirst);
    m_nazwisko = line("pole_nazwisko", "Nazwisko", 25);
    shapeAsTyped(m_nazwisko, capitalFirst);
    m_nrPrac = line("pole_nr_prac", "Nr.w kart.pracowników", 6);
    // The validator keeps out letters and signs but lets the field be left empty; readEntry() then
    // reads 0.
    m_nrPrac->setValidator(new QIntValidator(0, 999999, m_nrPrac));
    m_accMod = line("pole_acc_mod", "Status dostępu (uprawnienia)", 15);
    shapeAsTyped(m_accMod, upper);
    m_kasa = line("pole_kasa", "Numer kasy (jeśli korzysta)", 2);
    m_kasa->setValidator(new QIntValidator(0, 99, m_kasa));
    m_info = new QPlainTextEdit(m_body);
    m_info->setObjectName(QStringLiteral("pole_info"));
    m_info->setMaximumHeight(60);
    form->addWidget(new QLabel(QStringLiteral("Informacje dodatkowe (fiszka pracownika)"), m_body),
                    row, 0);
    form->addWidget(m_info, row++, 1);
    m_folder = line("pole_folder", "Folder bazowy", 200);
    m_folderPrt = line("pole_folder_prt", "Definicja drukarek", 200);

    // Fields of the suite's other programs: shown, never stored.
    const struct {
        const char* label;
        const char* value;
    } others[] = {
        {"Etat (%)", ""},
        {"Dostępne serwisy (dot.TAZ)", ""},
        {"N-ry magazynów (np. 01,02,MP) - DUV, GIB", ""},
        {"lub katalogów usług (np. 000,002) - YOL", ""},
        {"Maksymalny rabat - towary", ""},
        {"Maksymalny rabat - usługi", ""},
        {"Nr doradcy (dotyczy TAZ)", ""},
        {"Wyróżnik do faktur", ""},
        {"Lokalizacja (jeśli występuje)", ""},
        {"Wersja językowa (PL, DE)", "PL"},
    };
    // They stand in a second column so that the window fits an ordinary screen.
    int otherRow = 0;
    for (const auto& o : others) {
        auto* e = new QLineEdit(QString::fromUtf8(o.value), m_body);
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000,000")) + 12);
        e->setReadOnly(true);
        e->setEnabled(false);
        form->addWidget(new QLabel(QString::fromUtf8(o.label), m_body), otherRow, 2);
        form->addWidget(e, otherRow++, 3);
    }

    auto* legend = new QGridLayout;
    side->addLayout(legend);
    // Three captions to a row: the eleventh has n = 10 and lands in row 3, column 1. After the
    // loop n is 11, so the example line goes to row 11 / 3 + 1 = 4, below the last captions.
    int n = 0;
    for (const char* caption : kLegend) {
        legend->addWidget(new QLabel(QString::fromUtf8(caption), m_body), n / 3, n % 3);
        ++n;
    }
    legend->addWidget(new QLabel(QStringLiteral("przykład: \"D,S,,Z\""), m_body), n / 3 + 1, 0, 1,
                      3);

    m_buttons = new QWidget(this);
    auto* buttons = new QGridLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    top->addWidget(m_buttons);
    auto button = [&](const char* name, const char* caption, int col) {
        auto* b = new QPushButton(QString::fromUtf8(caption), m_buttons);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a dialog are auto-default, so Enter in a line edit would press one of
        // them. Here Enter has to finish the field, above all the code field.
        b->setAutoDefault(false);
        buttons->addWidget(b, 0, col);
        return b;
    };
    m_new = button("bt_nowy", "Dopisz nowego", 0);
    m_edit = button("bt_edytuj", "Edytuj", 1);
    m_save = button("bt_zapisz", "Zapisz do bazy", 2);
    m_clearPassword = button("bt_usun_haslo", "Usuń hasło", 3);
    m_block = button("bt_blokada", "BLOKADA", 4);
    m_print = button("bt_drukuj", "Wydrukuj", 5);
    QPushButton* help = button("bt_help", "?", 6);
    QPushButton* end = button("bt_end", "Zakończ", 7);
    connect(m_new, &QPushButton::clicked, this, [this] { startEntry(true); });
    connect(m_edit, &QPushButton::clicked, this, [this] { startEntry(false); });
    connect(m_save, &QPushButton::clicked, this, &get_users::save);
    connect(m_clearPassword, &QPushButton::clicked, this, &get_users::clearPassword);
    connect(m_block, &QPushButton::clicked, this, &get_users::block);
    connect(m_print, &QPushButton::clicked, this, &get_users::print);
    connect(help, &QPushButton::clicked, this, [] {
        // The target is looked up at the click, not when the window is built, so it counts even if
        // it was set in between.
        if (const auto& open = shellToolTargets().joq_help)
            open(QStringLiteral("HASLA"));
        else
            not_yet(QStringLiteral("Informacje pomocnicze"));
    });
    connect(end, &QPushButton::clicked, this, &ZepWindow::closeNow);

    // Opening: the gate only (the prompt and its field), the table open on its first user.
    m_body->hide();
    m_buttons->hide();
    m_print->hide();
    m_new->setEnabled(true);
    m_edit->setEnabled(false);
    m_save->setEnabled(false);
    m_clearPassword->setEnabled(false);
    m_block->setEnabled(false);
    // The fields stay read-only until startEntry() unlocks them; before that the card just
    // displays a user.
    setEditable(false);
    // Without the table there is nothing to edit, but a constructor cannot cancel the exec() that
    // follows. The window therefore appears with its prompt and the timer closes it.
    if (!m_list.open(shell_vars::text(QStringLiteral("sys_dir")))) {
        raiseCloseFlag();
        return;
    }
    // "N" stands for adding and agrees with the initial value of m_adding. startEntry() sets both
    // together, using "K" for a change.
    shell_vars::put(QStringLiteral("stat_kor"), QStringLiteral("N"));
    UserEntry blank;
    blank.folder = QStringLiteral("c:\\");
    putEntry(blank, true);
    fillGrid();
    m_code->setFocus();
}

void get_users::raiseCloseFlag()
{
    // Starting a running timer would begin its 600 ms again. The check keeps the first deadline
    // when the flag is raised twice, for instance by a failed opening and then a wrong code.
    if (!m_closeTimer->isActive())
        m_closeTimer->start();
}

void get_users::generalCode()
{
    // editingFinished can come again for the same attempt, for example when hiding the field takes
    // its focus away. The read-only state set below marks the attempt as used.
    if (m_code->isReadOnly())
        return;
    // One attempt per opening.
    m_code->setReadOnly(true);
    // A table that is not open ends the window just as a wrong code does, and then the verifier is
    // not asked. The verifier gets the text trimmed and in capitals: " ab1" is checked as "AB1".
    if (!workAreas().isOpen("KODY") || !m_verifier(m_code->text().trimmed().toUpper())) {
        raiseCloseFlag();
        return;
    }
    m_gateOpen = true;
    m_prompt->hide();
    m_code->hide();
    m_body->show();
    m_buttons->show();
    m_print->show();
    // The whole window, inside its screen and centred on it again.
    // As large as the window asks for (not the two thirds of the screen that adjustSize()
    // allows), within its screen.
    QSize size = sizeHint().expandedTo(minimumSizeHint());
    if (const QScreen* s = screen())
        size = size.boundedTo(s->availableGeometry().size());
    resize(size);
    centre();
}

// Rebuilds the whole grid from the table and makes the row of the given record current. With 0,
// the default, no row is picked. The card is not reloaded, so a caller must set m_current and the
// fields itself.
void get_users::fillGrid(std::uint32_t select)
{
    // Resizing the grid and setting the current cell emit currentCellChanged. Without this flag
    // showUser() would run in the middle of the refill and drop an entry in progress.
    m_filling = true;
    const std::vector<UserRow> rows = m_list.rows();
    // The rows must exist before setItem(), which ignores cells outside the grid. Items left from
    // an earlier fill are deleted as they are replaced.
    m_grid->setRowCount(int(rows.size()));
    int selectRow = -1;
    for (int r = 0; r < int(rows.size()); ++r) {
        const UserRow& u = rows[size_t(r)];
        const QString name =
            u.nazwisko.trimmed() + (u.blocked ? QStringLiteral("  -  blokada") : QString());
        const QString cells[] = {u.kod, u.imie, name, u.accMod, u.folder};
        // The darker shade depends on the word in the rights text, while the suffix on the surname
        // depends on the row's own flag.
        const QColor shade = u.accMod.contains(QStringLiteral("BLOKADA")) ? QColor(150, 150, 150)
                                                                          : QColor(225, 225, 225);
        for (int c = 0; c < 5; ++c) {
            // Values without the padding of their fields, so that the columns show them whole.
            QString cell = cells[c];
            // Trailing blanks go, leading ones stay: " AB  " is shown as " AB".
            while (cell.endsWith(u' '))
                cell.chop(1);
            auto* item = new QTableWidgetItem(cell);
            // Every cell carries its record number, and the click handlers read it from column 0.
            // Rows are therefore matched to users by record, not by their position in the grid.
            item->setData(Qt::UserRole, u.recno);
            item->setBackground(shade);
            m_grid->setItem(r, c, item);
        }
        if (u.recno == select)
            selectRow = r;
    }
    if (selectRow >= 0)
        m_grid->setCurrentCell(selectRow, 0);
    // Every column shown whole.
    m_grid->resizeColumnsToContents();
    // The frame on both sides, 4 pixels to spare and the column widths make up the width wanted.
    // The minimum stops at 560, so a total of 700 still lets the window be narrower and the grid
    // scroll.
    int columns = m_grid->frameWidth() * 2 + 4;
    for (int c = 0; c < m_grid->columnCount(); ++c)
        columns += m_grid->columnWidth(c);
    m_grid->setMinimumWidth(std::min(columns, 560));
    m_filling = false;
}

// Loads an entry into the card. Without withIdent the identifier field keeps its text and cursor,
// which identTyped() needs while the user is still typing there. setText() does not emit
// textEdited, so filling the fields starts neither the shaping nor a new search.
void get_users::putEntry(const UserEntry& e, bool withIdent)
{
    // Fields show their values without the table's trailing blanks: a box already filled to its
    // length with blanks would take no typing after a click into it, and typing after the
    // blanks would make the value too long for its field.
    auto shown = [](const QString& v) {
        // "AB  " from a field of four becomes "AB", which leaves room for two more characters. A
        // value made up of blanks becomes empty.
        qsizetype end = v.size();
        while (end > 0 && v[end - 1] == u' ')
            --end;
        return v.left(end);
    };
    if (withIdent)
        m_kod->setText(shown(e.kod));
    m_imie->setText(shown(e.imie));
    m_nazwisko->setText(shown(e.nazwisko));
    m_nrPrac->setText(numberText(e.nrPrac));
    m_accMod->setText(shown(e.accMod));
    m_kasa->setText(numberText(e.kasa));
    m_info->setPlainText(e.info);
    // A user without a base folder is shown with c:\, and saving the card then passes that text on
    // as the folder.
    m_folder->setText(e.folder.trimmed().isEmpty() ? QStringLiteral("c:\\") : shown(e.folder));
    m_folderPrt->setText(shown(e.folderPrt));
    // Values read from their beginning, not scrolled to their end.
    for (QLineEdit* f : {m_imie, m_nazwisko, m_nrPrac, m_accMod, m_kasa, m_folder, m_folderPrt})
        f->setCursorPosition(0);
    if (withIdent)
        m_kod->setCursorPosition(0);
}

UserEntry get_users::readEntry() const
{
    UserEntry e;
    e.kod = m_kod->text();
    e.imie = m_imie->text();
    e.nazwisko = m_nazwisko->text();
    e.nrPrac = m_nrPrac->text().toDouble();
    e.accMod = m_accMod->text();
    e.kasa = m_kasa->text().toDouble();
    e.info = m_info->toPlainText();
    e.folder = m_folder->text();
    e.folderPrt = m_folderPrt->text();
    return e;
}

void get_users::setEditable(bool on)
{
    // Read-only rather than disabled, so text can still be selected and copied. The identifier is
    // in the list too; a change has to lock it again after this call.
    for (QLineEdit* e :
         {m_kod, m_imie, m_nazwisko, m_nrPrac, m_accMod, m_kasa, m_folder, m_folderPrt})
        e->setReadOnly(!on);
    m_info->setReadOnly(!on);
}

// Saving is possible during an entry; adding and editing are possible outside one, and editing
// also needs a current user. Set m_current before calling, since its value decides the state of
// "Edytuj".
void get_users::setButtons(bool entry)
{
    m_new->setEnabled(!entry);
    m_edit->setEnabled(!entry && m_current != 0);
    m_save->setEnabled(entry);
}

// Makes a record the current user and fills the card with it. A record that cannot be read leaves
// the previous user, the fields and the buttons as they were.
void get_users::showUser(std::uint32_t recno)
{
    const std::optional<UserEntry> e = m_list.entry(recno);
    if (!e)
        return;
    m_current = recno;
    m_nameLine->setText(e->imie.trimmed() + QLatin1Char(' ') + e->nazwisko.trimmed());
    m_loginLine->setText(m_list.lastLogin(recno));
    putEntry(*e, true);
    const bool has = m_list.hasPassword(recno);
    m_passwordState->setText(has ? QStringLiteral("ma swoje hasło")
                                 : QStringLiteral("nie ma hasła"));
    // There is something to clear just when the user has a password, so the button follows the
    // same answer as the line above it.
    m_clearPassword->setEnabled(has);
    // An entry in progress is dropped.
    setEditable(false);
    setButtons(false);
    m_edit->setEnabled(true);
    m_block->setEnabled(true);
}

// Searches the table at every keystroke while a new user is being entered. If find() knows "AB"
// but not "ABC", typing "AB" brings up that user's data, and the following "C" replaces it with
// the starting values of a new user.
void get_users::identTyped(const QString& text)
{
    if (!m_adding || m_kod->isReadOnly())
        return;
    const std::uint32_t found = m_list.find(text);
    if (found) {
        m_current = found;
        // The identifier is left out so that the text and cursor under the user's hands are not
        // replaced.
        putEntry(*m_list.entry(found), false);
        return;
    }
    // No record matches, so no user is current and an action on m_current cannot reach the one
    // found a keystroke earlier.
    m_current = 0;
    m_imie->clear();
    m_nazwisko->clear();
    m_accMod->clear();
    m_info->clear();
    m_kasa->setText(QStringLiteral("1"));
    m_nrPrac->setText(QStringLiteral("0"));
    m_folder->setText(QStringLiteral("c:\\"));
}

void get_users::startEntry(bool adding)
{
    m_adding = adding;
    shell_vars::put(QStringLiteral("stat_kor"), adding ? QStringLiteral("N") : QStringLiteral("K"));
    setEditable(true);
    setButtons(true);
    if (adding) {
        UserEntry e;
        // These are full-width blank values; putEntry() strips trailing blanks, so the boxes come
        // out empty and ready for typing.
        e.kod = QString(4, u' ');
        e.imie = QString(25, u' ');
        e.nazwisko = QString(25, u' ');
        e.accMod = QStringLiteral(" ");
        e.kasa = 1;
        e.folder = QStringLiteral("c:\\");
        putEntry(e, true);
        m_kod->setFocus();
        m_kod->selectAll();
    } else {
        // The change belongs to the user shown now; the identifier is not changed here.
        m_editing = m_current;
        // This has to follow setEditable(true), which has just unlocked the identifier with the
        // other fields.
        m_kod->setReadOnly(true);
        m_imie->setFocus();
    }
}

void get_users::save()
{
    std::uint32_t recno = 0;
    const UserList::Save result =
        m_adding ? m_list.add(readEntry(), &recno) : m_list.change(m_editing, readEntry());
    // A text too long for its field: the entry stays open to be corrected.
    if (result == UserList::Save::TooLong)
        return;
    setEditable(false);
    // A new user's record number is known once add() has stored it; for a change m_current already
    // holds the right one. Either way the refilled grid can mark the row of the saved user.
    if (result == UserList::Save::Stored && m_adding)
        m_current = recno;
    setButtons(false);
    m_new->setEnabled(true);
    m_edit->setEnabled(true);
    fillGrid(m_current);
    m_grid->setFocus();
}

void get_users::clearPassword()
{
    if (!m_list.clearPassword(m_current))
        return;
    // The line and the button are updated by hand because showUser() would reload the card and end
    // an entry in progress.
    m_passwordState->setText(QStringLiteral("nie ma hasła"));
    m_clearPassword->setEnabled(false);
}

void get_users::block()
{
    // The word goes into the field before the table is touched. During an entry it is thus part of
    // what readEntry() will collect, whether or not the block below is stored.
    m_accMod->setText(QStringLiteral("BLOKADA"));
    const std::optional<UserEntry> e = m_list.entry(m_current);
    // While a new user is entered, m_current can still be the one shown before. If "AB" was shown
    // and "Dopisz nowego" emptied the identifier, "" differs from "AB" and that record is not
    // blocked.
    if (e && e->kod.trimmed() == m_kod->text().trimmed().toUpper() && m_list.block(m_current)) {
        // "Zapisz do bazy" is enabled just while an entry is open, so its state tells whether the
        // buttons must go back to entry mode after the refill.
        const bool entry = m_save->isEnabled();
        fillGrid(m_current);
        setButtons(entry);
    }
}

void get_users::print()
{
    // The current folder belongs to the whole process. It is noted here and restored after the
    // preview, so a change made meanwhile does not affect relative paths used later.
    const QString folder = QDir::currentPath();
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    // The preview emits this whenever it needs the pages, for instance after a change of paper or
    // orientation, and the rows are read anew each time.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* p) { dr_kody(*p, m_list.rows(), m_opisSys); });
    preview.exec();
    QDir::setCurrent(folder);
}

void dr_kody(QPrinter& printer, const std::vector<UserRow>& users, const QString& opisSys)
{
    QString html = QStringLiteral("<h3>Lista użytkowników systemu %1</h3><p>%2</p>"
                                  "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">"
                                  "<tr><th>Login</th><th>Imię</th><th>Nazwisko</th>"
                                  "<th>Uprawnienia</th><th>Folder bazowy</th></tr>")
                       .arg(opisSys.toHtmlEscaped(),
                            QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")));
    for (const UserRow& u : users) {
        // Passing all values in one arg() call fills the places in a single pass, so a "%1" inside
        // a name stays plain text. Escaping keeps characters such as "<" and "&" from being read
        // as markup.
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td></tr>")
                    .arg(u.kod.trimmed().toHtmlEscaped(), u.imie.trimmed().toHtmlEscaped(),
                         u.nazwisko.trimmed().toHtmlEscaped(), u.accMod.trimmed().toHtmlEscaped(),
                         u.folder.trimmed().toHtmlEscaped());
    }
    html += QStringLiteral("</table>");
    // The document lays the table out for the printer's page and breaks it over as many pages as
    // it needs.
    QTextDocument doc;
    doc.setHtml(html);
    doc.print(&printer);
}

void SYS_KODY(const QString& text)
{
    const QString sysDir = shell_vars::text(QStringLiteral("sys_dir"));
    const QString data = dataFolder();
    const QString folder = data.isEmpty() ? QStringLiteral(".") : data;
    // The check comes before the window is built, so a missing table brings a message instead of a
    // prompt that closes by itself. An empty data folder means the current one.
    if (!QFileInfo(findFile(folder, QStringLiteral("KODY.DBF"))).isFile()) {
        dialogs().message(QStringLiteral("Skorzystaj z opcji 'weryfikacja struktur', baza danych "
                                         "nie została zbudowana..."),
                          QStringLiteral("Folder roboczy: ") + sysDir, 0, 5000);
        return;
    }
    // The window lives on the stack: exec() holds it until it closes, and its controls and user
    // list are destroyed on return.
    get_users window(text);
    window.exec();
}

void show_user_list()
{
    // No text is passed, so the caption ends after its fixed words and the printout takes the
    // system's name from glob_sys.
    SYS_KODY();
}

} // namespace zep
