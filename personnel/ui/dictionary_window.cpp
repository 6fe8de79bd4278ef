/*
 * Runs one window for all the dictionaries: a DictDef supplies its fields, captions, columns and
 * codes. The dictionary's cursor is the shared state: clicking, searching, sorting and deleting
 * move it, syncList puts the grid on its record, and viewStep refills the boxes and the list of
 * employees who use the entry. Typing happens in the New or Correction mode and ends with a save
 * or with a return to viewStep. The chosen code leaves through a public variable, and closing the
 * window puts PRAC on the remembered employee.
 */
#include "personnel/ui/dictionary_window.h"

#include "personnel/fields.h"
#include "personnel/register.h"
#include "personnel/ui/boxes.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/table_access.h"
#include "shared/ui/cursor_grid_model.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>

namespace zep::personnel {

namespace {

std::vector<GridColumn> listColumns(const DictDef& def)
{
    std::vector<GridColumn> columns;
    // Each lambda holds its own copy of the column, because the model calls it long after this
    // loop has ended.
    for (const DictColumn& c : def.columns)
        columns.push_back({c.header, [c](store::Cursor& cur) { return columnText(cur, c); }});
    return columns;
}

// These fields are read from the temporary employee table that viewStep builds, not from PRAC.
std::vector<GridColumn> employeeColumns()
{
    return {
        {QStringLiteral("Kod"),
         [](store::Cursor& c) { return QString::number(static_cast<long long>(numberOf(c, "KOD"))); },
         Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("Nazwa"), [](store::Cursor& c) { return trimmedOf(c, "NAZWA"); }},
        {QStringLiteral("Imię i nazwisko"),
         [](store::Cursor& c) { return trimmedOf(c, "IMIE") + u' ' + trimmedOf(c, "NAZWISKO"); }},
        {QStringLiteral("Pesel"), [](store::Cursor& c) { return trimmedOf(c, "PESEL"); }},
    };
}

} // namespace

// Only whether `param` is empty matters here: any text makes the window a picker. The current
// employee is noted before the steps that hand the PRAC cursor to other functions, and done goes
// back to it.
DictionaryWindow::DictionaryWindow(store::Session& session, DictKind kind, const QString& param,
                                   QWidget* parent)
    : ZepWindow(parent), m_session(session), m_def(dictDef(kind)), m_carriers(m_def), m_picker(!param.isEmpty())
{
    setObjectName(m_def.window);
    setWindowTitle(m_def.caption);
    setModal(true);
    setEscClose(EscClose::Always);

    // 1. The employee that was current.
    if (store::Cursor* p = prac())
        m_remembered = p->eof() ? 0 : p->recno();
    // 2. The picker's list starts by short name; an empty first entry goes.
    if (store::Cursor* d = dict(); d && m_picker)
        openDictPicker(*d, m_def);
    // Comes after openDictPicker, because the list model starts from the order the dictionary has
    // at this moment.
    buildUi();
    // This hides just the button: Enter and a double click on the list call choose in either case.
    m_ok->setVisible(m_picker);
    // 3. The list and the view step.
    syncList();
    // syncList suppresses the row signal, so the first entry has to be loaded explicitly.
    viewStep();
}

DictionaryWindow::~DictionaryWindow() = default;

// Looked up by alias at each use and null when the dictionary is not open, so callers test the
// result.
store::Cursor* DictionaryWindow::dict() const
{
    return m_session.cursor(m_def.alias.toStdString());
}

store::Cursor* DictionaryWindow::prac() const
{
    return m_session.cursor(kPracAlias);
}

void DictionaryWindow::buildUi()
{
    auto* root = new QVBoxLayout(this);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("Szukaj"), this));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("pole_szukaj"));
    m_search->setMaxLength(15);
    searchRow->addWidget(m_search, 1);
    root->addLayout(searchRow);

    auto* middle = new QHBoxLayout;
    root->addLayout(middle, 1);

    store::Cursor* d = dict();
    m_list = new CursorGridModel(d ? d->sharedTable() : nullptr, d ? d->order() : 0,
                                 listColumns(m_def), this);
    m_grid = rowGrid(QStringLiteral("grid_dict"), this);
    m_grid->setModel(m_list);
    m_list->attach(m_grid);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter see Enter before the grid does.
    m_grid->installEventFilter(this);
    m_grid->setMinimumWidth(420);
    middle->addWidget(m_grid, 3);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("strony"));
    auto* first = new QWidget(m_pages);
    auto* form = new QGridLayout(first);
    int row = 0;
    // The boxes are stored under their field names; showEntry, typedEntry and setMode find them by
    // the same keys.
    for (const DictBox& b : m_def.boxes) {
        QLineEdit* box = textBox(QStringLiteral("pole_") + b.field.toLower(), b.width, b.mask, b.upper, first);
        // Replaces the mask that textBox has set. A shut box also stays read-only in all modes,
        // see setMode.
        if (b.shut)
            box->setInputMask(QStringLiteral("9999"));
        form->addWidget(new QLabel(b.caption, first), row, 0);
        form->addWidget(box, row, 1);
        m_boxes.insert(b.field, box);
        ++row;
    }
    form->setRowStretch(row, 1);
    m_pages->addTab(first, m_def.firstPage);

    auto* second = new QWidget(m_pages);
    auto* secondLayout = new QVBoxLayout(second);
    // Starts without a table; viewStep supplies one for the entry shown.
    m_employees = new CursorGridModel(nullptr, 0, employeeColumns(), this);
    m_empGrid = rowGrid(QStringLiteral("grid_prac"), second);
    m_empGrid->setModel(m_employees);
    m_employees->attach(m_empGrid);
    m_empGrid->horizontalHeader()->setStretchLastSection(true);
    secondLayout->addWidget(m_empGrid);
    m_pages->addTab(second, QStringLiteral("Lista pracowników"));
    middle->addWidget(m_pages, 4);

    auto* buttons = new QHBoxLayout;
    m_new = plainButton(m_def.newButton, QStringLiteral("bt_nowy"), this);
    m_correct = plainButton(QStringLiteral("Korekta danych"), QStringLiteral("bt_korekta"), this);
    m_save = plainButton(QStringLiteral("Zapisz"), QStringLiteral("bt_zapisz"), this);
    m_ok = plainButton(QStringLiteral("OK"), QStringLiteral("bt_ok"), this);
    QPushButton* end = plainButton(QStringLiteral("Koniec pracy"), QStringLiteral("bt_end"), this);
    for (QPushButton* b : {m_new, m_correct, m_save})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(end);
    root->addLayout(buttons);

    connect(m_new, &QPushButton::clicked, this, [this] { setMode(DictMode::New); });
    connect(m_correct, &QPushButton::clicked, this, [this] { setMode(DictMode::Correction); });
    connect(m_save, &QPushButton::clicked, this, &DictionaryWindow::onSave);
    connect(m_ok, &QPushButton::clicked, this, &DictionaryWindow::choose);
    connect(end, &QPushButton::clicked, this, &DictionaryWindow::reject);
    connect(m_search, &QLineEdit::textEdited, this, &DictionaryWindow::onSearch);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &DictionaryWindow::onHeader);
    // The position of the click is dropped: onDelete works on the entry where the dictionary's
    // cursor stands.
    connect(m_grid, &QTableView::customContextMenuRequested, this, [this] { onDelete(); });
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid())
            choose();
    });
    // The flag is passed by address, so the handler sees its value at the moment of the signal.
    // The grid has its model by now, as onRowChosen requires.
    onRowChosen(m_grid, &m_syncing, this, [this](int r) { onRow(r); });
    // Static because onRowChosen keeps the pointer for as long as the connections live.
    static const bool kNeverSyncing = false;
    onRowChosen(m_empGrid, &kNeverSyncing, this, [this](int r) { onEmployee(r); });

    resize(1000, 560);
}

bool DictionaryWindow::event(QEvent* event)
{
    // Applies to each activation of the window, not just the first, and overrides the focus that
    // viewStep gives to the list. The pointer is tested because events can arrive before buildUi
    // has run.
    if (event->type() == QEvent::WindowActivate && m_search)
        m_search->setFocus();
    return ZepWindow::event(event);
}

bool DictionaryWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            choose();
            // Stops the key here, so the dialog does not handle the same Enter as well.
            return true;
        }
    }
    return ZepWindow::eventFilter(watched, event);
}

// Both accept and reject end here, so PRAC is repositioned however the window is closed. With 0
// remembered, when no employee was current and none was clicked, the cursor is left alone.
void DictionaryWindow::done(int result)
{
    // The employee clicked last on the second page, else the one current at the opening.
    if (store::Cursor* p = prac(); p && m_remembered != 0)
        (void)p->go(m_remembered);
    ZepWindow::done(result);
}

// The list's current row on the dictionary's current entry (none after its last entry).
void DictionaryWindow::syncList()
{
    // Without the flag, setting the row would call onRow and so viewStep, which drops the typing
    // mode and reloads the boxes.
    m_syncing = true;
    showCursorRecord(m_grid, m_list, dict());
    m_syncing = false;
}

// Shows the entry under the dictionary's cursor and always falls back to View mode, so text typed
// but not saved is replaced. With the cursor after its last entry, no record is remembered as
// shown.
void DictionaryWindow::viewStep()
{
    store::Cursor* d = dict();
    // 1-2. View mode, the entry's fields.
    setMode(DictMode::View);
    // Kept apart from the cursor, because a search moves the cursor while the boxes still show
    // this entry.
    m_shown = d && !d->eof() ? d->recno() : 0;
    showEntry(d ? loadEntry(*d, m_def) : emptyEntry(m_def));
    // 3-4. The employees who carry it.
    std::vector<DictEmployee> rows;
    if (store::Cursor* p = prac())
        rows = employeesUsing(*p, m_def, d ? entryCode(*d, m_def) : QString(), &m_carriers);
    if (buildDzTmp(m_session, rows)) {
        store::Cursor* tmp = m_session.cursor(kDzTmpAlias);
        m_employees->setTable(tmp ? tmp->sharedTable() : nullptr, 1);
    } else {
        // When the temporary table cannot be built, the list is emptied, so employees of the
        // previous entry do not stay on view.
        m_employees->setTable(nullptr, 0);
    }
    // 5. The dictionary selected again, the focus on the list.
    (void)m_session.select(m_def.alias.toStdString());
    m_grid->setFocus();
}

// Save is enabled exactly when New and Correction are not, so a started edit cannot be switched to
// the other mode. New clears the boxes, while Correction keeps the entry shown.
void DictionaryWindow::setMode(DictMode mode)
{
    m_mode = mode;
    const bool typing = mode != DictMode::View;
    m_new->setEnabled(!typing);
    m_correct->setEnabled(!typing);
    m_save->setEnabled(typing);
    for (const DictBox& b : m_def.boxes)
        m_boxes.value(b.field)->setReadOnly(!typing || b.shut);
    if (mode == DictMode::New)
        showEntry(emptyEntry(m_def));
    if (typing) {
        // Typing starts at the box's first place, so a masked code box takes every character.
        QLineEdit* box = m_boxes.value(m_def.focusField);
        box->setFocus();
        box->setCursorPosition(0);
    }
}

void DictionaryWindow::showEntry(const DictEntry& entry)
{
    // Goes over the boxes, not the entry, so a field that the entry lacks clears its box.
    for (auto it = m_boxes.begin(); it != m_boxes.end(); ++it)
        it.value()->setText(entry.value(it.key()));
}

DictEntry DictionaryWindow::typedEntry() const
{
    DictEntry entry;
    // boxText turns a mask with nothing typed into empty text, so bare separators do not reach the
    // entry.
    for (auto it = m_boxes.begin(); it != m_boxes.end(); ++it)
        entry[it.key()] = boxText(it.value());
    return entry;
}

void DictionaryWindow::onRow(int row)
{
    store::Cursor* d = dict();
    const std::uint32_t recno = m_list->recnoAt(row);
    // Record 0 means that the model has no record for this row.
    if (!d || recno == 0)
        return;
    (void)d->go(recno);
    // Also ends New or Correction: picking another row abandons the typed text.
    viewStep();
}

void DictionaryWindow::onHeader(int section)
{
    store::Cursor* d = dict();
    // The first two columns have an order of their own: section 0 sets order 1, section 1 sets
    // order 2. Clicks on further headers do nothing.
    if (!d || section > 1)
        return;
    (void)d->setOrder(section + 1);
    // showCursorRecord notices the changed order and reads the list again; the entry stays current
    // and the boxes are untouched.
    syncList();
}

void DictionaryWindow::onDelete()
{
    store::Cursor* d = dict();
    if (!d || d->eof())
        return;
    const QString title = deleteTitle(*d, m_def);
    int employees = 0;
    // Counted afresh so that the question can tell how many employees still carry the code;
    // without PRAC the count is 0.
    if (store::Cursor* p = prac())
        employees = static_cast<int>(employeesUsing(*p, m_def, entryCode(*d, m_def), &m_carriers).size());
    if (dialogs().message(deleteQuestion(employees), title, 4) != Answer::Yes)
        return;
    // Steps off the deleted record, so the next entry is shown. After the last one the cursor has
    // no entry, and the list and boxes show none.
    if (deleteEntry(*d))
        (void)d->skip();
    syncList();
    viewStep();
}

void DictionaryWindow::onSearch(const QString& text)
{
    store::Cursor* d = dict();
    if (!d)
        return;
    (void)searchShortName(*d, text);
    // The boxes and the second page keep the entry shown until the list is clicked.
    syncList();
}

void DictionaryWindow::onSave()
{
    store::Cursor* d = dict();
    if (!d || m_mode == DictMode::View)
        return;
    // A correction keeps the entry's code: a code typed over it names no entry to correct.
    if (m_mode == DictMode::Correction && !m_def.numbered) {
        // Returns to the entry shown, since a search may have moved the cursor in the meantime. If
        // that record is gone or deleted, the comparison is made with an empty entry.
        const DictEntry shown = d->go(m_shown) && !d->deleted() ? loadEntry(*d, m_def) : emptyEntry(m_def);
        const QString was = shown.value(m_def.codeField);
        const QString typed = boxText(m_boxes.value(m_def.codeField));
        // Trimmed on both sides, so "AB" and "AB  " count as the same code.
        if (m_shown != 0 && typed.trimmed() != was.trimmed()) {
            // Only the code is put back. The mode and the other boxes stay as typed, so the user
            // can save again.
            m_boxes.value(m_def.codeField)->setText(was);
            dialogs().message(QStringLiteral("Korekta nie zmienia kodu ") + was.trimmed() +
                                  QStringLiteral(" na ") + typed.trimmed() +
                                  QStringLiteral(": kod wpisu zostaje. Wpis o nowym kodzie dodaje się przyciskiem \"") +
                                  m_def.newButton + QStringLiteral("\"."),
                              QStringLiteral("Nic z tego..."), 48);
            return;
        }
    }
    // The record to correct is passed as m_shown, not taken from the cursor. For a new entry the
    // mode tells saveEntry what to do.
    const DictSaveResult result = saveEntry(*d, m_def, m_mode, typedEntry(), m_shown,
                                            pubTextOf(QStringLiteral("has_user")),
                                            QDateTime::currentDateTime());
    // After a refused save the typing mode and the boxes stay, so nothing typed is lost.
    if (result != DictSaveResult::Saved)
        return;
    syncList();
    viewStep();
}

void DictionaryWindow::onEmployee(int row)
{
    store::Cursor* tmp = m_session.cursor(kDzTmpAlias);
    const std::uint32_t recno = m_employees->recnoAt(row);
    // A grid row is not a record number, so it is translated through the model before the
    // temporary table is moved.
    if (!tmp || recno == 0 || !tmp->go(recno))
        return;
    const auto rekord = static_cast<std::uint32_t>(numberOf(*tmp, "REKORD"));
    // REKORD holds the employee's record number in PRAC. It is just remembered here and used by
    // done when the window closes; 0 keeps the earlier choice.
    if (rekord != 0)
        m_remembered = rekord;
}

void DictionaryWindow::choose()
{
    store::Cursor* d = dict();
    // Without an open dictionary the result is blanks in the full width of the code. Text still in
    // the boxes is not saved by choosing.
    QString code = d ? entryCode(*d, m_def) : QString(m_def.codeWidth, u' ');
    // The type matters to readers: pubTextOf and pubNumberOf treat a variable of the other type as
    // missing. Blank text converts to 0.
    if (m_def.numbered)
        setPubVar(m_def.resultVariable, code.toDouble());
    else
        setPubVar(m_def.resultVariable, code);
    // Set on this route alone, which tells a choice from closing by the end button.
    m_chosen = true;
    accept();
}

void openDictionary(DictKind kind, const QString& param)
{
    store::Session& session = workAreas();
    std::unique_ptr<DictionaryWindow> window;
    // A new DictKind needs its own case here, because exec is called on the pointer without a
    // test.
    switch (kind) {
    case DictKind::Department: window = std::make_unique<get_dzi>(session, param); break;
    case DictKind::TaxOffice: window = std::make_unique<get_urz>(session, param); break;
    case DictKind::Occupation: window = std::make_unique<get_zaw>(session, param); break;
    case DictKind::Position: window = std::make_unique<get_stn>(session, param); break;
    case DictKind::Municipality: window = std::make_unique<get_gm>(session, param); break;
    }
    // Blocks until the window closes. The window is destroyed on return, so the caller takes the
    // choice from the dictionary's public variable.
    window->exec();
}

} // namespace zep::personnel
