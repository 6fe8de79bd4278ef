/*
 * Shows the system's working parameters in three tabs and writes back the two that can be saved
 * here. The constructor first restores the stored values, then builds the pages, which copy them
 * into their controls; the dictionary grids are filled when their tab is opened. Each save button
 * gathers the fields of its own page, passes them on with the data folder and closes the window on
 * success. On failure it shows the error and leaves the window open.
 */
#include "shell/ui/zep_opc.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/table_access.h"
#include "shared/ui/masked_entry.h"
#include "shell/ui/dict_grid.h"
#include "shell/ui/shell_vars.h"
#include "shell/work_params.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace zep
{

namespace
{

QSpinBox* numberBox(QWidget* parent, const QString& name, int max, int value, int min = 0)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    // The range has to come before the value: a new spin box allows 0 to 99 and would cut a year
    // such as 1995 down to 99. A value outside the given range is moved to its nearest end, and
    // that is what a later save reads.
    box->setRange(min, max);
    box->setValue(value);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setMinimumWidth(44);
    return box;
}

QLabel* marker(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setMinimumWidth(40);
    return label;
}

// A row of number boxes under a caption.
QGroupBox* numberRow(QWidget* parent, const QString& caption, const QString& prefix, int count,
                     int perRow, const int* values, QSpinBox** boxes)
{
    auto* group = new QGroupBox(caption, parent);
    auto* grid = new QGridLayout(group);
    // Both arrays must hold at least count elements. Names count from 1, so prefix "slp_z" gives
    // slp_z1 to slp_z24. With 12 boxes to a row, i = 13 stands in row 1, column 1.
    for (int i = 0; i < count; ++i) {
        boxes[i] = numberBox(group, prefix + QString::number(i + 1), 999, values[i]);
        grid->addWidget(boxes[i], i / perRow, i % perRow);
    }
    return group;
}

} // namespace

zep_opc::zep_opc(QWidget* parent) : ZepWindow(parent)
{
    setObjectName(QStringLiteral("zep_opc"));
    setWindowTitle(QStringLiteral("Parametry pracy systemu VOR"));
    setEscClose(EscClose::Always);

    // This must precede the page builders, which read the parameters and shell variables once,
    // while creating their controls.
    restoreWorkParameters(shell_vars::dataFolder());

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pf_opcje"));
    m_pages->addTab(pageParameters(), QStringLiteral("Parametry - 1"));
    m_pages->addTab(pageRedirection(), QStringLiteral("Przekierowanie kartotek"));
    m_pages->addTab(pageDictionaries(), QStringLiteral("Stanowiska / Zawody"));
    // 2 is the position of the third tab added above, so a change in the order of the tabs must
    // change this number too. The dictionaries are read again at each visit to that tab.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 2)
            showDictionaries();
    });

    auto* end = new QPushButton(QStringLiteral("Rezygnacja"), this);
    end->setObjectName(QStringLiteral("bt_end"));
    // Leaves without saving; what was typed in the controls is dropped with the window.
    connect(end, &QPushButton::clicked, this, &zep_opc::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(end);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);
}

QWidget* zep_opc::pageParameters()
{
    // A copy taken at building time. Typing changes the controls and not the parameters, until
    // saveParameters() collects them.
    const WorkParameters p = currentWorkParameters();
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* month = new QHBoxLayout;
    month->addWidget(new QLabel(QStringLiteral("Aktywny miesiąc"), page));
    month->addWidget(new QLabel(QStringLiteral("- rok"), page));
    m_year = numberBox(page, QStringLiteral("pole_rok"), 9999, p.year, 1);
    month->addWidget(m_year);
    month->addWidget(new QLabel(QStringLiteral("- miesiąc"), page));
    m_month = numberBox(page, QStringLiteral("pole_mies"), 12, p.month, 1);
    month->addWidget(m_month);
    month->addStretch(1);
    layout->addLayout(month);

    // The boxes go into m_columns in the same order as the values in p.columns, and
    // saveParameters() relies on that when it copies them back by index. The card and limited-day
    // rows below work the same way.
    layout->addWidget(numberRow(page, QStringLiteral("Składniki listy poziomej"),
                                QStringLiteral("slp_"), 16, 16, p.columns.data(),
                                m_columns.data()));
    auto* payout = new QHBoxLayout;
    payout->addWidget(new QLabel(QStringLiteral("Składnik 'do wypłaty'"), page));
    m_payout = numberBox(page, QStringLiteral("slp_dw"), 999, p.payout);
    payout->addWidget(m_payout);
    payout->addStretch(1);
    layout->addLayout(payout);
    layout->addWidget(numberRow(page, QStringLiteral("Składniki karty zarobkowej"),
                                QStringLiteral("slp_z"), 24, 12, p.card.data(), m_card.data()));
    layout->addWidget(numberRow(page, QStringLiteral("Typy dni limitowanych"),
                                QStringLiteral("slp_d"), 12, 12, p.limited.data(),
                                m_limited.data()));

    auto* folders = new QGridLayout;
    m_lending = new QLineEdit(p.lendingFolder, page);
    m_lending->setObjectName(QStringLiteral("vor_pth"));
    m_lendingMarker = marker(page, QStringLiteral("lab_vor"));
    folders->addWidget(
        new QLabel(QStringLiteral("Położenie systemu VOR (kartoteka wypożyczeń)"), page), 0, 0);
    folders->addWidget(m_lending, 0, 1);
    folders->addWidget(m_lendingMarker, 0, 2);
    m_days = numberBox(page, QStringLiteral("std_dni"), 999, p.reminderDays);
    folders->addWidget(new QLabel(QStringLiteral("Informacje - ilość dni"), page), 1, 0);
    folders->addWidget(m_days, 1, 1, Qt::AlignLeft);
    m_postings = new QLineEdit(p.postingsFolder, page);
    m_postings->setObjectName(QStringLiteral("std_deks"));
    m_postingsMarker = marker(page, QStringLiteral("lab_deks"));
    folders->addWidget(new QLabel(QStringLiteral("Dekrety dla LUN wysyłaj do"), page), 2, 0);
    folders->addWidget(m_postings, 2, 1);
    folders->addWidget(m_postingsMarker, 2, 2);
    m_account = new QLineEdit(page);
    m_account->setObjectName(QStringLiteral("std_prac"));
    // Three digits, a fixed hyphen, then up to four characters turned into capitals; the part
    // after the semicolon makes a blank mark the free places. Typing 201ab gives "201-AB". The
    // mask is set before the text so that the stored account is fitted to it.
    m_account->setInputMask(QStringLiteral("999->xxxx; "));
    startAtFirstEmpty(m_account);
    m_account->setText(p.account);
    m_account->setMaximumWidth(120);
    folders->addWidget(new QLabel(QStringLiteral("Rozrachunki z pracownikami"), page), 3, 0);
    folders->addWidget(m_account, 3, 1, Qt::AlignLeft);
    folders->setColumnStretch(1, 1);
    layout->addLayout(folders);

    // Each marker is worked out again at every change of its path. The fields got their text
    // before the signals were connected, so both functions are also called once by hand for the
    // first display.
    auto lending = [this] {
        m_lendingMarker->setText(lendingMarker(m_lending->text(), shell_vars::dataFolder()));
    };
    auto postings = [this] { m_postingsMarker->setText(folderMarker(m_postings->text())); };
    connect(m_lending, &QLineEdit::textChanged, this, lending);
    connect(m_postings, &QLineEdit::textChanged, this, postings);
    lending();
    postings();

    auto* save = new QPushButton(QStringLiteral("Zapisz"), page);
    save->setObjectName(QStringLiteral("bt_zapisz1"));
    connect(save, &QPushButton::clicked, this, &zep_opc::saveParameters);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    layout->addStretch(1);
    layout->addLayout(buttons);
    return page;
}

QWidget* zep_opc::pageRedirection()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(
        new QLabel(QStringLiteral("Przekierowanie kartotek ogólnych (tryb wielofirmowy)"), page));
    auto* grid = new QGridLayout;
    int row = 0;
    // One row for each redirection, in the order of the list. The variable's name serves both to
    // read the present folder and to name the field, and the file is what the marker is worked out
    // for.
    for (const Redirection& r : redirections()) {
        auto* folder = new QLineEdit(shell_vars::text(QLatin1String(r.variable)), page);
        folder->setObjectName(QLatin1String(r.variable));
        folder->setMinimumWidth(360);
        QLabel* mark = marker(page, QStringLiteral("lab_") + QLatin1String(r.variable));
        const QString file = QLatin1String(r.file);
        // The pointers and the file name are captured by value because the function runs long
        // after this pass of the loop has ended; references to its local variables would be dead
        // by then.
        auto update = [folder, mark, file] {
            mark->setText(redirectionMarker(folder->text(), file));
        };
        connect(folder, &QLineEdit::textChanged, this, update);
        update();
        grid->addWidget(new QLabel(QString::fromUtf8(r.label), page), row, 0);
        grid->addWidget(folder, row, 1);
        grid->addWidget(mark, row, 2);
        // The position in m_paths matches the position in redirections(), and saveRedirection()
        // hands the folders over by position alone.
        m_paths.push_back(folder);
        m_pathMarkers.push_back(mark);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
    auto* save = new QPushButton(QStringLiteral("Zapisz"), page);
    save->setObjectName(QStringLiteral("bt_zapisz2"));
    connect(save, &QPushButton::clicked, this, &zep_opc::saveRedirection);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    return page;
}

QWidget* zep_opc::pageDictionaries()
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto grid = [page, layout](const QString& caption, const QString& name) {
        auto* group = new QGroupBox(caption, page);
        auto* inner = new QVBoxLayout(group);
        auto* view = new DictGridView(group);
        view->setObjectName(name);
        view->verticalHeader()->hide();
        inner->addWidget(view);
        layout->addWidget(group);
        return view;
    };
    m_positions = grid(QStringLiteral("Stanowiska"), QStringLiteral("grd_stanow"));
    m_occupations = grid(QStringLiteral("Zawody"), QStringLiteral("grd_zawod"));
    return page;
}

void zep_opc::showDictionaries()
{
    auto build = [](DictGridView* view, const char* alias, const char* code,
                    const QString& codeHeader) {
        // The view is taken off its old model before that model is deleted, so it does not keep a
        // pointer to a dead object. On the first visit there is no old model, and deleting null
        // does nothing.
        QAbstractItemModel* old = view->model();
        view->show(nullptr);
        delete old;
        store::Cursor* area = workAreas().cursor(alias);
        // A dictionary whose work area is not available leaves its grid empty, and the other one
        // is still built.
        if (!area)
            return;
        // The view is the model's parent, so the last model goes with the window; earlier ones are
        // deleted above at each rebuild.
        view->show(new DictGridModel(*area,
                                     {{code, codeHeader, true},
                                      {"NAZWA", QStringLiteral("Nazwa"), false},
                                      {"OPIS_1", QStringLiteral("Opis"), false},
                                      {"OPIS_2", QStringLiteral("Opis"), false}},
                                     view));
        view->resizeColumnsToContents();
    };
    build(m_positions, "ST", "KOD_STAN", QStringLiteral("Kod stanowiska"));
    build(m_occupations, "ZW", "KOD_ZAW", QStringLiteral("Kod zawodu"));
}

void zep_opc::saveParameters()
{
    WorkParameters p;
    p.year = m_year->value();
    p.month = m_month->value();
    // The loops run to the sizes of the arrays in WorkParameters, so the arrays of boxes must be
    // at least as long and have every place filled by numberRow().
    for (std::size_t i = 0; i < p.columns.size(); ++i)
        p.columns[i] = m_columns[i]->value();
    p.payout = m_payout->value();
    for (std::size_t i = 0; i < p.card.size(); ++i)
        p.card[i] = m_card[i]->value();
    for (std::size_t i = 0; i < p.limited.size(); ++i)
        p.limited[i] = m_limited[i]->value();
    p.lendingFolder = m_lending->text();
    p.reminderDays = m_days->value();
    p.postingsFolder = m_postings->text();
    // displayText() keeps the blanks of the mask, which text() would strip: "201-A" is passed on
    // with three blanks after it, at its full eight characters.
    p.account = m_account->displayText();
    QString error;
    if (!saveWorkParameters(p, shell_vars::dataFolder(), &error)) {
        // The window stays open with what was typed.
        dialogs().message(error, QStringLiteral("Błąd zapisu"), 48);
        return;
    }
    // Reached after a successful save. The window closes here, so edits on the redirection page
    // that were not saved separately are dropped.
    accept();
}

void zep_opc::saveRedirection()
{
    QStringList folders;
    // Empty fields are passed on too. Skipping one would shift the folders after it to the wrong
    // redirection.
    for (QLineEdit* folder : m_paths)
        folders << folder->text();
    QString error;
    // Nothing is closed on failure: the typed paths stay in their fields for another try.
    if (!saveRedirections(folders, shell_vars::dataFolder(), &error)) {
        dialogs().message(error, QStringLiteral("Błąd zapisu"), 48);
        return;
    }
    accept();
}

} // namespace zep
