/*
 * Shows the employee table as a searchable list with a short card beside it, edits the card,
 * prints the list and gives the chosen employee back in public variables. The position of the PRAC
 * cursor ties the parts together: a row click, a step or a search moves it, loadCard() fills the
 * card from it, and refresh() puts the grid on the same record. setMode() locks or opens the
 * boxes; "Nowy" and "Edycja" start typing, and onSave() writes what typed() collects, after which
 * loadCard() returns the card to View. choose() reads the same position and closes the window.
 */
#include "personnel/ui/get_prac.h"

#include "personnel/fields.h"
#include "personnel/register.h"
#include "personnel/ui/boxes.h"
#include "shared/ui/masked_entry.h"
#include "shared/lib/conv.h"
#include "shared/lib/table_access.h"
#include "shared/schema/tags.h"
#include "shared/ui/cursor_grid_model.h"

#include <QCheckBox>
#include <QDir>
#include <QColor>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>

namespace zep::personnel {

namespace {

// Found by tag name, so the number follows the schema.
int orderDepartment() { return schema::tagNumber("PRAC", "prac4"); }

// The lambdas capture nothing and read from the cursor they are handed. KOD comes as a double and
// is cast to an integer first, because QString::number() on a double keeps six significant digits
// and would show 1234567 as 1.23457e+06.
std::vector<GridColumn> pickerColumns()
{
    return {
        {QStringLiteral("Imię"), [](store::Cursor& c) { return trimmedOf(c, "IMIE"); }},
        {QStringLiteral("Nazwisko"), [](store::Cursor& c) { return trimmedOf(c, "NAZWISKO"); }},
        {QStringLiteral("Stanowisko"),
         [](store::Cursor& c) { return positionShown(trimmedOf(c, "STANOWISKO"), textOf(c, "PLAN")); }},
        {QStringLiteral("Skrót"), [](store::Cursor& c) { return trimmedOf(c, "NAZWA"); }},
        {QStringLiteral("Kod"),
         [](store::Cursor& c) { return QString::number(static_cast<long long>(numberOf(c, "KOD"))); },
         Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("Dział"), [](store::Cursor& c) { return trimmedOf(c, "DZIAL"); }},
    };
}

struct TextBoxDef {
    // Serves as the table field and as the key in m_boxes. In lower case it also ends the object
    // name: KOD_POCZT gives pole_kod_poczt.
    const char* field;
    // Read as UTF-8 because of the Polish letters, while the field names are plain Latin-1.
    const char* caption;
    int width;
    // Empty for a box without a mask.
    const char* mask;
    bool upper;
};

// The card's top part and its first page.
const TextBoxDef kCardBoxes[] = {
    {"IMIE", "Imię", 15, "", false},
    {"NAZWISKO", "Nazwisko", 30, "", false},
    {"STANOWISKO", "Stanowisko", 30, "", false},
    {"NAZWA", "Nazwa skrócona", 15, "", true},
    {"GRUPA", "Grupa", 2, "", true},
    {"DZIAL", "Dział", 7, "", true},
};
// These boxes share the map m_boxes with those of the card's top, so a field name may stand in one
// of the two tables only. A field added to either also needs its line in fill() and in typed():
// without the first the box is emptied on each load, without the second its text is never saved.
const TextBoxDef kContactBoxes[] = {
    {"TELEFON", "Telefon", 20, "", false},
    {"KOMORKA", "Komórka", 20, "", false},
    {"EMAIL", "E-mail", 60, "", false},
    {"KOD_POCZT", "Kod pocz.", 6, "99-999", false},
    {"MIASTO", "Miasto", 20, "", false},
    {"ADRES", "Adres", 40, "", false},
};
// Kept apart from the text boxes, in m_dates, because dates are read, filled and checked by other
// functions. fill() and typed() name these fields too.
const struct {
    const char* field;
    const char* caption;
} kDateBoxes[] = {
    {"DATA_ZAT", "Data zatrudnienia"},
    {"DATA_ZWOL", "Data zwolnienia"},
    {"LAST_BAD", "Ostatnie badanie lekarskie"},
    {"NEXT_BAD", "Termin następnego"},
    {"DATA_UR", "Data urodzenia"},
};

// Table text goes into HTML, where a bare ampersand or angle bracket would be taken as markup.
QString escaped(const QString& text) { return text.toHtmlEscaped(); }

} // namespace

// Returns a reference to the one stored runner, so assigning to it replaces the preview for the
// calls that follow.
PreviewRunner& previewRunner()
{
    static PreviewRunner runner = [](const std::function<void(QPrinter*)>& paint) {
        QPrinter printer(QPrinter::HighResolution);
        QPrintPreviewDialog preview(&printer);
        // The preview can ask for its pages more than once, so paint must give the same result
        // when repeated. Capturing it by reference holds because exec() returns before paint goes
        // out of scope.
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                         [&paint](QPrinter* p) { paint(p); });
        preview.exec();
    };
    return runner;
}

void printPracDr(store::Cursor& prac, QPrinter* printer)
{
    // A cursor of its own: a repeated paint starts afresh and the caller's cursor keeps its
    // position and order.
    store::Cursor own(prac.sharedTable());
    (void)own.setOrder(orderDepartment());
    // The seven headings stand in the order of the seven cells written for a record below.
    QString html = QStringLiteral(
        "<h3>Kartoteka pracowników</h3>"
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\">"
        "<tr><th>Dział</th><th>Skrót</th><th>Nazwisko i imię</th><th>Kod</th>"
        "<th>Stanowisko</th><th>Telefon</th><th>Komórka</th></tr>");
    // Runs to the end of the table; an empty one leaves just the headings and the print date.
    for ((void)own.goTop(); !own.eof(); (void)own.skip()) {
        html += QStringLiteral("<tr><td>") + escaped(trimmedOf(own, "DZIAL")) + QStringLiteral("</td><td>") +
                escaped(trimmedOf(own, "NAZWA")) + QStringLiteral("</td><td>") +
                escaped(trimmedOf(own, "NAZWISKO") + u' ' + trimmedOf(own, "IMIE")) +
                QStringLiteral("</td><td align=\"right\">") +
                QString::number(static_cast<long long>(numberOf(own, "KOD"))) + QStringLiteral("</td><td>") +
                escaped(trimmedOf(own, "STANOWISKO")) + QStringLiteral("</td><td>") +
                escaped(trimmedOf(own, "TELEFON")) + QStringLiteral("</td><td>") +
                escaped(trimmedOf(own, "KOMORKA")) + QStringLiteral("</td></tr>");
    }
    html += QStringLiteral("</table><p>Wydrukowano: ") + dtoc(QDate::currentDate()) + QStringLiteral("</p>");
    QTextDocument document;
    document.setHtml(html);
    document.print(printer);
}

// The steps build on one another: m_mayEdit is needed by setMode(), which loadCard() calls, and
// the cursor is put on the first record before the list and the card are filled from it.
get_prac::get_prac(store::Session& session, int kind, QWidget* parent)
    : ZepWindow(parent), m_session(session)
{
    setObjectName(QStringLiteral("get_prac"));
    setWindowTitle(QStringLiteral("Kartoteka pracowników"));
    setModal(kind == 1);
    setEscClose(EscClose::Always);
    // Read once, at opening; a later change of has_status does not reach this window.
    m_mayEdit = mayEditShortCard(pubTextOf(QStringLiteral("has_status")));
    buildUi();
    if (store::Cursor* p = prac())
        (void)p->goTop();
    refresh();
    loadCard();
    m_search->setFocus();
}

get_prac::~get_prac() = default;

// Looked up anew at each call and null when the table is not open, so callers test it. It is the
// session's own cursor: moving it here moves it for other users of that work area as well.
store::Cursor* get_prac::prac() const
{
    return m_session.cursor(kPracAlias);
}

void get_prac::buildUi()
{
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 3);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("Szukaj"), this));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("pole_szukaj"));
    searchRow->addWidget(m_search, 1);
    QPushButton* prev = plainButton(QStringLiteral("<"), QStringLiteral("bt_prev"), this);
    QPushButton* next = plainButton(QStringLiteral(">"), QStringLiteral("bt_next"), this);
    searchRow->addWidget(prev);
    searchRow->addWidget(next);
    left->addLayout(searchRow);

    store::Cursor* p = prac();
    // Takes the order the cursor has at opening, or an empty model when there is no table.
    m_model = new CursorGridModel(p ? p->sharedTable() : nullptr, p ? p->order() : 0, pickerColumns(), this);
    m_model->setRowRole([](store::Cursor& c, int role) -> QVariant {
        if (role != Qt::BackgroundRole)
            return {};
        // The darker grey marks records with "A" in STAT_ACC.
        return trimmedOf(c, "STAT_ACC") == QLatin1String("A") ? QColor(192, 192, 192) : QColor(240, 240, 240);
    });
    m_grid = rowGrid(QStringLiteral("grid_prac"), this);
    m_grid->setModel(m_model);
    m_model->attach(m_grid);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setMinimumWidth(460);
    left->addWidget(m_grid, 1);

    auto* print = plainButton(QStringLiteral("drukuj listę"), QStringLiteral("bt_drukuj"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(print);
    bottom->addStretch(1);
    QPushButton* ok = plainButton(QStringLiteral("OK"), QStringLiteral("bt_ok"), this);
    QPushButton* end = plainButton(QStringLiteral("Koniec"), QStringLiteral("bt_end"), this);
    bottom->addWidget(ok);
    bottom->addWidget(end);
    left->addLayout(bottom);

    root->addWidget(buildCard(), 2);

    connect(prev, &QPushButton::clicked, this, [this] { onStep(-1); });
    connect(next, &QPushButton::clicked, this, [this] { onStep(1); });
    // textEdited comes from the user's typing alone; text set by the program starts no search.
    connect(m_search, &QLineEdit::textEdited, this, &get_prac::onSearch);
    connect(ok, &QPushButton::clicked, this, &get_prac::choose);
    connect(end, &QPushButton::clicked, this, &get_prac::reject);
    connect(print, &QPushButton::clicked, this, &get_prac::onPrint);
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid())
            choose();
    });
    // m_syncing goes along so that a selection moved by refresh() can be told from a row picked by
    // the user.
    onRowChosen(m_grid, &m_syncing, this, [this](int r) { onRow(r); });
    resize(1180, 600);
}

QWidget* get_prac::buildCard()
{
    auto* card = new QWidget(this);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* buttons = new QHBoxLayout;
    m_new = plainButton(QStringLiteral("Nowy"), QStringLiteral("bt_nowy"), card);
    m_edit = plainButton(QStringLiteral("Edycja"), QStringLiteral("bt_edycja"), card);
    m_delete = plainButton(QStringLiteral("Usuń"), QStringLiteral("bt_usun"), card);
    m_save = plainButton(QStringLiteral("Zapisz"), QStringLiteral("bt_zapisz"), card);
    for (QPushButton* b : {m_new, m_edit, m_delete, m_save})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(m_new, &QPushButton::clicked, this, &get_prac::onNew);
    // The boxes already show the current record, so a correction needs no loading, just opening
    // them.
    connect(m_edit, &QPushButton::clicked, this, [this] {
        setMode(CardMode::Correction);
        m_boxes.value(QStringLiteral("NAZWISKO"))->setFocus();
    });
    connect(m_delete, &QPushButton::clicked, this, &get_prac::onDelete);
    connect(m_save, &QPushButton::clicked, this, &get_prac::onSave);

    auto* top = new QGridLayout;
    m_kod = textBox(QStringLiteral("pole_kod"), 6, QStringLiteral("999999"), false, card);
    top->addWidget(new QLabel(QStringLiteral("Kod:"), card), 0, 0);
    top->addWidget(m_kod, 0, 1);
    // Row 0 holds the code. The boxes follow in the order of the table.
    int row = 1;
    for (const TextBoxDef& d : kCardBoxes) {
        const QString field = QString::fromLatin1(d.field);
        QLineEdit* box = textBox(QStringLiteral("pole_") + field.toLower(), d.width,
                                 QString::fromLatin1(d.mask), d.upper, card);
        top->addWidget(new QLabel(QString::fromUtf8(d.caption), card), row, 0);
        top->addWidget(box, row, 1);
        m_boxes.insert(field, box);
        ++row;
    }
    // Hidden and placed in no layout, yet needed: fill() stores the record's plan flag in it and
    // typed() reads it back, so saving the card keeps the flag.
    m_plan = new QCheckBox(QStringLiteral("podlega planowaniu"), card);
    m_plan->setObjectName(QStringLiteral("pole_plan"));
    m_plan->hide();
    layout->addLayout(top);
    // Typing the surname gives the sort name.
    connect(m_boxes.value(QStringLiteral("NAZWISKO")), &QLineEdit::textEdited, this,
            [this](const QString& text) { m_boxes.value(QStringLiteral("NAZWA"))->setText(sortName(text)); });

    auto* pages = new QTabWidget(card);
    pages->setObjectName(QStringLiteral("strony"));
    // The page captions whole: the card is as wide as its tabs.
    pages->tabBar()->setElideMode(Qt::ElideNone);
    pages->setUsesScrollButtons(false);
    auto* info = new QWidget(pages);
    auto* infoLayout = new QGridLayout(info);
    m_infDod = new QPlainTextEdit(info);
    m_infDod->setObjectName(QStringLiteral("pole_inf_dod"));
    m_infDod->setMaximumHeight(80);
    infoLayout->addWidget(new QLabel(QStringLiteral("Inf.dod."), info), 0, 0);
    infoLayout->addWidget(m_infDod, 0, 1);
    row = 1;
    for (const TextBoxDef& d : kContactBoxes) {
        const QString field = QString::fromLatin1(d.field);
        QLineEdit* box = textBox(QStringLiteral("pole_") + field.toLower(), d.width,
                                 QString::fromLatin1(d.mask), d.upper, info);
        infoLayout->addWidget(new QLabel(QString::fromUtf8(d.caption), info), row, 0);
        infoLayout->addWidget(box, row, 1);
        m_boxes.insert(field, box);
        ++row;
    }
    pages->addTab(info, QStringLiteral("Informacje i telefony"));
    auto* dates = new QWidget(pages);
    auto* datesLayout = new QGridLayout(dates);
    row = 0;
    for (const auto& d : kDateBoxes) {
        const QString field = QString::fromLatin1(d.field);
        QLineEdit* box = dateBox(QStringLiteral("pole_") + field.toLower(), dates);
        datesLayout->addWidget(new QLabel(QString::fromUtf8(d.caption), dates), row, 0);
        datesLayout->addWidget(box, row, 1);
        m_dates.insert(field, box);
        ++row;
    }
    // The empty last row takes the spare height, which keeps the date boxes together at the top.
    datesLayout->setRowStretch(row, 1);
    pages->addTab(dates, QStringLiteral("Ważne daty"));
    auto* later = new QWidget(pages);
    const int laterTab = pages->addTab(later, QStringLiteral("Grafik dyżurów, czynności, raporty"));
    pages->setTabEnabled(laterTab, false);
    layout->addWidget(pages, 1);
    return card;
}

bool get_prac::event(QEvent* event)
{
    // Another window may have selected a different work area or moved the cursor, so PRAC is
    // selected again and the list follows it.
    if (event->type() == QEvent::WindowActivate) {
        (void)m_session.select(kPracAlias);
        refresh();
        // loadCard() would overwrite the boxes, so a card being typed is left alone when the user
        // comes back from another window.
        if (m_mode == CardMode::View)
            loadCard();
    }
    return ZepWindow::event(event);
}

// The list in the table's order on its current record.
void get_prac::refresh()
{
    // Without the flag the moved selection would count as a row chosen by the user: onRow() would
    // load the card and throw away what is being typed.
    m_syncing = true;
    showCursorRecord(m_grid, m_model, prac());
    m_syncing = false;
}

// Fills the boxes anew and ends in View, so a call drops unsaved typing. Without a table an empty
// card is shown.
void get_prac::loadCard()
{
    store::Cursor* p = prac();
    const ShortCard card = p ? loadShortCard(*p) : ShortCard{};
    // Remembered for typed(), which takes the code of a corrected card from here.
    m_loadedKod = card.kod;
    fill(card);
    setMode(CardMode::View);
}

void get_prac::fill(const ShortCard& c)
{
    m_kod->setText(QString::number(c.kod));
    const QMap<QString, QString> texts = {
        {QStringLiteral("IMIE"), c.imie},         {QStringLiteral("NAZWISKO"), c.nazwisko},
        {QStringLiteral("STANOWISKO"), c.stanowisko}, {QStringLiteral("NAZWA"), c.nazwa},
        {QStringLiteral("GRUPA"), c.grupa},       {QStringLiteral("DZIAL"), c.dzial},
        {QStringLiteral("TELEFON"), c.telefon},   {QStringLiteral("KOMORKA"), c.komorka},
        {QStringLiteral("EMAIL"), c.email},       {QStringLiteral("KOD_POCZT"), c.kodPoczt},
        {QStringLiteral("MIASTO"), c.miasto},     {QStringLiteral("ADRES"), c.adres},
    };
    // A key missing from texts gives an empty box. setText() does not raise textEdited, so filling
    // the surname does not replace the stored NAZWA with a computed sort name.
    for (auto it = m_boxes.begin(); it != m_boxes.end(); ++it)
        it.value()->setText(texts.value(it.key()));
    m_infDod->setPlainText(c.infDod);
    m_plan->setChecked(c.plan);
    const QMap<QString, QDate> dates = {
        {QStringLiteral("DATA_ZAT"), c.dataZat}, {QStringLiteral("DATA_ZWOL"), c.dataZwol},
        {QStringLiteral("LAST_BAD"), c.lastBad}, {QStringLiteral("NEXT_BAD"), c.nextBad},
        {QStringLiteral("DATA_UR"), c.dataUr},
    };
    for (auto it = m_dates.begin(); it != m_dates.end(); ++it)
        setBoxDate(it.value(), dates.value(it.key()));
}

ShortCard get_prac::typed() const
{
    ShortCard c;
    // The code box is open for a new card only. A correction keeps the code the card was loaded
    // with, and text that is not a number gives 0.
    c.kod = m_mode == CardMode::New ? m_kod->text().trimmed().toInt() : m_loadedKod;
    auto t = [this](const char* field) { return boxText(m_boxes.value(QString::fromLatin1(field))); };
    auto d = [this](const char* field) { return boxDate(m_dates.value(QString::fromLatin1(field))); };
    c.imie = t("IMIE");
    c.nazwisko = t("NAZWISKO");
    c.stanowisko = t("STANOWISKO");
    c.nazwa = t("NAZWA");
    c.grupa = t("GRUPA");
    c.dzial = t("DZIAL");
    c.plan = m_plan->isChecked();
    c.infDod = m_infDod->toPlainText();
    c.telefon = t("TELEFON");
    c.komorka = t("KOMORKA");
    c.email = t("EMAIL");
    c.kodPoczt = t("KOD_POCZT");
    c.miasto = t("MIASTO");
    c.adres = t("ADRES");
    c.dataZat = d("DATA_ZAT");
    c.dataZwol = d("DATA_ZWOL");
    c.lastBad = d("LAST_BAD");
    c.nextBad = d("NEXT_BAD");
    c.dataUr = d("DATA_UR");
    return c;
}

// The one place where the card changes its mode, so buttons and boxes cannot disagree. In View
// "Nowy" and "Edycja" are open to those who may edit; while typing they are closed and "Zapisz"
// opens instead.
void get_prac::setMode(CardMode mode)
{
    m_mode = mode;
    const bool typing = mode != CardMode::View;
    m_new->setEnabled(m_mayEdit && !typing);
    m_edit->setEnabled(m_mayEdit && !typing);
    m_delete->setEnabled(m_mayEdit);
    // Needs no test of m_mayEdit: typing begins with "Nowy" or "Edycja", both disabled without
    // that right.
    m_save->setEnabled(typing);
    m_kod->setReadOnly(mode != CardMode::New);
    for (QLineEdit* box : m_boxes)
        box->setReadOnly(!typing);
    for (QLineEdit* box : m_dates)
        box->setReadOnly(!typing);
    m_infDod->setReadOnly(!typing);
}

void get_prac::onRow(int row)
{
    store::Cursor* p = prac();
    const std::uint32_t recno = m_model->recnoAt(row);
    // Record number 0 stands for a row without a record, and the cursor stays where it was.
    if (!p || recno == 0)
        return;
    (void)p->go(recno);
    loadCard();
}

void get_prac::onStep(int direction)
{
    store::Cursor* p = prac();
    if (!p)
        return;
    if (direction < 0) {
        (void)p->skip(-1);
    } else {
        (void)p->skip(1);
        // A step past the last record ends at eof, where there is nothing to show, so it is taken
        // back. On the last of 5 records skip(1) gives eof and goBottom() returns to the fifth.
        if (p->eof())
            (void)p->goBottom();
    }
    refresh();
    loadCard();
    m_grid->setFocus();
}

// Runs at each keystroke: the cursor moves to what searchPicker() finds, then list and card
// follow. The focus is not moved, so the user can go on typing.
void get_prac::onSearch(const QString& text)
{
    store::Cursor* p = prac();
    if (!p)
        return;
    (void)searchPicker(*p, text);
    refresh();
    loadCard();
}

void get_prac::onNew()
{
    store::Cursor* p = prac();
    if (!p)
        return;
    const int code = proposedCode(*p);
    refresh();
    // The order matters: fill() writes the 0 of an empty card into the code box, so the proposed
    // code is put in afterwards. New mode leaves that box open, and the proposal can be typed
    // over.
    fill(ShortCard{});
    setMode(CardMode::New);
    m_kod->setText(QString::number(code));
    m_boxes.value(QStringLiteral("NAZWISKO"))->setFocus();
}

// archiveOrDelete() decides what becomes of the record. In either case list and card are read
// again from where the cursor then stands.
void get_prac::onDelete()
{
    store::Cursor* p = prac();
    if (!p)
        return;
    (void)archiveOrDelete(*p);
    refresh();
    loadCard();
    m_grid->setFocus();
}

void get_prac::onSave()
{
    store::Cursor* p = prac();
    if (!p || m_mode == CardMode::View)
        return;
    // Every date is written: one that is no date must not empty a stored one.
    if (!datesTyped(m_dates.values()))
        return;
    // Any other result leaves the card in its mode with the typed text, so the user can correct it
    // and save again.
    if (saveShortCard(*p, m_mode, typed()) != ShortSaveResult::Saved)
        return;
    // The saved fields may have changed the record's place in the order, so the list is shown
    // anew; loadCard() then closes the boxes.
    refresh();
    loadCard();
    m_grid->setFocus();
}

void get_prac::onPrint()
{
    store::Cursor* p = prac();
    if (!p)
        return;
    // Kept apart from the record number because at eof there is no record to go back to.
    const bool wasEof = p->eof();
    const std::uint32_t was = p->recno();
    (void)p->setOrder(orderDepartment());
    (void)p->goTop();
    // The working folder belongs to the whole process and a file dialog opened from the preview
    // can change it, so it is put back afterwards.
    const QString folder = QDir::currentPath();
    previewRunner()([p](QPrinter* printer) { printPracDr(*p, printer); });
    QDir::setCurrent(folder);
    // Going to the last record and skipping once more restores the eof state; otherwise the saved
    // record number is enough.
    if (wasEof)
        (void)p->goBottom(), (void)p->skip();
    else
        (void)p->go(was);
    // The department order set above stays on the cursor, so the list comes back in that order, on
    // the record it had before.
    refresh();
}

// Hands over the code, surname and first name of the current record. With no table or at eof the
// code is 0 and the names are empty. "Koniec" and Esc do not pass through here and leave the three
// variables as they were.
void get_prac::choose()
{
    store::Cursor* p = prac();
    const bool none = !p || p->eof();
    setPubVar(QStringLiteral("glob_ktr"), none ? 0.0 : numberOf(*p, "KOD"));
    setPubVar(QStringLiteral("glob_nazwa_2"), none ? QString() : textOf(*p, "NAZWISKO"));
    setPubVar(QStringLiteral("glob_nazwa_1"), none ? QString() : textOf(*p, "IMIE"));
    accept();
}

// Blocks until the window is closed, whatever the kind. Nothing is returned: the caller reads the
// choice from the variables set by choose().
void openEmployeePicker(int kind)
{
    get_prac window(workAreas(), kind);
    window.exec();
}

} // namespace zep::personnel
