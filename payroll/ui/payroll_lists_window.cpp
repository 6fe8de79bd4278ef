/*
 * Drives the window of monthly payroll lists: a row chosen among the open or closed lists loads
 * that list's employees, and a chosen employee loads the component lines. Employees and lines are
 * held in vectors that two small table models read by row number, so a vector and its model's row
 * count must change together. The chosen list sits in m_list, which counts only while m_hasList is
 * true; the record of the open list is remembered apart from it. Closing, reopening, deleting and
 * removing ask the user first, hand the work to the payroll functions and then bring the grids up
 * to date. Corrections run from a right click through an edit box that saves when it loses the
 * focus.
 */
#include "payroll/ui/payroll_lists_window.h"

#include "payroll/list_close.h"
#include "payroll/posting.h"
#include "payroll/ui/definition_windows.h"
#include "payroll/ui/list_prep_window.h"
#include "payroll/ui/list_print.h"
#include "personnel/ui/descending_rows.h"
#include "personnel/ui/later.h"
#include "personnel/ui/typ_day.h"
#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/paths.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/record_fields.h"
#include "shared/lib/table_access.h"
#include "shared/ui/cursor_grid_model.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QColor>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <optional>

namespace zep::payroll {

// The rows of a working table (L_TMP, S_TMP) shown in a grid: the list's own rows only.
class RowsModel final : public QAbstractTableModel {
public:
    // The text function is called with a row number each time a cell is drawn, so it must look the
    // value up in the live data instead of keeping a copy.
    struct Column {
        QString caption;
        std::function<QString(int row)> text;
        bool right = false;
    };
    RowsModel(std::vector<Column> columns, QObject* parent) : QAbstractTableModel(parent), m_columns(std::move(columns)) {}

    // The model knows only a row count, while the data stays in the window's vectors, which the
    // text functions index unchecked. Call this straight after a vector changes length, or a cell
    // could be drawn from beyond its end.
    void reset(int rows)
    {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }
    // Optional: without this function the cells keep the view's own background.
    void setBackground(std::function<QVariant(int row)> background) { m_background = std::move(background); }
    // Redraws one row after a value changed in place. Unlike reset it leaves the selection and the
    // current row alone, but it must not be used when the number of rows changes.
    void changed(int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // An index beyond the current count yields an empty value, which keeps the text functions
        // from being called with a row outside the vector.
        if (!index.isValid() || index.row() >= m_rows)
            return {};
        const Column& c = m_columns[std::size_t(index.column())];
        if (role == Qt::DisplayRole)
            return c.text(index.row());
        if (role == Qt::TextAlignmentRole)
            return int((c.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        if (role == Qt::BackgroundRole && m_background)
            return m_background(index.row());
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < columnCount())
            return m_columns[std::size_t(section)].caption;
        return {};
    }

private:
    std::vector<Column> m_columns;
    std::function<QVariant(int)> m_background;
    int m_rows = 0;
};

namespace {

// Green marks the list that is selected, grey an idle mark, red the state in which corrections are
// unlocked.
const QString kGreen = QStringLiteral("background: #2ecc40; border: 1px solid gray;");
const QString kGrey = QStringLiteral("background: #c0c0c0; border: 1px solid gray;");
const QString kRed = QStringLiteral("background: #e02020; border: 1px solid gray;");

// The cast cuts off any fraction, which is harmless for the years, months and registration numbers
// read through it.
int whole(store::Cursor& c, const char* field) { return int(numberOf(c, field)); }

// Tells an empty field from a stored zero: a zero value with blank text gives an empty cell, while
// a real 0 is shown as "0". The column keeps the pointer to the field name and not a copy, so pass
// a literal or another string that outlives the model.
GridColumn numberColumn(const QString& caption, const char* field)
{
    return {caption, [field](store::Cursor& c) {
                const double v = numberOf(c, field);
                return v == 0 && trimmedOf(c, field).isEmpty() ? QString() : QString::number(v, 'f', 0);
            },
            Qt::AlignRight | Qt::AlignVCenter};
}
GridColumn textColumn(const QString& caption, const char* field)
{
    return {caption, [field](store::Cursor& c) { return trimmedOf(c, field); }};
}
// A date that is not valid, such as an unfilled one, gives an empty cell.
GridColumn dateColumn(const QString& caption, const char* field)
{
    return {caption, [field](store::Cursor& c) {
                const QDate d = dateOf(c, field);
                return d.isValid() ? dtoc(d) : QString();
            }};
}

// The open lists get ten columns and the closed ones eleven, with DATA_ZAM in seventh place. The
// column widths set in the constructor follow this order by position, so a column added here needs
// a width there too.
std::vector<GridColumn> listColumns(bool closed)
{
    std::vector<GridColumn> cols = {numberColumn(QStringLiteral("Rok"), "ROK"),
                                    numberColumn(QStringLiteral("Mies."), "MIESIAC"),
                                    dateColumn(QStringLiteral("Data listy"), "DATA_L"),
                                    textColumn(QStringLiteral("Kod listy"), "SYMBOL"),
                                    textColumn(QStringLiteral("Nazwa"), "NAZWA"),
                                    numberColumn(QStringLiteral("Ilość"), "ILOSC")};
    if (closed)
        cols.push_back(dateColumn(QStringLiteral("Dat.zam."), "DATA_ZAM"));
    cols.push_back(dateColumn(QStringLiteral("Dat.rej."), "DATA_REJ"));
    cols.push_back(textColumn(QStringLiteral("Godz.rej."), "GODZINA"));
    cols.push_back(textColumn(QStringLiteral("Szab.sk."), "SZABL_S"));
    cols.push_back(textColumn(QStringLiteral("Szab.pr."), "SZABL_P"));
    return cols;
}

// The model is set here because onRow connects to the selection model, which the view gets
// together with its model.
QTableView* grid(QWidget* parent, const char* name, QAbstractItemModel* model)
{
    auto* g = new QTableView(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setModel(model);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With this policy a right click arrives as a signal. The window uses it as a command on the
    // grid's row and shows no menu.
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(20);
    g->setWordWrap(false);
    return g;
}

QFrame* mark(QWidget* parent, const char* name)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFixedSize(18, 18);
    f->setStyleSheet(kGrey);
    return f;
}

QPushButton* button(QWidget* parent, const QString& text, const char* name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Two decimals with a point whatever the user's locale: 1234.5 becomes "1234.50".
QString money(double v) { return QString::number(v, 'f', 2); }

// Any answer other than Yes counts as a refusal, so the callers return before they touch the list.
bool yes(const QString& text, const QString& title)
{
    return dialogs().message(text, title, 4 + 32) == Answer::Yes;
}

// Runs `step` on the current row of `view` whenever it changes or is clicked.
void onRow(QTableView* view, QObject* owner, const std::function<void(int)>& step)
{
    // The click is needed as well because clicking the row that is already current changes no row,
    // for instance when going back from a closed list to the open one. A click that does change
    // the row runs the step twice, so a step must bear being repeated.
    QObject::connect(view, &QTableView::clicked, owner, [step](const QModelIndex& i) { step(i.row()); });
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, owner,
                     [step](const QModelIndex& now, const QModelIndex&) {
                         // A cleared current row arrives as an invalid index and is passed over;
                         // whoever clears a grid has to empty the dependent data itself.
                         if (now.isValid())
                             step(now.row());
                     });
}

} // namespace

// The order matters: models before grids, grids before their signals, and every control before the
// first list is shown, because showing a list writes to the labels, buttons and edit boxes.
zep_licz::zep_licz(store::Session& areas, QWidget* parent) : ZepWindow(parent), m_areas(areas)
{
    setObjectName(QStringLiteral("zep_licz"));
    setWindowTitle(QStringLiteral("Naliczenia miesięczne"));
    setEscClose(EscClose::Always);

    store::Cursor* lst = areas.cursor("LST");
    store::Cursor* alst = areas.cursor("A_LST");
    // A missing area is passed on as a null table with order 0. The steps that use the cursor
    // later test it again for null.
    m_openSource = new CursorGridModel(lst ? lst->sharedTable() : nullptr, lst ? 1 : 0, listColumns(false), this);
    m_closedSource = new CursorGridModel(alst ? alst->sharedTable() : nullptr, alst ? 1 : 0, listColumns(true), this);
    // The grids show these reordering models and not the sources, so a grid row number must be
    // turned into a record number through them, as selectOpen and selectClosed do.
    m_open = new DescendingRows(m_openSource, this);
    m_closed = new DescendingRows(m_closedSource, this);

    // The functions capture the window and read m_employees when a cell is drawn, so after a new
    // list is loaded only the row count has to be reset.
    m_employeeModel = new RowsModel(
        {{QStringLiteral("Kod pr."), [this](int r) { return QString::number(m_employees[std::size_t(r)].kodP); }, true},
         {QStringLiteral("Pracownik"), [this](int r) { return m_employees[std::size_t(r)].opisPrac; }},
         {QStringLiteral("Wartość"), [this](int r) { return money(m_employees[std::size_t(r)].wartosc); }, true}},
        this);
    m_lineModel = new RowsModel(
        {{QStringLiteral("Kod skl."), [this](int r) { return QString::number(m_lines[std::size_t(r)].kodS); }, true},
         {QStringLiteral("Składnik"), [this](int r) { return m_lines[std::size_t(r)].opisSkl; }},
         {QStringLiteral("Wartość"),
          [this](int r) {
              const double v = m_lines[std::size_t(r)].wartosc;
              // A component worth zero leaves its cell blank, whereas the employees' grid shows
              // 0.00.
              return v == 0 ? QString() : money(v);
          },
          true},
         {QStringLiteral("Src."), [this](int r) { return m_lines[std::size_t(r)].zrodlo; }},
         {QStringLiteral("Rek."), [](int) { return QString(); }}},
        this);
    // Pale yellow marks the lines whose def is "T", grey the others. startCorrection makes the
    // same test: a yellow line can be corrected at once, a grey one only after unlocking.
    m_lineModel->setBackground([this](int r) -> QVariant {
        return m_lines[std::size_t(r)].def == QLatin1String("T") ? QColor(255, 255, 200) : QColor(235, 235, 235);
    });

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* openBox = new QVBoxLayout;
    auto* openHead = new QHBoxLayout;
    m_shN = mark(this, "sh_n");
    auto* label11 = new QLabel(QStringLiteral("Nowe, niezamknięte listy płac"), this);
    label11->setObjectName(QStringLiteral("Label11"));
    openHead->addWidget(m_shN);
    openHead->addWidget(label11, 1);
    openBox->addLayout(openHead);
    m_grid1 = grid(this, "Grid1", m_open);
    openBox->addWidget(m_grid1);
    auto* closedBox = new QVBoxLayout;
    auto* closedHead = new QHBoxLayout;
    m_shA = mark(this, "sh_a");
    auto* label14 = new QLabel(QStringLiteral("Archwialne listy płac"), this);
    label14->setObjectName(QStringLiteral("Label14"));
    closedHead->addWidget(m_shA);
    closedHead->addWidget(label14, 1);
    closedBox->addLayout(closedHead);
    m_grid2 = grid(this, "Grid2", m_closed);
    for (QTableView* g : {m_grid1, m_grid2}) {
        const bool closed = g == m_grid2;
        // One width for each column of listColumns, in the same order; the closed lists have one
        // more, the 80 in seventh place for the closing date.
        const std::vector<int> widths = closed ? std::vector<int>{40, 42, 80, 62, 130, 42, 80, 80, 66, 62, 62}
                                               : std::vector<int>{40, 42, 80, 62, 130, 42, 80, 66, 62, 62};
        for (std::size_t c = 0; c < widths.size(); ++c)
            g->setColumnWidth(int(c), widths[c]);
    }
    closedBox->addWidget(m_grid2);
    top->addLayout(openBox, 1);
    top->addLayout(closedBox, 1);
    layout->addLayout(top, 3);

    auto* caption = new QHBoxLayout;
    m_shL = mark(this, "sh_l");
    m_labL = new QLabel(QStringLiteral("Nazwa listy "), this);
    m_labL->setObjectName(QStringLiteral("lab_l"));
    caption->addWidget(m_shL);
    caption->addWidget(m_labL, 1);
    layout->addLayout(caption);

    auto* middle = new QHBoxLayout;
    m_grid3 = grid(this, "Grid3", m_employeeModel);
    m_grid3->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    middle->addWidget(m_grid3, 1);
    auto* linesBox = new QVBoxLayout;
    auto* linesHead = new QHBoxLayout;
    m_labP = new QLabel(QStringLiteral("Lista składników"), this);
    m_labP->setObjectName(QStringLiteral("lab_p"));
    m_shRed = mark(this, "sh_red");
    m_shRed->setToolTip(QStringLiteral("Blokada korekty"));
    // A plain frame has no signal for a double click, so eventFilter catches it.
    m_shRed->installEventFilter(this);
    linesHead->addWidget(m_labP, 1);
    linesHead->addWidget(m_shRed);
    linesBox->addLayout(linesHead);
    m_grid4 = grid(this, "Grid4", m_lineModel);
    m_grid4->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    linesBox->addWidget(m_grid4);
    m_shEd = new QFrame(this);
    m_shEd->setObjectName(QStringLiteral("sh_ed"));
    m_shEd->setFrameShape(QFrame::Box);
    auto* edLayout = new QHBoxLayout(m_shEd);
    edLayout->setContentsMargins(4, 2, 4, 2);
    m_poleEd = new QLineEdit(m_shEd);
    m_poleEd->setObjectName(QStringLiteral("pole_ed"));
    // Allows a sign, up to seven digits and up to two decimals after a point or a comma:
    // "-1234567,89" can be typed, "12,345" cannot. An empty text or a lone minus also passes, so
    // finishCorrection must still cope with a text that holds no number.
    m_poleEd->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,7}([.,]\\d{0,2})?")),
                                                           m_poleEd));
    // Leaving this box is what saves a correction; the filter sees the loss of focus and calls
    // finishCorrection.
    m_poleEd->installEventFilter(this);
    edLayout->addWidget(new QLabel(QStringLiteral("Wartość:"), m_shEd));
    edLayout->addWidget(m_poleEd, 1);
    m_shEd->setVisible(false);
    linesBox->addWidget(m_shEd);
    middle->addLayout(linesBox, 1);
    layout->addLayout(middle, 3);

    auto* controls = new QGridLayout;
    auto* btRob = button(this, QStringLiteral("Wykonaj naliczenia"), "bt_rob");
    m_btRej = button(this, QStringLiteral("Zarejestruj naliczenia"), "bt_rej");
    m_btRej->setEnabled(false);
    m_btDr = button(this, QStringLiteral("Wydrukuj listę"), "bt_dr");
    m_chS = new QCheckBox(QStringLiteral("szczegółowa"), this);
    m_chS->setObjectName(QStringLiteral("ch_s"));
    m_chW = new QCheckBox(QStringLiteral("do wypłaty"), this);
    m_chW->setObjectName(QStringLiteral("ch_w"));
    // The two boxes exclude each other, yet both may be off, which chooses the horizontal list.
    // Unticking the other box raises its signal with false, which does nothing, so the two
    // handlers cannot call each other in a circle.
    connect(m_chS, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_chW->setChecked(false);
    });
    connect(m_chW, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_chS->setChecked(false);
    });
    // The question marks are escaped because two of them followed by a hyphen form a trigraph,
    // which a compiler that honours trigraphs would replace with a tilde.
    m_poleDz = new QLineEdit(QStringLiteral("\?\?\?-\?\?\?"), this);
    m_poleDz->setObjectName(QStringLiteral("pole_dz"));
    m_poleDz->setMaxLength(7);
    m_poleDz->setMaximumWidth(80);
    m_btExp = button(this, QStringLiteral("Eksport listy do pliku "), "bt_exp");
    m_polePth = new QLineEdit(this);
    m_polePth->setObjectName(QStringLiteral("pole_pth"));
    m_labPlk = new QLabel(this);
    m_labPlk->setObjectName(QStringLiteral("lab_plk"));
    m_btDeks = button(this, QStringLiteral("Dekretacja dla LUN"), "bt_deks");
    m_btDeks->setEnabled(false);
    auto* chZb = m_chZb = new QCheckBox(QStringLiteral("dekr.zbiorcza"), this);
    chZb->setObjectName(QStringLiteral("ch_zb"));
    chZb->setChecked(true);
    controls->addWidget(btRob, 0, 0);
    controls->addWidget(m_btRej, 0, 1);
    controls->addWidget(m_btDr, 0, 2);
    controls->addWidget(m_chS, 0, 3);
    controls->addWidget(m_chW, 0, 4);
    controls->addWidget(m_poleDz, 0, 5);
    controls->addWidget(m_btDeks, 0, 6);
    controls->addWidget(chZb, 0, 7);
    controls->addWidget(m_btExp, 1, 0);
    controls->addWidget(new QLabel(QStringLiteral("do foldera"), this), 1, 1);
    controls->addWidget(m_polePth, 1, 2, 1, 3);
    controls->addWidget(m_labPlk, 1, 5, 1, 3);
    layout->addLayout(controls);

    auto* bottom = new QHBoxLayout;
    auto* command1 = button(this, QStringLiteral("Składniki płac."), "Command1");
    auto* command2 = button(this, QStringLiteral("Algorytmy"), "Command2");
    auto* command3 = button(this, QStringLiteral("Parametry"), "Command3");
    auto* command4 = button(this, QStringLiteral("Dni"), "Command4");
    auto* end = button(this, QStringLiteral("Rezygnacja"), "bt_end");
    for (QPushButton* b : {command1, command2, command3, command4})
        bottom->addWidget(b);
    bottom->addStretch(1);
    bottom->addWidget(end);
    layout->addLayout(bottom);

    onRow(m_grid1, this, [this](int r) { selectOpen(r); });
    onRow(m_grid2, this, [this](int r) { selectClosed(r); });
    // The lines are asked for by employee code, not by row. The bounds test covers a row number
    // that no longer fits the vector.
    onRow(m_grid3, this, [this](int r) {
        if (r >= 0 && r < int(m_employees.size()))
            showLines(m_employees[std::size_t(r)].kodP);
    });
    onRow(m_grid4, this, [this](int r) { rememberLine(r); });
    // The click position is ignored in these three grids: the steps work on the list or employee
    // already selected.
    connect(m_grid1, &QWidget::customContextMenuRequested, this, [this] { deleteSelected(); });
    connect(m_grid2, &QWidget::customContextMenuRequested, this, [this] { reopenSelected(); });
    connect(m_grid3, &QWidget::customContextMenuRequested, this, [this] { removeSelectedEmployee(); });
    // The row under the pointer is selected first, so that the correction meets the line the user
    // points at. rememberLine is called directly because selecting a row that is already current
    // raises no row change. A click outside the rows falls back on the remembered line.
    connect(m_grid4, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex i = m_grid4->indexAt(at);
        if (i.isValid()) {
            m_grid4->selectRow(i.row());
            rememberLine(i.row());
        }
        startCorrection();
    });
    // Only typing raises this signal. Text set by the program does not, which is why the
    // constructor composes the path itself after filling in the folder.
    connect(m_polePth, &QLineEdit::textEdited, this, [this] { composeExportPath(); });
    connect(btRob, &QPushButton::clicked, this, &zep_licz::prepare);
    connect(m_btRej, &QPushButton::clicked, this, &zep_licz::closeSelected);
    connect(m_btExp, &QPushButton::clicked, this, &zep_licz::exportSelected);
    connect(m_btDr, &QPushButton::clicked, this, &zep_licz::printSelected);
    connect(m_btDeks, &QPushButton::clicked, this, &zep_licz::postSelected);
    connect(command1, &QPushButton::clicked, this, [] { open_def_skl(); });
    connect(command2, &QPushButton::clicked, this, [] { open_def_alg(); });
    connect(command3, &QPushButton::clicked, this, [] { open_def_par(); });
    connect(command4, &QPushButton::clicked, this, [this] { typ_day::run(this); });
    connect(end, &QPushButton::clicked, this, &zep_licz::close);

    // The start: caption, the user's folder, the closed lists and then the open ones.
    setWindowTitle(QStringLiteral("Aktywny miesiąc: ") + mies(int(numberOr(QStringLiteral("mm_miesiac")))).trimmed() +
                   QStringLiteral("  ") + str(numberOr(QStringLiteral("mm_rok")), 4));
    m_polePth->setText(textOr(QStringLiteral("has_folder")));
    composeExportPath();
    if (store::Cursor* prac = m_areas.cursor("PRAC"))
        (void)prac->setOrder(1);
    // Interrupted work is settled before the grids are filled, so that they show the lists in
    // their final place.
    settleCutShortWork();
    // Both calls load a list into the same fields and the later one wins, so the window starts on
    // the newest open list when there is one.
    showClosedLists();
    showOpenLists();
    resize(1200, 740);
}

zep_licz::~zep_licz() = default;

// The message appears only if at least one move was settled and gives their number: two moves end
// the text with "(2).". Finishing the runs adds no message of its own here.
void zep_licz::settleCutShortWork()
{
    // Moves first: a list half closed is whole again, open or closed, before runs are finished.
    if (const int moves = settleInterruptedMoves(m_areas); moves > 0)
        dialogs().message(QStringLiteral("Przerwane zamknięcie lub przywrócenie listy płac zostało uporządkowane (") +
                              QString::number(moves) + QStringLiteral(")."),
                          QStringLiteral("Uwaga!"), 0, 0);
    finishInterruptedRuns(m_areas, activeRecordsYear(), QDateTime::currentDateTime(), programRunHooks(m_areas, this));
}

// The third mark, beside the list's name, is green as soon as either of the other two is.
void zep_licz::setMarks(bool open, bool closed)
{
    m_shN->setStyleSheet(open ? kGreen : kGrey);
    m_shA->setStyleSheet(closed ? kGreen : kGrey);
    m_shL->setStyleSheet(open || closed ? kGreen : kGrey);
}

// The flag and the colour change only here, so the mark always tells the true state: red for
// unlocked, grey for locked.
void zep_licz::setLock(bool unlocked)
{
    m_unlocked = unlocked;
    m_shRed->setStyleSheet(unlocked ? kRed : kGrey);
}

// The direct call to selectOpen is needed although selecting a row can already trigger it: no row
// change is raised when row 0 was current before, and none when the grid is empty. In that case -1
// clears the employees.
void zep_licz::showOpenLists()
{
    m_openSource->goBottom();
    if (m_open->rowCount() > 0)
        m_grid1->selectRow(0);
    selectOpen(m_open->rowCount() > 0 ? 0 : -1);
}

void zep_licz::showClosedLists()
{
    m_closedSource->goBottom();
    if (m_closed->rowCount() > 0)
        m_grid2->selectRow(0);
    selectClosed(m_closed->rowCount() > 0 ? 0 : -1);
}

// Everything that depends on the list is emptied first and filled again only when the record is
// found, so an early return leaves no old employees beside a list that is gone.
void zep_licz::selectOpen(int row)
{
    setMarks(false, false);
    m_employees.clear();
    m_employeeModel->reset(0);
    m_btDeks->setEnabled(false);
    m_btRej->setEnabled(false);
    const std::uint32_t recno = row >= 0 ? m_open->recnoAt(row) : 0;
    store::Cursor* lst = m_areas.cursor("LST");
    // Cleared before the test, so that closing and deleting cannot act on the previously chosen
    // record when this one fails.
    m_openRecno = 0;
    // Record number 0 stands for no row. The deleted test covers a record that was marked deleted
    // after the grid had read it.
    if (!recno || !lst || !lst->go(recno) || lst->deleted())
        return;
    m_openRecno = recno;
    m_btRej->setEnabled(true);
    setMarks(true, false);
    // An open list is identified by year, month and symbol; the closing stamp stays empty.
    m_list = ShownList{false, {whole(*lst, "ROK"), whole(*lst, "MIESIAC"), textOf(*lst, "SYMBOL")}, {}, trimmedOf(*lst, "NAZWA")};
    m_hasList = true;
    showEmployees();
}

// Mirrors selectOpen, with posting enabled in place of closing. m_openRecno is left as it was, so
// the list chosen in Grid1 can still be deleted or handed to the preparation window while a closed
// one is shown.
void zep_licz::selectClosed(int row)
{
    setMarks(false, false);
    m_employees.clear();
    m_employeeModel->reset(0);
    m_btRej->setEnabled(false);
    m_btDeks->setEnabled(false);
    const std::uint32_t recno = row >= 0 ? m_closed->recnoAt(row) : 0;
    store::Cursor* alst = m_areas.cursor("A_LST");
    if (!recno || !alst || !alst->go(recno) || alst->deleted())
        return;
    m_btDeks->setEnabled(true);
    setMarks(false, true);
    // A closed list also carries its stamp of date, time and registration number, by which
    // reopenSelected names the list to bring back.
    m_list = ShownList{true,
                       {whole(*alst, "ROK"), whole(*alst, "MIESIAC"), textOf(*alst, "SYMBOL")},
                       {dateOf(*alst, "DATA"), textOf(*alst, "GODZ"), whole(*alst, "NUM_EWID")},
                       trimmedOf(*alst, "NAZWA")};
    m_hasList = true;
    showEmployees();
}

// Expects m_list to be filled in already. Every change of list locks the corrections again.
void zep_licz::showEmployees()
{
    setLock(false);
    // Closed lists cannot be corrected, so the lock mark is hidden for them.
    m_shRed->setVisible(!m_list.closed);
    m_labL->setText(QStringLiteral("Nazwa listy ") + listCaption(m_list));
    // The base name must be set before the path is composed, or the label would still name the
    // previous list's file.
    m_baseName = exportBaseName(m_list);
    composeExportPath();
    m_employees = listEmployees(m_areas, m_list, int(numberOr(QStringLiteral("slp_dw"))));
    m_employeeModel->reset(int(m_employees.size()));
    if (!m_employees.empty())
        m_grid3->selectRow(0);
    // Called directly for the same reason as in showOpenLists: the row selection may raise no
    // change. An empty list passes 0, which clears the lines of the employee shown before.
    showLines(m_employees.empty() ? 0 : m_employees.front().kodP);
}

// Unlocking lasts only until another employee or list is shown, since the lock is set again here.
void zep_licz::showLines(int employee)
{
    setLock(false);
    m_employee = employee;
    QString names = QStringLiteral(" ");
    if (store::Cursor* prac = m_areas.cursor("PRAC")) {
        (void)prac->setOrder(1);
        // The key is the code written to a width of 6, and order 1 must be active for it to match.
        // If the seek fails or finds nothing, the caption keeps the code with a blank name.
        store::Result<bool> found = prac->seek(str(employee, 6).toStdString(), true);
        if (found && *found)
            names = trimmedOf(*prac, "IMIE") + u' ' + trimmedOf(*prac, "NAZWISKO");
    }
    m_labP->setText(QStringLiteral("[") + QString::number(employee) + QStringLiteral("] - ") + names);
    m_lines = m_hasList ? employeeLines(m_areas, m_list, employee) : std::vector<ListLine>{};
    // Printing and exporting are possible only while there are lines on the screen.
    m_btDr->setEnabled(!m_lines.empty());
    m_btExp->setEnabled(!m_lines.empty());
    m_lineModel->reset(int(m_lines.size()));
    m_shEd->setVisible(false);
    m_correcting = false;
    if (!m_lines.empty())
        m_grid4->selectRow(0);
    rememberLine(m_lines.empty() ? -1 : 0);
}

// A row outside the lines is stored as -1 with the value 0, so later steps need to test only for a
// negative row.
void zep_licz::rememberLine(int row)
{
    m_lineRow = row >= 0 && row < int(m_lines.size()) ? row : -1;
    m_lineValue = m_lineRow >= 0 ? m_lines[std::size_t(m_lineRow)].wartosc : 0;
}

void zep_licz::composeExportPath()
{
    m_labPlk->setText(QStringLiteral("plik: ") + exportTarget() + QStringLiteral(".xls"));
}

// Worked out afresh from the folder box on each call, so the label and the file that is written
// use the same path.
QString zep_licz::exportTarget() const { return exportPath(m_polePth->text(), m_baseName); }

// m_openRecno alone is not enough, as it survives the choice of a closed list; m_list must be the
// open one too.
void zep_licz::closeSelected()
{
    if (!m_hasList || m_list.closed || !m_openRecno)
        return;
    if (!yes(QStringLiteral("Czy rzeczywiście chcesz już zamknąć tę listę?"), QStringLiteral("ZAMYKANIE LISTY PŁAC")))
        return;
    closeList(m_areas, m_list.open, QDateTime::currentDateTime());
    showListsAfterMove();
}

// Without the right status nothing happens, not even a question. The title pads or cuts the symbol
// to 4 characters and the name to 30: "AB" becomes "AB" with two spaces, "ABCDE" becomes "ABCD".
void zep_licz::reopenSelected()
{
    if (!m_hasList || !m_list.closed || !mayReopen(textOr(QStringLiteral("has_status"))))
        return;
    if (!yes(QStringLiteral("Czy rzeczywiście chcesz przenieść listę do 'niezamkniętych'?"),
             QStringLiteral("Lista: ") + m_list.open.symbol.leftJustified(4, u' ', true) + QStringLiteral(" - ") +
                 m_list.name.leftJustified(30, u' ', true)))
        return;
    reopenList(m_areas, m_list.stamp);
    showListsAfterMove();
}

void zep_licz::showListsAfterMove()
{
    // Both grids read afresh, the latest list of each on top; nothing is selected until the
    // user picks a list.
    for (auto [source, view] : {std::pair{m_openSource, m_grid1}, std::pair{m_closedSource, m_grid2}}) {
        // Holds back the row signals while the grid is reread and cleared, so that no list is
        // loaded in passing. The block ends with each pass of the loop.
        const QSignalBlocker quiet(view->selectionModel());
        source->goBottom();
        view->clearSelection();
        view->setCurrentIndex(QModelIndex());
    }
    setMarks(false, false);
    // m_list keeps its old content, so from here on this flag is what stops the steps from using
    // it.
    m_hasList = false;
    m_openRecno = 0;
    m_btRej->setEnabled(false);
    m_btDeks->setEnabled(false);
    m_employees.clear();
    m_employeeModel->reset(0);
    m_lines.clear();
    m_lineModel->reset(0);
    m_btDr->setEnabled(false);
    m_btExp->setEnabled(false);
    m_shEd->setVisible(false);
    m_correcting = false;
    rememberLine(-1);
}

// Works from m_openRecno and not from m_list, because the list on the screen may be a closed one
// while Grid1 still has its own selection.
void zep_licz::deleteSelected()
{
    if (!m_openRecno)
        return;
    store::Cursor* lst = m_areas.cursor("LST");
    // The shared cursor may have moved since the list was chosen, so it is put back on the record
    // before the key is read.
    if (!lst || !lst->go(m_openRecno))
        return;
    const OpenList list{whole(*lst, "ROK"), whole(*lst, "MIESIAC"), textOf(*lst, "SYMBOL")};
    if (!yes(QStringLiteral("Czy rzeczywiście usunąć tę listę?"), QStringLiteral("USUWANIE LISTY PŁAC")))
        return;
    deleteOpenList(m_areas, list);
    showOpenLists();
}

void zep_licz::removeSelectedEmployee()
{
    if (!m_hasList || m_list.closed || m_employees.empty())
        return;
    const QModelIndex i = m_grid3->currentIndex();
    // Without a current row the first employee is taken; the question names the code, so the user
    // sees who is meant.
    const int row = i.isValid() ? i.row() : 0;
    const int kod = m_employees[std::size_t(row)].kodP;
    if (!yes(QStringLiteral("Usunąć pracownika numer: ") + QString::number(kod) + QStringLiteral(" z listy: ") +
                 m_list.open.symbol.leftJustified(4, u' ', true) + QStringLiteral(" ?"),
             QStringLiteral("Na pewno?")))
        return;
    // The screen changes only when the removal was carried out in full; any other result leaves
    // the employee in the grid.
    if (removeEmployee(m_areas, m_list.open, kod) != MoveResult::Done)
        return;
    // The employee is taken out of the vector without rereading the list. The lines are emptied
    // too, since they belonged to the person removed, and stay so until another employee is
    // picked.
    m_employees.erase(m_employees.begin() + row);
    m_employeeModel->reset(int(m_employees.size()));
    m_lines.clear();
    m_lineModel->reset(0);
    m_btDr->setEnabled(false);
    m_btExp->setEnabled(false);
    rememberLine(-1);
}

// A refusal is silent: the mark simply stays grey.
void zep_licz::unlockCorrections()
{
    if (!m_hasList || m_list.closed)
        return;
    if (mayUnlockCorrections(textOr(QStringLiteral("has_status"))))
        setLock(true);
}

void zep_licz::startCorrection()
{
    if (!m_hasList || m_list.closed || m_lineRow < 0)
        return;
    const ListLine& line = m_lines[std::size_t(m_lineRow)];
    // While the corrections are locked, only lines whose def is "T" may be changed; once unlocked,
    // every line of the open list may.
    if (!m_unlocked && line.def != QLatin1String("T"))
        return;
    m_correcting = true;
    // The box starts with the present value, 1234.5 as "1234.50", all of it selected so that
    // typing replaces it.
    m_poleEd->setText(QString::number(m_lineValue, 'f', 2));
    m_shEd->setVisible(true);
    m_poleEd->setFocus();
    m_poleEd->selectAll();
}

void zep_licz::finishCorrection()
{
    if (!m_correcting)
        return;
    // Must come before the box is hidden: hiding a box that has the focus takes the focus away,
    // which calls this method again, and the cleared flag makes that second call return at once.
    m_correcting = false;
    m_shEd->setVisible(false);
    if (m_lineRow < 0)
        return;
    // A text that gives no number drops the correction and leaves the line as it was.
    const std::optional<double> value = parseCorrection(m_poleEd->text());
    if (!value)
        return;
    ListLine& line = m_lines[std::size_t(m_lineRow)];
    // The table is written first. If that fails, the line in memory keeps its old value and the
    // grid still agrees with the table.
    if (!writeCorrection(m_areas, m_list.open, line.rekord, m_employee, line.kodS, *value))
        return;
    // Rounds to two decimals, the precision the grid shows: 12.346 becomes 1234.6, then 1235, then
    // 12.35.
    line.wartosc = std::round(*value * 100.0) / 100.0;
    m_lineValue = line.wartosc;
    m_lineModel->changed(m_lineRow);
}

// The loaded lines only show that there is something to print; printList receives the whole list,
// not just the selected employee.
void zep_licz::printSelected()
{
    if (!m_hasList || m_lines.empty())
        return;
    printList(m_areas, m_list, m_chS->isChecked(), m_chW->isChecked(), m_poleDz->text());
}

// Exports the lines in memory, which are those of the selected employee alone.
void zep_licz::exportSelected()
{
    if (m_lines.empty())
        return;
    const QString target = exportTarget() + QStringLiteral(".xls");
    QString error;
    // The same target is used in two forms, localPath for writing and shownPath for the messages.
    if (!exportLines(localPath(target), m_lines, &error)) {
        dialogs().message(QStringLiteral("Nie udało się zapisać pliku ") + shownPath(target) + QStringLiteral(": ") + error,
                          QStringLiteral("Nic z tego..."));
        return;
    }
    if (m_grid4->model()->rowCount() > 0)
        m_grid4->scrollToTop();
    dialogs().message(QStringLiteral("Lista płac została wyeksportowana do pliku: ") + shownPath(target.trimmed()),
                      QStringLiteral("Gotowe..."), 0, 4000);
}

void zep_licz::postSelected()
{
    if (!m_hasList || !m_list.closed)
        return;
    // Joins the two halves of the list's identity, the year, month and symbol with the closing
    // stamp, into the reference that posting expects.
    ClosedListRef list;
    list.year = m_list.open.year;
    list.month = m_list.open.month;
    list.symbol = m_list.open.symbol;
    list.data = m_list.stamp.data;
    list.godz = m_list.stamp.godz;
    list.numEwid = m_list.stamp.numEwid;
    (void)dekretacja_lun(m_areas, list, listCaption(m_list), m_chZb->isChecked());
}

// Before the preparation window opens, the definition windows are closed and LST is placed on the
// chosen open list or, without one, past its last record.
void zep_licz::prepare()
{
    close_definition_windows();
    store::Cursor* lst = m_areas.cursor("LST");
    if (lst) {
        // Going to the bottom and skipping one record moves the cursor beyond the end, so it rests
        // on no list when none is chosen or its record cannot be reached.
        if (!m_openRecno || !lst->go(m_openRecno)) {
            (void)lst->goBottom();
            (void)lst->skip();
        }
    }
    {
        // The inner block destroys the window before the lists are read again. The grid is
        // refreshed however the user left the window, as the result of exec is not looked at.
        new_list window(m_areas, this);
        window.exec();
    }
    m_openSource->refresh();
    showOpenLists();
}

// The events are only watched and still go on to the base class, so the edit box handles its own
// loss of focus as usual.
bool zep_licz::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_shRed && event->type() == QEvent::MouseButtonDblClick)
        unlockCorrections();
    if (watched == m_poleEd && event->type() == QEvent::FocusOut)
        finishCorrection();
    return ZepWindow::eventFilter(watched, event);
}

// Stores a function, so a window is built only when the target is called, and workAreas is asked
// for the session at that time. The window has no parent and deletes itself on closing, so the
// caller must not keep the pointer beyond that.
void installPayrollListsTargets()
{
    mainZepTargets().zep_licz = []() -> QWidget* {
        auto* window = new zep_licz(workAreas());
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setHandle(QStringLiteral("list_obj"));
        window->show();
        return window;
    };
}

} // namespace zep::payroll
