/*
 * Lets the user edit the payer's data and the box definitions for PIT-11, pick an employee and a
 * year, and print the form or a list of persons. opcje and opcje2 share one pattern: settings are
 * read from a file into the public variables, edited, and written back on save. main_p11 works on
 * the shared PRAC cursor: choosing a grid row moves it, refreshPerson reads it and sets m_period,
 * and printForm uses both. Printing goes through printOut, by default print(), which settles the
 * destination before it calls the drawing function.
 */
#include "payroll/ui/pit11_window.h"

#include "payroll/ui/grid_columns.h"
#include "payroll/ui/pit11_print.h"
#include "payroll/ui/settings_file.h"
#include "personnel/fields.h"
#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/paths.h"
#include "shared/ui/cursor_grid_model.h"
#include "shared/ui/data_text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace zep::payroll {

using personnel::numberOf;
using personnel::textOf;
using personnel::trimmedOf;

namespace {

const QString kNicZTego = QStringLiteral("Nic z tego...");
const QString kReports = QStringLiteral("c:\\raporty");

// Gives an empty text for a variable that is not defined, so the windows can fill their fields
// without checking first.
QString text(const PublicVars& vars, const QString& name)
{
    return vars.find(name) ? vars.text(name) : QString();
}

void buttonRow(QVBoxLayout* layout, QWidget* parent, const QString& save, const QString& cancel,
               const std::function<void()>& onSave, const std::function<void()>& onCancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* s = new QPushButton(save, parent);
    s->setObjectName(QStringLiteral("bt_zapisz"));
    auto* c = new QPushButton(cancel, parent);
    c->setObjectName(QStringLiteral("bt_end"));
    row->addWidget(s);
    row->addWidget(c);
    layout->addLayout(row);
    // The parent is the context of both connections, so they end with the window whose methods the
    // callbacks call.
    QObject::connect(s, &QPushButton::clicked, parent, onSave);
    QObject::connect(c, &QPushButton::clicked, parent, onCancel);
}

// Reads the record the cursor stands on, so the caller must have positioned it. A blank field
// still leaves the space between the two parts.
QString personName(store::Cursor& c)
{
    return trimmedOf(c, "IMIE") + QLatin1Char(' ') + trimmedOf(c, "NAZWISKO");
}

QString personAddress(store::Cursor& c)
{
    return trimmedOf(c, "KOD_POCZT") + QLatin1Char(' ') + trimmedOf(c, "MIASTO") + QLatin1Char(' ') +
           trimmedOf(c, "ADRES");
}

} // namespace

// ---- Payer data ----

opcje::opcje(const QString& dataFolder, PublicVars& vars, QWidget* parent)
    : ZepWindow(parent), m_folder(dataFolder), m_vars(vars)
{
    setObjectName(QStringLiteral("opcje"));
    setWindowTitle(QStringLiteral("Dane do PIT"));
    setEscClose(EscClose::Always);
    // Must come before the fields are built, since they take their starting text from these
    // variables.
    restoreSettings(m_folder, QStringLiteral("P11.MEM"), QStringLiteral("p11_*"), m_vars);

    auto* layout = new QVBoxLayout(this);
    // A group box reads an ampersand in its title as a shortcut mark, so the company's name passes
    // through noShortcut first.
    auto* frame = new QGroupBox(QStringLiteral("Dane płatnika (firmy:  ") +
                                    noShortcut(text(m_vars, QStringLiteral("line_adr1")).trimmed()) + QLatin1Char(')'),
                                this);
    frame->setObjectName(QStringLiteral("frm_platnik"));
    auto* grid = new QGridLayout(frame);
    // Caption and variable name. The name also serves as the field's object name and as its key in
    // m_boxes, which save() uses to write the value back.
    const std::pair<const char*, const char*> boxes[] = {
        {"NIP", "p11_nip"},          {"Kraj", "p11_kraj"},        {"Województwo", "p11_wojew"},
        {"Gmina", "p11_gmina"},      {"Ulica", "p11_ulica"},      {"Powiat", "p11_powiat"},
        {"Kod pocztowy", "p11_kodp"}, {"Poczta", "p11_poczta"},   {"MIasto", "p11_miasto"},
        {"Dom", "p11_dom"},          {"Lokal", "p11_lok"},        {"Osoba - imię", "p11_imie"},
        {"Nazwisko", "p11_nazwisko"}};
    int i = 0;
    for (const auto& [label, var] : boxes) {
        auto* box = new QLineEdit(text(m_vars, QString::fromLatin1(var)), frame);
        box->setObjectName(QString::fromLatin1(var));
        box->setMinimumWidth(220);
        m_boxes[QString::fromLatin1(var)] = box;
        // Seven rows to a column pair, filled downwards: entry 0 lands in row 0 at columns 0 and
        // 1, entry 7 in row 0 at columns 2 and 3.
        grid->addWidget(new QLabel(QString::fromUtf8(label), frame), i % 7, (i / 7) * 2);
        grid->addWidget(box, i % 7, (i / 7) * 2 + 1);
        ++i;
    }
    layout->addWidget(frame);
    buttonRow(layout, this, QStringLiteral("Zapisz zmiany"), QStringLiteral("Rezygnacja"), [this] { save(); },
              [this] { reject(); });
}

// Copies the fields into the variables first, because saveSettings takes its values from there.
// The window closes only if the file was written; otherwise it stays open with the entries.
void opcje::save()
{
    for (const auto& [var, box] : m_boxes)
        m_vars.set(var, box->text());
    if (saveSettings(m_folder, QStringLiteral("P11.MEM"), QStringLiteral("p11_*"), m_vars))
        accept();
}

// ---- Box definitions ----

opcje2::opcje2(const QString& dataFolder, PublicVars& vars, QWidget* parent)
    : ZepWindow(parent), m_folder(dataFolder), m_vars(vars)
{
    setObjectName(QStringLiteral("opcje2"));
    setWindowTitle(QStringLiteral("Dane do PIT"));
    setEscClose(EscClose::Always);
    restoreSettings(m_folder, QStringLiteral("P11_2.MEM"), QStringLiteral("p?\?_?"), m_vars);

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(
        QStringLiteral("Definicja pól formularza PIT (wpisz numery składników, które zostaną następnie zsumowane)"),
        this);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    auto* grid = new QGridLayout;
    const auto& boxes = pit11Boxes();
    // Rounds up, so with an odd number of boxes the left half gets the extra one: 33 boxes split
    // into 17 and 16.
    const int perColumn = static_cast<int>(boxes.size() + 1) / 2;
    for (int half = 0; half < 2; ++half)
        grid->addWidget(new QLabel(QStringLiteral("Formularz nr.14 / 15 / 17"), this), 0, half * 6);
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
        const int box = boxes[static_cast<std::size_t>(i)];
        // Each half takes six grid columns, one for the label and five for the component numbers.
        // Row 0 belongs to the captions, so the boxes start at row 1.
        const int row = 1 + i % perColumn, col = (i / perColumn) * 6;
        grid->addWidget(new QLabel(pit11BoxLabel(box), this), row, col);
        // Read from the variables restored above, so the fields show the saved definition.
        const std::array<int, 5> def = pit11Definition(box, m_vars);
        for (int k = 0; k < 5; ++k) {
            const QString name = QStringLiteral("p%1_%2").arg(box).arg(k + 1);
            auto* edit = new QLineEdit(QString::number(def[static_cast<std::size_t>(k)]), this);
            edit->setObjectName(name);
            // Limits a component number to 0 to 999, in step with the maximum length of three
            // characters.
            edit->setValidator(new QIntValidator(0, 999, edit));
            edit->setMaxLength(3);
            edit->setFixedWidth(42);
            m_boxes[name] = edit;
            grid->addWidget(edit, row, col + 1 + k);
        }
    }
    grid->setColumnMinimumWidth(6, 130);
    layout->addLayout(grid);
    buttonRow(layout, this, QStringLiteral("Zapisz"), QStringLiteral("Zrezygnuj"), [this] { save(); },
              [this] { reject(); });
}

void opcje2::save()
{
    // Stored as numbers, unlike the texts of opcje. An emptied field counts as 0, since toInt
    // gives 0 for text that is not a number.
    for (const auto& [name, edit] : m_boxes)
        m_vars.set(name, static_cast<double>(edit->text().toInt()));
    if (saveSettings(m_folder, QStringLiteral("P11_2.MEM"), QStringLiteral("p?\?_?"), m_vars))
        accept();
}

// ---- The PIT-11 window ----

main_p11::main_p11(store::Session& session, const QDate& today, QWidget* parent)
    : ZepWindow(parent), m_session(session)
{
    setObjectName(QStringLiteral("main_p11"));
    setWindowTitle(QStringLiteral("PIT 11/8B"));
    setEscClose(EscClose::Always);

    // Both steps of printing are held as replaceable functions: printForm and printList call
    // printOut, and print() asks through choosePrinter. A replacement for printOut has to call
    // `draw` before it returns, because the callers pass functions that refer to their local data.
    printOut = [this](bool choose, const std::function<void(QPrinter&)>& draw) { print(choose, draw); };
    choosePrinter = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };

    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    m_year = new QSpinBox(this);
    m_year->setObjectName(QStringLiteral("sp_rok"));
    m_year->setRange(1990, 9999);
    // Starts on the year before today's. Set while valueChanged is not yet connected, because
    // refreshPerson needs fields that are created further down.
    m_year->setValue(today.year() - 1);
    m_availability = new QLabel(this);
    m_availability->setObjectName(QStringLiteral("lbl_dost"));
    m_zep = new QLineEdit(this);
    m_zep->setObjectName(QStringLiteral("tx_zep"));
    m_zep->setReadOnly(true);
    m_zep->setMinimumWidth(200);
    top->addWidget(m_year);
    top->addWidget(m_availability);
    top->addWidget(new QLabel(QStringLiteral("ZEP"), this));
    top->addWidget(m_zep);
    top->addStretch(1);
    layout->addLayout(top);

    store::Cursor* prac = m_session.cursor("PRAC");
    // The column functions read from the cursor the model hands them, not from the shared PRAC
    // cursor.
    std::vector<GridColumn> columns = {
        {QStringLiteral("Status"), [](store::Cursor& c) { return textOf(c, "STATUS"); }},
        {QStringLiteral("Nazwa"), [](store::Cursor& c) { return trimmedOf(c, "NAZWA"); }},
        {QStringLiteral("ID."), [](store::Cursor& c) { return QString::number(numberOf(c, "KOD")); },
         Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("Imię i nazwisko"), [](store::Cursor& c) { return personName(c); }},
        {QStringLiteral("Adres"), [](store::Cursor& c) { return personAddress(c); }},
        {QStringLiteral("NIP"), [](store::Cursor& c) { return trimmedOf(c, "NIP"); }},
        {QStringLiteral("Dział"),
         [](store::Cursor& c) {
             const QString d = textOf(c, "DZIAL");
             return d == QLatin1String("?\?\?-?\?\?") ? QString() : d;
         }},
    };
    // Without a PRAC cursor the model gets no table, and the window can still be built. Otherwise
    // the grid takes over the cursor's order, which printList also follows.
    m_model = new CursorGridModel(prac ? prac->sharedTable() : nullptr, prac ? prac->order() : 0,
                                  std::move(columns), this);
    m_model->setRowRole([](store::Cursor& c, int role) -> QVariant {
        // Only the background is decided here; an empty value for other roles means this function
        // has nothing to say about them.
        if (role != Qt::BackgroundRole)
            return {};
        const QString status = trimmedOf(c, "STATUS");
        if (status == QLatin1String("AKT"))
            return QColor(205, 240, 205);
        if (status == QLatin1String("OLD"))
            return QColor(245, 205, 205);
        // Any status other than AKT or OLD, including a blank one, gets grey.
        return QColor(225, 225, 225);
    });
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grd_prac"));
    m_grid->setModel(m_model);
    m_model->attach(m_grid);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    wholeCaptions(m_grid);
    m_grid->setMinimumSize(760, 260);
    layout->addWidget(m_grid, 1);

    auto* person = new QGridLayout;
    auto ro = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        return e;
    };
    m_name = ro("tx_nazwa");
    m_address = ro("tx_adres");
    m_from = ro("tx_od");
    m_to = ro("tx_do");
    person->addWidget(new QLabel(QStringLiteral("Imię i nazwisko"), this), 0, 0);
    person->addWidget(m_name, 0, 1);
    person->addWidget(new QLabel(QStringLiteral("Adres"), this), 1, 0);
    person->addWidget(m_address, 1, 1);
    auto* period = new QHBoxLayout;
    period->addWidget(new QLabel(QStringLiteral("PIT zostanie sporządzony za okres:"), this));
    period->addWidget(new QLabel(QStringLiteral("od:"), this));
    period->addWidget(m_from);
    period->addWidget(new QLabel(QStringLiteral("do:"), this));
    period->addWidget(m_to);
    period->addStretch(1);
    person->addLayout(period, 2, 0, 1, 2);
    layout->addLayout(person);

    auto* options = new QHBoxLayout;
    auto group = [this](const char* name, const QString& title, const QStringList& items, int checked,
                        QButtonGroup*& buttons) {
        auto* box = new QGroupBox(title, this);
        box->setObjectName(QString::fromLatin1(name));
        auto* l = new QVBoxLayout(box);
        buttons = new QButtonGroup(box);
        for (int k = 0; k < items.size(); ++k) {
            auto* rb = new QRadioButton(items[k], box);
            rb->setObjectName(QStringLiteral("Option%1").arg(k + 1));
            // Ids start at 1 to match the codes in the captions, so checkedId() can go straight to
            // pit11Prepare. By default QButtonGroup would hand out negative ids.
            buttons->addButton(rb, k + 1);
            l->addWidget(rb);
        }
        // `checked` is one of these ids and must lie between 1 and the number of items, as
        // button() returns null for an unknown id.
        buttons->button(checked)->setChecked(true);
        return box;
    };
    options->addWidget(group("opc_koszt", QStringLiteral("Koszty uzysk."),
                             {QStringLiteral("1-jed.zakł."), QStringLiteral("2-wiele"), QStringLiteral("3-jed.poza"),
                              QStringLiteral("4-wiele.poza.")},
                             1, m_costs));
    options->addWidget(group("opc_pitr", QStringLiteral("PIT-R"), {QStringLiteral("1 - TAK"), QStringLiteral("2 - NIE")},
                             2, m_pitr));

    auto* print = new QVBoxLayout;
    m_duplex = new QCheckBox(QStringLiteral("duplex"), this);
    m_duplex->setObjectName(QStringLiteral("ch_duplex"));
    m_duplex->setChecked(true);
    auto* formButton = new QPushButton(QStringLiteral("Wydruk PIT-a"), this);
    formButton->setObjectName(QStringLiteral("bt_pit"));
    print->addWidget(m_duplex);
    print->addWidget(formButton);
    print->addStretch(1);
    options->addLayout(print);

    auto* list = new QVBoxLayout;
    auto* listButton = new QPushButton(QStringLiteral("Drukuj listę osób"), this);
    listButton->setObjectName(QStringLiteral("bt_lista"));
    m_all = new QCheckBox(QStringLiteral("wydrukuj całą kartotekę, również nieaktywnych"), this);
    m_all->setObjectName(QStringLiteral("ch_all"));
    m_copy = new QCheckBox(QStringLiteral("wyślij kopię w postaci pliku do:"), this);
    m_copy->setObjectName(QStringLiteral("ch_kopia"));
    m_exportFolder = new QLineEdit(kReports, this);
    m_exportFolder->setObjectName(QStringLiteral("tx_folder"));
    m_exportFolder->setReadOnly(true);
    list->addWidget(listButton);
    list->addWidget(m_all);
    list->addWidget(m_copy);
    list->addWidget(m_exportFolder);
    options->addLayout(list, 1);
    layout->addLayout(options);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto* end = new QPushButton(QStringLiteral("Koniec pracy"), this);
    end->setObjectName(QStringLiteral("bt_end"));
    bottom->addWidget(end);
    layout->addLayout(bottom);

    connect(formButton, &QPushButton::clicked, this, &main_p11::printForm);
    connect(listButton, &QPushButton::clicked, this, &main_p11::printList);
    connect(m_copy, &QCheckBox::toggled, this, &main_p11::copyToggled);
    connect(end, &QPushButton::clicked, this, &main_p11::close);
    connect(m_year, &QSpinBox::valueChanged, this, [this] { refreshPerson(); });
    // Connected only after setModel, which gives the view a new selection model; a connection made
    // earlier would stay with the old one.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { rowChanged(); });

    // The window opens on the person that is current in the shared employee table.
    // Standing after its last record, the table is shown from its first.
    if (prac && !prac->eof()) {
        // Selecting the row fires rowChanged, which moves the shared cursor to the same record. If
        // the record has no row in the grid, the selection is left alone.
        const int row = m_model->rowOf(prac->recno());
        if (row >= 0)
            m_grid->setCurrentIndex(m_model->index(row, 0));
    } else {
        m_model->goTop();
    }
    // Needed even after a selection above, because currentRowChanged does not fire when the
    // current row stays the same or none was set.
    refreshPerson();
}

main_p11::~main_p11() = default;

int main_p11::year() const
{
    return m_year->value();
}

// Runs on each activation of the window, not just the first, and then lets the base class handle
// the event as usual.
bool main_p11::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        activated();
    return ZepWindow::event(e);
}

// Rebuilds the title from the public variables and rereads the person, since variables, cursor
// position and data may have changed while another window was active.
void main_p11::activated()
{
    const PublicVars& v = pub();
    QStringList lines;
    for (int i = 1; i <= 3; ++i)
        lines << text(v, QStringLiteral("line_adr%1").arg(i)).trimmed();
    setWindowTitle(QStringLiteral("PIT 11/8B      (") + text(v, QStringLiteral("ver_nr")) + QStringLiteral(")     ") +
                   lines.join(QLatin1Char(' ')));
    refreshPerson();
}

// Carries the grid's selection over to the shared PRAC cursor. The cursor has to move before
// refreshPerson, which reads the person from it and not from the grid.
void main_p11::rowChanged()
{
    store::Cursor* prac = m_session.cursor("PRAC");
    const QModelIndex current = m_grid->currentIndex();
    if (prac && current.isValid()) {
        const std::uint32_t recno = m_model->recnoAt(current.row());
        // Record number 0 stands for no record, so the cursor then keeps its place.
        if (recno != 0)
            prac->go(recno);
    }
    refreshPerson();
}

// Brings the person fields, the availability text and m_period in line with the current PRAC
// record and the chosen year. It runs after a change of row or year and on activation, so
// printForm finds a matching period in m_period.
void main_p11::refreshPerson()
{
    m_availability->setText(QStringLiteral("Dostępność danych w roku ") + QString::number(year()).rightJustified(4, u'0'));
    store::Cursor* prac = m_session.cursor("PRAC");
    const int y = year();
    // The whole calendar year is the fallback. It holds when there is no current employee;
    // otherwise pit11Refresh supplies the period.
    m_period = {QDate(y, 1, 1), QDate(y, 12, 31)};
    bool available = false;
    if (prac && !prac->eof()) {
        m_name->setText(personName(*prac));
        m_address->setText(personAddress(*prac));
        const Pit11Availability a = pit11Refresh(m_session, static_cast<int>(numberOf(*prac, "KOD")), y);
        available = a.available;
        m_period = a.period;
    } else {
        m_name->clear();
        m_address->clear();
    }
    m_zep->setText(available ? QStringLiteral("DANE DOSTĘPNE") : QStringLiteral("brak danych w podanym roku"));
    m_from->setText(dtoc(m_period.from));
    m_to->setText(dtoc(m_period.to));
}

// Ticking the box unlocks the folder field and puts the default folder in it. Unticking locks and
// empties it, so a folder typed earlier is not kept.
void main_p11::copyToggled(bool on)
{
    m_exportFolder->setReadOnly(!on);
    m_exportFolder->setText(on ? kReports : QString());
}

// Keeps the chosen destination for the next print without a dialog. Just one of the two parts is
// filled, a printer name or a file name, and print() relies on that to tell them apart.
void main_p11::remember(const QPrinter& printer)
{
    const bool file = printer.outputFormat() == QPrinter::PdfFormat;
    m_current = {file ? QString() : printer.printerName(), file ? printer.outputFileName() : QString()};
}

// Settles where the output goes and then calls `draw`. It starts from the remembered destination,
// asks for one if `choose` is set or none is usable, and draws nothing if the user cancels. In
// that case the remembered destination stays as it was.
void main_p11::print(bool choose, const std::function<void(QPrinter&)>& draw)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    if (!m_current.file.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_current.file);
    } else if (!m_current.name.isEmpty()) {
        printer.setPrinterName(m_current.name);
    }
    // Without an installed printer QPrinter falls back to PDF output, here still lacking a file
    // name. The dialog is then needed even when the caller did not ask for it.
    const bool noPrinter = printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty();
    // Asks before replacing a remembered PDF, and only when the dialog would otherwise be skipped.
    if (!choose && !noPrinter && !m_current.file.isEmpty() && QFileInfo::exists(m_current.file)) {
        const Answer a = dialogs().message(QStringLiteral("Plik ") + QDir::toNativeSeparators(m_current.file) +
                                               QStringLiteral(" już istnieje. Zastąpić go?"),
                                           QStringLiteral("Wydruk PIT-a"), 3 + 32 + 256);
        if (a == Answer::Cancel)
            return;
        // Cancel has already returned. Yes goes on with the same file, while any other answer
        // opens the dialog to pick a different destination.
        choose = a != Answer::Yes;
    }
    if (choose || noPrinter) {
        if (!choosePrinter || !choosePrinter(printer))
            return;
        remember(printer);
    }
    draw(printer);
}

namespace {

// Says that a print could not be made, naming where it was to go.
void printed(const QPrinter& printer, bool ok)
{
    if (ok)
        return;
    // For PDF output the destination is the file, otherwise the printer's name.
    const QString where = printer.outputFormat() == QPrinter::PdfFormat
                              ? QDir::toNativeSeparators(printer.outputFileName())
                              : printer.printerName();
    dialogs().message(QStringLiteral("Wydruk nie powiódł się: nie można pisać do ") + where +
                          QStringLiteral(". Sprawdź drukarkę lub folder pliku i powtórz."),
                      QStringLiteral("Nic z tego..."), 16);
}

} // namespace

// Prints the form for the current PRAC record, with the period last set by refreshPerson and the
// ids of the two option groups as codes. The form is prepared once, so both pages come from the
// same figures even when they are separate jobs.
void main_p11::printForm()
{
    store::Cursor* prac = m_session.cursor("PRAC");
    if (!prac || prac->eof()) {
        dialogs().message(QStringLiteral("Nie mogę wydrukować, powtórz..."), QStringLiteral("Hm..."));
        return;
    }
    dialogs().wait(QStringLiteral("Czekaj, przeliczam dane do PIT-a"));
    const Pit11Form form = pit11Prepare(m_session, year(), m_period, m_costs->checkedId(), m_pitr->checkedId());
    dialogs().waitClear();
    if (m_duplex->isChecked()) {
        // One job for both pages, sent to the remembered destination without a dialog where
        // possible.
        printOut(false, [&form](QPrinter& printer) {
            // Set inside the drawing function, so it comes after any dialog and overrides the
            // duplex setting chosen there.
            printer.setDuplex(QPrinter::DuplexAuto);
            printed(printer, printPit11(printer, form));
        });
    } else {
        // Two separate jobs, each asking for the printer. `second` is captured by value, so each
        // job draws its own page.
        for (bool second : {false, true})
            printOut(true, [&form, second](QPrinter& printer) { printed(printer, printPit11Page(printer, form, second)); });
    }
    m_model->refresh();
    m_grid->setFocus();
}

// Finds the persons with PIT-11 data for the year, narrows the grid to them, collects their rows,
// exports a copy if wanted and then prints. With the whole-file box ticked the marks are still
// computed, but neither the grid nor the list is narrowed.
void main_p11::printList()
{
    const int y = year();
    PublicVars& v = pub();
    // Public variables are updated only where they exist already; this method does not create
    // glob_rr.
    if (v.find(QStringLiteral("glob_rr")))
        v.set(QStringLiteral("glob_rr"), static_cast<double>(y));
    if (v.find(QStringLiteral("p11_od"))) {
        v.set(QStringLiteral("p11_od"), QDate(y, 1, 1));
        v.set(QStringLiteral("p11_do"), QDate(y, 12, 31));
    }

    dialogs().wait(QStringLiteral("Czekaj, sprawdzam kartotekę pracowników..."));
    // Drops the filter left by an earlier run, so a run with the whole-file box ticked ends with
    // the full grid.
    m_model->setFilter(nullptr);
    m_marked = pit11Marked(m_session, y);
    dialogs().waitClear();
    const bool all = m_all->isChecked();
    if (!all) {
        // The filter stays in the model after this method returns, so it gets its own copy of the
        // set and does not depend on m_marked, which the next run replaces.
        const std::set<int> marked = m_marked;
        m_model->setFilter([marked](store::Cursor& c) { return marked.count(static_cast<int>(numberOf(c, "KOD"))) > 0; });
    }

    // The listed persons in the order of the grid.
    std::vector<std::uint32_t> records;
    std::vector<Pit11ListRow> rows;
    if (store::Cursor* prac = m_session.cursor("PRAC")) {
        // A second cursor on the same table and in the same order, so the walk does not move the
        // shared PRAC cursor away from the selected person.
        store::Cursor c(prac->sharedTable());
        c.setOrder(prac->order());
        for (bool more = static_cast<bool>(c.goTop()); more && !c.eof(); more = static_cast<bool>(c.skip())) {
            if (!all && !m_marked.count(static_cast<int>(numberOf(c, "KOD"))))
                continue;
            // Record numbers are for the export and the rows for the printout. Both are filled in
            // the same pass, so they cover the same persons in the same order.
            records.push_back(c.recno());
            rows.push_back({personName(c), personAddress(c), trimmedOf(c, "NIP")});
        }
    }

    if (m_copy->isChecked()) {
        const QString folder = m_exportFolder->text().trimmed();
        // The folder is created and checked under its local path, while the export gets it as
        // typed.
        const QString local = localPath(folder);
        if (!folder.isEmpty())
            QDir().mkpath(local);
        QString error;
        // The result of mkpath is not consulted; what counts is whether the folder is there
        // afterwards. An empty field is refused here too, and the export is tried only if both
        // checks pass. A message about the copy does not stop the printout below.
        if (folder.isEmpty() || !QFileInfo(local).isDir())
            dialogs().message(QStringLiteral("Nie mogę zapisywać w podanej lokalizacji..."), kNicZTego);
        else if (!pit11ExportList(m_session, records, folder, &error))
            dialogs().message(QStringLiteral("Nie mogę zapisywać w podanej lokalizacji...") + QLatin1Char('\n') + error,
                              kNicZTego);
    }

    // Always asks for the destination. An empty list still gives one page with the title and the
    // captions.
    printOut(true, [y, &rows](QPrinter& printer) { printed(printer, printPit11List(printer, y, rows)); });
}

} // namespace zep::payroll
