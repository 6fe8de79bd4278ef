/*
 * Shows a frameless information box with the program's version, its maker, the data folder and the
 * user's address, most of it read from the shared variables when the box is built. Left alone, the
 * box closes by a timer. Its one far-reaching action is the change of the data folder:
 * changeFolder() stops the timer, runs the folder dialog, saves the setting and then ends the
 * program, even when the dialog was cancelled.
 */
#include "shell/ui/info_prg.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/memfile.h"
#include "shell/ui/get_sys_dir.h"
#include "shell/ui/shell_vars.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zep {

namespace {

// The font is touched only when something differs from the default. The scale multiplies the
// current point size: 10 points at 1.8 become 18.
QLabel* label(QWidget* parent, const QString& name, const QString& text, bool bold = false,
              double scale = 1.0)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    if (bold || scale != 1.0) {
        QFont f = l->font();
        f.setBold(bold);
        f.setPointSizeF(f.pointSizeF() * scale);
        l->setFont(f);
    }
    return l;
}

} // namespace

QStringList info_prg::makerLines()
{
    return {QStringLiteral("TALMOR"), QStringLiteral("biuro@talmor.example"),
            QStringLiteral("tel. +48 00 000 00 00")};
}

QUrl info_prg::makerPage()
{
    return QUrl(QStringLiteral("https://www.talmor.example/"));
}

info_prg::info_prg(const QString& heading, QWidget* parent)
    : ZepWindow(parent)
{
    using shell_vars::text;
    setObjectName(QStringLiteral("info_prg"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // The box deletes itself when closed, so it has to be created with new; one on the stack would
    // be destroyed twice.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoClose(kCloseMs);

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto* layout = new QVBoxLayout(frame);

    layout->addWidget(label(frame, QStringLiteral("lbl_heading"), heading, true, 1.8),
                      0, Qt::AlignHCenter);
    // Name, version and version date are joined by single spaces, so an empty variable still
    // leaves its space.
    layout->addWidget(label(frame, QStringLiteral("lbl_program"),
                            text(QStringLiteral("ap_name")) + QLatin1Char(' ') +
                                text(QStringLiteral("ap_ver")) + QLatin1Char(' ') +
                                text(QStringLiteral("ap_ver_data")),
                            true),
                      0, Qt::AlignHCenter);
    layout->addSpacing(10);

    layout->addWidget(label(frame, QStringLiteral("lbl_autor"), QStringLiteral("AUTOR"), true));
    // The labels are numbered from 1, so maker[0] goes into lbl_autor1. A line added to
    // makerLines() gets its own label without a change here.
    const QStringList maker = makerLines();
    for (int i = 0; i < maker.size(); ++i)
        layout->addWidget(label(frame, QStringLiteral("lbl_autor%1").arg(i + 1), maker[i]));
    layout->addSpacing(6);

    layout->addWidget(label(frame, QStringLiteral("lbl_folder"),
                            QStringLiteral("Położenie foldera danych"), true));
    // Lower case is for display only; the variable keeps its own spelling.
    layout->addWidget(
        label(frame, QStringLiteral("lbl_sys_dir"), text(QStringLiteral("sys_dir")).toLower()));
    layout->addSpacing(6);

    layout->addWidget(label(frame, QStringLiteral("lbl_user"),
                            QStringLiteral("Dane adresowe użytkownika"), true));
    // Reads line_adr1 to line_adr3. A blank line still gets its label, so the three names exist
    // whatever the data.
    for (int i = 1; i <= 3; ++i)
        layout->addWidget(label(frame, QStringLiteral("lbl_adr%1").arg(i),
                                text(QStringLiteral("line_adr%1").arg(i)).trimmed()));
    layout->addSpacing(10);

    auto* link = new QPushButton(QStringLiteral("Strona internetowa TALMOR"), frame);
    link->setObjectName(QStringLiteral("bt_www"));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    QFont lf = link->font();
    lf.setUnderline(true);
    link->setFont(lf);
    layout->addWidget(link, 0, Qt::AlignHCenter);
    layout->addWidget(label(frame, QStringLiteral("lbl_www"),
                            QStringLiteral("sprawdź czy nie jest dostępna świeższa wersja programu")),
                      0, Qt::AlignHCenter);
    layout->addSpacing(10);

    auto* back = new QPushButton(QStringLiteral("Wystarczy, wróć do programu"), frame);
    back->setObjectName(QStringLiteral("bt_end"));
    // As the default button, it is the one Enter presses when no other button has the focus, so
    // Enter closes the box and does not start the folder change.
    back->setDefault(true);
    auto* change = new QPushButton(QStringLiteral("zmień"), frame);
    change->setObjectName(QStringLiteral("bt_zmien"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(change);
    buttons->addStretch(1);
    buttons->addWidget(back);
    layout->addLayout(buttons);

    // The web page opens in the default browser, which keeps the program's window as it is.
    connect(link, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(makerPage()); });
    connect(back, &QPushButton::clicked, this, &info_prg::closeNow);
    connect(change, &QPushButton::clicked, this, &info_prg::changeFolder);
}

// There is no way back to the running program from here: each path through the function reaches
// the quit step at the end, including a cancelled dialog and a failed save.
void info_prg::changeFolder()
{
    // The box must not close itself under the dialog: the program ends from here.
    if (autoCloseTimer())
        autoCloseTimer()->stop();

    // The empty folder stands for the current one, and false leaves the field open to editing. The
    // dialog is a stack object with this box as its parent, so destroying the box while exec()
    // runs would destroy the dialog as well.
    get_sys_dir dialog(QString(), false, this);
    dialog.exec();

    // The start folder's WIN_ZEP.MEM names the folder for the next start, whether or not a
    // new one was confirmed.
    const QString startFolder =
        shell_vars::text(QStringLiteral("cur_dir"), QDir::currentPath());
    // The lookup ignores the case of the name on disk, so a file stored as win_zep.mem is written
    // again and does not gain a twin beside it.
    const QString path = fileInFolder(startFolder, QStringLiteral("WIN_ZEP.MEM"));
    QString error;
    // Passes the mask "sys_dir*", so the save is aimed at the folder setting and not at the whole
    // variable table. A failure is shown with the path and the reason, and the program still ends.
    if (!saveMem(path, QStringLiteral("sys_dir*"), pub(), &error))
        dialogs().message(QStringLiteral("Nie udało się zapisać pliku ") + path +
                              QStringLiteral("\n") + error,
                          QStringLiteral("Błąd zapisu"), 48);

    // Copied before closeNow(), because closing sets off the deletion of this object and m_quit
    // goes with it. From there on only the local copy is used; when it is empty, the application's
    // event loop is told to exit with code 0.
    std::function<void()> quit = m_quit;
    closeNow();
    if (quit)
        quit();
    else
        QCoreApplication::exit(0);
}

} // namespace zep
