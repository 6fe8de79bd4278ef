/*
 * Lets the user point at a folder of the old system, choose how its letters were coded, and run
 * the import from there. The constructor builds the window; import() then checks the source
 * folder, asks before replacing existing records, locks the controls and hands the work to
 * DosImport. The import runs inside the click handler, so a progress callback keeps the window
 * painted meanwhile. Problems met during the run are reported after it, and the window then closes
 * whatever the result.
 */
#include "shell/ui/imp_zep.h"

#include "shared/lib/dialog_port.h"
#include "shared/maintenance/dos_import.h"
#include "shell/ui/shell_vars.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zep
{

namespace
{

const char* const kQuestion = "Czy na pewno chcesz kontynuować?";

// Without a name the label keeps an empty object name. Word wrap lets the long sentences fit the
// window's width.
QLabel* label(QWidget* parent, const QString& text, const char* name = nullptr)
{
    auto* l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QLatin1String(name));
    l->setWordWrap(true);
    return l;
}

} // namespace

imp_ZEP::imp_ZEP(QWidget* parent) : ZepWindow(parent)
{
    setObjectName(QStringLiteral("imp_ZEP"));
    setWindowTitle(QStringLiteral("Import danych do WIN_ZEP"));
    setMinimumWidth(620);

    auto* layout = new QVBoxLayout(this);
    QLabel* heading = label(
        this,
        QStringLiteral(
            "Opcja pozwala na pobranie danych archiwalnych z systemu ZEP w wersji Clipper-MS-DOS"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);

    m_folderLabel =
        label(this, QStringLiteral("Ścieżka do katalogu z systemem ZEP, który chcesz wczytać"),
              "lab_stary");
    layout->addWidget(m_folderLabel);
    auto* oldRow = new QHBoxLayout;
    m_old = new QLineEdit(this);
    m_old->setObjectName(QStringLiteral("pole_stary"));
    auto* browse = new QPushButton(QStringLiteral("Przeglądaj..."), this);
    browse->setObjectName(QStringLiteral("bt_przegladaj"));
    oldRow->addWidget(m_old, 1);
    oldRow->addWidget(browse);
    layout->addLayout(oldRow);

    layout->addWidget(label(
        this,
        QStringLiteral(
            "Ścieżka do aktywnego katalogu z systemem  WIN_ZEP  (do którego wczytają się dane)")));
    // For display only: import() takes its target from shell_vars::dataFolder(), not from this
    // field.
    auto* dataBox = new QLineEdit(shell_vars::text(QStringLiteral("p_main")), this);
    dataBox->setObjectName(QStringLiteral("pole_nowy"));
    dataBox->setReadOnly(true);
    layout->addWidget(dataBox);

    layout->addWidget(
        label(this, QStringLiteral("Podczas importu zostanie dokonana konwersja polskich znaków")));
    layout->addWidget(label(this, QStringLiteral("Miałem znaki w:")));
    m_codePage = new QButtonGroup(this);
    const char* const options[3] = {
        " w formacie Latin-2 (jeśli pracowałeś w środowisku Windows to pewnie tak)",
        " w formacie Mazowia (mało prawdopodobne ale...)",
        " wcale nie miałem bo nie wiedziałem, że można je mieć (lub miałem marną drukarkę)",
    };
    // The button ids are 1 to 3, in the order of the options array, and import() picks the code
    // page by that id. Reordering the texts without changing the choice there would convert the
    // letters wrongly.
    for (int i = 0; i < 3; ++i) {
        auto* option = new QRadioButton(QString::fromUtf8(options[i]), this);
        option->setObjectName(QStringLiteral("op_znaki_%1").arg(i + 1));
        m_codePage->addButton(option, i + 1);
        layout->addWidget(option);
    }
    // One option is checked from the start, so checkedId() in import() does not return -1 for
    // "none".
    m_codePage->button(1)->setChecked(true);

    m_table = label(this, QString(), "lab_plk");
    layout->addWidget(m_table);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pasek"));
    // One step for each table to import; the callback in import() sets the number done on this
    // scale.
    m_progress->setRange(0, static_cast<int>(dosImportTables().size()));
    m_progress->setValue(0);
    layout->addWidget(m_progress);

    m_question = label(this, QString::fromUtf8(kQuestion), "lab_pytanie");
    layout->addWidget(m_question);
    auto* buttons = new QHBoxLayout;
    m_yes = new QPushButton(QStringLiteral("TAK - import"), this);
    m_yes->setObjectName(QStringLiteral("bt_import"));
    m_no = new QPushButton(QStringLiteral("REZYGNACJA"), this);
    m_no->setObjectName(QStringLiteral("bt_end"));
    buttons->addStretch(1);
    buttons->addWidget(m_yes);
    buttons->addWidget(m_no);
    layout->addLayout(buttons);

    connect(browse, &QPushButton::clicked, this, &imp_ZEP::browse);
    connect(m_yes, &QPushButton::clicked, this, &imp_ZEP::import);
    connect(m_no, &QPushButton::clicked, this, &imp_ZEP::reject);
}

void imp_ZEP::imp_dat(QWidget* parent)
{
    imp_ZEP window(parent);
    window.exec();
}

// The field takes whatever chooseFolder() returns, without a check; the folder is judged when the
// import starts.
void imp_ZEP::browse()
{
    m_old->setText(
        dialogs().chooseFolder(QStringLiteral("Katalog z systemem ZEP (DOS)"), m_old->text()));
}

// The order matters: the folder and the target are checked while the window is still unchanged, so
// an early return leaves it ready for another try. Only after that are the buttons hidden and the
// import run.
void imp_ZEP::import()
{
    const QString old = m_old->text().trimmed();
    // An empty text means the folder is accepted; anything else is the message to show, after
    // which the window closes.
    const QString refusal = dosFolderRefusal(old);
    if (!refusal.isEmpty()) {
        m_question->clear();
        dialogs().message(refusal, dosFolderRefusalTitle());
        reject();
        return;
    }
    const int option = m_codePage->checkedId();
    // Option 2 gives Mazovia, 3 gives None, and anything else, in practice 1, gives Latin2.
    const DosCodePage codePage = option == 2   ? DosCodePage::Mazovia
                                 : option == 3 ? DosCodePage::None
                                               : DosCodePage::Latin2;
    DosImport work(old, shell_vars::dataFolder(), codePage);
    switch (work.target()) {
    case DosImport::Target::Unreachable:
        dialogs().message(
            QStringLiteral("Błąd... Nie mogę dostać się do danych w katalogu docelowym..."));
        return;
    // Any answer other than Yes leaves before run().
    case DosImport::Target::HasRecords:
        if (dialogs().message(
                QStringLiteral("Czy na pewno skasować dane aktualnego WIN_ZEP i ponownie wczytać z "
                               "podanej przez Ciebie lokalizacji?!"),
                QStringLiteral("UWAGA !!! W folderze docelowym są już jakieś zapisy !!!"),
                4 + 48) != Answer::Yes)
            return;
        break;
    case DosImport::Target::Empty:
        break;
    }

    m_question->setText(QStringLiteral("Poczekaj chwilę - trwa import danych..."));
    // With both buttons hidden and the path read-only, the window offers no second start and no
    // change of the source it names.
    m_yes->hide();
    m_no->hide();
    m_old->setReadOnly(true);
    m_folderLabel->setText(QStringLiteral("Pliki - Import danych z katalogu: ") + old);
    dialogs().wait(QStringLiteral("C Z E K A J . . ."));
    // Must be set before run(). The unnamed second argument is not used, as the bar's range was
    // fixed in the constructor.
    work.progress = [this](int done, int, const QString& table) {
        m_table->setText(table);
        m_progress->setValue(done);
        // run() holds up the normal event loop, so without this call the table name and the bar
        // would not be redrawn. Clicks and keys are left out and wait in the queue, which keeps
        // the user from acting on the window in mid-import.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    const DosImportResult result = work.run();
    dialogs().waitClear();
    m_table->clear();
    m_question->clear();

    // Skipped tables are reported whether or not the import succeeded, so two messages can follow
    // each other: one for the missing tables, then one for a failure or for indexes not rebuilt.
    if (!result.missing.isEmpty())
        dialogs().message(
            QStringLiteral("W katalogu ") + old +
                QStringLiteral(" brak tabel (ich dane w WIN_ZEP pozostały bez zmian):\n") +
                result.missing.join(QStringLiteral(", ")),
            QStringLiteral("Tabela zostanie pominięta..."), 48);
    // The state of the indexes is looked at only when the data was replaced; after a failure only
    // the failure is told.
    if (!result.replaced)
        dialogs().message(result.failure, QStringLiteral("Import danych nie powiódł się"), 16);
    else if (!result.indexed)
        dialogs().message(QStringLiteral("Skorzystaj z opcji 'weryfikacja struktur'"),
                          QStringLiteral("Pliki indeksowe nie zostały odbudowane"), 48);
    accept();
}

} // namespace zep
