/*
 * Builds the reports window and turns its fields into calls on the exchange, leave-limit and
 * printing code. The constructor lays out the sections, keeps pointers to the fields read later
 * and connects the buttons. An export or import gathers its folder field, the data folder and one
 * flag per check box. The limit printout runs from the fields through limitFilter() and
 * leaveLimitRows() to a Report, which printAlongRoute() takes. The work areas and public variables
 * are held by reference, so they must outlive the window.
 */
#include "payroll/ui/zep_rap.h"

#include "payroll/starter_set.h"
#include "payroll/ui/kedu_window.h"
#include "payroll/ui/pit11_window.h"
#include "payroll/ui/report_print.h"
#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/table_access.h"
#include "shell/ui/has_og.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zep::payroll {

namespace {

QPushButton* button(const char* name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// One of the two exchange sections: a check box per row of the exchange set, the folder and
// the button.
QGroupBox* exchangeSection(const QString& heading, bool exporting, bool startChecked, QWidget* parent,
                           std::vector<QCheckBox*>& boxes, QLineEdit*& folder, QPushButton*& run)
{
    auto* box = new QGroupBox(heading, parent);
    auto* grid = new QGridLayout(box);
    const std::vector<ExchangeRow>& set = exchangeSet();
    // Boxes go in three to a row: index 4 lands in row 1, column 1. They are pushed in the order
    // of the set, so flag i read later by checked() belongs to row i of exchangeSet().
    for (std::size_t i = 0; i < set.size(); ++i) {
        auto* c = new QCheckBox(set[i].caption, box);
        c->setObjectName(exporting ? set[i].exportBox : set[i].importBox);
        c->setChecked(startChecked);
        grid->addWidget(c, int(i / 3), int(i % 3));
        boxes.push_back(c);
    }
    // Rounds up to the first grid row below the boxes: 7 boxes fill rows 0 to 2, and (7 + 2) / 3
    // gives 3. Without the rounding the folder line would share a row with the last boxes.
    const int last = int((set.size() + 2) / 3);
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("folder"), box));
    folder = new QLineEdit(QStringLiteral("c:\\wymiana"), box);
    folder->setObjectName(exporting ? QStringLiteral("pth_exp") : QStringLiteral("pth_imp"));
    line->addWidget(folder, 1);
    run = button(exporting ? "Command5" : "Command6",
                 exporting ? QStringLiteral("eksportuj") : QStringLiteral("importuj"), box);
    line->addWidget(run);
    grid->addLayout(line, last, 0, 1, 3);
    return box;
}

QSpinBox* spin(const char* name, int max, int value, QWidget* parent)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    // The range has to come before the value: a fresh QSpinBox stops at 99, so a year such as 2024
    // set first would be cut to 99.
    s->setRange(0, max);
    s->setValue(value);
    return s;
}

} // namespace

zep_rap::zep_rap(store::Session& areas, const QString& dataFolder, const QDate& today, PublicVars& vars,
                 QWidget* parent)
    : ZepWindow(parent), m_areas(areas), m_folder(dataFolder), m_vars(vars)
{
    setObjectName(QStringLiteral("zep_rap"));
    setWindowTitle(QStringLiteral("urzędy skarbowe"));
    setEscClose(EscClose::Always);

    // This default can be replaced from outside, since importTables() passes on whatever the
    // member holds at the click. The identifier is asked for only after a Yes; another answer
    // returns false at once.
    confirmPaths = [this] {
        if (dialogs().message(QStringLiteral("Wczytanie ścieżek zmieni foldery, z których program otwiera tabele.\n"
                                             "Wczytać ścieżki?"),
                              QStringLiteral("?"), 4 + 32 + 256) != Answer::Yes)
            return false;
        return has_og::ask({}, this);
    };

    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;

    auto* card = new QGroupBox(QStringLiteral("Wydruk kartoteki pracowniczej"), this);
    auto* cardLine = new QHBoxLayout(card);
    cardLine->addWidget(button("Command1", QStringLiteral("Drukuj"), card));
    cardLine->addStretch(1);

    auto* pit = new QGroupBox(QStringLiteral("PIT 11"), this);
    auto* pitLine = new QHBoxLayout(pit);
    QPushButton* forms = button("Command2", QStringLiteral("Wyduk deklaracji PIT 11"), pit);
    QPushButton* payer = button("Command3", QStringLiteral("opcje - 1"), pit);
    QPushButton* boxes = button("Command4", QStringLiteral("opcje-2"), pit);
    pitLine->addWidget(forms);
    pitLine->addWidget(payer);
    pitLine->addWidget(boxes);
    // The form window has no parent and is shown without blocking, so WA_DeleteOnClose has to free
    // it when it is closed. The date is captured by value because the constructor's reference may
    // be gone by the time of a click.
    connect(forms, &QPushButton::clicked, this, [this, today] {
        auto* window = new main_p11(m_areas, today);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    });
    // exec() holds this handler until the dialog closes, so the dialog can live on the stack. It
    // must not get WA_DeleteOnClose as the form window does, because a stack object would then be
    // deleted.
    connect(payer, &QPushButton::clicked, this, [this] {
        opcje window(m_folder, m_vars, this);
        window.exec();
    });
    connect(boxes, &QPushButton::clicked, this, [this] {
        opcje2 window(m_folder, m_vars, this);
        window.exec();
    });
    auto* top = new QHBoxLayout;
    top->addWidget(card);
    top->addWidget(pit, 1);
    left->addLayout(top);

    QPushButton* exportButton = nullptr;
    QPushButton* importButton = nullptr;
    left->addWidget(exchangeSection(QStringLiteral("Eksport tabel stałych"), true, true, this, m_export,
                                    m_exportFolder, exportButton));
    left->addWidget(exchangeSection(QStringLiteral("Import tabel stałych"), false, false, this, m_import,
                                    m_importFolder, importButton));
    connect(exportButton, &QPushButton::clicked, this, &zep_rap::exportTables);
    connect(importButton, &QPushButton::clicked, this, &zep_rap::importTables);

    auto* limits = new QGroupBox(QStringLiteral("Limity dni wolnych"), this);
    auto* lg = new QGridLayout(limits);
    m_department = new QLineEdit(allDepartments(), limits);
    m_department->setObjectName(QStringLiteral("pole_dz"));
    m_department->setMaxLength(7);
    // textEdited comes from typing and not from setText(), so the handler does not call itself.
    // setText() moves the cursor to the end; without the saved position, a letter typed in the
    // middle would send the next one to the end.
    connect(m_department, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int at = m_department->cursorPosition();
        m_department->setText(text.toUpper());
        m_department->setCursorPosition(at);
    });
    m_from = spin("pole_od", 9999, today.year(), limits);
    m_to = spin("pole_do", 9999, today.year(), limits);
    m_details = new QCheckBox(QStringLiteral("+ szczegóły"), limits);
    m_details->setObjectName(QStringLiteral("ch_sz"));
    m_employee = spin("pole_prac", 9999, 0, limits);
    QPushButton* printLimitsButton = button("Command7", QStringLiteral("Drukuj"), limits);
    lg->addWidget(new QLabel(QStringLiteral("Dział"), limits), 0, 0);
    lg->addWidget(m_department, 0, 1, 1, 3);
    lg->addWidget(new QLabel(QStringLiteral("Lata"), limits), 1, 0);
    lg->addWidget(m_from, 1, 1);
    lg->addWidget(new QLabel(QStringLiteral("do"), limits), 1, 2);
    lg->addWidget(m_to, 1, 3);
    lg->addWidget(new QLabel(QStringLiteral("Pracownik"), limits), 2, 0);
    lg->addWidget(m_employee, 2, 1);
    lg->addWidget(new QLabel(QStringLiteral("(0 - wszyscy)"), limits), 2, 2, 1, 2);
    lg->addWidget(m_details, 3, 1, 1, 2);
    lg->addWidget(printLimitsButton, 3, 3);
    connect(printLimitsButton, &QPushButton::clicked, this, &zep_rap::printLimits);
    right->addWidget(limits);
    right->addWidget(new KeduSection(dataFolder, today, this));
    right->addStretch(1);

    columns->addLayout(left, 3);
    columns->addLayout(right, 2);
    layout->addLayout(columns);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("folder raportów generowanych do pliku excel-a"), this));
    auto* reports = new QLineEdit(this);
    reports->setObjectName(QStringLiteral("pole_pth"));
    reports->setMaxLength(200);
    bottom->addWidget(reports, 1);
    QPushButton* end = button("bt_end", QStringLiteral("Rezygnacja"), this);
    bottom->addWidget(end);
    layout->addLayout(bottom);
    connect(end, &QPushButton::clicked, this, &zep_rap::close);
}

std::vector<bool> zep_rap::checked(const std::vector<QCheckBox*>& boxes) const
{
    std::vector<bool> out;
    for (QCheckBox* b : boxes)
        out.push_back(b->isChecked());
    return out;
}

void zep_rap::exportTables()
{
    // The first text is the exchange folder and the second the data folder. Both are plain
    // QStrings, so swapping them would still compile.
    eksportuj(m_areas, {m_exportFolder->text(), m_folder, checked(m_export)}, m_vars);
}

void zep_rap::importTables()
{
    // The settings are pointed at the starter only after importuj() returns true.
    if (importuj(m_areas, {m_importFolder->text(), m_folder, checked(m_import)}, confirmPaths, m_vars))
        pointSettingsAtStarter(m_areas, m_folder, m_vars);
}

LimitFilter zep_rap::limitFilter() const
{
    LimitFilter f;
    // Pads or cuts to exactly seven characters, the most the field accepts: "AB" becomes "AB" and
    // five spaces.
    f.department = m_department->text().leftJustified(7, u' ', true);
    if (f.department == allDepartments())
        f.department = allDepartments();
    f.fromYear = m_from->value();
    f.toYear = m_to->value();
    f.employee = m_employee->value();
    f.details = m_details->isChecked();
    return f;
}

void zep_rap::printLimits()
{
    const LimitFilter f = limitFilter();
    const std::vector<LimitRow> rows = leaveLimitRows(m_areas, f);
    Report report;
    report.title = QStringLiteral("Limity dni wolnych");
    report.heading = {lim_info(f)};
    // Both layouts have seven columns whose widths add up to 1, and the cells below are filled by
    // position, so a column added or moved here needs the same change in the rows. The detailed
    // layout leaves out the nominal part and ends with the days of a single period.
    if (f.details) {
        report.columns = {{QStringLiteral("Dział"), 0.2}, {QStringLiteral("Pracownik"), 0.2},
                          {QStringLiteral("Rok"), 0.07, true}, {QStringLiteral("Rodzaj dni"), 0.22},
                          {QStringLiteral("Limit"), 0.08, true}, {QStringLiteral("Wykorzystane"), 0.14, true},
                          {QStringLiteral("Dni"), 0.09, true}};
    } else {
        report.columns = {{QStringLiteral("Dział"), 0.2}, {QStringLiteral("Pracownik"), 0.2},
                          {QStringLiteral("Rok"), 0.07, true}, {QStringLiteral("Rodzaj dni"), 0.2},
                          {QStringLiteral("Limit"), 0.08, true}, {QStringLiteral("w tym nom."), 0.11, true},
                          {QStringLiteral("Wykorzystane"), 0.14, true}};
    }
    for (const LimitRow& r : rows) {
        const QString dept = (r.dzial.trimmed() + QLatin1Char(' ') + r.nazwa).trimmed();
        const QString who = QString::number(r.pracownik) + QLatin1Char(' ') + r.prac_opis;
        // A record of type 2 carries one date range: the dates stand in the day-type column and
        // the days in the last one. The other cells are blank so that these two keep their places.
        if (r.typ_rek == QLatin1String("2")) {
            report.lines.push_back({{QString(), QString(), QString(),
                                     QStringLiteral("  %1 - %2").arg(datpl(r.d_od), datpl(r.d_do)), QString(),
                                     QString(), QString::number(r.dni_A)},
                                    false, 8});
            continue;
        }
        QStringList cells = {dept, who, QString::number(r.rok), r.dw_opis, QString::number(r.dni)};
        // With details the used days come sixth and the seventh cell stays empty, as it belongs to
        // the period rows. Without them the nominal part comes sixth and the used days seventh.
        if (f.details)
            cells << QString::number(r.dni_wyk) << QString();
        else
            cells << QString::number(r.dni_nom) << QString::number(r.dni_wyk);
        report.lines.push_back({cells, f.details, 9});
    }
    printAlongRoute(report);
}

} // namespace zep::payroll
