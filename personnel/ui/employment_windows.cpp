/*
 * Builds two modal forms that collect the start or the end of an employment and hand it to
 * registerStart() or registerStop() on the employee table. Both constructors put their fields into
 * the grid made by employeeFrame(), whose row 0 is already taken, and finish with addButtonRow().
 * On "Rejestruj" the dates are checked with datesTyped() first, then hiring() or dismissal()
 * copies the boxes into a plain record, and the write follows. The forms write nothing before that
 * step, so closing them by "Rezygnacja" or Esc leaves the employee as he was.
 */
#include "personnel/ui/employment_windows.h"

#include "personnel/register.h"
#include "personnel/ui/boxes.h"
#include "shared/ui/masked_entry.h"
#include "personnel/ui/later.h"

#include <QButtonGroup>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zep::personnel {

namespace {

// The window's frame: modal, Esc closes it; the employee's number in a read-only box and the
// surname and first name beside it (looked up in code order, which leaves the table there on
// the employee). The boxes go into the grid it gives, the buttons below it.
QGridLayout* employeeFrame(ZepWindow* window, const QString& name, const QString& title,
                           store::Session& session, int kod)
{
    window->setObjectName(name);
    window->setWindowTitle(title);
    window->setModal(true);
    window->setEscClose(ZepWindow::EscClose::Always);
    auto* root = new QVBoxLayout(window);
    auto* grid = new QGridLayout;
    root->addLayout(grid);
    grid->addWidget(new QLabel(QStringLiteral("Pracownik"), window), 0, 0);
    QLineEdit* box = textBox(QStringLiteral("pole_kod"), 6, QStringLiteral("999999"), false, window);
    box->setText(QString::number(kod));
    // Read-only because the write uses the code given to the constructor, not the text of this
    // box.
    box->setReadOnly(true);
    auto* opis = new QLabel(window);
    opis->setObjectName(QStringLiteral("lab_opis"));
    // Without the table, or without a description for the code, the label stays empty and the
    // window still opens.
    if (store::Cursor* prac = session.cursor(kPracAlias))
        opis->setText(employeeDescription(*prac, kod).value_or(QString()));
    grid->addWidget(box, 0, 1);
    grid->addWidget(opis, 0, 2, 1, 3);
    return grid;
}

// The group is what keeps the pairs apart: radio buttons with the same parent exclude one another,
// so without groups the four options of zt_start would allow a single choice between them.
QRadioButton* option(const QString& caption, const QString& name, QButtonGroup* group, QWidget* parent)
{
    auto* b = new QRadioButton(caption, parent);
    b->setObjectName(name);
    group->addButton(b);
    return b;
}

void addButtonRow(ZepWindow* window, const QList<QPushButton*>& buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : buttons)
        row->addWidget(b);
    // The cast is unchecked: the window must have been framed by employeeFrame(), which gives it a
    // QVBoxLayout. Being appended, the row lands below the grid.
    static_cast<QVBoxLayout*>(window->layout())->addLayout(row);
}

} // namespace

// A form left as it opens gives a hiring from today, with fixedTerm false, 1/1 as the fraction of
// a post, and hourly false.
zt_start::zt_start(store::Session& session, int kod, QWidget* parent)
    : ZepWindow(parent), m_session(session), m_kod(kod)
{
    QGridLayout* grid = employeeFrame(this, QStringLiteral("zt_start"),
                                      QStringLiteral("Rejestracja początku zatrudnienia"), session, kod);

    grid->addWidget(new QLabel(QStringLiteral("Zatrudnienie w dniu"), this), 1, 0);
    m_start = dateBox(QStringLiteral("pole_data_zat"), this);
    setBoxDate(m_start, QDate::currentDate());
    grid->addWidget(m_start, 1, 1);

    grid->addWidget(new QLabel(QStringLiteral("Forma zatrudnienia"), this), 2, 0);
    auto* forms = new QButtonGroup(this);
    QRadioButton* indefinite = option(QStringLiteral("Bezterminowe"), QStringLiteral("opc_bezterminowe"), forms, this);
    // One button of the pair is enough as a member: the group is exclusive and starts with the
    // other one checked, so m_fixed unchecked means "Bezterminowe". m_hourly works the same way
    // against "Miesięczna".
    m_fixed = option(QStringLiteral("Okresowe do dnia"), QStringLiteral("opc_okresowe"), forms, this);
    indefinite->setChecked(true);
    m_end = dateBox(QStringLiteral("pole_termin_zat"), this);
    grid->addWidget(indefinite, 2, 1);
    grid->addWidget(m_fixed, 3, 1);
    grid->addWidget(m_end, 3, 2);

    grid->addWidget(new QLabel(QStringLiteral("Dział firmy"), this), 4, 0);
    m_dzial = textBox(QStringLiteral("pole_dzial"), 7, QStringLiteral(">xxx-xxx"), true, this);
    QPushButton* pickDzial = plainButton(QStringLiteral("?"), QStringLiteral("bt_pick_dzial"), this);
    grid->addWidget(m_dzial, 4, 1);
    grid->addWidget(pickDzial, 4, 2, Qt::AlignLeft);

    grid->addWidget(new QLabel(QStringLiteral("Etat"), this), 5, 0);
    auto* etat = new QHBoxLayout;
    // The fraction is held as two boxes of one digit, so three quarters of a post is typed as 3
    // and 4. Both parts travel on as text.
    m_etat1 = textBox(QStringLiteral("pole_etat_1"), 1, QStringLiteral("9"), false, this);
    m_etat2 = textBox(QStringLiteral("pole_etat_2"), 1, QStringLiteral("9"), false, this);
    m_etat1->setText(QStringLiteral("1"));
    m_etat2->setText(QStringLiteral("1"));
    etat->addWidget(m_etat1);
    etat->addWidget(new QLabel(QStringLiteral("/"), this));
    etat->addWidget(m_etat2);
    etat->addStretch(1);
    grid->addLayout(etat, 5, 1);

    grid->addWidget(new QLabel(QStringLiteral("Stawka"), this), 6, 0);
    auto* rates = new QButtonGroup(this);
    QRadioButton* monthly = option(QStringLiteral("Miesięczna"), QStringLiteral("opc_miesieczna"), rates, this);
    m_hourly = option(QStringLiteral("Godzinowa"), QStringLiteral("opc_godzinowa"), rates, this);
    monthly->setChecked(true);
    grid->addWidget(monthly, 6, 1);
    grid->addWidget(m_hourly, 6, 2);

    grid->addWidget(new QLabel(QStringLiteral("Stanowisko"), this), 7, 0);
    m_stanowisko = textBox(QStringLiteral("pole_stanowisko"), 11, QString(), false, this);
    QPushButton* pickStan = plainButton(QStringLiteral("?"), QStringLiteral("bt_pick_stanowisko"), this);
    grid->addWidget(m_stanowisko, 7, 1);
    grid->addWidget(pickStan, 7, 2, Qt::AlignLeft);

    grid->addWidget(new QLabel(QStringLiteral("Praca w warunkach szczególnych"), this), 8, 0);
    m_special = textBox(QStringLiteral("pole_p_war_szcz"), 9, QString(), false, this);
    grid->addWidget(m_special, 8, 1);

    QPushButton* save = plainButton(QStringLiteral("Rejestruj"), QStringLiteral("bt_rejestruj"), this);
    QPushButton* end = plainButton(QStringLiteral("Rezygnacja"), QStringLiteral("bt_end"), this);
    addButtonRow(this, {save, end});

    connect(pickDzial, &QPushButton::clicked, this, [this] { pick(m_dzial, true); });
    connect(pickStan, &QPushButton::clicked, this, [this] { pick(m_stanowisko, false); });
    connect(save, &QPushButton::clicked, this, &zt_start::onRegister);
    connect(end, &QPushButton::clicked, this, &zt_start::reject);
}

// Reads the boxes as they stand, without checking them; onRegister() checks the dates before it
// calls this. The end date is passed along whichever form is chosen, and fixedTerm tells which one
// it was.
Hiring zt_start::hiring() const
{
    Hiring h;
    h.start = boxDate(m_start);
    h.fixedTerm = m_fixed->isChecked();
    h.end = boxDate(m_end);
    h.dzial = boxText(m_dzial);
    h.etat1 = m_etat1->text();
    h.etat2 = m_etat2->text();
    h.hourly = m_hourly->isChecked();
    h.stanowisko = m_stanowisko->text();
    h.pWarSzcz = m_special->text();
    return h;
}

// The picker's variable is emptied before and put into the box after, so a cancelled pick
// empties the box.
void zt_start::pick(QLineEdit* box, bool department)
{
    // Tested before the variable is emptied: when no picker is set, a message is shown and the box
    // keeps its text.
    const auto& picker = department ? mainZepTargets().get_dzi : mainZepTargets().get_stn;
    if (!picker) {
        notThereYet(department ? QStringLiteral("Działy firmy") : QStringLiteral("Stanowiska"));
        return;
    }
    // The choice comes back through this public variable and not as a result, so it is read after
    // the picker has returned.
    const QString variable = department ? QStringLiteral("glob_dz") : QStringLiteral("glob_st");
    setPubVar(variable, QString());
    picker(QStringLiteral("G"));
    box->setText(pubTextOf(variable));
}

void zt_start::onRegister()
{
    // A failed check returns before the write and leaves the window open with the entries as
    // typed.
    if (!datesTyped({m_start, m_end}))
        return;
    if (store::Cursor* prac = m_session.cursor(kPracAlias))
        (void)registerStart(*prac, m_kod, hiring());
    accept();
}

zt_stop::zt_stop(store::Session& session, int kod, QWidget* parent)
    : ZepWindow(parent), m_session(session), m_kod(kod)
{
    QGridLayout* grid = employeeFrame(this, QStringLiteral("zt_stop"),
                                      QStringLiteral("Rejestracja zwolnienia z pracy"), session, kod);
    grid->addWidget(new QLabel(QStringLiteral("Zwolnienie z pracy w dniu"), this), 1, 0);
    m_date = dateBox(QStringLiteral("pole_data_zwol"), this);
    setBoxDate(m_date, QDate::currentDate());
    grid->addWidget(m_date, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Przyczyna zwolnienia"), this), 2, 0);
    m_powod = textBox(QStringLiteral("pole_powod"), 60, QString(), false, this);
    // Spans columns 1 to 4, which ends it level with the name label of the frame, placed at column
    // 2 over three columns.
    grid->addWidget(m_powod, 2, 1, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Sposób rozwiązania umowy"), this), 3, 0);
    m_sposob = textBox(QStringLiteral("pole_sposob"), 60, QString(), false, this);
    grid->addWidget(m_sposob, 3, 1, 1, 4);

    QPushButton* certificate =
        plainButton(QStringLiteral("Wydruk świadectwa pracy"), QStringLiteral("bt_swiadectwo"), this);
    QPushButton* save = plainButton(QStringLiteral("Rejestruj"), QStringLiteral("bt_rejestruj"), this);
    QPushButton* end = plainButton(QStringLiteral("Rezygnacja"), QStringLiteral("bt_end"), this);
    addButtonRow(this, {certificate, save, end});
    connect(certificate, &QPushButton::clicked, this, &zt_stop::reject);
    connect(save, &QPushButton::clicked, this, &zt_stop::onRegister);
    connect(end, &QPushButton::clicked, this, &zt_stop::reject);
}

// The values are matched by position: date, reason, way of ending. The last two are both texts, so
// swapping them would still compile and store each in the other's place.
Dismissal zt_stop::dismissal() const
{
    return Dismissal{boxDate(m_date), m_powod->text(), m_sposob->text()};
}

void zt_stop::onRegister()
{
    if (!datesTyped({m_date}))
        return;
    store::Cursor* prac = m_session.cursor(kPracAlias);
    // A dismissal dated before the hiring stays on the screen to be put right.
    if (prac && registerStop(*prac, m_kod, dismissal()) == EmploymentResult::BeforeHiring)
        return;
    // Reached by every result except BeforeHiring. With a hiring on 10 March, a dismissal dated 1
    // March returns above and the date can be corrected.
    accept();
}

} // namespace zep::personnel
