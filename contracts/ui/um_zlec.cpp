/*
 * Runs the register of contracts: a grid of records above a form that shows, enters or corrects
 * one contract and works out its amounts. `m_mode` steers everything: "S" browses, "N" enters a
 * new contract, "E" corrects the current one, and refresh() loads the form and sets the buttons to
 * match. An edit changes `m_calc`, recalc() derives `m_amounts` from it, and save() writes both.
 * The contracts cursor is shared with the grid and the child windows, so commands put its position
 * or order back after a child window has run. While code fills widgets, `m_filling` keeps their
 * signals from acting as user edits.
 */
#include "contracts/ui/um_zlec.h"

#include "contracts/person_search.h"
#include "contracts/ui/contract_rows.h"
#include "contracts/ui/date_box.h"
#include "contracts/ui/get_kli.h"
#include "contracts/ui/printouts.h"
#include "contracts/ui/rej_wypl.h"
#include "contracts/ui/report_output.h"
#include "contracts/ui/um_list_windows.h"
#include "contracts/ui/um_zlec_par.h"
#include "contracts/ui/widgets.h"
#include "contracts/um_lists.h"
#include "contracts/umz_params.h"
#include "contracts/umz_records.h"
#include "personnel/fields.h"
#include "personnel/register.h"
#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/rounding.h"
#include "shared/schema/tags.h"
#include "shared/ui/cursor_grid_model.h"
#include "shared/ui/masked_entry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace zep::contracts {

using personnel::dateOf;
using personnel::dateTimeOf;
using personnel::dateTimeText;
using personnel::numberOf;
using personnel::textOf;
using personnel::trimmedOf;

namespace {

// The index orders are looked up by tag name, so no order number is fixed here. Registration order
// is the normal one; person order is set by searchPerson() for its seek.
int byRegistration() { return schema::tagNumber("UM_ZLEC", "um_zl1"); }
int byPerson() { return schema::tagNumber("UM_ZLEC", "um_zl2"); }

QString var(const char* name)
{
    // A variable that is missing or holds something other than text gives an empty string, so
    // callers can trim and join the result without a test.
    const PubValue* v = pub().find(QString::fromLatin1(name));
    return v && std::holds_alternative<QString>(*v) ? std::get<QString>(*v) : QString();
}

// An invalid date becomes empty text, which leaves the cell blank for contracts that have no such
// date yet.
QString day(const QDate& d) { return d.isValid() ? dtoc(d) : QString(); }
QString money(double v) { return decimalText(v, 2); }

// The order must follow the Contribution values, because buildForm() takes the label by the same
// index as the rate, box and amount. Some captions occur twice, so a contribution is identified by
// its index and not by its label.
const char* const kLabels[kContributions] = {"- ubezp.emeryt.",  "- ubezp.rentow.",  "- ubezp.chorob.",
                                            "- ub.zdr.odlicz.", "- ub.zdr.nodlicz.", "- ubezp.emeryt.",
                                            "- ubezp.rentow.",  "- ubezp.wypadk.",  "- fundusz pracy",
                                            "- fun.gwar.św.pr."};

// Builds a box that shows a figure and can't be typed in or reached with Tab. The width is that of
// chars + 1 zeros in the box's own font plus 16 pixels, so chars = 5 leaves room for six digits.
QLineEdit* figure(QWidget* parent, const QString& name, int chars = 11)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignRight);
    box->setFocusPolicy(Qt::NoFocus);
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(QString(chars + 1, u'0')) + 16);
    return box;
}

// A user of `KODY` by identifier: first name and surname, empty when there is none.
QString userName(store::Session& session, const QString& kod)
{
    store::Cursor* kody = session.cursor("KODY");
    if (!kody || kod.trimmed().isEmpty())
        return QString();
    // A cursor of its own over the same table, so the search doesn't move the session's `KODY`
    // cursor. The scan runs from the top, compares trimmed identifiers and stops at the first
    // match.
    store::Cursor look(kody->sharedTable());
    for ((void)look.goTop(); !look.eof(); (void)look.skip())
        if (trimmedOf(look, "KOD") == kod.trimmed())
            return trimmedOf(look, "IMIE") + u' ' + trimmedOf(look, "NAZWISKO");
    return QString();
}

} // namespace

um_zlec::um_zlec(store::Session& session, QWidget* parent)
    : ZepWindow(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("um_zlec"));
    setWindowTitle(QStringLiteral("Ewidencja umów zleceń"));
    setEscClose(EscClose::Always);
    // Gives the calculation its rates before anything is shown. When a contract is loaded, its own
    // values replace these.
    takeSettingRates(m_calc);

    // Order and position are set before the grid is built: buildGrid() hands the current order to
    // the model, and refresh() loads the record on which the cursor stands.
    if (store::Cursor* u = umz()) {
        (void)u->setOrder(byRegistration());
        (void)u->goBottom(); // the newest registration
    }
    buildGrid();
    buildForm();
    resize(1200, 760);
    // Comes last because it writes to the widgets made by buildGrid() and buildForm().
    refresh();
}

um_zlec::~um_zlec() = default;

void um_zlec::run(store::Session& session, QWidget* parent)
{
    // The window lives on the stack and exec() blocks, so run() returns after the window has
    // closed. The handle is set before it is shown.
    um_zlec window(session, parent);
    window.setHandle(QStringLiteral("umz_obj"));
    window.exec();
}

store::Cursor* um_zlec::umz() const { return m_session.cursor(kUmzAlias); }
store::Cursor* um_zlec::prac() const { return m_session.cursor(personnel::kPracAlias); }

void um_zlec::buildGrid()
{
    // A second personnel cursor, ordered by code, serves the name column and personTyped().
    // Painting the grid seeks in it again and again, and the session's own cursor keeps its place.
    // Without personnel data it stays null and names are shown empty.
    if (store::Cursor* p = prac()) {
        m_pracLook = std::make_unique<store::Cursor>(p->sharedTable());
        (void)m_pracLook->setOrder(personnel::orderKod());
    }
    auto person = [this](store::Cursor& c) {
        return m_pracLook ? personText(*m_pracLook, int(numberOf(c, "KONTRAHENT"))) : QString();
    };
    // These helpers return a function that keeps the field name as a pointer. The names passed in
    // are string literals, so the pointer stays valid as long as the model does.
    auto dayOf = [](const char* f) {
        return [f](store::Cursor& c) { return day(dateOf(c, f)); };
    };
    auto moneyOf = [](const char* f) {
        return [f](store::Cursor& c) { return money(numberOf(c, f)); };
    };
    auto textField = [](const char* f) {
        return [f](store::Cursor& c) { return trimmedOf(c, f); };
    };
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // The positions matter: the widths set below refer to columns 3, 4 and 11 by number. The last
    // column has no caption and shows "ok" when DATA_DEK holds a valid date.
    std::vector<GridColumn> columns = {
        {QStringLiteral("Data"), dayOf("Z_DNIA")},
        {QStringLiteral("Umowa"), textField("UMOWA")},
        {QStringLiteral("Prc.ID"), [](store::Cursor& c) { return QString::number(numberOf(c, "KONTRAHENT")); }, right},
        {QStringLiteral("Prc.Nazwa"), person},
        {QStringLiteral("Stat."), textField("STATUS")},
        {QStringLiteral("Wartość"), moneyOf("WARTOSC"), right},
        {QStringLiteral("Do wyplaty"), moneyOf("WYPLATA"), right},
        {QStringLiteral("Data wypl."), dayOf("DNIA")},
        {QStringLiteral("Podst.zapl."), textField("PODSTAWA")},
        {QStringLiteral("Rdz.1"), textField("RODZAJ_Z")},
        {QStringLiteral("Rdz.2"), textField("RODZAJ_I")},
        {QString(), [](store::Cursor& c) { return dateOf(c, "DATA_DEK").isValid() ? QStringLiteral("ok") : QString(); }},
    };
    store::Cursor* u = umz();
    // The model takes its order from the cursor, so rows appear in registration order from the
    // start. With no cursor it gets a null table and order 0.
    m_model = std::make_unique<CursorGridModel>(u ? u->sharedTable() : nullptr, u ? u->order() : 0,
                                                std::move(columns));
    // Colours a whole row by its status and the amount paid. For roles other than the background
    // it returns an empty value.
    m_model->setRowRole([](store::Cursor& c, int role) -> QVariant {
        if (role != Qt::BackgroundRole)
            return {};
        return stateColour(textOf(c, "STATUS"), numberOf(c, "ZAPLACONO"), true);
    });
    m_grid = readOnlyGrid(this, "grd_umowy");
    m_grid->setModel(m_model.get());
    m_model->attach(m_grid);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->setColumnWidth(3, 200);
    m_grid->setColumnWidth(4, 40);
    m_grid->setColumnWidth(11, 30);
    m_grid->setMinimumHeight(170);
    // syncGrid() also changes the current row, and `m_filling` keeps that from coming back here.
    // Otherwise gridMoved() would reset the mode and reload the form in the middle of an update.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& index, const QModelIndex&) {
                if (!m_filling && index.isValid())
                    gridMoved(m_model->recnoAt(index.row()));
            });
    // A click on the row already current also drops an entry and shows that contract.
    connect(m_grid, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (!m_filling && index.isValid() && m_mode != QStringLiteral("S"))
            gridMoved(m_model->recnoAt(index.row()));
    });
}

void um_zlec::buildForm()
{
    auto* form = new QGroupBox(this);
    auto* g = new QGridLayout(form);
    m_numEwid = new QLabel(form);
    m_numEwid->setObjectName(QStringLiteral("pole_num_ewid"));
    m_status = new QLabel(form);
    m_status->setObjectName(QStringLiteral("pole_status"));
    m_umowa = new QLineEdit(form);
    m_umowa->setObjectName(QStringLiteral("pole_umowa"));
    m_umowa->setMaxLength(20);
    m_zDnia = new DateBox(QStringLiteral("pole_z_dnia"), form);
    m_data = new DateBox(QStringLiteral("pole_data"), form);
    m_od = new DateBox(QStringLiteral("pole_od"), form);
    m_do = new DateBox(QStringLiteral("pole_do"), form);
    m_kodNumer = new QLineEdit(form);
    m_kodNumer->setObjectName(QStringLiteral("pole_kod_numer"));
    m_kodNumer->setInputMask(QStringLiteral("999"));
    startAtFirstEmpty(m_kodNumer);
    m_kodNumer->setMaximumWidth(50);
    m_kontrahent = new QLineEdit(form);
    m_kontrahent->setObjectName(QStringLiteral("pole_kontrahent"));
    // At most six digits, the same width as the key str(kod, 6) used to look the person up.
    m_kontrahent->setValidator(new QIntValidator(0, 999999, m_kontrahent));
    m_kontrahent->setMaximumWidth(80);
    m_nazwa = new QLineEdit(form);
    m_nazwa->setObjectName(QStringLiteral("pole_nazwa"));
    m_nazwa->setReadOnly(true);
    m_nazwa->setFocusPolicy(Qt::NoFocus);
    m_pesel = new QLineEdit(form);
    m_pesel->setObjectName(QStringLiteral("pole_pesel"));
    m_pesel->setReadOnly(true);
    m_pesel->setFocusPolicy(Qt::NoFocus);
    m_pesel->setMaximumWidth(120);
    m_btPick = button(form, "bt_kli", QStringLiteral("?"));
    m_btPick->setMaximumWidth(30);
    m_kind = new QComboBox(form);
    m_kind->setObjectName(QStringLiteral("cb_rodzaj_z"));
    // The empty first item means "nothing chosen". Index 0 is also the fallback in loadCurrent()
    // when a stored code isn't in the list, so it has to stay first, here and in the class box
    // below.
    m_kind->addItem(QString(), QString());
    for (const ContractKind& k : kat_z())
        m_kind->addItem(k.code + QStringLiteral(" ") + k.name, k.code);
    m_class = new QComboBox(form);
    m_class->setObjectName(QStringLiteral("cb_rodzaj_i"));
    m_class->addItem(QString(), QString());
    for (const AccountClass& c : kat_i())
        m_class->addItem(c.code + QStringLiteral(" ") + c.name, c.code);
    m_tresc = new QPlainTextEdit(form);
    m_tresc->setObjectName(QStringLiteral("pole_tresc"));
    m_tresc->setMaximumHeight(70);
    // Limits the text to 250 characters. Setting the shortened text fires this signal again, but
    // the length is then exactly 250 and the second pass does nothing: 260 characters are cut once
    // to 250.
    connect(m_tresc, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = m_tresc->toPlainText();
        if (t.size() > 250)
            m_tresc->setPlainText(t.left(250));
    });
    m_typButton = button(form, "bt_typ", QStringLiteral("Umowa zlecenie"));

    // `r` is the current grid row and moves on with the last widget of each row, through r++ in
    // that call. A widget added after it lands in the next row.
    int r = 0;
    g->addWidget(new QLabel(QStringLiteral("Nr ewid.:"), form), r, 0);
    auto* top = new QHBoxLayout;
    top->addWidget(m_numEwid);
    top->addWidget(new QLabel(QStringLiteral("Stan:"), form));
    top->addWidget(m_status);
    top->addStretch(1);
    top->addWidget(m_typButton);
    g->addLayout(top, r++, 1, 1, 5);
    g->addWidget(new QLabel(QStringLiteral("Umowa:"), form), r, 0);
    g->addWidget(m_umowa, r, 1);
    g->addWidget(new QLabel(QStringLiteral("z dnia:"), form), r, 2);
    g->addWidget(m_zDnia, r, 3);
    g->addWidget(new QLabel(QStringLiteral("Data:"), form), r, 4);
    g->addWidget(m_data, r++, 5);
    g->addWidget(new QLabel(QStringLiteral("Termin:"), form), r, 0);
    auto* term = new QHBoxLayout;
    term->addWidget(new QLabel(QStringLiteral("od:"), form));
    term->addWidget(m_od);
    term->addWidget(new QLabel(QStringLiteral("do:"), form));
    term->addWidget(m_do);
    term->addStretch(1);
    g->addLayout(term, r, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Kod:"), form), r, 4);
    g->addWidget(m_kodNumer, r++, 5);
    g->addWidget(new QLabel(QStringLiteral("Zleceniobiorca"), form), r, 0);
    auto* person = new QHBoxLayout;
    person->addWidget(m_kontrahent);
    person->addWidget(m_btPick);
    person->addWidget(m_nazwa, 1);
    person->addWidget(m_pesel);
    g->addLayout(person, r++, 1, 1, 5);
    g->addWidget(new QLabel(QStringLiteral("Rodz.um."), form), r, 0);
    g->addWidget(m_kind, r, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Klas.księg."), form), r, 3);
    g->addWidget(m_class, r++, 4, 1, 2);
    g->addWidget(m_tresc, r++, 0, 1, 6);
    m_who = new QLabel(form);
    m_who->setObjectName(QStringLiteral("lab_who"));
    g->addWidget(m_who, r++, 0, 1, 6);

    // The amounts.
    auto* amounts = new QGroupBox(this);
    auto* a = new QGridLayout(amounts);
    a->setVerticalSpacing(2);
    r = 0;
    a->addWidget(new QLabel(QStringLiteral("Wartość brutto:"), amounts), r, 0);
    m_gross = new QLineEdit(amounts);
    m_gross->setObjectName(QStringLiteral("pole_wartosc"));
    m_gross->setAlignment(Qt::AlignRight);
    m_gross->setFixedWidth(m_gross->fontMetrics().horizontalAdvance(QStringLiteral("000000000000")) + 16);
    a->addWidget(m_gross, r++, 4);
    // One row: its label, the rate with "%", the box (when it has one) and the amount in złoty.
    auto addRow = [&](const QString& caption, QLineEdit* rateBox, QCheckBox* box, QLineEdit* amount) {
        a->addWidget(new QLabel(caption, amounts), r, 0);
        if (rateBox) {
            a->addWidget(rateBox, r, 1);
            a->addWidget(new QLabel(QStringLiteral("%"), amounts), r, 2);
        }
        if (box) {
            box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            a->addWidget(box, r, 3, Qt::AlignCenter);
        }
        a->addWidget(amount, r, 4);
        a->addWidget(new QLabel(QStringLiteral("zł"), amounts), r++, 5);
    };
    // Each contribution gets three widgets named after its lower-case field: the rate ends in
    // "_p", the check box starts with "ch_" and the amount has the plain name. All three are kept
    // at index c. The toggle handler captures c by value because the loop variable is gone when it
    // runs.
    for (int c = 0; c < kContributions; ++c) {
        const QString field = QString::fromLatin1(amountField(Contribution(c))).toLower();
        m_rates[c] = figure(amounts, QStringLiteral("pole_") + field + QStringLiteral("_p"), 5);
        m_boxes[c] = new QCheckBox(amounts);
        m_boxes[c]->setObjectName(QStringLiteral("ch_") + field);
        m_amountBoxes[c] = figure(amounts, QStringLiteral("pole_") + field);
        addRow(QString::fromUtf8(kLabels[c]), m_rates[c], m_boxes[c], m_amountBoxes[c]);
        connect(m_boxes[c], &QCheckBox::toggled, this, [this, c](bool on) { boxChanged(c, on); });
    }
    m_costPercent = figure(amounts, QStringLiteral("pole_koszt_u_p"), 5);
    m_costs = figure(amounts, QStringLiteral("pole_koszt_u"));
    addRow(QStringLiteral("- koszty uzysk."), m_costPercent, nullptr, m_costs);
    auto* options = new QHBoxLayout;
    m_costOption = new QButtonGroup(amounts);
    // The percentage itself is the button id, so costChosen() receives 20, 50 or 0 directly, and
    // button(20) finds the button with that rate.
    for (int percent : {20, 50, 0}) {
        auto* o = new QRadioButton(QString::number(percent) + u'%', amounts);
        o->setObjectName(QStringLiteral("op_%1").arg(percent));
        o->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_costOption->addButton(o, percent);
        options->addWidget(o);
        options->addStretch(1);
    }
    m_costOption->button(20)->setChecked(true);
    a->addLayout(options, r++, 0, 1, 6);
    // idClicked comes from user clicks and not from setChecked(), so loadCurrent() and
    // kindChosen() can select a button without starting a calculation.
    connect(m_costOption, &QButtonGroup::idClicked, this, &um_zlec::costChosen);
    m_taxRate = figure(amounts, QStringLiteral("pole_podatek_p"), 5);
    m_tax = figure(amounts, QStringLiteral("pole_podatek"));
    addRow(QStringLiteral("- zaliczka podat."), m_taxRate, nullptr, m_tax);
    m_payout = figure(amounts, QStringLiteral("pole_wyplata"));
    addRow(QStringLiteral("- kwota do wypłaty"), nullptr, nullptr, m_payout);

    // What was paid and the list.
    auto* paid = new QGridLayout;
    m_paid = figure(form, QStringLiteral("pole_zaplacono"));
    m_paidOn = new DateBox(QStringLiteral("pole_dnia"), form);
    m_listNumber = figure(form, QStringLiteral("pole_numer"), 8);
    m_listDate = new DateBox(QStringLiteral("pole_data_lp"), form);
    // These two dates are locked for good. setEditable() leaves them out, so they stay read-only
    // during entry too.
    for (QLineEdit* e : {static_cast<QLineEdit*>(m_paidOn), static_cast<QLineEdit*>(m_listDate)}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    paid->addWidget(new QLabel(QStringLiteral("- zapłacono:"), form), 0, 0);
    paid->addWidget(m_paid, 0, 1);
    paid->addWidget(new QLabel(QStringLiteral("dnia:"), form), 0, 2);
    paid->addWidget(m_paidOn, 0, 3);
    paid->addWidget(new QLabel(QStringLiteral("Lista płac:"), form), 1, 0);
    paid->addWidget(m_listNumber, 1, 1);
    paid->addWidget(new QLabel(QStringLiteral("z dnia:"), form), 1, 2);
    paid->addWidget(m_listDate, 1, 3);
    paid->setColumnStretch(4, 1);
    g->addLayout(paid, r++, 0, 1, 6);
    g->setRowStretch(r, 1);

    // The commands.
    m_btNew = button(this, "bt_nowa", QStringLiteral("Nowa umowa"));
    m_btCorrect = button(this, "bt_korekta", QStringLiteral("Korekta danych"));
    m_btCancel = button(this, "bt_usun", QStringLiteral("Usuń umowę"));
    m_btSave = button(this, "bt_zapisz", QStringLiteral("zapisz"));
    m_btPrint = button(this, "bt_drukuj", QStringLiteral("Drukuj umowę"));
    m_btUnpaid = button(this, "bt_niewyplacone", QStringLiteral("Umowy niewypłacone"));
    m_btPay = button(this, "bt_wyplata", QStringLiteral("Rejestruj wypłatę"));
    m_btLists = button(this, "bt_listy", QStringLiteral("Listy płac"));
    m_btNewList = button(this, "bt_nowa_lista", QStringLiteral("Nowa lista"));
    m_btCard = button(this, "bt_karta", QStringLiteral("Karta"));
    m_btParams = button(this, "bt_parametry", QStringLiteral("Parametry"));
    m_btSearch = button(this, "bt_szukaj_kli", QStringLiteral("?"));
    auto* end = button(this, "bt_end", QStringLiteral("Rezygnacja"));
    auto* commands = new QGridLayout;
    // Each button is paired with its row, and `col` counts the columns per row. Seven buttons fill
    // columns 0 to 6 of the first row and five fill 0 to 4 of the second, so the closing button at
    // column 6 stands under the last one above.
    const std::pair<QPushButton*, int> placed[] = {
        {m_btNew, 0}, {m_btCorrect, 0}, {m_btCancel, 0}, {m_btSave, 0}, {m_btPrint, 0}, {m_btUnpaid, 0},
        {m_btSearch, 0}, {m_btPay, 1}, {m_btLists, 1}, {m_btNewList, 1}, {m_btCard, 1}, {m_btParams, 1}};
    int col[2] = {0, 0};
    for (auto [b, row] : placed)
        commands->addWidget(b, row, col[row]++);
    commands->addWidget(end, 1, 6);

    auto* middle = new QHBoxLayout;
    middle->addWidget(form, 3);
    middle->addWidget(amounts, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(middle);
    layout->addLayout(commands);

    connect(m_btNew, &QPushButton::clicked, this, &um_zlec::newContract);
    connect(m_btCorrect, &QPushButton::clicked, this, &um_zlec::correct);
    connect(m_btCancel, &QPushButton::clicked, this, &um_zlec::cancelContract);
    connect(m_btSave, &QPushButton::clicked, this, &um_zlec::save);
    connect(m_btPrint, &QPushButton::clicked, this, &um_zlec::printContract);
    connect(m_btUnpaid, &QPushButton::clicked, this, &um_zlec::printUnpaid);
    connect(m_btPay, &QPushButton::clicked, this, &um_zlec::pay);
    connect(m_btLists, &QPushButton::clicked, this, [this] { openLists(false); });
    connect(m_btNewList, &QPushButton::clicked, this, [this] { openLists(true); });
    connect(m_btCard, &QPushButton::clicked, this, &um_zlec::card);
    connect(m_btParams, &QPushButton::clicked, this, &um_zlec::parameters);
    connect(m_btSearch, &QPushButton::clicked, this, &um_zlec::searchPerson);
    connect(m_btPick, &QPushButton::clicked, this, &um_zlec::pickPerson);
    connect(end, &QPushButton::clicked, this, &um_zlec::reject);
    connect(m_typButton, &QPushButton::clicked, this, &um_zlec::toggleType);
    // textEdited is sent for typing but not for setText(), so code that sets the number must fill
    // in the name itself: loadCurrent() calls personTyped(), pickPerson() writes the name
    // directly.
    connect(m_kontrahent, &QLineEdit::textEdited, this, &um_zlec::personTyped);
    connect(m_kind, &QComboBox::activated, this, &um_zlec::kindChosen);
    // Turns a typed comma into a point before calculating, so "12,5" becomes "12.5". The length
    // doesn't change, so the saved cursor position still fits, and setText() doesn't send
    // textEdited again.
    connect(m_gross, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.contains(u',')) {
            const int at = m_gross->cursorPosition();
            m_gross->setText(QString(text).replace(u',', u'.'));
            m_gross->setCursorPosition(at);
        }
        recalc();
    });
}

// ---- showing ----

void um_zlec::showRates()
{
    // The rates come from `m_calc`, the same structure that count_umz() receives, so the
    // percentages on screen are those used for the amounts.
    for (int c = 0; c < kContributions; ++c)
        m_rates[c]->setText(money(m_calc.rates[c]));
    m_taxRate->setText(money(m_calc.taxRate));
    m_costPercent->setText(money(m_calc.costPercent));
}

void um_zlec::showAmounts()
{
    // Writes the results and the rates but not the gross box, so a recalculation during typing
    // doesn't disturb what the user has entered.
    for (int c = 0; c < kContributions; ++c)
        m_amountBoxes[c]->setText(money(m_amounts.amounts[c]));
    m_costs->setText(money(m_amounts.costs));
    m_tax->setText(money(m_amounts.taxAdvance));
    m_payout->setText(money(m_amounts.payout));
    showRates();
}

void um_zlec::clearForm()
{
    // Callers must have set `m_filling`, because unchecking the boxes below sends toggled, which
    // boxChanged() would otherwise take for user edits.
    for (QLineEdit* e : {m_umowa, m_kodNumer, m_kontrahent, m_nazwa, m_pesel, m_gross, m_paid,
                         m_listNumber})
        e->clear();
    for (DateBox* d : {m_zDnia, m_data, m_od, m_do, m_paidOn, m_listDate})
        d->setDate(QDate());
    m_tresc->clear();
    m_numEwid->clear();
    m_status->clear();
    m_who->clear();
    m_kind->setCurrentIndex(0);
    m_class->setCurrentIndex(0);
    m_amounts = UmzAmounts{};
    // Of the calculation input, the marks and the gross value are reset here. The rates and the
    // cost percentage remain, and newContract() relies on that for the cost percentage.
    m_calc.due.fill(false);
    m_calc.gross = 0;
    for (QCheckBox* b : m_boxes)
        b->setChecked(false);
    showAmounts();
}

void um_zlec::loadCurrent()
{
    store::Cursor* u = umz();
    // At the end of the register, for instance after a search for a person without contracts,
    // there is no record to read, so the form is emptied.
    if (!u || u->eof()) {
        clearForm();
        return;
    }
    const ContractData d = readContract(*u);
    // The whole calculation input is replaced, rates included, so a contract is shown with the
    // values read from its record and not with the current settings. The amounts are taken as read
    // too, without calling count_umz().
    m_calc = d.calc;
    m_amounts = d.amounts;
    // Anything other than "D" counts as "Z", so toggleType() and the button caption deal with two
    // values only.
    m_typ = d.typ == QStringLiteral("D") ? d.typ : QStringLiteral("Z");
    m_numEwid->setText(QString::number(numberOf(*u, "NUM_EWID")));
    m_status->setText(trimmedOf(*u, "STATUS"));
    m_umowa->setText(trimmedOf(*u, "UMOWA"));
    m_zDnia->setDate(d.zDnia);
    m_data->setDate(d.data);
    m_od->setDate(d.dataOd);
    m_do->setDate(d.dataDo);
    m_kodNumer->setText(d.kodNumer);
    m_kontrahent->setText(QString::number(d.kontrahent));
    // Looks the name up from the number box, so it must follow the setText() above.
    personTyped();
    // findData() returns -1 for an unknown code, and max() turns that into 0, the empty item.
    m_kind->setCurrentIndex(std::max(0, m_kind->findData(d.rodzajZ)));
    m_class->setCurrentIndex(std::max(0, m_class->findData(d.rodzajI)));
    m_tresc->setPlainText(d.tresc);
    m_gross->setText(money(d.calc.gross));
    for (int c = 0; c < kContributions; ++c)
        m_boxes[c]->setChecked(d.calc.due[c]);
    // costOption() has to return 20, 50 or 0: for another id button() gives null and the call
    // would fail.
    m_costOption->button(costOption(d.calc.costPercent))->setChecked(true);
    m_paid->setText(money(numberOf(*u, "ZAPLACONO")));
    m_paidOn->setDate(dateOf(*u, "DNIA"));
    const int numer = int(numberOf(*u, "NUMER"));
    // List number 0 means the contract is on no list and is shown as an empty box.
    m_listNumber->setText(numer ? strzero(numer, 5) : QString());
    m_listDate->setDate(dateOf(*u, "DATA_LP"));
    QString who = QStringLiteral("Rejestr.: ") + userName(m_session, textOf(*u, "USER")) + u' ' +
                  dateTimeText(dateTimeOf(*u, "TIME_REJ"));
    const QString upd = trimmedOf(*u, "USER_UPD");
    const QString updName = userName(m_session, upd);
    // The correction part is added only when a correcting user is recorded and their name can be
    // found in `KODY`.
    if (!upd.isEmpty() && !updName.isEmpty())
        who += QStringLiteral(" Kor.") + updName + dateTimeText(dateTimeOf(*u, "TIME_UPD"));
    m_who->setText(who);
    showAmounts();
}

void um_zlec::setEditable(bool on)
{
    // Text and date boxes become read-only, while combo boxes, check boxes and radio buttons,
    // which have no such state, are disabled. Boxes for paid and calculated figures aren't listed,
    // because they are never opened for typing.
    for (QLineEdit* e : {m_umowa, m_kodNumer, m_kontrahent, m_gross})
        e->setReadOnly(!on);
    for (DateBox* d : {m_zDnia, m_data, m_od, m_do})
        d->setReadOnly(!on);
    m_tresc->setReadOnly(!on);
    m_kind->setEnabled(on);
    m_class->setEnabled(on);
    for (QCheckBox* b : m_boxes)
        b->setEnabled(on);
    for (QAbstractButton* b : m_costOption->buttons())
        b->setEnabled(on);
}

void um_zlec::refresh()
{
    // Filling the form checks boxes and sets texts. The flag covers the whole update and is simply
    // cleared at the end, so a caller can't count on its own flag surviving this call.
    m_filling = true;
    // A new contract has no record yet, and loading would overwrite the entry with the contract
    // under the cursor. In mode "E" the stored values are loaded, so a correction starts from what
    // is in the table.
    if (m_mode != QStringLiteral("N"))
        loadCurrent();
    m_typButton->setText(m_typ == QStringLiteral("D") ? QStringLiteral("Umowa o dzieło")
                                                      : QStringLiteral("Umowa zlecenie"));
    const bool browsing = m_mode == QStringLiteral("S");
    // Commands that need a stored contract or open another window are available while browsing
    // only; changing the type and picking a person are available during entry only.
    for (QPushButton* b : {m_btNew, m_btPrint, m_btPay, m_btLists, m_btNewList})
        b->setEnabled(browsing);
    m_typButton->setEnabled(!browsing);
    m_btPick->setEnabled(!browsing);
    store::Cursor* u = umz();
    // With no current record the state is empty, and mayCorrect() and mayOfferCancel() decide on
    // that. They also take into account whether the operator is privileged.
    const QString state = u && !u->eof() ? trimmedOf(*u, "STATUS") : QString();
    const bool privileged = privilegedOperator(var("has_status"));
    m_btCorrect->setEnabled(browsing && mayCorrect(state, privileged));
    m_btCancel->setEnabled(browsing && mayOfferCancel(state, privileged));
    setEditable(!browsing);
    // Called after the form is loaded, because it depends on the mode, the payout and the person's
    // name.
    updateSave();
    m_filling = false;
}

void um_zlec::updateSave()
{
    // Saving needs an entry in progress, a person found and a payout that isn't zero after
    // rounding: 0.004 rounds to 0.00 and keeps the button off, 0.01 turns it on.
    m_btSave->setEnabled(m_mode != QStringLiteral("S") && roundDecimal(m_amounts.payout, 2) != 0 &&
                         !m_nazwa->text().trimmed().isEmpty());
}

void um_zlec::syncGrid()
{
    store::Cursor* u = umz();
    if (!u)
        return;
    // setCurrentIndex() below sends currentRowChanged, and the flag keeps it from calling
    // gridMoved() for a move that came from the cursor.
    m_filling = true;
    // After a change of order the model has to take over the new one; otherwise it just rereads
    // its rows. In both cases record number 0 says that no record is current.
    if (m_model->order() != u->order())
        m_model->setOrder(u->order(), u->eof() ? 0 : u->recno());
    else
        m_model->refresh(u->eof() ? 0 : u->recno());
    // At the end of the table, or when the record isn't among the rows, no row is selected, so the
    // grid doesn't point at a contract the form isn't showing.
    const int row = u->eof() ? -1 : m_model->rowOf(u->recno());
    if (row >= 0) {
        m_grid->setCurrentIndex(m_model->index(row, 0));
        m_grid->scrollTo(m_model->index(row, 0));
    } else {
        m_grid->clearSelection();
    }
    m_filling = false;
}

void um_zlec::backToRegistration(std::uint32_t recno)
{
    // Used after actions that may have moved the cursor or changed its order. It returns to record
    // `recno`, or to the last registration when that is 0 or can't be reached, and then lines the
    // grid up.
    store::Cursor* u = umz();
    if (!u)
        return;
    (void)u->setOrder(byRegistration());
    if (recno == 0 || !u->go(recno))
        (void)u->goBottom();
    syncGrid();
}

// ---- commands ----

void um_zlec::gridMoved(std::uint32_t recno)
{
    // Moving to another contract ends an entry in progress: mode "S" is set and refresh() loads
    // the record, so values typed but not saved are dropped.
    store::Cursor* u = umz();
    if (!u || recno == 0)
        return;
    (void)u->go(recno);
    m_mode = QStringLiteral("S");
    refresh();
}

void um_zlec::newContract()
{
    // Guards the form while it is emptied and given its defaults. clearForm() must come first, as
    // it would wipe the values set after it.
    m_filling = true;
    const QDate today = QDate::currentDate();
    clearForm();
    m_data->setDate(today);
    m_zDnia->setDate(today);
    m_do->setDate(today);
    m_kontrahent->setText(QStringLiteral("0"));
    // Setting the text starts no calculation. It agrees with the zero gross value and zero amounts
    // that clearForm() has just left.
    m_gross->setText(money(0));
    m_paid->setText(money(0));
    m_kodNumer->setText(QStringLiteral("000"));
    m_numEwid->setText(QStringLiteral("---"));
    m_typ = QStringLiteral("Z");
    m_who->setText(QStringLiteral("Rejestruje: ") + var("has_imie").trimmed() + u' ' +
                   var("has_nazwisko").trimmed());
    takeSettingRates(m_calc); // the cost percent stays as shown
    // Set before refresh(), which in this mode leaves the form alone and just opens it for typing.
    // Saving stays off until a person is found and the payout isn't zero.
    m_mode = QStringLiteral("N");
    putVar(QStringLiteral("glob_upd"), QStringLiteral("N"));
    showAmounts();
    m_filling = false;
    refresh();
    m_umowa->setFocus();
}

void um_zlec::correct()
{
    store::Cursor* u = umz();
    if (!u || u->eof())
        return;
    // The mode has to change before refresh(), which then reloads the record and opens the fields.
    // Without a current contract the command does nothing.
    m_mode = QStringLiteral("E");
    putVar(QStringLiteral("glob_upd"), QStringLiteral("O"));
    refresh();
}

void um_zlec::save()
{
    store::Cursor* u = umz();
    if (!u || m_mode == QStringLiteral("S"))
        return;
    // All four dates must pass the check before anything is written. If it fails, the entry stays
    // open with its mode unchanged.
    if (!datesTyped({m_data, m_zDnia, m_od, m_do}))
        return;
    ContractData d;
    d.data = m_data->date();
    d.typ = m_typ;
    d.kontrahent = m_kontrahent->text().toInt();
    d.zDnia = m_zDnia->date();
    d.dataOd = m_od->date();
    d.dataDo = m_do->date();
    d.rodzajZ = m_kind->currentData().toString();
    d.rodzajI = m_class->currentData().toString();
    d.tresc = m_tresc->toPlainText();
    d.kodNumer = m_kodNumer->text();
    // The gross value comes from `m_calc` and not from the text box, and the amounts are those
    // last set by loadCurrent() or recalc(). Both were kept in step during entry, so nothing is
    // calculated here.
    d.calc = m_calc;
    d.amounts = m_amounts;
    const QString user = var("has_user");
    const QDateTime now = QDateTime::currentDateTime();
    QString error;
    bool ok = false;
    // A new contract is first given its number and then its data; && skips the data when numbering
    // fails. A correction goes through one call, which also needs to know whether the operator is
    // privileged. Both branches put the reason for a failure into `error`.
    if (m_mode == QStringLiteral("N")) {
        ok = numberNewContract(*u, m_umowa->text(), user, now, &error).has_value() &&
             writeContractData(*u, d, &error);
    } else {
        ok = saveCorrection(*u, m_umowa->text(), user, privilegedOperator(var("has_status")), now, d,
                            &error);
    }
    // On failure the mode and the form are left as they are, so the typed values don't vanish with
    // the message.
    if (!ok) {
        dialogs().message(QStringLiteral("Nie udało się zapisać umowy\n") + error,
                          QStringLiteral("Błąd zapisu"), 48);
        return;
    }
    // Back to browsing before refresh(), so the form is read again from the record just saved. The
    // cursor stays on that record while its order goes back to registration.
    m_mode = QStringLiteral("S");
    backToRegistration(u->recno());
    refresh();
}

void um_zlec::cancelContract()
{
    store::Cursor* u = umz();
    if (!u || u->eof())
        return;
    // The qualified name is needed: inside the class, plain cancelContract would mean this method,
    // which takes no arguments.
    contracts::cancelContract(*u);
    // A cancelled last contract is gone: the register shows the one before it.
    if (u->deleted() && (!u->skip(-1) || u->eof()))
        (void)u->goTop();
    m_mode = QStringLiteral("S");
    // Uses syncGrid() and not backToRegistration(), so the order stays as it is: after a search by
    // person the register remains sorted by person.
    syncGrid();
    refresh();
}

void um_zlec::pay()
{
    store::Cursor* u = umz();
    if (!u || u->eof())
        return;
    // The payment window works on this very cursor, so the record number is noted first and the
    // contract is found again by it afterwards.
    const std::uint32_t recno = u->recno();
    rej_wypl::run(*u, this);
    backToRegistration(recno);
    refresh();
}

void um_zlec::openLists(bool newList)
{
    store::Cursor* u = umz();
    if (!u)
        return;
    // Changed before the child window opens, so that refresh() at the end reloads the contract and
    // shows any change made there.
    m_mode = QStringLiteral("S");
    // With no current contract the number is 0, which makes backToRegistration() go to the newest
    // registration.
    const std::uint32_t recno = u->eof() ? 0 : u->recno();
    if (newList) {
        um_lis_new window(m_session, kNew, std::nullopt, this);
        window.exec();
    } else {
        um_listy window(m_session, this);
        window.exec();
    }
    backToRegistration(recno);
    refresh();
}

void um_zlec::card()
{
    store::Cursor* u = umz();
    // Without a current contract the card opens for person 0. The position is restored only if
    // there was one; form and grid aren't reloaded, because just the cursor position is put back.
    const bool on = u && !u->eof();
    const std::uint32_t recno = on ? u->recno() : 0;
    um_kart window(m_session, on ? int(numberOf(*u, "KONTRAHENT")) : 0, this);
    window.exec();
    if (on)
        (void)u->go(recno);
}

void um_zlec::parameters()
{
    um_zlec_par::run(this);
    // The settings may have changed, so the rates are taken over in every mode. During entry the
    // amounts are calculated anew; while browsing only the rate boxes change, and the amounts stay
    // as loaded until the contract is read again.
    takeSettingRates(m_calc);
    if (m_mode != QStringLiteral("S"))
        recalc();
    else
        showRates();
}

void um_zlec::printContract()
{
    store::Cursor* u = umz();
    if (!u || u->eof())
        return;
    if (dialogs().message(QStringLiteral("Wydrukować umowę i rachunek?"), QStringLiteral("Na pewno?"),
                          4 + 32) != Answer::Yes)
        return;
    Uone one;
    // The printout is built from the stored record and not from the form. Its base comes with the
    // amounts that readContract() returned.
    one.data = readContract(*u);
    one.umowa = trimmedOf(*u, "UMOWA");
    one.numer = int(numberOf(*u, "NUMER"));
    one.podstawa = one.data.amounts.printedBase;
    if (store::Cursor* p = prac()) {
        // A separate cursor, so the lookup leaves the personnel cursor where it is. `found` tells
        // whether the seek worked and `*found` whether there was a match; if either fails, the
        // printout goes on with empty names.
        store::Cursor look(p->sharedTable());
        (void)look.setOrder(personnel::orderKod());
        store::Result<bool> found = look.seek(str(one.data.kontrahent, 6).toStdString());
        if (found && *found) {
            one.imie = trimmedOf(look, "IMIE");
            one.nazwisko = trimmedOf(look, "NAZWISKO");
        }
    }
    // Noted before printing so that the cursor can be put back on the same contract afterwards.
    const std::uint32_t recno = u->recno();
    printReport(QStringLiteral("um_zlec"), [&](QPrinter& printer) { paint_um_zlec(printer, one); });
    (void)u->go(recno);
}

void um_zlec::printUnpaid()
{
    store::Cursor* u = umz();
    if (!u)
        return;
    // The rows are collected from the table before printing, so an entry not yet saved isn't among
    // them. The painter takes them by reference.
    const std::vector<ContractRow> rows = unpaidContracts(*u);
    const QString op_um = QStringLiteral("umowy niezapłacone");
    printReport(QStringLiteral("new_ums"), [&](QPrinter& printer) { paint_new_ums(printer, rows, op_um); });
}

void um_zlec::searchPerson()
{
    store::Cursor* u = umz();
    store::Cursor* p = prac();
    if (!u || !p)
        return;
    // The choice comes back through this shared variable. Setting it to 0 first means that a
    // number left from an earlier choice can't be taken for a new one.
    putVar(QStringLiteral("glob_odb"), 0.0);
    // The picker shares the personnel cursor through the session, so its order is saved here and
    // put back whatever the user chose.
    const int order = p->order();
    const bool chosen = get_kli::pick(m_session, this);
    (void)p->setOrder(order);
    const int kod = int(pub().number(QStringLiteral("glob_odb")));
    if (chosen && kod != 0) {
        (void)u->setOrder(byPerson());
        (void)u->seek(str(kod, 6).toStdString()); // at the end when the person has none
        // The cursor now has person order, so the grid switches to it and moves to the first
        // contract found. If there is none, the selection is cleared and refresh() empties the
        // form, except in mode "N".
        syncGrid();
    }
    refresh();
}

void um_zlec::pickPerson()
{
    store::Cursor* p = prac();
    if (!p || m_mode == QStringLiteral("S"))
        return;
    // As in searchPerson(), the variable is cleared first, so that a code other than 0 must come
    // from this choice.
    putVar(QStringLiteral("glob_odb"), 0.0);
    const int order = p->order();
    const bool chosen = get_kli::pick(m_session, this);
    (void)p->setOrder(order);
    const int kod = int(pub().number(QStringLiteral("glob_odb")));
    if (chosen && kod != 0) {
        // Setting the number doesn't trigger personTyped(), so the name and PESEL are filled in
        // here from the variables that came with the choice.
        m_kontrahent->setText(QString::number(kod));
        m_nazwa->setText(pub().text(QStringLiteral("glob_nazwa_1")).trimmed() + u' ' +
                         pub().text(QStringLiteral("glob_nazwa_2")).trimmed());
        m_pesel->setText(pub().text(QStringLiteral("glob_pesel")).trimmed());
        // The status decides the starting marks: "AKT" marks all contributions as due, anything
        // else marks none. The user can still change single boxes.
        const bool active = pub().text(QStringLiteral("glob_akt")).trimmed() == QStringLiteral("AKT");
        // Without the flag each setChecked() would go through boxChanged(), where setDue() could
        // alter other marks and every step would recalculate. This way all marks are set and one
        // recalc() follows.
        m_filling = true;
        for (int c = 0; c < kContributions; ++c) {
            m_calc.due[c] = active;
            m_boxes[c]->setChecked(active);
        }
        m_filling = false;
        recalc();
    }
    // Also reached when nothing was chosen; after a choice, recalc() has already done the same.
    updateSave();
}

void um_zlec::personTyped()
{
    // The old name goes first, so a number that isn't found leaves the box empty, and an empty
    // name keeps saving off. Number 0 counts as no person even if the seek finds a record.
    m_nazwa->clear();
    m_pesel->clear();
    if (m_pracLook) {
        const int kod = m_kontrahent->text().toInt();
        store::Result<bool> found = m_pracLook->seek(str(kod, 6).toStdString());
        if (kod != 0 && found && *found) {
            m_nazwa->setText(trimmedOf(*m_pracLook, "IMIE") + u' ' + trimmedOf(*m_pracLook, "NAZWISKO"));
            m_pesel->setText(trimmedOf(*m_pracLook, "PESEL"));
        }
    }
    updateSave();
}

void um_zlec::toggleType()
{
    // Switches between "Z" and "D" and changes the caption. The type isn't part of `m_calc`, so
    // the amounts stay as they are.
    m_typ = m_typ == QStringLiteral("Z") ? QStringLiteral("D") : QStringLiteral("Z");
    m_typButton->setText(m_typ == QStringLiteral("D") ? QStringLiteral("Umowa o dzieło")
                                                      : QStringLiteral("Umowa zlecenie"));
}

void um_zlec::kindChosen()
{
    const QString code = m_kind->currentData().toString();
    // Going back to the empty item keeps the cost percentage chosen before.
    if (code.isEmpty())
        return;
    // The percentage for the kind goes into the calculation as it is, while costOption() merely
    // picks the radio button to show for it. Selecting that button doesn't call costChosen(), so
    // recalc() is called here.
    m_calc.costPercent = costPercentOfKind(code);
    m_costOption->button(costOption(m_calc.costPercent))->setChecked(true);
    recalc();
}

void um_zlec::costChosen(int percent)
{
    m_calc.costPercent = percent;
    recalc();
}

void um_zlec::boxChanged(int item, bool on)
{
    // Ignores changes made by code: loading, clearing and picking a person all set these boxes
    // with the flag raised.
    if (m_filling)
        return;
    // setDue() gets the whole set of marks and may change others along with this one, so all boxes
    // are then set again from the result. The flag stops those changes from coming back here.
    setDue(m_calc.due, Contribution(item), on);
    m_filling = true;
    for (int c = 0; c < kContributions; ++c)
        m_boxes[c]->setChecked(m_calc.due[c]);
    m_filling = false;
    recalc();
}

void um_zlec::recalc()
{
    // While browsing, the stored amounts must stay as read, so nothing is calculated.
    if (m_mode == QStringLiteral("S"))
        return;
    // Rounds to two decimals first, then limits the value: 1234.567 becomes 1234.57, a negative
    // value 0, and 100000000 becomes 99999999.99. The text box keeps what was typed; the limited
    // value is the one used and saved.
    m_calc.gross = std::clamp(roundDecimal(vals(m_gross->text()), 2), 0.0, 99999999.99);
    m_amounts = count_umz(m_calc);
    showAmounts();
    // The payout has just changed, and whether saving is allowed depends on it.
    updateSave();
}

} // namespace zep::contracts
