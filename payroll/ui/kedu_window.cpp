/*
 * Edits the settings for the .KDU files and runs their export. The options dialog loads the plt_*
 * variables from PLATNIK.MEM, shows each in a box keyed by its variable name, and on saving puts
 * the boxes back into the variables and then into the file. The section gathers the period, report
 * identifier, file name and folder into one request and hands it to kedu_run with the same shared
 * variables the dialog edits, so saved options count from the next export on.
 */
#include "payroll/ui/kedu_window.h"

#include "payroll/kedu.h"
#include "payroll/ui/settings_file.h"
#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/table_access.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zep::payroll {

namespace {

// One labelled box: `var` is the settings variable and also the key in m_boxes, `control` the
// widget's object name, `label` its UTF-8 caption. A new entry in a table below is shown and saved
// without further code, provided its name starts with plt_, the pattern that is read and written.
struct Box {
    const char* var;
    const char* control;
    const char* label;
};

// The component numbers, in the order the window shows them.
constexpr Box kComponents[] = {
    {"plt_er", "p_er", "podstawa wymiaru składki na ubezp.emerytalne i rentowe"},
    {"plt_cw", "p_cw", "podstawa wymiaru składki na ubezp.chorobowe i wypadkowe"},
    {"plt_uz", "p_uz", "podstawa wymiaru składki na ubezp.zdrowotne"},
    {"plt_keu", "p_keu", "składka na ubezp.emerytalne finansowana przez ubezpieczonego"},
    {"plt_kru", "p_kru", "składka na ubezp.rentowe finansowana przez ubezpieczonego"},
    {"plt_kuc", "p_kuc", "składka na ubezp.chorobowe"},
    {"plt_kuz", "p_kuz", "składka na ubezp.zdrowotne"},
    {"plt_kep", "p_kep", "składka na ubezp.emerytalne finansowana przez płatnika"},
    {"plt_krp", "p_krp", "składka na ubezp.rentowe finansowana przez płatnika"},
    {"plt_kuw", "p_kuw", "składka na ubezp.wypadkowe - procent: "},
    {"plt_kob", "p_kob", "obniżenie składek z tytułu pracowniczego progr.emerytalnego"},
    {"plt_kro", "p_kro", "zasiłek rodzinny"},
    {"plt_iro", "p_iro", "ilość osób w rodzinie"},
    {"plt_kwy", "p_kwy", "zasiłek wychowawczy"},
    {"plt_iwy", "p_iwy", "ilość osób pozosta.na wychowa."},
    {"plt_kpi", "p_kpi", "zasiłek pielęgnacyjny"},
    {"plt_ipi", "p_ipi", "ilość osób"},
    {"plt_fgs", "p_fgs", "fundusz gwarantowanych świadczeń prac."},
    {"plt_fpr", "p_fpr", "fundusz pracy"},
    {"plt_cho", "p_cho", "wynagrodzenie chorobowe < 35dni"},
    {"plt_dni", "p_dni", "dni przepracowane"},
    {"plt_chd", "p_chd", "dni niezdolności do pracy"},
    {"plt_wlc", "p_wlc", "czy właściciel"},
    {"plt_ilrn", "p_ilrn", "ilość pracowników powyżej której nie ma RNA"},
};

// These are read as text, unlike the components, so a number with leading zeros keeps them.
constexpr Box kPayer[] = {
    {"plt_skrot", "p_skrot", "skrócona nazwa podmiotu"},
    {"plt_nip", "p_nip", "numer NIP"},
    {"plt_regon", "p_regon", "numer Regon"},
    {"plt_pesel", "p_pesel", "numer Pesel"},
    {"plt_dow", "p_dow", "numer dowodu osobistego"},
    {"plt_wim", "p_wim", "imię właściciela"},
    {"plt_wnaz", "p_wnaz", "nazwisko właściciela"},
};

// Twelve significant digits with no trailing zeros: 1.67 shows as 1.67 and 12.0 as 12, which fits
// the three-character boxes.
QString numberText(double v)
{
    return QString::number(v, 'g', 12);
}

} // namespace

// The variables are restored before any box is built, because the boxes take their text from
// m_vars. Opening the dialog therefore already changes `vars`, even if it is then cancelled.
opc_kdu::opc_kdu(const QString& dataFolder, PublicVars& vars, QWidget* parent)
    : ZepWindow(parent), m_folder(dataFolder), m_vars(vars)
{
    setObjectName(QStringLiteral("opc_kdu"));
    setWindowTitle(QStringLiteral("Pliki .KDU"));
    setEscClose(EscClose::Always);

    // The file is read again at every opening, so another workstation's save is seen.
    restoreSettings(m_folder, QStringLiteral("PLATNIK.MEM"), QStringLiteral("plt_*"), m_vars);

    auto* layout = new QVBoxLayout(this);
    auto* codes = new QGroupBox(QStringLiteral("Kody składników zapisywane w plikach .KDU"), this);
    auto* grid = new QGridLayout(codes);
    // Rounded up so that an odd count still fits in two columns; the 24 entries give (24 + 1) / 2
    // = 12 rows.
    const int perColumn = (std::size(kComponents) + 1) / 2;
    int i = 0;
    for (const Box& b : kComponents) {
        auto* box = new QLineEdit(codes);
        box->setObjectName(QString::fromLatin1(b.control));
        box->setValidator(new QIntValidator(0, 999, box));
        box->setMaxLength(3);
        box->setFixedWidth(48);
        box->setText(numberText(m_vars.number(QString::fromLatin1(b.var))));
        // save walks this map, so a box left out of it would be shown but its contents never
        // stored.
        m_boxes[QString::fromLatin1(b.var)] = box;
        // Each half takes three grid columns: label, box and one spare for the rate. Entry 13
        // (plt_kwy) gets row 13 % 12 = 1 and column (13 / 12) * 3 = 3, so its box is in column 4.
        const int row = i % perColumn, col = (i / perColumn) * 3;
        grid->addWidget(new QLabel(QString::fromUtf8(b.label), codes), row, col);
        grid->addWidget(box, row, col + 1);
        // The rate belongs beside this label, which ends in "procent: ". It has its own variable,
        // plt_skw, and joins m_boxes so that save treats it like the rest.
        if (QLatin1String(b.var) == QLatin1String("plt_kuw")) {
            auto* rate = new QLineEdit(codes); // the accident insurance rate, no mask
            rate->setObjectName(QStringLiteral("p_skw"));
            rate->setFixedWidth(60);
            rate->setText(numberText(m_vars.number(QStringLiteral("plt_skw"))));
            m_boxes[QStringLiteral("plt_skw")] = rate;
            grid->addWidget(rate, row, col + 2);
        }
        ++i;
    }
    layout->addWidget(codes);

    auto* payer = new QGroupBox(QStringLiteral("Dane uzupełniające do plików .KDU"), this);
    auto* pgrid = new QGridLayout(payer);
    int row = 0;
    for (const Box& b : kPayer) {
        auto* box = new QLineEdit(payer);
        box->setObjectName(QString::fromLatin1(b.control));
        box->setText(m_vars.text(QString::fromLatin1(b.var)));
        m_boxes[QString::fromLatin1(b.var)] = box;
        // Four rows to a pair of columns: entry 6 lands in row 2, column 2. The seven entries
        // leave row 3 of the second pair free, and the birth date below is placed there by fixed
        // numbers, so an eighth entry would need that cell moved.
        pgrid->addWidget(new QLabel(QString::fromUtf8(b.label), payer), row % 4, (row / 4) * 2);
        pgrid->addWidget(box, row % 4, (row / 4) * 2 + 1);
        ++row;
    }
    auto* ur = new QLineEdit(payer);
    ur->setObjectName(QStringLiteral("p_ur"));
    ur->setPlaceholderText(QStringLiteral("rrrr.mm.dd"));
    // An unset date shows as an empty box, which save turns back into an unset date. A filled box
    // must read as yyyy.MM.dd, the form save parses.
    const QDate born = m_vars.date(QStringLiteral("plt_ur"));
    ur->setText(born.isValid() ? dtoc(born) : QString());
    m_boxes[QStringLiteral("plt_ur")] = ur;
    pgrid->addWidget(new QLabel(QStringLiteral("data urodzenia"), payer), 3, 2);
    pgrid->addWidget(ur, 3, 3);

    auto* status = new QGroupBox(QStringLiteral("status firmy"), payer);
    status->setObjectName(QStringLiteral("opc_rodz"));
    auto* sl = new QVBoxLayout(status);
    m_rodz = new QButtonGroup(status);
    const char* kinds[] = {"podmiot nie będący osobą fizyczną", "osoba fizyczna"};
    for (int k = 0; k < 2; ++k) {
        auto* rb = new QRadioButton(QString::fromUtf8(kinds[k]), status);
        rb->setObjectName(QStringLiteral("Option%1").arg(k + 1));
        // The button ids 1 and 2 are the very values kept in plt_rodz; save writes checkedId as
        // text.
        m_rodz->addButton(rb, k + 1);
        sl->addWidget(rb);
    }
    // Anything but "2", an empty setting included, selects the first kind, so one button is
    // checked from the start.
    const int kind = m_vars.text(QStringLiteral("plt_rodz")).trimmed() == QLatin1String("2") ? 2 : 1;
    m_rodz->button(kind)->setChecked(true);
    pgrid->addWidget(status, 4, 0, 1, 2);

    auto* zpc = new QLineEdit(payer);
    zpc->setObjectName(QStringLiteral("p_zpc"));
    zpc->setMaxLength(1);
    zpc->setValidator(new QIntValidator(0, 9, zpc));
    zpc->setFixedWidth(30);
    zpc->setText(numberText(m_vars.number(QStringLiteral("plt_zpc"))));
    m_boxes[QStringLiteral("plt_zpc")] = zpc;
    auto* zl = new QHBoxLayout;
    zl->addWidget(new QLabel(QStringLiteral("zakład pracy chronionej"), payer));
    zl->addWidget(zpc);
    zl->addWidget(new QLabel(QStringLiteral("(0, 1, 2 lub 3)"), payer));
    zl->addStretch(1);
    pgrid->addLayout(zl, 4, 2, 1, 2);
    layout->addWidget(payer);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* saveButton = new QPushButton(QStringLiteral("Zapisz"), this);
    saveButton->setObjectName(QStringLiteral("bt_zapisz"));
    auto* cancel = new QPushButton(QStringLiteral("Zrezygnuj"), this);
    cancel->setObjectName(QStringLiteral("bt_end"));
    buttons->addWidget(saveButton);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(saveButton, &QPushButton::clicked, this, &opc_kdu::save);
    connect(cancel, &QPushButton::clicked, this, &opc_kdu::reject);
}

// Checks the birth date before touching any variable, so a refused date leaves m_vars as they were
// and the dialog open for correction. Then it moves all the boxes into m_vars and writes the file.
void opc_kdu::save()
{
    const QString born = m_boxes[QStringLiteral("plt_ur")]->text().trimmed();
    QDate bornDate;
    if (!born.isEmpty()) {
        // The form is strict: "1970.02.30" and "1970-02-03" both give an invalid date and the
        // message, while "1970.02.03" passes.
        bornDate = QDate::fromString(born, QStringLiteral("yyyy.MM.dd"));
        if (!bornDate.isValid()) {
            dialogs().message(QStringLiteral("Niepoprawna data urodzenia: ") + born,
                              QStringLiteral("Nic z tego..."), 48);
            return;
        }
    }
    for (const auto& [var, box] : m_boxes) {
        // Skipped because the loop stores numbers and text only; the date is set below from the
        // value already parsed.
        if (var == QLatin1String("plt_ur"))
            continue;
        // The kind comes from the value the variable holds now, not from the box, so saving does
        // not change a number into text. With "007" in the box, a numeric variable receives 7 and
        // a text one keeps "007".
        if (typeOf(m_vars.value(var)) == PubType::Number)
            m_vars.set(var, vals(box->text()));
        else
            m_vars.set(var, box->text());
    }
    m_vars.set(QStringLiteral("plt_ur"), bornDate);
    m_vars.set(QStringLiteral("plt_rodz"), QString::number(m_rodz->checkedId()));
    // The dialog closes only when the file was written. Otherwise it stays open with the entries
    // in place, though m_vars already hold the new values.
    if (saveSettings(m_folder, QStringLiteral("PLATNIK.MEM"), QStringLiteral("plt_*"), m_vars))
        accept();
}

// ---- The section ----

KeduSection::KeduSection(const QString& dataFolder, const QDate& today, QWidget* parent)
    : QGroupBox(QStringLiteral("Pliki .KDU"), parent), m_folder(dataFolder)
{
    setObjectName(QStringLiteral("kedu_section"));
    const KeduRunRequest start = keduDefaults(today);
    auto* layout = new QGridLayout(this);

    auto* lists = new QGroupBox(QStringLiteral("Uwzględnij listy"), this);
    lists->setObjectName(QStringLiteral("opc_list"));
    auto* ll = new QHBoxLayout(lists);
    m_lists = new QButtonGroup(lists);
    const char* names[] = {"Wszystkie", "Zamknięte", "Otwarte"};
    for (int k = 0; k < 3; ++k) {
        auto* rb = new QRadioButton(QString::fromUtf8(names[k]), lists);
        rb->setObjectName(QStringLiteral("Option%1").arg(k + 1));
        // The ids run from 1 to 3, and exportFile uses them as an index into its letters, so the
        // order of the names here and of the letters there must agree.
        m_lists->addButton(rb, k + 1);
        ll->addWidget(rb);
    }
    m_lists->button(1)->setChecked(true);
    layout->addWidget(lists, 0, 0, 1, 4);

    // The range is set before the value because QSpinBox clamps to the range in force: with its
    // default limit of 99, a year such as 2024 would become 99.
    auto spin = [this](const char* name, int lo, int hi, int value) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(lo, hi);
        s->setValue(value);
        return s;
    };
    m_p_m = spin("p_m", 1, 12, start.month);
    m_p_r = spin("p_r", 1900, 9999, start.year);
    auto* month = new QHBoxLayout;
    month->addWidget(m_p_m);
    month->addWidget(new QLabel(QStringLiteral("/"), this));
    month->addWidget(m_p_r);
    month->addStretch(1);
    layout->addWidget(new QLabel(QStringLiteral("Listy płac za miesiąc"), this), 1, 0);
    layout->addLayout(month, 1, 1, 1, 3);

    m_i_n = spin("i_n", 0, 99, start.idNumber);
    m_i_m = spin("i_m", 0, 99, start.idMonth);
    m_i_r = spin("i_r", 0, 9999, start.idYear);
    m_i_d = new QDateEdit(start.reportDate, this);
    m_i_d->setObjectName(QStringLiteral("i_d"));
    m_i_d->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    m_i_d->setCalendarPopup(true);
    auto* ident = new QHBoxLayout;
    ident->addWidget(m_i_n);
    ident->addWidget(new QLabel(QStringLiteral("/"), this));
    ident->addWidget(m_i_m);
    ident->addWidget(new QLabel(QStringLiteral("/"), this));
    ident->addWidget(m_i_r);
    ident->addWidget(m_i_d);
    ident->addStretch(1);
    layout->addWidget(new QLabel(QStringLiteral("Identyfikator raportu"), this), 2, 0);
    layout->addLayout(ident, 2, 1, 1, 3);

    m_plk = new QLineEdit(start.fileName, this);
    m_plk->setObjectName(QStringLiteral("plk_kdu"));
    auto* name = new QHBoxLayout;
    name->addWidget(m_plk);
    name->addWidget(new QLabel(QStringLiteral(".KDU"), this));
    layout->addWidget(new QLabel(QStringLiteral("Nazwa pliku"), this), 3, 0);
    layout->addLayout(name, 3, 1, 1, 3);

    m_pth = new QLineEdit(start.folder, this);
    m_pth->setObjectName(QStringLiteral("pth_kdu"));
    m_pth->setMinimumWidth(260);
    layout->addWidget(new QLabel(QStringLiteral("Folder"), this), 4, 0);
    layout->addWidget(m_pth, 4, 1, 1, 3);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pb_kdu"));
    // A range of 0 to 1 at value 0 draws an empty bar; a range of 0 to 0 would show Qt's moving
    // busy bar.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    layout->addWidget(m_progress, 5, 0, 1, 2);

    auto* options = new QPushButton(QStringLiteral("opcje"), this);
    options->setObjectName(QStringLiteral("Command8"));
    auto* run = new QPushButton(QStringLiteral("eksportuj"), this);
    run->setObjectName(QStringLiteral("Command9"));
    layout->addWidget(options, 5, 2);
    layout->addWidget(run, 5, 3);
    connect(options, &QPushButton::clicked, this, &KeduSection::openOptions);
    connect(run, &QPushButton::clicked, this, &KeduSection::exportFile);
}

// Works on pub(), the variables exportFile also passes on. The dialog is modal, so no export can
// be started from this section while it is open.
void KeduSection::openOptions()
{
    opc_kdu window(m_folder, pub(), this);
    window.exec();
}

// Copies the form into a request before the run starts, so the run works from the values as they
// stood at the click.
void KeduSection::exportFile()
{
    KeduRunRequest r;
    r.month = m_p_m->value();
    r.year = m_p_r->value();
    static const char* letters[] = {"W", "W", "Z", "O"};
    // Ids 1, 2 and 3 give "W", "Z" and "O". With nothing checked checkedId is -1, which max raises
    // to 0, and the spare first entry gives "W" as well.
    r.lists = QString::fromLatin1(letters[std::max(0, m_lists->checkedId())]);
    r.idNumber = m_i_n->value();
    r.idMonth = m_i_m->value();
    r.idYear = m_i_r->value();
    r.reportDate = m_i_d->date();
    r.fileName = m_plk->text();
    r.folder = m_pth->text();

    KeduRunHooks hooks;
    // The range is set at each report because the total becomes known only through the hook.
    hooks.progress = [this](int done, int total) {
        m_progress->setRange(0, total);
        m_progress->setValue(done);
        // The export runs in the interface thread, so the bar repaints only if events are handled
        // here. User input is held back, otherwise a second click on the export button could start
        // another run inside this one.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    kedu_run(workAreas(), r, m_folder, pub(), hooks);
}

} // namespace zep::payroll
