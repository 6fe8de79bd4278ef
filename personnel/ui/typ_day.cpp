/*
 * Builds a window of 40 day type rows from the stored definitions and writes them back as a whole.
 * The constructor reads the file again, fills the boxes and keeps pointers to them in m_rows.
 * save() collects the rows from those pointers, hands them to the day type store and closes the
 * window only when the file was written. Row n on the screen is element n - 1 in both arrays.
 */
#include "personnel/ui/typ_day.h"

#include "personnel/day_types.h"
#include "shared/lib/dialog_port.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zep {

namespace {

// Turns every letter to upper case as it is typed.
class UpperCase final : public QValidator {
public:
    using QValidator::QValidator;
    // QLineEdit takes over the text a validator changes, which is how the capitals get into the
    // box. Nothing is ever refused here; the length is limited by the box itself.
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// Pads with zeros to three digits: 7 gives "007". The same text is the row's label and the end of
// its object names.
QString number3(int n)
{
    return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

} // namespace

typ_day::typ_day(QWidget* parent)
    : ZepWindow(parent)
{
    setObjectName(QStringLiteral("typ_day"));
    setWindowTitle(QStringLiteral("Typy dni"));
    setEscClose(EscClose::Always);

    QString error;
    // A failed read is reported but does not stop the window, which then shows the day types held
    // in memory.
    if (!personnel::reloadDayTypes(&error))
        dialogs().message(QStringLiteral("Błąd odczytu pliku ") + personnel::typDayPath() + QStringLiteral(": ") + error,
                          QStringLiteral("Nic z tego..."), 48, 4000);
    const personnel::DayTypes types = personnel::dayTypes();

    // Made without a parent; the scroll area takes ownership in setWidget.
    auto* rows = new QWidget;
    auto* grid = new QGridLayout(rows);
    grid->setVerticalSpacing(2);
    int column = 0;
    for (const char* header : {"", "Nazwa", "Kod", "S", "W", "R"}) {
        auto* label = new QLabel(QString::fromUtf8(header), rows);
        label->setAlignment(Qt::AlignCenter);
        grid->addWidget(label, 0, column++);
    }
    // One validator serves all 40 code boxes. setValidator does not take ownership, so the window
    // is its parent.
    auto* upper = new UpperCase(this);
    for (int n = 1; n <= 40; ++n) {
        // n counts from 1 because grid row 0 holds the headers, while the arrays count from 0: row
        // 40 is element 39.
        const personnel::DayType& t = types[n - 1];
        Row& row = m_rows[n - 1];
        grid->addWidget(new QLabel(number3(n), rows), n, 0);
        row.name = new QLineEdit(t.name.trimmed(), rows);
        row.name->setObjectName(QStringLiteral("tx_nazwa_") + number3(n));
        row.name->setMaxLength(60);
        row.name->setMinimumWidth(420);
        grid->addWidget(row.name, n, 1);
        row.code = new QLineEdit(t.code.trimmed(), rows);
        row.code->setObjectName(QStringLiteral("tx_kod_") + number3(n));
        row.code->setMaxLength(3);
        row.code->setValidator(upper);
        row.code->setFixedWidth(row.code->fontMetrics().horizontalAdvance(QStringLiteral("WWWW")) + 12);
        grid->addWidget(row.code, n, 2);
        int c = 3;
        // Ties each check box pointer of the row to its letter and its stored flag. In row 7 the
        // first box is named ch_s_007 and goes to column 3.
        for (auto [box, kind, on] : {std::tuple{&row.s, "s", t.s}, {&row.w, "w", t.w}, {&row.r, "r", t.r}}) {
            *box = new QCheckBox(rows);
            (*box)->setObjectName(QStringLiteral("ch_%1_").arg(QLatin1String(kind)) + number3(n));
            (*box)->setChecked(on);
            grid->addWidget(*box, n, c++, Qt::AlignCenter);
        }
    }
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(rows);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the horizontal bar switched off, the area must be as wide as the rows, with some room
    // for the vertical bar.
    scroll->setMinimumWidth(rows->sizeHint().width() + 30);
    scroll->setMinimumHeight(520);

    auto* save = new QPushButton(QStringLiteral("Zapisz"), this);
    save->setObjectName(QStringLiteral("bt_zapisz"));
    auto* cancel = new QPushButton(QStringLiteral("Rezygnacja"), this);
    cancel->setObjectName(QStringLiteral("bt_end"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addLayout(buttons);

    connect(save, &QPushButton::clicked, this, &typ_day::save);
    connect(cancel, &QPushButton::clicked, this, &typ_day::reject);
}

// Returns after the window is closed, whichever button closed it.
void typ_day::run(QWidget* parent)
{
    typ_day window(parent);
    window.exec();
}

void typ_day::save()
{
    personnel::DayTypes types;
    for (int i = 0; i < 40; ++i) {
        const Row& row = m_rows[i];
        types[i] = personnel::DayType{row.name->text(), row.code->text(), row.s->isChecked(),
                                      row.w->isChecked(), row.r->isChecked()};
    }
    // The rows go into memory first, since saveDayTypes is given no rows of its own.
    personnel::setDayTypes(types);
    QString error;
    if (!personnel::saveDayTypes(&error)) {
        // The rows stay in the window, so that nothing typed is lost.
        dialogs().message(QStringLiteral("Nie udało się zapisać pliku ") + personnel::typDayPath() +
                              QStringLiteral("\n") + error,
                          QStringLiteral("Błąd zapisu"), 48);
        return;
    }
    accept();
}

} // namespace zep
