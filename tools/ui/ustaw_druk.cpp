/*
 * Edits which printer each kind of printout goes to. A fixed table of slots drives everything: the
 * constructor builds one grid row per slot, load() fills the rows from the suite's printer list,
 * and save() writes all rows back through slotsShown(). In the list an empty printer name means
 * that the printer is chosen before printing, which the window shows as a ticked box.
 */
#include "tools/ui/ustaw_druk.h"

#include "shared/lib/dialog_port.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zep {
namespace {

// A slot is identified by program and number, the pair load() matches against the file; the
// caption is for display only.
struct SlotDef {
    const char* program;
    int slot;
    const char* caption;
};

// The order sets both the grid rows and the rows written to the file. Keep the slots of one
// program together, because a heading is added each time the program changes. The test expects 25
// rows, so adding a slot changes that count.
constexpr SlotDef kSlots[] = {
    {"DUV", 1, "faktura - oryginał"}, {"DUV", 2, "faktura - pierwsza kopia"}, {"DUV", 3, "faktura - pozostałe kopie"},
    {"DUV", 4, "dokumenty magazynowe"}, {"DUV", 5, "inne wydruki"}, {"DUV", 6, "WZ do faktury"},
    {"DUV", 7, "etykiety z kodem paskowym"}, {"TAZ", 1, "faktura - oryginał"}, {"TAZ", 2, "faktura - pierwsza kopia"},
    {"TAZ", 3, "faktura - pozostałe kopie"}, {"TAZ", 4, "WZ do zlecenia"}, {"TAZ", 5, "inne wydruki"},
    {"GIB", 1, "faktura - oryginał"}, {"GIB", 2, "faktura - pierwsza kopia"}, {"GIB", 3, "faktura - pozostałe kopie"},
    {"GIB", 4, "dokumenty magazynowe"}, {"GIB", 5, "inne wydruki"}, {"YOL", 1, "faktura - oryginał"},
    {"YOL", 2, "faktura - pierwsza kopia"}, {"YOL", 3, "faktura - pozostałe kopie"}, {"YOL", 4, "inne wydruki"},
    {"PUN", 1, "faktura - oryginał"}, {"PUN", 2, "faktura - pierwsza kopia"}, {"PUN", 3, "faktura - pozostałe kopie"},
    {"PUN", 4, "inne wydruki"},
};

// Cancelling the dialog gives no value, as distinct from a printer name.
std::optional<QString> systemPrinterChoice()
{
    QPrinter printer;
    QPrintDialog dialog(&printer);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return printer.printerName();
}

} // namespace

// The chooser is a replaceable function, so the window can be used without the system dialog, as
// the test does.
ustaw_druk_window::ustaw_druk_window(QWidget* parent) : ZepWindow(parent), m_chooser(&systemPrinterChoice)
{
    setObjectName(QStringLiteral("ustaw_druk"));
    setWindowTitle(QStringLiteral("Ustawienia drukarek"));
    setEscClose(EscClose::Always);
    // Lets an instance on the stack be closed without being deleted; open_ustaw_druk() switches
    // deletion on for its heap instance.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* body = new QWidget;
    auto* grid = new QGridLayout(body);
    int row = 0;
    QString block;
    for (const SlotDef& def : kSlots) {
        const QString program = QString::fromLatin1(def.program);
        if (program != block) {
            block = program;
            // The cash desk's block is headed by its module's name, its code in the file is PUN.
            auto* heading = new QLabel(QStringLiteral("<b>%1</b>").arg(program == QStringLiteral("PUN") ? QStringLiteral("PUNO") : program));
            grid->addWidget(heading, row, 0);
            // The column caption belongs beside the first heading only.
            if (row == 0)
                grid->addWidget(new QLabel(QStringLiteral("Drukuj bezpośrednio na:")), row, 2);
            ++row;
        }
        Line line;
        line.program = program;
        line.slot = def.slot;
        // Gives names such as chk_DUV_1, txt_DUV_1 and bt_DUV_1, by which the widgets of a row are
        // found.
        const QString suffix = program + u'_' + QString::number(def.slot);
        line.box = new QCheckBox(QStringLiteral("wybór przed wydrukiem"));
        line.box->setObjectName(QStringLiteral("chk_") + suffix);
        line.name = new QLineEdit;
        line.name->setObjectName(QStringLiteral("txt_") + suffix);
        // Names get in through the chooser or the file, not by typing.
        line.name->setReadOnly(true);
        line.name->setMaxLength(200);
        line.name->setMinimumWidth(260);
        line.choose = new QPushButton(QStringLiteral("?"));
        line.choose->setObjectName(QStringLiteral("bt_") + suffix);
        line.choose->setFixedWidth(32);
        grid->addWidget(new QLabel(QString::fromUtf8(def.caption)), row, 0);
        grid->addWidget(line.box, row, 1);
        grid->addWidget(line.name, row, 2);
        grid->addWidget(line.choose, row, 3);
        // The lambdas capture these pointers and not `line`, which is a local that ends with this
        // pass of the loop; the widgets live on in the grid.
        QCheckBox* box = line.box;
        QPushButton* choose = line.choose;
        QLineEdit* name = line.name;
        connect(box, &QCheckBox::toggled, choose, [choose](bool ticked) { choose->setEnabled(!ticked); });
        connect(choose, &QPushButton::clicked, this, [this, name] {
            const std::optional<QString> picked = m_chooser ? m_chooser() : std::nullopt;
            // A cancelled choice clears the field. The name is cut to 200 characters, the same
            // limit as the field's own.
            name->setText(picked.value_or(QString()).left(200));
        });
        m_lines.push_back(line);
        ++row;
    }
    auto* scroll = new QScrollArea;
    scroll->setWidget(body);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    const auto button = [this](const QString& text, const QString& name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        return b;
    };
    QPushButton* save1 = button(QStringLiteral("Zapisz"), QStringLiteral("bt_save1"));
    QPushButton* save2 = button(QStringLiteral("Zapisz"), QStringLiteral("bt_save2"));
    QPushButton* cancel = button(QStringLiteral("Rezygnacja"), QStringLiteral("bt_end"));
    connect(save1, &QPushButton::clicked, this, &ustaw_druk_window::save);
    connect(save2, &QPushButton::clicked, this, &ustaw_druk_window::save);
    connect(cancel, &QPushButton::clicked, this, [this] { closeNow(); });

    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(save1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(save2);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(scroll);
    layout->addLayout(bottom);
    resize(760, 640);
    // Comes last, because it fills the rows collected in `m_lines`.
    load();
}

void ustaw_druk_window::load()
{
    for (Line& l : m_lines) {
        // Each row starts as "choose before printing", which is what a slot absent from the file
        // keeps.
        l.box->setChecked(true);
        // Set directly, because toggled() is not emitted for a box that was already ticked.
        l.choose->setEnabled(false);
        l.name->clear();
    }
    // A later line for a slot overrides an earlier one; lines of no slot are passed over.
    for (const PrinterSlot& r : readPrinterList(suiteFolder())) {
        for (Line& l : m_lines) {
            if (l.program == r.program && l.slot == r.slot) {
                l.name->setText(r.printer.trimmed());
                // Unticking emits toggled(), which enables the row's button; a row with an empty
                // name stays ticked and its button disabled.
                l.box->setChecked(r.printer.trimmed().isEmpty());
            }
        }
    }
}

std::vector<PrinterSlot> ustaw_druk_window::slotsShown() const
{
    std::vector<PrinterSlot> rows;
    // The box outranks the name: a row ticked while its field still shows "HP LaserJet" is written
    // with an empty printer.
    for (const Line& l : m_lines)
        rows.push_back({l.program, l.slot, l.box->isChecked() ? QString() : l.name->text()});
    return rows;
}

void ustaw_druk_window::save()
{
    if (!writePrinterList(suiteFolder(), slotsShown())) {
        dialogs().message(QStringLiteral("Nie można zapisać pliku: ") + QDir(suiteFolder()).filePath(QStringLiteral("lista_drukarek.csv")),
                          QStringLiteral("Nic z tego..."), 0, 4000);
        // The window stays open, so the settings on screen are kept and can be saved again.
        return;
    }
    closeNow();
}

void open_ustaw_druk()
{
    auto* w = new ustaw_druk_window;
    // Nothing else keeps the pointer, so the window has to delete itself when it closes.
    w->setAttribute(Qt::WA_DeleteOnClose, true);
    w->show();
}

} // namespace zep
