/*
 * Asks for the program's working folder and remembers the answer in the public variable sys_dir
 * and in a .MEM file. Two folders are in play: the one given to the constructor, where the .MEM
 * file is kept, and the one in the edit field, which is the answer. browse() only changes the
 * field; confirm() is the step that stores it. fileInFolder() builds the file paths here and in
 * the firm address window.
 */
#include "shell/ui/get_sys_dir.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/memfile.h"
#include "shared/lib/paths.h"
#include "shell/ui/shell_vars.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zep {

// An empty folder gives the bare name, which the system resolves against the current folder.
QString fileInFolder(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    return findFile(folder, name);
}

// With `readOnly` the folder can be seen but not typed or browsed; "Gotowe" still works and stores
// the text shown.
get_sys_dir::get_sys_dir(const QString& folder, bool readOnly, QWidget* parent)
    : ZepWindow(parent)
    , m_folder(folder)
{
    // Avoids a doubled separator when "dane" is added below: "c:\zep\" becomes "c:\zep" and then
    // "c:\zep\dane".
    if (m_folder.endsWith(QLatin1Char('\\')))
        m_folder.chop(1);

    const QString glob = shell_vars::text(QStringLiteral("glob_sys"), QStringLiteral("ZEP"));
    setWindowTitle(QStringLiteral("Parametry początkowe"));
    setObjectName(QStringLiteral("get_sys_dir"));

    auto* heading = new QLabel(QStringLiteral("Określ folder roboczy systemu ") +
                                   shell_vars::text(QStringLiteral("ap_name"),
                                                    QStringLiteral("Belton-ZEP")),
                               this);
    heading->setObjectName(QStringLiteral("lbl_head"));
    QFont big = heading->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    heading->setFont(big);

    auto* label = new QLabel(
        QStringLiteral("Określ położenie foldera roboczego programu WIN_") + glob, this);
    label->setObjectName(QStringLiteral("lbl_folder"));

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("tx_folder"));
    // A folder already set wins; the suggestion built from m_folder is for when there is none.
    const QString sysDir = shell_vars::text(QStringLiteral("sys_dir"));
    if (!sysDir.isEmpty()) {
        m_field->setText(sysDir);
    } else {
        // Keep the separator style of the folder given (a setting's "c:\..." or a local path).
        const QChar sep = m_folder.contains(QLatin1Char('\\')) ? QLatin1Char('\\')
                                                               : QLatin1Char('/');
        m_field->setText(m_folder + sep + QStringLiteral("dane"));
    }
    m_field->setReadOnly(readOnly);
    m_field->setMinimumWidth(360);

    auto* browseButton = new QPushButton(QStringLiteral("Przeglądaj..."), this);
    browseButton->setObjectName(QStringLiteral("bt_browse"));
    browseButton->setEnabled(!readOnly);
    auto* ok = new QPushButton(QStringLiteral("Gotowe"), this);
    ok->setObjectName(QStringLiteral("bt_ok"));
    // Lets the Enter key confirm the suggested folder.
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Rezygnacja"), this);
    cancel->setObjectName(QStringLiteral("bt_end"));

    auto* note = new QLabel(QStringLiteral("Podane informacje możesz później zmienić w opcji "
                                           "\"narzędzia pomocnicze\", \"informacje o programie\""),
                            this);
    note->setObjectName(QStringLiteral("lbl_note"));
    note->setWordWrap(true);

    auto* fieldRow = new QHBoxLayout;
    fieldRow->addWidget(m_field, 1);
    fieldRow->addWidget(browseButton);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addSpacing(8);
    layout->addWidget(label);
    layout->addLayout(fieldRow);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->addWidget(note);

    connect(browseButton, &QPushButton::clicked, this, &get_sys_dir::browse);
    connect(ok, &QPushButton::clicked, this, &get_sys_dir::confirm);
    connect(cancel, &QPushButton::clicked, this, &get_sys_dir::reject);
}

QString get_sys_dir::fieldText() const
{
    return m_field->text();
}

// Built from the constructor's folder and not from the typed one, so the file's place doesn't
// depend on the answer it holds. The name is fixed, although the window's texts follow glob_sys.
QString get_sys_dir::memPath() const
{
    return fileInFolder(m_folder, QStringLiteral("WIN_ZEP.MEM"));
}

// The present text goes to the chooser, and whatever it returns replaces the field; nothing is
// stored yet.
void get_sys_dir::browse()
{
    m_field->setText(dialogs().chooseFolder(
        QStringLiteral("Określ położenie foldera roboczego programu WIN_") +
            shell_vars::text(QStringLiteral("glob_sys"), QStringLiteral("ZEP")),
        m_field->text()));
}

// The variable is set before saving because saveMem() writes the public variables that match the
// mask.
void get_sys_dir::confirm()
{
    shell_vars::put(QStringLiteral("sys_dir"), m_field->text());
    QString error;
    // A failed write is reported but doesn't hold the user here: the window is still confirmed and
    // sys_dir keeps the chosen folder in memory. The firm address window, in contrast, stays open
    // in that case.
    if (!saveMem(memPath(), QStringLiteral("sys_dir*"), pub(), &error))
        dialogs().message(QStringLiteral("Nie udało się zapisać pliku ") + memPath() +
                              QStringLiteral("\n") + error,
                          QStringLiteral("Błąd zapisu"), 48);
    m_confirmed = true;
    accept();
}

} // namespace zep
