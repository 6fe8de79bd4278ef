/*
 * Three modal windows over the contract payroll lists: one holds the contracts of a single list,
 * one browses the registered lists, and one prints a person's earnings card. They take named
 * cursors from the shared session and leave selection, registration, deletion and export to helper
 * functions, so the code here mainly checks input, passes values on and reports the outcome. The
 * browser moves the list cursor to the row chosen in its grid before it opens or deletes a list,
 * and it opens a list by date and number. The single-list window copies its rows at construction;
 * later display and printing use that copy and not the table.
 */
#include "contracts/ui/um_list_windows.h"

#include "contracts/ui/date_box.h"
#include "contracts/ui/printouts.h"
#include "contracts/ui/report_output.h"
#include "contracts/ui/widgets.h"
#include "contracts/umz_records.h"
#include "personnel/fields.h"
#include "personnel/register.h"
#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/ui/cursor_grid_model.h"
#include "shared/ui/masked_entry.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace zep::contracts {

using personnel::dateOf;
using personnel::dateTimeOf;
using personnel::numberOf;

namespace {

// Gives one text for each row, in row order, so that the text at index i belongs to the contract
// at index i. When the personnel cursor is missing, empty strings are added instead, which keeps
// both lists equally long.
QStringList personsOf(store::Session& session, const std::vector<ContractRow>& rows)
{
    QStringList out;
    store::Cursor* prac = session.cursor(personnel::kPracAlias);
    for (const ContractRow& r : rows)
        out << (prac ? personText(*prac, r.kontrahent) : QString());
    return out;
}

} // namespace

// ---- um_lis_new ----

um_lis_new::um_lis_new(store::Session& session, const QString& mode, std::optional<ListId> list,
                       QWidget* parent)
    : ZepWindow(parent)
    , m_session(session)
    , m_mode(mode)
{
    setObjectName(QStringLiteral("um_lis_new"));
    setWindowTitle(QStringLiteral("..."));
    setEscClose(EscClose::Always);

    // Any mode other than kNew is treated as a registered list and needs `list`. Without it, or
    // when either cursor is missing, the rows stay empty: the window still opens, with an empty
    // grid.
    std::vector<ContractRow> rows;
    store::Cursor* umz = session.cursor(kUmzAlias);
    store::Cursor* prac = session.cursor(personnel::kPracAlias);
    if (umz && prac) {
        if (mode == kNew)
            rows = paidInFull(*umz, *prac);
        else if (list)
            rows = contractsOfList(*umz, *prac, list->dataLp, list->numer);
    }
    // The texts are built before the next statement moves `rows` into the model; built after it,
    // they would come from a moved-from vector.
    QStringList persons = personsOf(session, rows);
    m_rows.setRows(std::move(rows), std::move(persons));

    auto* grid = readOnlyGrid(this, "grd_lista");
    grid->setModel(&m_rows);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setColumnWidth(3, 220);
    grid->setMinimumSize(1000, 360);
    grid->setColumnWidth(0, 90);
    grid->setColumnWidth(2, 70);

    m_date = new DateBox(QStringLiteral("pole_data"), this);
    m_date->setDate(QDate::currentDate());
    m_register = button(this, "bt_rejestruj", QStringLiteral("Rejestruj"));
    m_print = button(this, "bt_drukuj", QStringLiteral("Drukuj"));
    auto* cancel = button(this, "bt_end", QStringLiteral("Rezygnacja"));
    // The two buttons start as opposites: a new list must be registered before it can be printed,
    // and a registered one can't be registered again. A new list without contracts offers neither.
    m_register->setEnabled(mode == kNew && m_rows.rowCount() > 0);
    m_print->setEnabled(mode != kNew);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Data listy płac:"), this));
    row->addWidget(m_date);
    row->addWidget(m_register);
    row->addWidget(m_print);
    row->addStretch(1);
    row->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid, 1);
    layout->addLayout(row);

    connect(m_register, &QPushButton::clicked, this, &um_lis_new::registerIt);
    connect(m_print, &QPushButton::clicked, this, &um_lis_new::print);
    connect(cancel, &QPushButton::clicked, this, &um_lis_new::reject);
}

void um_lis_new::registerIt()
{
    store::Cursor* umz = m_session.cursor(kUmzAlias);
    store::Cursor* uml = m_session.cursor(kUmlAlias);
    if (!umz || !uml || !datesTyped({m_date}))
        return;
    // Registration works on a copy, so the grid still shows the old rows when the outcome is
    // anything but Registered and the method returns early.
    std::vector<ContractRow> rows = m_rows.rows();
    const RegisteredList r = registerList(*umz, *uml, rows, m_date->date(), QDate::currentDate(),
                                          QDateTime::currentDateTime());
    if (r.outcome != ListOutcome::Registered)
        return;
    // The model gets the rows again as they stand after registration, and print() then reads them
    // from there. As in the constructor, the texts come first because the rows are moved away.
    QStringList persons = personsOf(m_session, rows);
    m_rows.setRows(std::move(rows), std::move(persons));
    // Switched off before the message appears, so the contracts just registered can't be sent
    // through registerList() a second time from this window. Printing opens up after the message
    // has been closed.
    m_register->setEnabled(false);
    dialogs().message(QStringLiteral("Nie zapomnij o wydruku..."), QStringLiteral("Gotowe..."), 0);
    m_print->setEnabled(true);
}

void um_lis_new::print()
{
    // Prints what the grid holds, without reading the table again. The painter captures `rows`,
    // `persons` and `title` by reference, so it must have finished before this method returns.
    const std::vector<ContractRow>& rows = m_rows.rows();
    const QStringList persons = m_rows.persons();
    const QString title = listTitle(rows);
    printReport(QStringLiteral("lista_plac"),
                [&](QPrinter& p) { paint_lista_plac(p, rows, persons, title); });
}

// ---- um_listy ----

um_listy::um_listy(store::Session& session, QWidget* parent)
    : ZepWindow(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("um_listy"));
    setWindowTitle(QStringLiteral("Listy płac"));
    setEscClose(EscClose::Always);

    // Every column is a function that works out its text from the cursor standing on the row. An
    // invalid list date gives an empty cell, and the list number is built from both NUMER and the
    // date, so that column reads two fields.
    std::vector<GridColumn> columns = {
        {QStringLiteral("Num.ewid."), [](store::Cursor& c) { return QString::number(numberOf(c, "NUM_EWID")); },
         Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("Data"), [](store::Cursor& c) {
             const QDate d = dateOf(c, "DATA_LP");
             return d.isValid() ? dtoc(d) : QString();
         }},
        {QStringLiteral("Num.listy"),
         [](store::Cursor& c) { return listNumberText(int(numberOf(c, "NUMER")), dateOf(c, "DATA_LP")); }},
        {QStringLiteral("Data rej."),
         [](store::Cursor& c) { return personnel::dateTimeText(dateTimeOf(c, "TIME_REJ")); }},
    };
    store::Cursor* lists = uml();
    // With no list cursor the model gets a null table, so the window can still be built; current()
    // and remove() then stop on the missing cursor.
    m_model = std::make_unique<CursorGridModel>(lists ? lists->sharedTable() : nullptr, 0, columns);
    m_grid = readOnlyGrid(this, "grd_listy");
    m_grid->setModel(m_model.get());
    m_model->attach(m_grid);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setMinimumSize(520, 300);
    // Making the first row current lets "Pokaż listę" and "Usuń listę" work without a click first.
    // In an empty grid there is no current index, and current() returns false.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));

    auto* showList = button(this, "bt_pokaz", QStringLiteral("Pokaż listę"));
    auto* removeList = button(this, "bt_usun", QStringLiteral("Usuń listę"));

    auto* exportBox = new QGroupBox(QStringLiteral("Data listy płac:"), this);
    auto* form = new QGridLayout(exportBox);
    m_from = new DateBox(QStringLiteral("pole_od"), exportBox);
    // The default period runs from 1 January of the current year up to today.
    m_from->setDate(QDate(QDate::currentDate().year(), 1, 1));
    m_to = new DateBox(QStringLiteral("pole_do"), exportBox);
    m_to->setDate(QDate::currentDate());
    m_folder = new QLineEdit(QStringLiteral("c:\\dane"), exportBox);
    m_folder->setObjectName(QStringLiteral("pole_katalog"));
    form->addWidget(new QLabel(QStringLiteral("od:"), exportBox), 0, 0);
    form->addWidget(m_from, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("do:"), exportBox), 0, 2);
    form->addWidget(m_to, 0, 3);
    form->addWidget(new QLabel(QStringLiteral("katalog:"), exportBox), 1, 0);
    form->addWidget(m_folder, 1, 1, 1, 3);
    // Radio buttons under one parent exclude one another unless they are grouped. The separate
    // groups let the choice of amount and the choice of file each keep a checked button.
    auto* amounts = new QButtonGroup(exportBox);
    int col = 0;
    // The type of the first pair sets the type for the others. `col` serves both as the grid
    // column and as the test that checks the first button.
    for (auto [name, caption] : {std::pair{"op_wyplata", "kwota wypłaty"}, {"op_brutto", "kwota brutto"},
                                 {"op_podatek", "podatek"}}) {
        auto* r = new QRadioButton(QString::fromUtf8(caption), exportBox);
        r->setObjectName(QString::fromLatin1(name));
        r->setChecked(col == 0);
        amounts->addButton(r);
        form->addWidget(r, 2, col++);
    }
    auto* txt = new QRadioButton(QStringLiteral("plik TXT (YOL_DANE)"), exportBox);
    txt->setObjectName(QStringLiteral("op_txt"));
    txt->setChecked(true);
    auto* xls = new QRadioButton(QStringLiteral("plik XLS"), exportBox);
    xls->setObjectName(QStringLiteral("op_xls"));
    auto* files = new QButtonGroup(exportBox);
    files->addButton(txt);
    files->addButton(xls);
    // This has to follow the creation of all five radio buttons, because findChildren() returns
    // just those that exist by now. The fixed size stops them from stretching over their grid
    // cells.
    for (QRadioButton* r : exportBox->findChildren<QRadioButton*>())
        r->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    form->addWidget(txt, 3, 0, 1, 2);
    form->addWidget(xls, 3, 2, 1, 2);
    auto* exportButton = button(exportBox, "bt_eksport", QStringLiteral("Eksport danych"));
    form->addWidget(exportButton, 4, 0, 1, 4);
    auto* cancel = button(this, "bt_end", QStringLiteral("Rezygnacja"));

    auto* side = new QVBoxLayout;
    side->addWidget(showList);
    side->addWidget(removeList);
    side->addWidget(exportBox);
    side->addStretch(1);
    side->addWidget(cancel);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(side);

    connect(showList, &QPushButton::clicked, this, &um_listy::showList);
    connect(removeList, &QPushButton::clicked, this, &um_listy::remove);
    connect(exportButton, &QPushButton::clicked, this, &um_listy::exportData);
    connect(cancel, &QPushButton::clicked, this, &um_listy::reject);
    // Connected after the TXT button was checked, so the folder given at construction stands until
    // the user switches. Each switch, in either direction, replaces the text in the folder box.
    connect(xls, &QRadioButton::toggled, this, [this](bool on) {
        m_folder->setText(on ? QStringLiteral("c:\\raporty") : QStringLiteral("c:\\dane"));
    });
}

// Defined here because the header only forward-declares CursorGridModel, and the unique_ptr needs
// the complete type to delete it.
um_listy::~um_listy() = default;

store::Cursor* um_listy::uml() const { return m_session.cursor(kUmlAlias); }

bool um_listy::current()
{
    store::Cursor* lists = uml();
    const QModelIndex index = m_grid->currentIndex();
    // Record number 0 stands for "no row" and is rejected before go(), so with an empty grid the
    // cursor isn't moved. The eof() test also turns away a move that ended past the last record.
    const std::uint32_t recno = index.isValid() ? m_model->recnoAt(index.row()) : 0;
    return lists && recno != 0 && lists->go(recno) && !lists->eof();
}

void um_listy::showList()
{
    if (!current())
        return;
    store::Cursor* lists = uml();
    // current() has just placed the cursor on the chosen list, so its date and number can be read
    // here. They are handed over as values, and the new window finds its contracts by them.
    um_lis_new view(m_session, QStringLiteral("O"),
                    um_lis_new::ListId{dateOf(*lists, "DATA_LP"), int(numberOf(*lists, "NUMER"))}, this);
    view.exec();
}

void um_listy::remove()
{
    store::Cursor* umz = m_session.cursor(kUmzAlias);
    // The contracts cursor is tested before current() moves the list cursor, because deleteList()
    // needs both. When it returns false, the window stays open on the same list.
    if (!umz || !current())
        return;
    if (deleteList(*umz, *uml()))
        accept();
}

void um_listy::exportData()
{
    // If the date check fails, nothing is exported and the window stays open. The message appears
    // for the outcome Written alone, with the path that exportPayouts() put into `written`.
    if (!datesTyped({m_from, m_to}))
        return;
    if (store::Cursor* umz = m_session.cursor(kUmzAlias)) {
        QString written;
        if (exportPayouts(*umz, m_from->date(), m_to->date(), m_folder->text(), &written) ==
            ExportOutcome::Written)
            dialogs().message(QStringLiteral("Utworzono plik ") + QDir::toNativeSeparators(written), QStringLiteral("Gotowe..."), 0, 4000);
    }
}

// ---- um_kart ----

um_kart::um_kart(store::Session& session, int kod, QWidget* parent)
    : ZepWindow(parent)
    , m_session(session)
    , m_kod(kod)
{
    setObjectName(QStringLiteral("um_kart"));
    setWindowTitle(QStringLiteral("Karta zarobkowa"));
    setEscClose(EscClose::Always);

    // Read before the text box below is created from it, and kept because print() passes the same
    // text to the report. Without a personnel cursor it stays empty.
    if (store::Cursor* prac = session.cursor(personnel::kPracAlias))
        m_ops = cardPerson(*prac, kod);
    auto* ops = new QLineEdit(m_ops, this);
    ops->setObjectName(QStringLiteral("pole_opis"));
    ops->setReadOnly(true);
    ops->setMinimumWidth(360);
    auto* number = new QLineEdit(QString::number(kod), this);
    number->setObjectName(QStringLiteral("pole_kod"));
    number->setReadOnly(true);
    number->setAlignment(Qt::AlignRight);
    number->setMaximumWidth(90);
    m_from = new DateBox(QStringLiteral("pole_od"), this);
    m_from->setDate(QDate(QDate::currentDate().year(), 1, 1));
    m_to = new DateBox(QStringLiteral("pole_do"), this);
    m_to->setDate(QDate::currentDate());
    auto* print = button(this, "bt_drukuj", QStringLiteral("Wydrukuj"));
    auto* cancel = button(this, "bt_end", QStringLiteral("Rezygnacja"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Pracownik:"), this), 0, 0);
    grid->addWidget(ops, 0, 1, 1, 3);
    grid->addWidget(number, 0, 4);
    grid->addWidget(new QLabel(QStringLiteral("Okres od:"), this), 1, 0);
    grid->addWidget(m_from, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("do:"), this), 1, 2);
    grid->addWidget(m_to, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(print);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(print, &QPushButton::clicked, this, &um_kart::print);
    connect(cancel, &QPushButton::clicked, this, &um_kart::reject);
}

void um_kart::print()
{
    // A failed date check is the one way out that leaves the window open for another try; the
    // paths below end in accept().
    if (!datesTyped({m_from, m_to}))
        return;
    std::vector<ContractRow> rows;
    if (store::Cursor* umz = m_session.cursor(kUmzAlias))
        rows = cardContracts(*umz, m_kod, m_from->date(), m_to->date());
    // A missing contracts cursor also leads here, since the rows then stay empty.
    if (rows.empty()) {
        dialogs().message(QStringLiteral("Brak zapisów..."), QStringLiteral("Nic z tego..."), 0, 4000);
    } else {
        // The period is copied into locals that the painter captures by reference together with
        // `rows`; all of them live until printReport() returns.
        const QDate from = m_from->date();
        const QDate to = m_to->date();
        printReport(QStringLiteral("lista_zar"),
                    [&](QPrinter& p) { paint_lista_zar(p, rows, m_kod, m_ops, from, to); });
    }
    accept();
}

} // namespace zep::contracts
