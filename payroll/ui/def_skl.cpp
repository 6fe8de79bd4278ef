/*
 * Lists the records of SKL in a grid and edits the current one in a panel beneath. Selecting a row
 * runs showCurrent, which moves the session's SKL cursor to that record, reads it into a
 * ComponentPanel and fills the widgets from it. save goes the other way: panel() gathers the
 * widgets into a ComponentPanel, saveComponent writes it, and the grid is read again and put back
 * on the record. Entries not yet saved are overwritten when another row is selected. m_shown holds
 * the number of the component in the panel, -1 until one is loaded.
 */
#include "payroll/ui/def_skl.h"

#include "payroll/ui/grid_columns.h"
#include "shared/ui/cursor_grid_model.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace zep::payroll {

namespace {

// Builds a field that turns typed text into capitals. textEdited is not raised by setText, so the
// handler does not call itself, and texts filled in by showCurrent stay as stored. setText moves
// the caret to the end, so its place is put back: typing b between A and C leaves ABC with the
// caret before C.
QLineEdit* capitals(QWidget* parent, const char* name, int length)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(length);
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        const int at = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(at);
    });
    return e;
}

} // namespace

def_skl::def_skl(store::Session& session, QWidget* parent) : ZepWindow(parent), m_session(session)
{
    setWindowTitle(QStringLiteral("Składniki płacowe"));
    store::Cursor* skl = m_session.cursor("SKL");
    std::vector<GridColumn> columns = {
        numberColumn("Pozycja", "POZYCJA", 3),  textColumn("Kod", "KOD"),         textColumn("Opis", "OPIS"),
        textColumn("Nazwa", "NAZWA"),           textColumn("Rdz.", "RODZAJ"),     textColumn("Typ", "TYP_ALG"),
        numberColumn("Num.", "NR_ALG", 3),      numberColumn("Kwota", "KWOTA", 12, 2),
        textColumn("ZUS", "ZUS"),               textColumn("Pod.", "PODATEK"),    textColumn("Dn.wol.", "DNI_WOL"),
        textColumn("Rez.", "REZERW"),
        GridColumn{QStringLiteral("Konto"),
                   [](store::Cursor& c) {
                       // Joins three fields in one column: the texts 401, WN and + would read "401
                       // WN  +".
                       return fieldText(c, "KONTO") + QStringLiteral("  ") + fieldText(c, "STRONA") +
                              QStringLiteral("  ") + fieldText(c, "ZNAK");
                   }},
        textColumn("Konto przec.", "KONTO_2"),  textColumn("Jedn.", "JEDNOSTKA"), textColumn("Drk.", "WYDRUK"),
        textColumn("Wyn.", "WYNIK"),            textColumn("Wypl.", "WYPLATA"),   textColumn("Kd.ZUS", "KOD_ZUS"),
        textColumn("Zer.", "ZEROWANY")};
    // With SKL not open the model gets no table; showCurrent then returns early, m_shown stays -1
    // and save does nothing.
    m_model = new CursorGridModel(skl ? skl->sharedTable() : nullptr, 1, std::move(columns), this);
    m_grid = rowGrid(this, "grid_skl", m_model);
    m_grid->resizeColumnsToContents();
    m_grid->setMinimumHeight(260);

    m_poz = new QLabel(this);
    m_poz->setObjectName(QStringLiteral("lb_poz"));
    m_kod = capitals(this, "pole_kod", 6);
    m_nazwa = capitals(this, "pole_nazwa", 40);
    m_opis = capitals(this, "pole_opis", 40);

    auto* kind = new QButtonGroup(this);
    m_stale = new QRadioButton(QStringLiteral("stały (kwota)"), this);
    m_stale->setObjectName(QStringLiteral("op_stale"));
    m_obl = new QRadioButton(QStringLiteral("obliczalny"), this);
    m_obl->setObjectName(QStringLiteral("op_obl"));
    m_ind = new QRadioButton(QStringLiteral("definiowalny indywidualnie"), this);
    m_ind->setObjectName(QStringLiteral("op_ind"));
    for (QRadioButton* b : {m_stale, m_obl, m_ind}) {
        kind->addButton(b);
        // toggled is raised by the button switched off as well as by the one switched on, so
        // showKind runs twice per change and reads the states afresh. It uses both panels, which
        // are created further down, so no button may be checked before that.
        connect(b, &QRadioButton::toggled, this, &def_skl::showKind);
    }

    m_oblPanel = new QWidget(this);
    auto* obl = new QHBoxLayout(m_oblPanel);
    obl->setContentsMargins(0, 0, 0, 0);
    m_typGroup = new QButtonGroup(this);
    m_alg = new QRadioButton(QStringLiteral("wg algorytmu"), m_oblPanel);
    m_alg->setObjectName(QStringLiteral("op_alg"));
    m_par = new QRadioButton(QStringLiteral("wg parametru"), m_oblPanel);
    m_par->setObjectName(QStringLiteral("op_par"));
    m_typGroup->addButton(m_alg);
    m_typGroup->addButton(m_par);
    m_nr = new QSpinBox(m_oblPanel);
    m_nr->setObjectName(QStringLiteral("pole_nr"));
    // A spin box forces a value into its range, and save stores what the box holds, so this range
    // and that of m_kwota must cover the values SKL carries.
    m_nr->setRange(0, 999);
    obl->addWidget(m_alg);
    obl->addWidget(m_par);
    obl->addWidget(m_nr);
    obl->addStretch();

    m_kwotaPanel = new QWidget(this);
    auto* kw = new QHBoxLayout(m_kwotaPanel);
    kw->setContentsMargins(0, 0, 0, 0);
    m_kwota = new QDoubleSpinBox(m_kwotaPanel);
    m_kwota->setObjectName(QStringLiteral("pole_kwota"));
    m_kwota->setRange(0, 99999999.99);
    m_kwota->setDecimals(2);
    kw->addWidget(new QLabel(QStringLiteral("Kwota"), m_kwotaPanel));
    kw->addWidget(m_kwota);
    kw->addStretch();

    auto box = [this](const char* name, const QString& caption) {
        auto* c = new QCheckBox(caption, this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    m_zus = box("ch_zus", QStringLiteral("podlega ZUS"));
    m_pod = box("ch_pod", QStringLiteral("podlega opodatkowaniu"));
    m_drk = box("ch_drk", QStringLiteral("drukowany na liście szczegółowej"));
    m_wyn = box("ch_wyn", QStringLiteral("jako wynik"));
    m_wyp = box("ch_wyp", QStringLiteral("składnik typu 'wypłata'"));
    m_zer = box("ch_zer", QStringLiteral("zerowany z nowym miesiącem"));
    m_kodZus = capitals(this, "pole_kodzus", 2);
    m_jedn = capitals(this, "pole_jedn", 2);
    m_konto = capitals(this, "pole_konto", 15);
    m_strona = capitals(this, "pole_strona", 2);
    m_znak = capitals(this, "pole_znak", 1);
    m_konto2 = capitals(this, "pole_konto2", 15);

    auto* form = new QGridLayout;
    form->addWidget(m_poz, 0, 0);
    form->addWidget(new QLabel(QStringLiteral("Kod"), this), 0, 1);
    form->addWidget(m_kod, 0, 2);
    form->addWidget(new QLabel(QStringLiteral("Nazwa"), this), 0, 3);
    form->addWidget(m_nazwa, 0, 4);
    form->addWidget(new QLabel(QStringLiteral("Opis"), this), 1, 1);
    form->addWidget(m_opis, 1, 2, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("Rodzaj"), this), 2, 1);
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(m_stale);
    kinds->addWidget(m_obl);
    kinds->addWidget(m_ind);
    kinds->addStretch();
    form->addLayout(kinds, 2, 2, 1, 3);
    // The panels have rows of their own, but showKind leaves at most one visible, and neither for
    // the individual kind.
    form->addWidget(m_oblPanel, 3, 2, 1, 3);
    form->addWidget(m_kwotaPanel, 4, 2, 1, 3);
    auto* flags = new QGridLayout;
    flags->addWidget(m_zus, 0, 0);
    flags->addWidget(m_pod, 0, 1);
    flags->addWidget(m_drk, 0, 2);
    flags->addWidget(m_wyn, 1, 0);
    flags->addWidget(m_wyp, 1, 1);
    flags->addWidget(m_zer, 1, 2);
    form->addLayout(flags, 5, 1, 1, 4);
    auto* codes = new QHBoxLayout;
    codes->addWidget(new QLabel(QStringLiteral("Kod ZUS"), this));
    codes->addWidget(m_kodZus);
    codes->addWidget(new QLabel(QStringLiteral("Jednostka"), this));
    codes->addWidget(m_jedn);
    codes->addWidget(new QLabel(QStringLiteral("Konto"), this));
    codes->addWidget(m_konto);
    codes->addWidget(m_strona);
    codes->addWidget(m_znak);
    codes->addWidget(new QLabel(QStringLiteral("Konto przec."), this));
    codes->addWidget(m_konto2);
    form->addLayout(codes, 6, 1, 1, 4);

    auto* save = new QPushButton(QStringLiteral("Zapisz zmiany"), this);
    save->setObjectName(QStringLiteral("bt_zapisz"));
    auto* end = new QPushButton(QStringLiteral("Rezygnacja"), this);
    end->setObjectName(QStringLiteral("bt_end"));
    connect(save, &QPushButton::clicked, this, &def_skl::save);
    connect(end, &QPushButton::clicked, this, &def_skl::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(end);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(1180, 640);

    // Both signals are needed: clicking the row that is already current raises no
    // currentRowChanged, yet reloads the panel and brings the SKL cursor back to that record if
    // another window has moved it.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &def_skl::showCurrent);
    connect(m_grid, &QTableView::clicked, this, &def_skl::showCurrent);
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
    showCurrent();
}

def_skl::~def_skl() = default;

void def_skl::showCurrent()
{
    store::Cursor* skl = m_session.cursor("SKL");
    const std::uint32_t recno = m_model->recnoAt(m_grid->currentIndex().row());
    // Without a record to show, the panel and m_shown keep their former contents.
    if (!skl || recno == 0 || !skl->go(recno))
        return;
    const ComponentPanel p = readComponent(*skl);
    m_shown = p.pozycja;
    m_poz->setText(QString::number(p.pozycja).rightJustified(3, u' '));
    m_kod->setText(p.kod);
    m_nazwa->setText(p.nazwa);
    m_opis->setText(p.opis);
    (p.kind == ComponentKind::Individual ? m_ind : p.kind == ComponentKind::Computed ? m_obl : m_stale)->setChecked(true);
    // An exclusive group refuses to uncheck its last checked button. For a component with an empty
    // typAlg both buttons have to go off, or the previous component's choice would stay checked
    // and panel() would hand it to save; hence the group is not exclusive while the two are set.
    m_typGroup->setExclusive(false);
    m_alg->setChecked(p.typAlg == QLatin1String("A"));
    m_par->setChecked(p.typAlg == QLatin1String("P"));
    m_typGroup->setExclusive(true);
    m_nr->setValue(p.nrAlg);
    m_kwota->setValue(p.kwota);
    m_zus->setChecked(p.zus);
    m_pod->setChecked(p.podatek);
    m_drk->setChecked(p.wydruk);
    m_wyn->setChecked(p.wynik);
    m_wyp->setChecked(p.wyplata);
    m_zer->setChecked(p.zerowany);
    m_kodZus->setText(p.kodZus);
    m_jedn->setText(p.jednostka);
    m_konto->setText(p.konto);
    m_strona->setText(p.strona);
    m_znak->setText(p.znak);
    m_konto2->setText(p.konto2);
    showKind();
}

// Changes visibility only: hidden widgets keep their values, and panel() reads them whatever the
// kind.
void def_skl::showKind()
{
    m_oblPanel->setVisible(m_obl->isChecked());
    m_kwotaPanel->setVisible(m_stale->isChecked());
}

// Counterpart of showCurrent: a field added to one belongs in the other too, or saving would hand
// over a default in place of the stored value. The number comes from m_shown, as the panel has no
// input for it.
ComponentPanel def_skl::panel() const
{
    ComponentPanel p;
    p.pozycja = m_shown;
    p.kod = m_kod->text();
    p.nazwa = m_nazwa->text();
    p.opis = m_opis->text();
    // With no button checked the kind is Fixed, the same fallback showCurrent uses for a kind that
    // is neither Individual nor Computed.
    p.kind = m_ind->isChecked() ? ComponentKind::Individual
             : m_obl->isChecked() ? ComponentKind::Computed
                                  : ComponentKind::Fixed;
    p.typAlg = m_par->isChecked() ? QStringLiteral("P") : m_alg->isChecked() ? QStringLiteral("A") : QString();
    p.nrAlg = m_nr->value();
    p.kwota = m_kwota->value();
    p.zus = m_zus->isChecked();
    p.podatek = m_pod->isChecked();
    p.wydruk = m_drk->isChecked();
    p.wynik = m_wyn->isChecked();
    p.wyplata = m_wyp->isChecked();
    p.zerowany = m_zer->isChecked();
    p.kodZus = m_kodZus->text();
    p.jednostka = m_jedn->text();
    p.konto = m_konto->text();
    p.strona = m_strona->text();
    p.znak = m_znak->text();
    p.konto2 = m_konto2->text();
    return p;
}

void def_skl::save()
{
    store::Cursor* skl = m_session.cursor("SKL");
    if (!skl || m_shown < 0)
        return;
    // The record number finds the component again after the refresh, when its row may be another.
    const std::uint32_t recno = skl->recno();
    // Any other result leaves the typed values in the panel for another try.
    if (saveComponent(*skl, panel()) != SaveResult::Saved)
        return;
    m_model->refresh();
    const int row = m_model->rowOf(recno);
    // Selecting the row raises currentRowChanged when the refresh dropped the current one, so the
    // panel is filled again from the stored record.
    if (row >= 0)
        m_grid->setCurrentIndex(m_model->index(row, 0));
    m_grid->setFocus();
}

} // namespace zep::payroll
