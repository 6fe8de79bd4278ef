/*
 * Lets the user choose a person by moving the shared PRAC cursor. Typing, the text search and a
 * click on a heading move or reorder the cursor first, and follow() then brings the grid to it. A
 * row chosen in the grid goes the other way, through rowChosen(), and m_following keeps the two
 * directions from feeding each other. confirm() turns the cursor's record into the public results.
 */
#include "contracts/ui/get_kli.h"

#include "contracts/ui/widgets.h"
#include "personnel/fields.h"
#include "personnel/register.h"
#include "shared/lib/dialog_port.h"
#include "shared/ui/cursor_grid_model.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace zep::contracts {

using personnel::numberOf;
using personnel::trimmedOf;

namespace {

QString joined(store::Cursor& c, std::initializer_list<const char*> fields)
{
    QStringList parts;
    for (const char* f : fields)
        parts << trimmedOf(c, f);
    return parts.join(u' ');
}

// The first two columns are the ones headerClicked() sorts by, so their positions must stay in
// step with it.
std::vector<GridColumn> pracColumns()
{
    return {
        {QStringLiteral("Kod"), [](store::Cursor& c) { return QString::number(numberOf(c, "KOD")); },
         Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("Nazwa skrócona"), [](store::Cursor& c) { return trimmedOf(c, "NAZWA"); }},
        {QStringLiteral("Nazwa"), [](store::Cursor& c) { return joined(c, {"IMIE", "NAZWISKO"}); }},
        {QStringLiteral("Adres"),
         [](store::Cursor& c) { return joined(c, {"KOD_POCZT", "MIASTO", "ADRES"}); }},
    };
}

} // namespace

get_kli::get_kli(store::Session& session, int, const QString&, QWidget* parent)
    : ZepWindow(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("get_kli"));
    setWindowTitle(QStringLiteral("Znajdź pracownika"));
    setEscClose(EscClose::Never);

    // PRAC may not be open: the model then gets no table, and the handlers ask prac() again and
    // test it before use.
    store::Cursor* p = prac();
    m_model = std::make_unique<CursorGridModel>(p ? p->sharedTable() : nullptr, p ? p->order() : 0,
                                                pracColumns());
    m_grid = readOnlyGrid(this, "grd_prac");
    m_grid->setModel(m_model.get());
    m_model->attach(m_grid);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(0, 60);
    m_grid->setColumnWidth(1, 140);
    m_grid->setColumnWidth(2, 220);
    m_grid->setMinimumSize(760, 380);

    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("pole_szukaj"));
    m_text->setMaxLength(15);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("pole_kod"));
    m_number->setReadOnly(true);
    m_number->setFocusPolicy(Qt::NoFocus);
    m_number->setAlignment(Qt::AlignRight);
    m_number->setMaximumWidth(90);
    m_number->setText(QStringLiteral("0"));

    auto* search = button(this, "bt_szukaj", QStringLiteral("szukaj"));
    auto* ok = button(this, "bt_ok", QStringLiteral("OK"));
    auto* cancel = button(this, "bt_end", QStringLiteral("Rezygnacja"));
    cancel->setFocusPolicy(Qt::ClickFocus);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Szukaj:"), this));
    row->addWidget(m_text, 1);
    row->addWidget(m_number);
    row->addWidget(search);
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(row);

    connect(m_text, &QLineEdit::textChanged, this, &get_kli::typed);
    connect(search, &QPushButton::clicked, this, &get_kli::searchText);
    connect(ok, &QPushButton::clicked, this, &get_kli::confirm);
    connect(cancel, &QPushButton::clicked, this, &get_kli::reject);
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex&) { confirm(); });
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &get_kli::headerClicked);
    // setModel() gives the view a new selection model, so this connection has to come after it.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& index, const QModelIndex&) { rowChosen(index); });

    if (p)
        (void)p->goTop();
    follow();
    m_text->setFocus();
}

// Defined here, where CursorGridModel is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it.
get_kli::~get_kli() = default;

bool get_kli::pick(store::Session& session, QWidget* parent)
{
    get_kli window(session, 1, QStringLiteral("P"), parent);
    return window.exec() == QDialog::Accepted;
}

store::Cursor* get_kli::prac() const { return m_session.cursor(personnel::kPracAlias); }

void get_kli::follow()
{
    store::Cursor* p = prac();
    if (!p)
        return;
    // Changing the grid's current row below fires rowChosen(); the flag makes that return at once,
    // so the cursor is not moved again and the text search is not rearmed.
    m_following = true;
    // The order is brought over before rowOf() is asked, because the row of a record depends on
    // it. At the end there is no record: 0 is passed here, and the selection is cleared below.
    if (m_model->order() != p->order())
        m_model->setOrder(p->order(), p->eof() ? 0 : p->recno());
    const int row = p->eof() ? -1 : m_model->rowOf(p->recno());
    if (row < 0) {
        m_grid->selectionModel()->clearCurrentIndex();
        m_grid->clearSelection();
    } else {
        m_grid->setCurrentIndex(m_model->index(row, 0));
        m_grid->scrollTo(m_model->index(row, 0));
    }
    m_following = false;
}

void get_kli::typed(const QString& text)
{
    store::Cursor* p = prac();
    // An empty box changes nothing: the cursor, the number shown and its colour stay as the last
    // search left them.
    if (!p || text.trimmed().isEmpty())
        return;
    const bool byNumber = m_search.typed(*p, text);
    m_number->setStyleSheet(byNumber ? QStringLiteral("color: red;") : QString());
    follow();
    m_number->setText(QString::number(p->eof() ? 0 : numberOf(*p, "KOD")));
    m_text->setFocus();
}

void get_kli::searchText()
{
    store::Cursor* p = prac();
    if (!p)
        return;
    dialogs().wait(QStringLiteral("Poczekaj chwilę... szukam..."));
    m_search.text(*p, m_text->text());
    dialogs().waitClear();
    // The flag is taken as the search left it and put back once the grid has moved, so the next
    // click goes on from this result.
    const bool flag = m_search.first_s;
    follow();
    m_search.first_s = flag;
    m_grid->setFocus();
}

void get_kli::headerClicked(int section)
{
    store::Cursor* p = prac();
    // Only the first two columns have an order to switch to; a click on another heading is
    // ignored.
    if (!p || section > 1)
        return;
    (void)p->setOrder(section == 0 ? personnel::orderKod() : personnel::orderNazwa());
    follow();
    m_grid->setFocus();
}

void get_kli::rowChosen(const QModelIndex& index)
{
    if (m_following)
        return;
    store::Cursor* p = prac();
    // Record 0 means that there is no row to go to, and the cursor then stays where it is.
    const std::uint32_t recno = index.isValid() ? m_model->recnoAt(index.row()) : 0;
    if (p && recno != 0)
        (void)p->go(recno);
    // A row chosen by hand rearms the text search, the same state that typing leaves behind.
    m_search.first_s = true;
}

void get_kli::confirm()
{
    // The results are set before the window closes, so they are ready when exec() returns in
    // pick().
    if (store::Cursor* p = prac())
        setPickedPerson(*p);
    accept();
}

} // namespace zep::contracts
