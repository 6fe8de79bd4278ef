/*
 * Keeps the printer list, hands work to the tools' windows, label program and FTP client, and
 * turns pass phrases into their stored form and checks them. Work for the tools goes through
 * suiteHooks(), one shared set of functions that is tested for emptiness before each call.
 * ask_druk reads the list file anew on each call, so a list just written by writePrinterList takes
 * effect at once. comm_line and QUIT_FUN close all tables and databases before they go on, so
 * cursors held by a caller must not be used afterwards.
 */
#include "shared/lib/suite_launchers.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/paths.h"
#include "shared/lib/polish.h"
#include "shared/lib/program_runner.h"
#include "shared/lib/secret_hash.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/table_access.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>


namespace zep {
namespace {

const QString kListFile = QStringLiteral("lista_drukarek.csv");

// Tables are closed before the containers they may belong to.
void closeEverything()
{
    (void)workAreas().closeAll();
    databases().closeAll();
}

} // namespace

SuiteHooks& suiteHooks()
{
    // Made on first use and returned by reference, so a hook set through one call is seen by later
    // ones.
    static SuiteHooks hooks;
    return hooks;
}

QString suiteFolder()
{
    return localPath(QStringLiteral("c:\\belton"));
}

namespace {

// A field as the list holds it: its content without the enclosing double quotes.
QString unquoted(const QString& field)
{
    // The length test keeps a lone quote, which both starts and ends with one, from being cut.
    // Quotes inside the field stay.
    if (field.size() >= 2 && field.startsWith(u'"') && field.endsWith(u'"'))
        return field.mid(1, field.size() - 2);
    return field;
}

QString quoted(const QString& text)
{
    QString t = text;
    // Only trailing blanks go; leading ones are kept.
    while (t.endsWith(u' '))
        t.chop(1);
    return u'"' + t + u'"';
}

} // namespace

std::vector<PrinterSlot> readPrinterList(const QString& folder)
{
    std::vector<PrinterSlot> rows;
    QFile f(findFile(folder, kListFile));
    if (!f.open(QIODevice::ReadOnly))
        return rows;
    // Splitting at the line feed leaves the carriage return on the line, so it is taken off first,
    // then the end-of-file character 26. A last line holding just that character becomes empty and
    // is skipped.
    for (const QString& line : cp1250Text(f.readAll()).split(QStringLiteral("\n"))) {
        QString l = line;
        if (l.endsWith(u'\r'))
            l.chop(1);
        if (l.endsWith(QChar(26)))
            l.chop(1);
        if (l.trimmed().isEmpty())
            continue;
        const QStringList parts = l.split(u'\t');
        if (parts.size() < 2)
            continue;
        PrinterSlot row;
        row.program = unquoted(parts[0]).left(3);
        bool ok = false;
        // Both "7" and "07" give slot 7. A line whose second field is no number, such as a
        // heading, is passed over without stopping the read.
        row.slot = unquoted(parts[1]).trimmed().toInt(&ok);
        if (!ok)
            continue;
        // A line with two fields is still a row; its printer is empty.
        row.printer = parts.size() > 2 ? unquoted(parts[2]).left(200) : QString();
        rows.push_back(row);
    }
    return rows;
}

bool writePrinterList(const QString& folder, const std::vector<PrinterSlot>& rows)
{
    QString text;
    for (const PrinterSlot& r : rows)
        text += quoted(r.program.left(3)) + u'\t' + QString::number(r.slot) + u'\t' + quoted(r.printer.left(200))
            + QStringLiteral("\r\n");
    // QSaveFile replaces the old list only at commit(), so the early returns below leave that list
    // as it was.
    QSaveFile f(QDir(folder).filePath(kListFile));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const std::optional<QByteArray> bytes = cp1250BytesExact(text);
    if (!bytes)
        return false;
    // The result needs no test here: QSaveFile remembers a failed write, and commit() then gives
    // false.
    f.write(*bytes);
    return f.commit();
}

QString ask_druk(const QString& program, int slot, bool bare)
{
    // The selected work area is noted and selected again before the answer is given.
    const int area = workAreas().selected();
    QString folder = localPath(textOr(QStringLiteral("has_fol_prt")).trimmed());
    // The suite's folder serves when the variable is blank or its folder has no list. A list found
    // in the user's folder is used alone: a slot missing there is not looked up in the suite's
    // list.
    if (textOr(QStringLiteral("has_fol_prt")).trimmed().isEmpty() || !QFileInfo(findFile(folder, kListFile)).isFile())
        folder = suiteFolder();
    QString printer;
    if (QFileInfo(findFile(folder, kListFile)).isFile()) {
        for (const PrinterSlot& r : readPrinterList(folder)) {
            // The first matching row wins. The program code is compared with its letter case, and
            // rows hold at most 3 characters of it.
            if (r.program == program && r.slot == slot) {
                printer = r.printer.trimmed();
                break;
            }
        }
    }
    (void)workAreas().select(area);
    // Without a printer no clause is built, so a caller does not get NAME with an empty name.
    if (printer.isEmpty() || bare)
        return printer;
    return QStringLiteral(" NAME \"") + printer + QStringLiteral("\"");
}

bool dymo_lab_dr(const QString& type, const QString& file)
{
    // The bare name is asked for because it is passed on as a program argument, not as part of a
    // print command.
    QString printer = ask_druk(QStringLiteral("DUV"), 7, true);
    if (printer.isEmpty())
        printer = textOr(QStringLiteral("std_lab_drk")).trimmed();
    const QString program = findFile(localPath(textOr(QStringLiteral("std_lab_pth"))), QStringLiteral("QX_LAB_PRINT.EXE"));
    const QString labelFile = localPath(file);
    if (QFileInfo(program).isFile())
        programRunner().run(program, {type, labelFile, printer});
    // The label file is erased even when the label program was not found, so a caller cannot use
    // it again.
    QFile::remove(labelFile);
    return true;
}

void ustaw_druk()
{
    const QString folder = suiteFolder();
    QDir().mkpath(folder);
    // The folder itself is tested, not the result of mkpath: what counts is that a folder stands
    // there now, whoever made it.
    if (!QFileInfo(folder).isDir()) {
        dialogs().message(QStringLiteral("Opcja wymaga utworzenia foldera c:\\belton, w którym zostaną zapisane "
                                         "ustawienia drukarek..."),
                          QStringLiteral("Nie mogę utworzyć foldera c:\\belton..."), 0, 4000);
        return;
    }
    if (suiteHooks().ustaw_druk)
        suiteHooks().ustaw_druk();
}

QString hashPassPhrase(const QString& phrase)
{
    if (phrase.isEmpty())
        return QString();
    const QString hash = hashSecret(phrase.toUpper());
    // The length is that of the phrase before capitals, matching checkPassPhrase, which also cuts
    // the typed text before changing its case. "Ala7" is stored as "4:" and the hash of "ALA7".
    return hash.isEmpty() ? QString() : QString::number(phrase.size()) + u':' + hash;
}

bool checkPassPhrase(const QString& typed, const QString& stored)
{
    // "<length>:<hash>": the typed text counts with as many characters as the phrase has. A
    // bare hash (an older stored form) is compared with the whole typed text.
    QString hash = stored;
    // Stays 0 unless a positive number stands before the colon; 0 marks the bare hash.
    qsizetype length = 0;
    if (const qsizetype colon = stored.indexOf(u':'); colon > 0) {
        bool number = false;
        const int n = stored.left(colon).toInt(&number);
        if (number && n > 0) {
            length = n;
            hash = stored.mid(colon + 1);
        }
    }
    // A text shorter than the phrase is refused before any hash is worked out.
    if (typed.isEmpty() || hash.isEmpty() || typed.size() < length)
        return false;
    // With length 4, "ala7xyz" is cut to "ala7" and checked as "ALA7".
    return verifySecret((length > 0 ? typed.left(length) : typed).toUpper(), hash);
}

bool tak_nie(const QString& caption, const QString& phraseHash)
{
    // Without a dialog the answer is no, so what depends on the phrase stays refused.
    if (!suiteHooks().tak_nie)
        return false;
    return suiteHooks().tak_nie(caption, phraseHash);
}

void comm_line()
{
    closeEverything();
    if (suiteHooks().com_line)
        suiteHooks().com_line();
    // Closed once more, since the command window may have opened tables of its own.
    closeEverything();
}

bool del_ftp(const QString& remote)
{
    if (!suiteHooks().FptDelete)
        return false;
    // Folder and name are joined as they stand, so con_fol has to bring its own closing separator.
    return suiteHooks().FptDelete(textOr(QStringLiteral("con_name")), textOr(QStringLiteral("con_uid")),
                                  textOr(QStringLiteral("con_pwd")), textOr(QStringLiteral("con_fol")) + remote);
}

void QUIT_FUN()
{
    // Data is closed before the loop ends and the quit hook runs, because that hook may not come
    // back.
    closeEverything();
    ErrHooks& h = errHooks();
    if (h.endEventLoop)
        h.endEventLoop();
    if (h.quit)
        h.quit();
}

} // namespace zep
