/*
 * Lets the user pick a template, and add, edit or delete templates on the way; the choice travels
 * back in the public variable glob_kod. pickTemplate empties the variable, runs get_sz modally and
 * reads it afterwards. get_sz works on the header table, one record per template, and edytuj opens
 * def_szab on the items of the current one. def_szab writes additions and removals at once and
 * stores the new item count in the header, so get_sz reads its grid again when the editor closes.
 */
#include "payroll/ui/get_sz.h"

#include "payroll/ui/grid_columns.h"
#include "personnel/register.h"
#include "personnel/ui/later.h"
#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/pubvars.h"
#include "shared/ui/cursor_grid_model.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zep::payroll {

namespace {

void setKod(const QString& value)
{
    if (!pub().declared(QStringLiteral("glob_kod")))
        pub().declare(QStringLiteral("glob_kod"), QString());
    pub().set(QStringLiteral("glob_kod"), value);
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // In a dialog an auto-default button answers Enter from other widgets; switched off, Enter in
    // a text field does not choose a template.
    b->setAutoDefault(false);
    return b;
}

} // namespace

get_sz::get_sz(TemplateType type, int top, int left, store::Session& session, QWidget* parent)
    : ZepWindow(parent), m_type(type), m_session(session)
{
    setWindowTitle(QStringLiteral("Szablony ") +
                   (type == TemplateType::Components ? QStringLiteral("składników płacowych") : QStringLiteral("pracowników")));
    setEscClose(EscClose::Always);
    store::Cursor* headers = m_session.cursor(headerAlias(type));
    m_model = new CursorGridModel(headers ? headers->sharedTable() : nullptr, 1,
                                  {textColumn("Kod", "SYMBOL"), textColumn("Nazwa", "NAZWA"),
                                   numberColumn("Ilość", "ILOSC", 4), textColumn("Stat.", "STATUS")},
                                  this);
    m_grid = rowGrid(this, "grid_sz", m_model);
    m_grid->setColumnWidth(1, 240);
    // Key presses reach the view itself, context-menu events its viewport, and eventFilter handles
    // both.
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);

    m_symbol = new QLineEdit(this);
    m_symbol->setObjectName(QStringLiteral("pole_sym"));
    m_symbol->setMaxLength(4);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("pole_naz"));
    m_name->setMaxLength(30);
    for (QLineEdit* e : {m_symbol, m_name}) {
        e->setReadOnly(true);
        connect(e, &QLineEdit::textEdited, e, [e](const QString& t) { e->setText(t.toUpper()); });
    }
    auto* ok = button(this, "bt_ok", QStringLiteral("OK"));
    auto* cancel = button(this, "bt_rez", QStringLiteral("Rezygnacja"));
    m_nowy = button(this, "bt_nowy", QStringLiteral("nowy"));
    m_edytuj = button(this, "bt_edytuj", QStringLiteral("Edytuj"));
    connect(ok, &QPushButton::clicked, this, &get_sz::choose);
    connect(cancel, &QPushButton::clicked, this, [this] {
        setKod(QString());
        close();
    });
    connect(m_nowy, &QPushButton::clicked, this, &get_sz::nowy);
    connect(m_edytuj, &QPushButton::clicked, this, &get_sz::edytuj);
    // choose takes the symbol from the field, which the first click of the double click has
    // already filled.
    connect(m_grid, &QTableView::doubleClicked, this, &get_sz::choose);
    connect(m_grid, &QTableView::clicked, this, &get_sz::showCurrent);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &get_sz::showCurrent);
    // A grid read again drops its current row without a word: put it back on the template shown.
    connect(
        m_model, &QAbstractItemModel::modelReset, this,
        [this] {
            // The call is queued, so the view has finished its own reset first. m_shownRecno is
            // read when the call runs: after rebuild that is the first row's record, after edytuj
            // the template edited. A record no longer in the grid leaves the current row as it is.
            for (int r = 0; m_shownRecno != 0 && r < m_model->rowCount(); ++r) {
                if (m_model->recnoAt(r) == m_shownRecno) {
                    m_grid->setCurrentIndex(m_model->index(r, 0));
                    return;
                }
            }
        },
        Qt::QueuedConnection);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Symbol"), this), 0, 0);
    fields->addWidget(m_symbol, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Nazwa"), this), 1, 0);
    fields->addWidget(m_name, 1, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {ok, m_nowy, m_edytuj, cancel})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    resize(480, 420);
    // Either value negative leaves the window centred. With top 100 and left 50 it goes to x 70, y
    // 120, a little inside the given corner.
    if (top >= 0 && left >= 0) {
        setCentred(false);
        move(left + 20, top + 20);
    }
    rebuild();
}

get_sz::~get_sz() = default;

void get_sz::rebuild()
{
    if (store::Cursor* headers = m_session.cursor(headerAlias(m_type)))
        tidyHeaders(*headers);
    m_model->goTop();
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
    // On an empty grid no row change is raised; this call then clears the fields and m_shownRecno.
    showCurrent();
}

void get_sz::showCurrent()
{
    if (m_entering) { // a move in the grid abandons the entry
        m_entering = false;
        m_nowy->setText(QStringLiteral("nowy"));
        m_edytuj->setEnabled(true);
        m_symbol->setReadOnly(true);
        m_name->setReadOnly(true);
    }
    store::Cursor* headers = m_session.cursor(headerAlias(m_type));
    const std::uint32_t recno = m_model->recnoAt(m_grid->currentIndex().row());
    if (!headers || recno == 0 || !headers->go(recno)) {
        // 0 marks that no template is shown; choose and the handler for modelReset test for it.
        m_shownRecno = 0;
        m_symbol->clear();
        m_name->clear();
        return;
    }
    m_shownRecno = recno;
    m_symbol->setText(fieldText(*headers, "SYMBOL"));
    m_name->setText(fieldText(*headers, "NAZWA"));
}

void get_sz::choose()
{
    // The template the fields show, whether or not the grid still marks its row.
    if (m_model->recnoAt(m_grid->currentIndex().row()) == 0 && m_shownRecno == 0)
        return;
    // Padded or cut to exactly four characters, so the symbol AB is passed on as AB and two
    // blanks. A choice is thus four characters long, while giving up leaves the text empty.
    setKod(m_symbol->text().leftJustified(4, u' ', true));
    close();
}

// One button does two steps, told apart by m_entering. The first press empties and opens the
// fields, the second stores them as a new template. Moving in the grid in between makes
// showCurrent cancel the entry, and the next press starts again with the first step.
void get_sz::nowy()
{
    if (!m_entering) {
        m_entering = true;
        m_nowy->setText(QStringLiteral("zapisz"));
        m_edytuj->setEnabled(false);
        m_symbol->clear();
        m_name->clear();
        m_symbol->setReadOnly(false);
        m_name->setReadOnly(false);
        m_symbol->setFocus();
        return;
    }
    m_entering = false;
    m_nowy->setText(QStringLiteral("nowy"));
    m_edytuj->setEnabled(true);
    m_symbol->setReadOnly(true);
    m_name->setReadOnly(true);
    // Has to come before rebuild, which overwrites both fields with the first template. The
    // rebuild follows whether or not a template was added.
    if (store::Cursor* headers = m_session.cursor(headerAlias(m_type)))
        addTemplate(*headers, m_symbol->text(), m_name->text());
    rebuild();
}

void get_sz::edytuj()
{
    if (m_model->recnoAt(m_grid->currentIndex().row()) == 0)
        return;
    def_szab editor(m_type, m_symbol->text(), m_name->text(), m_session, this);
    editor.exec();
    // The item count in the header may have changed; if the grid is reset, the modelReset handler
    // selects the edited template again.
    m_model->refresh();
}

void get_sz::deleteCurrent()
{
    store::Cursor* headers = m_session.cursor(headerAlias(m_type));
    store::Cursor* items = m_session.cursor(itemAlias(m_type));
    const std::uint32_t recno = m_model->recnoAt(m_grid->currentIndex().row());
    // deleteTemplate is given no symbol: the record the header cursor stands on says which
    // template goes, so go has to succeed first. Both tables have to be open, as both are passed
    // to it.
    if (!headers || !items || recno == 0 || !headers->go(recno))
        return;
    const QString title = fieldText(*headers, "SYMBOL") + QStringLiteral(" - ") + fieldText(*headers, "NAZWA");
    if (dialogs().message(QStringLiteral("Czy rzeczywiście chcesz usunąć ten szablon?"), title, 4 + 32 + 256, 0) !=
        Answer::Yes)
        return;
    deleteTemplate(*headers, *items);
    rebuild();
}

bool get_sz::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose();
            return true;
        }
        if (key == Qt::Key_Escape) {
            setKod(QString());
            close();
            return true;
        }
    }
    if (watched == m_grid->viewport() && event->type() == QEvent::ContextMenu) {
        // The position is relative to the viewport, which is what indexAt expects. The row clicked
        // becomes current first, because deleteCurrent works on the current row; a click beside
        // the rows keeps the present one, and the question names it.
        const QModelIndex at = m_grid->indexAt(static_cast<QContextMenuEvent*>(event)->pos());
        if (at.isValid())
            m_grid->setCurrentIndex(at);
        deleteCurrent();
        return true;
    }
    return ZepWindow::eventFilter(watched, event);
}

def_szab::def_szab(TemplateType type, const QString& symbol, const QString& name, store::Session& session,
                   QWidget* parent)
    : ZepWindow(parent), m_type(type), m_symbol(symbol), m_session(session)
{
    setWindowTitle((type == TemplateType::Components ? QStringLiteral("Szablon składników płacowych")
                                                     : QStringLiteral("Szablon pracowników")) +
                   QStringLiteral(" - ") + symbol.trimmed() + QStringLiteral(" - ") + name.trimmed());
    setEscClose(EscClose::Always);
    m_grid = new QTableWidget(0, 3, this);
    m_grid->setObjectName(QStringLiteral("grid_poz"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Lp"), QStringLiteral("Kod"), QStringLiteral("Opis")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_number = new QSpinBox(this);
    m_number->setObjectName(QStringLiteral("pole_kod"));
    // Keeps the number within the key width that description uses for the seek: three digits for a
    // component, four within a width of six for an employee.
    m_number->setRange(0, type == TemplateType::Components ? 999 : 9999);
    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("lb_opis"));
    m_description->setMinimumWidth(280);
    auto* pick = button(this, "bt_prac", QStringLiteral("?"));
    pick->setEnabled(type == TemplateType::Employees);
    auto* add = button(this, "bt_dodaj", QStringLiteral("Dodaj do szablonu"));
    auto* remove = button(this, "bt_usun", QStringLiteral("Usuń"));
    auto* end = button(this, "bt_end", QStringLiteral("Rezygnacja"));
    connect(m_number, &QSpinBox::valueChanged, this, &def_szab::describeNumber);
    connect(pick, &QPushButton::clicked, this, &def_szab::pickEmployee);
    connect(add, &QPushButton::clicked, this, &def_szab::add);
    connect(remove, &QPushButton::clicked, this, &def_szab::remove);
    connect(end, &QPushButton::clicked, this, [this] {
        // Additions and removals are stored when they are made, so leaving undoes nothing.
        setKod(QString());
        close();
    });
    auto* entry = new QHBoxLayout;
    entry->addWidget(m_number);
    entry->addWidget(pick);
    entry->addWidget(m_description, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {add, remove, end})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(entry);
    layout->addLayout(buttons);
    resize(560, 480);
    rebuild();
}

QString def_szab::description(int kod)
{
    if (m_type == TemplateType::Components) {
        store::Cursor* skl = m_session.cursor("SKL");
        if (!skl || !skl->setOrder(1))
            return QString();
        store::Result<bool> f = skl->seek(str(kod, 3).toStdString());
        return f && *f ? fieldText(*skl, "OPIS") : QString();
    }
    store::Cursor* prac = m_session.cursor("PRAC");
    if (!prac)
        return QString();
    // The register's cursor is shared, so its record and order are put back once the name is in d;
    // the name has to be read first, as the restore moves away from the record.
    const personnel::RegisterPlace place = personnel::rememberPlace(*prac);
    QString d;
    if (prac->setOrder(1)) {
        store::Result<bool> f = prac->seek(str(kod, 6).toStdString());
        if (f && *f)
            d = fieldText(*prac, "NAZWISKO") + u' ' + fieldText(*prac, "IMIE");
    }
    personnel::restoreRecordAndOrder(*prac, place);
    return d;
}

void def_szab::rebuild()
{
    store::Cursor* items = m_session.cursor(itemAlias(m_type));
    m_items = items ? templateItems(*items, m_symbol) : std::vector<TemplateItem>{};
    // Stored on opening as well as after a change, so the count in the header follows the list
    // read just now.
    if (store::Cursor* headers = m_session.cursor(headerAlias(m_type)))
        storeItemCount(*headers, m_symbol, int(m_items.size()));
    m_grid->setRowCount(int(m_items.size()));
    // Row r shows m_items[r]; remove depends on that to get from the selected row to its record.
    for (int r = 0; r < int(m_items.size()); ++r) {
        const TemplateItem& item = m_items[std::size_t(r)];
        m_grid->setItem(r, 0, new QTableWidgetItem(QString::number(item.pozycja)));
        m_grid->setItem(r, 1, new QTableWidgetItem(QString::number(item.kod)));
        m_grid->setItem(r, 2, new QTableWidgetItem(description(item.kod)));
    }
    if (!m_items.empty())
        m_grid->setCurrentCell(0, 0);
}

void def_szab::describeNumber() { m_description->setText(description(m_number->value())); }

void def_szab::add()
{
    store::Cursor* items = m_session.cursor(itemAlias(m_type));
    if (!items)
        return;
    const AddItem r = addTemplateItem(*items, m_symbol, m_number->value());
    if (r == AddItem::Duplicate)
        dialogs().message(QStringLiteral("Nie można wprowadzić tej samej pozycji dwukrotnie..."),
                          QStringLiteral("Nic z tego..."), 0, 4000);
    if (r == AddItem::Added)
        rebuild();
}

void def_szab::remove()
{
    const int row = m_grid->currentRow();
    store::Cursor* items = m_session.cursor(itemAlias(m_type));
    if (m_items.empty() || row < 0 || row >= int(m_items.size()) || !items)
        return;
    const TemplateItem item = m_items[std::size_t(row)];
    const QString title = QStringLiteral("Pozycja do usunięcia: (") + QString::number(item.kod) + QStringLiteral(") ") +
                          description(item.kod);
    if (dialogs().message(QStringLiteral("Czy rzeczywiście chcesz usunąć z listy tę pozycję?"), title, 4 + 32 + 256, 0) !=
        Answer::Yes)
        return;
    // The record number kept in the entry picks the record, not the code, and rebuild then brings
    // m_items and the rows back in step.
    removeTemplateItem(*items, item.recno);
    rebuild();
}

void def_szab::pickEmployee()
{
    const auto& picker = mainZepTargets().get_prac;
    if (!picker)
        return;
    // Preset to 0, so that a picker closed without a choice does not leave an earlier number to be
    // read back.
    pub().set(QStringLiteral("glob_ktr"), 0.0);
    picker(1);
    const PubValue* v = pub().find(QStringLiteral("glob_ktr"));
    // A missing variable or one that is not a number counts as 0, which leaves the field
    // unchanged.
    const int kod = v && typeOf(*v) == PubType::Number ? int(std::get<double>(*v)) : 0;
    if (kod != 0)
        m_number->setValue(kod);
}

QString pickTemplate(TemplateType type, int top, int left)
{
    // Emptied first, so that closing the window without choosing gives back an empty text rather
    // than an earlier choice.
    setKod(QString());
    get_sz picker(type, top, left);
    picker.exec();
    return pub().text(QStringLiteral("glob_kod"));
}

} // namespace zep::payroll
