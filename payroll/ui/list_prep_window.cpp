/*
 * Fills and reads the payroll run's entry window and starts the run. Values travel through a
 * ListForm: setForm writes one into the fields, form reads them back, and calculate hands the
 * result to calculateList together with the new-list flag, the active year and the hooks. The
 * hooks let the run open the sets and rebuild day totals without knowing the window, and calculate
 * adds a progress hook for the duration of one call. The template pickers return their choice
 * through the shared variable glob_kod, so it has to be cleared before each picker opens.
 */
#include "payroll/ui/list_prep_window.h"

#include "payroll/ui/definition_windows.h"
#include "payroll/ui/get_sz.h"
#include "personnel/ui/rebuild_progress.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/pubvars.h"
#include "shell/open_all.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <tuple>

namespace zep::payroll {

namespace {

// An empty mask means no validator and a width of 0 means no upper limit, as the name field uses
// both. The validator matches the whole text, so masks need no anchors, and a mask has to accept
// empty text for a field that may be left blank.
QLineEdit* edit(QWidget* parent, const char* name, const QString& mask, int width)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (!mask.isEmpty())
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(mask), e));
    if (width > 0)
        e->setMaximumWidth(width);
    return e;
}

// A "?" button sits beside a narrow field in the grid, so it gets a fixed width instead of
// stretching with its column.
QPushButton* button(QWidget* parent, const QString& text, const char* name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (text == QLatin1String("?"))
        b->setFixedWidth(32);
    return b;
}

// Empty or non-numeric text gives 0, which is why 0 stands for "not filled in" throughout the
// form; setForm writes 0 back as an empty field.
int number(const QLineEdit* e) { return e->text().trimmed().toInt(); }

} // namespace

// rebuildDays keeps a reference to the session and the bare parent pointer, so both must outlive
// every copy of the returned hooks. openSets captures nothing and goes to the shared variables
// each time it is called.
RunHooks programRunHooks(store::Session& areas, QWidget* parent)
{
    RunHooks hooks;
    hooks.openSets = [](int alg, int par) { return SharedTables(pub()).open_alg(alg, par); };
    hooks.rebuildDays = [&areas, parent](int fromYear) { return check_days_shown(areas, fromYear, parent); };
    return hooks;
}

// Falls back to the current calendar year when numberOr finds no value for mm_rok.
int activeRecordsYear() { return int(numberOr(QStringLiteral("mm_rok"), QDate::currentDate().year())); }

new_list::new_list(store::Session& areas, QWidget* parent) : ZepWindow(parent), m_areas(areas)
{
    setObjectName(QStringLiteral("new_list"));
    setWindowTitle(QStringLiteral("Przygotowanie listy płac"));
    setEscClose(EscClose::Always);

    // These are the defaults; setHooks replaces the whole set, so a caller that passes its own
    // hooks must supply every one the run needs.
    m_hooks = programRunHooks(m_areas, this);

    auto* layout = new QVBoxLayout(this);
    m_newLabel = new QLabel(QStringLiteral("NOWA LISTA"), this);
    m_newLabel->setObjectName(QStringLiteral("lab_new"));
    m_newLabel->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    m_newLabel->setVisible(false);
    layout->addWidget(m_newLabel);

    auto* grid = new QGridLayout;
    m_month = edit(this, "pole_mies", QStringLiteral("\\d{0,2}"), 40);
    m_year = edit(this, "pole_rok", QStringLiteral("\\d{0,4}"), 60);
    m_symbol = edit(this, "pole_sym", QStringLiteral(".{0,4}"), 60);
    // setText emits textChanged but not textEdited, so rewriting the text here does not call this
    // handler again. It also moves the cursor to the end, hence the position is saved first and
    // restored, which keeps typing in the middle of the symbol possible.
    connect(m_symbol, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int at = m_symbol->cursorPosition();
        m_symbol->setText(t.toUpper());
        m_symbol->setCursorPosition(at);
    });
    m_name = edit(this, "pole_nazwa", QString(), 0);
    // The length limit stands in for a mask here, since any character is allowed in a name.
    m_name->setMaxLength(30);
    m_szS = edit(this, "pole_szs", QStringLiteral("\\d{0,4}"), 60);
    m_szP = edit(this, "pole_szp", QStringLiteral("\\d{0,4}"), 60);
    m_alg = edit(this, "pole_alg", QStringLiteral("\\d{0,4}"), 60);
    m_par = edit(this, "pole_par", QStringLiteral("\\d{0,4}"), 60);
    m_date = new QDateEdit(this);
    m_date->setObjectName(QStringLiteral("pole_data"));
    m_date->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    m_date->setCalendarPopup(true);

    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Lista za miesiąc"), this), row, 0);
    grid->addWidget(m_month, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("rok"), this), row, 2);
    grid->addWidget(m_year, row, 3);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("Kod listy"), this), row, 0);
    grid->addWidget(m_symbol, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("nazwa"), this), row, 2);
    grid->addWidget(m_name, row, 3, 1, 3);
    ++row;
    auto* pickS = button(this, QStringLiteral("?"), "bt_szs");
    auto* pickP = button(this, QStringLiteral("?"), "bt_szp");
    grid->addWidget(new QLabel(QStringLiteral("Szablony"), this), row, 0);
    grid->addWidget(new QLabel(QStringLiteral("składniki"), this), row, 1);
    grid->addWidget(m_szS, row, 2);
    grid->addWidget(pickS, row, 3);
    grid->addWidget(new QLabel(QStringLiteral("pracownicy"), this), row, 4);
    grid->addWidget(m_szP, row, 5);
    grid->addWidget(pickP, row, 6);
    ++row;
    auto* pickA = button(this, QStringLiteral("?"), "bt_alg");
    auto* pickR = button(this, QStringLiteral("?"), "bt_par");
    grid->addWidget(new QLabel(QStringLiteral("Definicje"), this), row, 0);
    grid->addWidget(new QLabel(QStringLiteral("algorytmy"), this), row, 1);
    grid->addWidget(m_alg, row, 2);
    grid->addWidget(pickA, row, 3);
    grid->addWidget(new QLabel(QStringLiteral("parametry"), this), row, 4);
    grid->addWidget(m_par, row, 5);
    grid->addWidget(pickR, row, 6);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("Data listy"), this), row, 0);
    grid->addWidget(m_date, row, 1, 1, 2);
    layout->addLayout(grid);

    m_person = new QLabel(this);
    m_person->setObjectName(QStringLiteral("lab_prac"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setVisible(false);
    layout->addWidget(m_person);
    layout->addWidget(m_progress);

    auto* buttons = new QHBoxLayout;
    auto* fresh = button(this, QStringLiteral("Nowa lista"), "bt_new");
    auto* zeroing = button(this, QStringLiteral("Zeruj składn.chwilowe"), "bt_zero");
    auto* individual = button(this, QStringLiteral("Definiuj skł.indywidualne"), "bt_ind");
    auto* run = button(this, QStringLiteral("Przelicz listę"), "bt_run");
    auto* end = button(this, QStringLiteral("Rezygnacja"), "bt_end");
    for (QPushButton* b : {fresh, zeroing, individual, run, end})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(fresh, &QPushButton::clicked, this, [this] { proposeNew(QDate::currentDate()); });
    connect(zeroing, &QPushButton::clicked, this, &new_list::zero);
    connect(run, &QPushButton::clicked, this, [this] { calculate(); });
    connect(end, &QPushButton::clicked, this, &new_list::reject);
    // The templates go over as the fields hold them at the moment of the click, so unsaved edits
    // in the window count.
    connect(individual, &QPushButton::clicked, this,
            [this] { open_def_ind(m_szS->text().trimmed(), m_szP->text().trimmed()); });
    // One loop wires both template buttons, each paired with its template type and the field that
    // receives the choice. The init captures copy the values, because the loop variables are gone
    // by the time a button is clicked.
    for (auto [b, type, field] : {std::tuple{pickS, TemplateType::Components, m_szS},
                                  std::tuple{pickP, TemplateType::Employees, m_szP}})
        connect(b, &QPushButton::clicked, this, [this, b = b, type = type, field = field] {
            // The picker opens below its button and leaves its choice in glob_kod.
            if (!pub().declared(QStringLiteral("glob_kod")))
                pub().declare(QStringLiteral("glob_kod"), QString());
            // Clearing first makes a picker closed without a choice distinguishable: glob_kod is
            // then still empty and the field keeps its old text. Without it, the code left by an
            // earlier picker would be written into this field.
            pub().set(QStringLiteral("glob_kod"), QString());
            const QPoint at = b->mapToGlobal(QPoint(0, b->height()));
            // The vertical position comes before the horizontal one in this call.
            get_sz picker(type, at.y(), at.x(), m_areas, this);
            picker.exec();
            const QString chosen = pub().text(QStringLiteral("glob_kod")).trimmed();
            if (!chosen.isEmpty())
                field->setText(chosen);
        });
    // Both buttons open the algorithm and parameter sets as a pair, from the numbers now in the
    // fields, and show their definition window only when open_alg succeeds. The windows take no
    // arguments, so the sets must be open before they appear.
    for (auto [b, open] : {std::pair{pickA, &open_def_alg}, std::pair{pickR, &open_def_par}})
        connect(b, &QPushButton::clicked, this, [this, open = open] {
            if (SharedTables(pub()).open_alg(number(m_alg), number(m_par)))
                open();
        });

    // Must come after every field is created, since setForm writes to all of them. The window
    // starts outside new-list mode.
    setForm(formOfCurrentList(m_areas));
}

void new_list::setHooks(RunHooks hooks) { m_hooks = std::move(hooks); }

// Reads the fields as they are, without checking them. The symbol is trimmed and upper-cased again
// because setForm can put in text that never passed through the typing handler.
ListForm new_list::form() const
{
    ListForm f;
    f.month = number(m_month);
    f.year = number(m_year);
    f.symbol = m_symbol->text().trimmed().toUpper();
    f.name = m_name->text();
    f.componentTemplate = m_szS->text().trimmed();
    f.employeeTemplate = m_szP->text().trimmed();
    f.algorithmSet = number(m_alg);
    f.parameterSet = number(m_par);
    f.listDate = m_date->date();
    return f;
}

// The reverse of form(): zeros become empty fields and the month is padded, so month 3 shows as
// "03" and number() reads it back as 3. The new-list flag is left alone, so loading a form does
// not change the mode.
void new_list::setForm(const ListForm& f)
{
    auto num = [](int n) { return n ? QString::number(n) : QString(); };
    m_month->setText(f.month ? QString::number(f.month).rightJustified(2, u'0') : QString());
    m_year->setText(num(f.year));
    m_symbol->setText(f.symbol);
    m_name->setText(f.name);
    m_szS->setText(f.componentTemplate);
    m_szP->setText(f.employeeTemplate);
    m_alg->setText(num(f.algorithmSet));
    m_par->setText(num(f.parameterSet));
    // QDateEdit ignores an invalid date and would go on showing its previous one, so today is used
    // instead.
    m_date->setDate(f.listDate.isValid() ? f.listDate : QDate::currentDate());
}

// Sets the flag that calculate passes on, so the run treats the form as a new list even if the
// user then edits the proposed values.
void new_list::proposeNew(const QDate& today)
{
    setForm(proposeNewList(m_areas, today));
    m_newMode = true;
    m_newLabel->setVisible(true);
}

// The confirmation appears only when zeroTemporary reports success.
void new_list::zero()
{
    if (zeroTemporary(m_areas))
        dialogs().message(QStringLiteral("Składniki chwilowe zostały wyzerowane..."), QStringLiteral("Już..."), 0,
                          4000);
}

RunOutcome new_list::calculate()
{
    // A copy, because the progress hook refers to the local timer; stored in m_hooks it would
    // outlive that timer.
    RunHooks hooks = m_hooks;
    QElapsedTimer shown;
    hooks.progress = [this, &shown](int done, int total, const QString& names) {
        // The bar and the name follow the run a few times a second: drawing them for every
        // employee would cost more than calculating the employee.
        if (shown.isValid() && shown.elapsed() < 40 && done < total)
            return;
        // The timer is invalid until this first start, so the first call draws at once. Later
        // calls draw when 40 ms have passed, and the call with done equal to total gets through
        // regardless, so the bar ends full.
        shown.start();
        m_progress->setVisible(true);
        // A range of 0 to 0 would turn the bar into Qt's busy indicator, so an empty run uses 1 as
        // its maximum.
        m_progress->setRange(0, std::max(total, 1));
        m_progress->setValue(done);
        m_person->setText(names);
        // Lets the window repaint while the run holds the event loop; user input stays queued, so
        // no click can start a second run from inside this one.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    setEnabled(false);
    const RunOutcome outcome =
        calculateList(m_areas, form(), m_newMode, activeRecordsYear(), QDateTime::currentDateTime(), hooks);
    setEnabled(true);
    m_progress->setVisible(false);
    m_person->clear();
    // Only a refused run keeps the window open, with its fields intact for correction; any other
    // outcome closes it as accepted.
    if (outcome != RunOutcome::Refused)
        accept();
    return outcome;
}

} // namespace zep::payroll
