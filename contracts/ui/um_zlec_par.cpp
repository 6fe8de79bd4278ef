/*
 * Builds a modal window with three tabs for the contract settings and writes the entries back when
 * the user saves. While the window is built, each box is filled from the public variable that
 * shares its name and is entered in a map under that name, so `save` can walk the maps without
 * knowing the layout. The list counter takes a separate path: it is read from and written to its
 * own file, with a flag telling whether it may be written. A save changes the public variables
 * first, then writes the files, and puts the old values back if a write fails.
 */
#include "contracts/ui/um_zlec_par.h"

#include "contracts/ui/widgets.h"
#include "contracts/umz_params.h"
#include "shared/lib/counter_file.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/paths.h"
#include "shared/lib/pubvars.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zep::contracts {

namespace {

// Each pair is a variable name and its caption. Row i here belongs to entry i of
// `kInsuredAccounts`, and the constructor's loop is fixed at six rows, so the two tables and the
// loop must change together.
const char* const kInsured[][2] = {{"um_ub_eme", "- ubezp.emeryt."}, {"um_ub_ren", "- ubezp.rentow."},
                                  {"um_ub_cho", "- ubezp.chorob."}, {"um_ub_zdrp", "- ub.zdr.odlicz."},
                                  {"um_ub_zdrn", "- ub.zdr.nodlicz."}, {"um_zal", "- zaliczka podat."}};
const char* const kInsuredAccounts[] = {"um_knt_ub_eme", "um_knt_ub_ren", "um_knt_ub_cho",
                                        "um_knt_zdrp", "um_knt_zdrn", "um_knt_pod"};
const char* const kPayer[][2] = {{"um_eme", "- ubezp.emeryt."}, {"um_ren", "- ubezp.rentow."},
                                {"um_wyp", "- ubezp.wypadk."}, {"um_fp", "- fundusz pracy"},
                                {"um_fgs", "- fun.gwar.św.pr."}};
// The component numbers of a kind, one for each rate, with their column captions.
const char* const kShares[][2] = {{"um_s_ub_eme", "em."}, {"um_s_ub_ren", "ren."},
                                 {"um_s_ub_cho", "chor."}, {"um_s_zdrp", "zdr.o."},
                                 {"um_s_zdrn", "zdr.n."}, {"um_s_zal", "zal."},
                                 {"um_s_eme", "em.2"}, {"um_s_ren", "ren.2"},
                                 {"um_s_wyp", "wyp."}, {"um_s_fp", "FP"},
                                 {"um_s_fgs", "FGŚP"}};

// A variable that is absent or holds another type reads as 0, so a box can be built before its
// setting exists.
double numberVar(const QString& name)
{
    const PubValue* v = pub().find(name);
    return v && std::holds_alternative<double>(*v) ? std::get<double>(*v) : 0.0;
}

QString textVar(const QString& name)
{
    const PubValue* v = pub().find(name);
    return v && std::holds_alternative<QString>(*v) ? std::get<QString>(*v) : QString();
}

QLabel* label(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

} // namespace

// The box is created as a child of the window and moves to its page once its layout is attached
// there. The map entry under `name` is what gets it saved, so names must be unique: a second box
// of the same name would replace the first in the map.
QDoubleSpinBox* um_zlec_par::rate(const QString& name, double max)
{
    auto* box = new QDoubleSpinBox(this);
    box->setObjectName(name);
    box->setDecimals(2);
    // The range has to come before the value, because the box clamps what it is given: with Qt's
    // default upper bound of 99.99, a stored 100 would show as 99.99.
    box->setRange(0, max);
    box->setValue(numberVar(name));
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setAlignment(Qt::AlignRight);
    m_decimals[name] = box;
    return box;
}

QLineEdit* um_zlec_par::line(const QString& name, int length, int chars)
{
    auto* box = new QLineEdit(this);
    box->setObjectName(name);
    // The length limit also cuts the stored text when it is loaded, so a longer value would be
    // saved back shortened.
    box->setMaxLength(length);
    box->setText(textVar(name));
    // `chars` only sets the width and may differ from `length`: 4 gives half the width of four W,
    // about two of them, plus 16 pixels for the frame.
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QString(chars, u'W')) / 2 + 16);
    m_texts[name] = box;
    return box;
}

QSpinBox* um_zlec_par::number(const QString& name, int max, int chars)
{
    auto* box = new QSpinBox(this);
    box->setObjectName(name);
    // Set before the value, since a spin box stops at 99 by default and a stored component number
    // of 120 would be cut to 99.
    box->setRange(0, max);
    box->setValue(int(numberVar(name)));
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setAlignment(Qt::AlignRight);
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QString(chars + 1, u'0')) + 12);
    m_numbers[name] = box;
    return box;
}

um_zlec_par::um_zlec_par(QWidget* parent)
    : ZepWindow(parent)
{
    setObjectName(QStringLiteral("um_zlec_par"));
    setWindowTitle(QStringLiteral("..."));
    setEscClose(EscClose::Always);

    auto* tabs = new QTabWidget(this);

    // Rates, accounts, the representative and the last list number.
    auto* ratesPage = new QWidget(tabs);
    auto* ratesLayout = new QVBoxLayout(ratesPage);
    auto* sides = new QHBoxLayout;
    auto* insured = new QGroupBox(QStringLiteral("Zleceniobiorca"), ratesPage);
    auto* insuredGrid = new QGridLayout(insured);
    for (int i = 0; i < 6; ++i) {
        insuredGrid->addWidget(label(QString::fromUtf8(kInsured[i][1]), insured), i, 0);
        insuredGrid->addWidget(rate(QString::fromLatin1(kInsured[i][0])), i, 1);
        insuredGrid->addWidget(label(QStringLiteral("%"), insured), i, 2);
        QLineEdit* account = line(QString::fromLatin1(kInsuredAccounts[i]), 15, 15);
        // Only the presence of the name in `m_upper` counts; `save` turns such texts into
        // capitals, whatever case was typed.
        m_upper[account->objectName()] = true;
        insuredGrid->addWidget(account, i, 3);
    }
    auto* payer = new QGroupBox(QStringLiteral("Zleceniodawca:"), ratesPage);
    auto* payerGrid = new QGridLayout(payer);
    for (int i = 0; i < 5; ++i) {
        payerGrid->addWidget(label(QString::fromUtf8(kPayer[i][1]), payer), i, 0);
        payerGrid->addWidget(rate(QString::fromLatin1(kPayer[i][0])), i, 1);
        payerGrid->addWidget(label(QStringLiteral("%"), payer), i, 2);
    }
    payerGrid->setRowStretch(5, 1);
    sides->addWidget(insured);
    sides->addWidget(payer);
    ratesLayout->addLayout(sides);
    auto* bottom = new QGridLayout;
    bottom->addWidget(label(QStringLiteral("Osoba reprezentująca firmę"), ratesPage), 0, 0);
    bottom->addWidget(line(QStringLiteral("um_osoba"), 60, 40), 0, 1);
    bottom->addWidget(label(QStringLiteral("Ostatni numer listy płac umów zleceń:"), ratesPage), 1, 0);
    // Built by hand instead of through `number`, so it stays out of `m_numbers` and is not saved
    // as a public variable. Its upper limit matches the one passed to `readCounter`.
    m_lpl = new QSpinBox(ratesPage);
    m_lpl->setObjectName(QStringLiteral("lpl_num"));
    m_lpl->setRange(0, 999999);
    m_lpl->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_lpl->setAlignment(Qt::AlignRight);
    // The counter is outside input: a kept value that is no number of the list's range is
    // told and not written back unless the user types a number over it.
    QString refusal;
    const std::optional<std::int64_t> kept =
        readCounter(dataFolderPath(QStringLiteral("LPL.MEM")), QStringLiteral("lpl_num"), 999999, &refusal);
    m_lpl->setValue(kept ? int(*kept) : 0);
    m_lplKept = kept.has_value();
    if (!kept)
        dialogs().message(refusal, QStringLiteral("Przykro mi..."), 48);
    // Connected only after the value above is set, otherwise filling in the 0 could itself mark an
    // unreadable counter as fit to write.
    connect(m_lpl, &QSpinBox::valueChanged, this, [this] { m_lplKept = true; });
    bottom->addWidget(m_lpl, 1, 1, Qt::AlignLeft);
    ratesLayout->addLayout(bottom);
    ratesLayout->addStretch(1);
    tabs->addTab(ratesPage, QStringLiteral("Stawki"));

    // The contract kinds.
    auto* kindsPage = new QWidget(tabs);
    auto* kindsLayout = new QVBoxLayout(kindsPage);
    kindsLayout->addWidget(label(QStringLiteral("Klasyfikacja, rodzaje umów:"), kindsPage));
    auto* kinds = new QGridLayout;
    kinds->addWidget(label(QStringLiteral("Kod"), kindsPage), 0, 0);
    kinds->addWidget(label(QStringLiteral("Nazwa"), kindsPage), 0, 1);
    kinds->addWidget(label(QStringLiteral("%"), kindsPage), 0, 2);
    // Spans columns 3 to 13, one for each of the eleven entries of `kShares`, whose short captions
    // stand in the row below.
    kinds->addWidget(label(QStringLiteral("Kod skl."), kindsPage), 0, 3, 1, 11, Qt::AlignHCenter);
    for (int s = 0; s < 11; ++s)
        kinds->addWidget(label(QString::fromUtf8(kShares[s][1]), kindsPage), 1, 3 + s, Qt::AlignHCenter);
    // The row number is the suffix of the variable names: row 2 edits `um_kod2`, `um_naz2`,
    // `um_proc2` and `um_s_ub_eme2` to `um_s_fgs2`. Two caption rows come first, so it lies in
    // grid row 3.
    for (int row = 1; row <= 5; ++row) {
        const QString n = QString::number(row);
        QLineEdit* code = line(QStringLiteral("um_kod") + n, 3, 4);
        m_upper[code->objectName()] = true;
        kinds->addWidget(code, row + 1, 0);
        kinds->addWidget(line(QStringLiteral("um_naz") + n, 40, 24), row + 1, 1);
        kinds->addWidget(rate(QStringLiteral("um_proc") + n), row + 1, 2);
        for (int s = 0; s < 11; ++s)
            kinds->addWidget(number(QString::fromLatin1(kShares[s][0]) + n, 999, 3), row + 1, 3 + s);
    }
    kindsLayout->addLayout(kinds);
    kindsLayout->addStretch(1);
    tabs->addTab(kindsPage, QStringLiteral("Rodzaje umów"));

    // The accounting classes.
    auto* classesPage = new QWidget(tabs);
    auto* classesLayout = new QVBoxLayout(classesPage);
    classesLayout->addWidget(label(QStringLiteral("Klasyfikacja księgowa umów:"), classesPage));
    auto* classes = new QGridLayout;
    classes->addWidget(label(QStringLiteral("Kod"), classesPage), 0, 0);
    classes->addWidget(label(QStringLiteral("Nazwa"), classesPage), 0, 1);
    classes->addWidget(label(QStringLiteral("Konto"), classesPage), 0, 2);
    // Here a single caption row comes first, so the suffix and the grid row are the same number.
    for (int row = 1; row <= 12; ++row) {
        const QString n = QString::number(row);
        QLineEdit* code = line(QStringLiteral("um_kkod") + n, 3, 4);
        m_upper[code->objectName()] = true;
        classes->addWidget(code, row, 0);
        classes->addWidget(line(QStringLiteral("um_knaz") + n, 40, 30), row, 1);
        QLineEdit* account = line(QStringLiteral("um_kkon") + n, 15, 15);
        m_upper[account->objectName()] = true;
        classes->addWidget(account, row, 2);
    }
    classesLayout->addLayout(classes);
    classesLayout->addStretch(1);
    tabs->addTab(classesPage, QStringLiteral("Klasyfikacja księgowa"));

    auto* save = button(this, "bt_zapisz", QStringLiteral("Zapisz"));
    auto* cancel = button(this, "bt_end", QStringLiteral("Rezygnacja"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);

    connect(save, &QPushButton::clicked, this, &um_zlec_par::save);
    connect(cancel, &QPushButton::clicked, this, &um_zlec_par::reject);
}

// Blocks until the window closes and returns true only after a successful save, as `accept` is
// called nowhere else.
bool um_zlec_par::run(QWidget* parent)
{
    um_zlec_par window(parent);
    return window.exec() == QDialog::Accepted;
}

void um_zlec_par::save()
{
    // The values before, so that a failed write leaves the settings as the files hold them.
    std::map<QString, PubValue> before;
    // The old value is copied before it is overwritten, and `emplace` keeps the first copy. That
    // matters for codes, which are set twice: with "A  " stored and "b" typed, the passes set "B"
    // and then "B  ", while `before` still holds "A  ". A name not yet known is declared instead.
    auto set = [&](const QString& name, const PubValue& value) {
        if (const PubValue* old = pub().find(name))
            before.emplace(name, *old);
        if (!pub().set(name, value))
            pub().declare(name, value);
    };
    for (const auto& [name, box] : m_decimals)
        set(name, box->value());
    // Stored as double because `numberVar` accepts no other type; an int would read back as 0.
    for (const auto& [name, box] : m_numbers)
        set(name, double(box->value()));
    for (const auto& [name, box] : m_texts)
        set(name, m_upper.count(name) ? box->text().toUpper() : box->text());
    // Codes keep their three characters, so that a blank code stays three blanks.
    for (const auto& [name, box] : m_texts)
        if (name.startsWith(QStringLiteral("um_kod")) || name.startsWith(QStringLiteral("um_kkod")))
            set(name, box->text().toUpper().leftJustified(3, u' ', true));

    QString error;
    // The counter is written only after `saveUm` succeeds, and skipped when its kept value could
    // not be read and was not changed, which does not block the other settings.
    if (!saveUm(&error) || (m_lplKept && !saveLplNum(m_lpl->value(), &error))) {
        for (const auto& [name, value] : before)
            pub().set(name, value);
        dialogs().message(QStringLiteral("Nie udało się zapisać parametrów\n") + error,
                          QStringLiteral("Błąd zapisu"), 48);
        // The window stays open with the typed values in the boxes, so the user can try again or
        // give up.
        return;
    }
    accept();
}

} // namespace zep::contracts
