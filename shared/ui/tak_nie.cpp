/*
 * Guards an action behind a typed pass-phrase and gives the shared library its means to prompt,
 * print and open a text file. The static ask runs the dialog modally; onOk checks the entry
 * against the stored form and is the one place that sets the accepted flag, so closing in another
 * way counts as refusal. installSharedUiHooks puts these functions into the shared hook tables, so
 * it has to run before code that calls through them. Printed lines pass through pageText before
 * they are painted.
 */
#include "shared/ui/tak_nie.h"

#include "shared/lib/line_printer.h"
#include "shared/lib/polish.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/suite_launchers.h"

#include <QDesktopServices>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace zep {

namespace {

// A line of a character printout as a page printer shows it: the printer's control sequences
// dropped, the text back from the printout's code page.
QString pageText(const QByteArray& line)
{
    QByteArray kept;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // An escape as the very last byte has no kind to read; it falls through to the test below
        // and is dropped there as a control character.
        if (c == 27 && i + 1 < line.size()) {
            const char kind = line[++i];
            if (kind == '&' || kind == '(' || kind == ')') { // PCL: up to its closing capital
                // Stops with i just before the closing byte, which the next step skips. For ESC &
                // l 1 O, i moves over "l" and "1", then onto "O", and the loop goes on with the
                // byte after it. An unclosed sequence swallows the rest of the line.
                while (i + 1 < line.size() && !(line[i + 1] >= 'A' && line[i + 1] <= 'Z') && line[i + 1] != '@')
                    ++i;
                ++i;
            } else if (kind == '-' || kind == 'x' || kind == 'W') { // ESC/P with one argument
                ++i;
            }
            continue;
        }
        if (static_cast<unsigned char>(c) >= 32)
            kept += c;
    }
    // Converted only after the filtering, so that bytes of control sequences never enter the code
    // page conversion.
    return cp1250Text(cnv_pl(kept, textOr(QStringLiteral("pd_tppl"), QStringLiteral("L")), QStringLiteral("W")));
}

} // namespace

namespace comm_lib {

tak_nie::tak_nie(const QString& caption, const QString& phraseHash, QWidget* parent)
    : ZepWindow(parent), m_hash(phraseHash)
{
    setObjectName(QStringLiteral("tak_nie"));
    setWindowTitle(caption);
    setAlwaysOnTop(true);
    setEscClose(EscClose::Always);

    auto* label = new QLabel(
        QStringLiteral("Jeśli chcesz to zrobić to musisz wpisać poniżej (bez błędów) specjalne hasło..."), this);
    label->setWordWrap(true);
    m_phrase = new QLineEdit(this);
    m_phrase->setObjectName(QStringLiteral("pole_haslo"));
    m_phrase->setEchoMode(QLineEdit::Password);
    m_wrong = new QLabel(this);
    m_wrong->setObjectName(QStringLiteral("lab_blad"));
    m_wrong->setWordWrap(true);
    m_wrong->setStyleSheet(QStringLiteral("color: #b00000"));
    // A hidden widget takes no room in the layout, so the dialog opens without a gap for the
    // message.
    m_wrong->hide();
    auto* ok = new QPushButton(QStringLiteral("Gotowe"), this);
    ok->setObjectName(QStringLiteral("bt_ok"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Rezygnacja"), this);
    cancel->setObjectName(QStringLiteral("bt_end"));
    // A dialog's push button is auto-default unless told otherwise and would take Enter over once
    // focused; this leaves Enter to "Gotowe".
    cancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_phrase);
    layout->addWidget(m_wrong);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(ok, &QPushButton::clicked, this, &tak_nie::onOk);
    connect(m_phrase, &QLineEdit::returnPressed, this, &tak_nie::onOk);
    connect(cancel, &QPushButton::clicked, this, [this] { closeNow(); });
}

void tak_nie::onOk()
{
    if (!checkPassPhrase(m_phrase->text(), m_hash)) {
        m_wrong->setText(QStringLiteral("Hasło jest błędne - wpisz je ponownie albo wybierz \"Rezygnacja\"."));
        // The label stays shown after the first wrong try, so later tries do not make the dialog
        // grow again.
        if (!m_wrong->isVisible()) {
            m_wrong->show();
            // The dialog grows by the line, the texts above keep their room.
            resize(width(), height() + m_wrong->heightForWidth(m_wrong->width() > 0 ? m_wrong->width() : width())
                                + layout()->spacing());
        }
        m_phrase->selectAll();
        m_phrase->setFocus();
        return;
    }
    // Set before closing, because ask reads the flag as soon as exec returns.
    m_accepted = true;
    closeNow();
}

bool tak_nie::ask(const QString& caption, const QString& phraseHash)
{
    tak_nie dialog(caption, phraseHash);
    dialog.exec();
    return dialog.accepted();
}

} // namespace comm_lib

void installSharedUiHooks()
{
    suiteHooks().tak_nie = &comm_lib::tak_nie::ask;

    // Taken by reference: the assignments below must land in the shared table, not in a copy.
    LinePrinterHooks& print = linePrinterHooks();
    print.printText = [](const QByteArray& text) {
        QPrinter printer;
        QPrintDialog dialog(&printer);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        QPainter painter;
        if (!painter.begin(&printer))
            return false;
        // The font is set after begin and before measuring, as the line height depends on both the
        // font and the printer's resolution.
        painter.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        const int lineHeight = painter.fontMetrics().lineSpacing();
        const int pageHeight = painter.viewport().height();
        // drawText takes the baseline, so the first line starts one line height down. With a line
        // height of 20 and a page height of 100, baselines run 20 to 100, and the sixth line, at
        // 120, opens a new page.
        int y = lineHeight;
        // The printer's control sequences mean nothing to a page printer: they are dropped,
        // a form feed starts a new page.
        for (const QByteArray& raw : text.split('\n')) {
            QByteArray line = raw;
            line.replace('\r', "");
            if (line.contains('\f') || y > pageHeight) {
                printer.newPage();
                y = lineHeight;
                line.replace('\f', "");
            }
            const QString shown = pageText(line);
            painter.drawText(0, y, shown);
            y += lineHeight;
        }
        return painter.end();
    };
    print.showTextFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
}

} // namespace zep
