/*
 * Brings contractors from dropped files into the open `ODB` work area. `imp_kov` lists the folder
 * and hands each file to a reader, `czyt_kov` for one TAB-separated line or `czyt_kox` for tagged
 * lines. Both open it through `TextFile`, which settles the encoding and rewinds, then take lines
 * from the same open file with `LineReader`. Once the codes pass their check, `storeContractor`
 * finds or appends the record and writes it. A reader's return value decides whether the file is
 * renamed, and the text in `why` whether it is reported, so a file can be both.
 */
#include "tools/contractor_import.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/paths.h"
#include "shared/lib/polish.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/table_access.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace zep {
namespace {

// The bytes of a line that are kept: an XML line counts with its first 250 characters (up to
// four bytes each in UTF-8); a KOV line holds 21 fields of at most 80 characters.
constexpr qint64 kXmlLineBytes = 250 * 4;
constexpr qint64 kKovLineBytes = 8192;
constexpr qint64 kChunk = 64 * 1024;

const QByteArray kBom("\xEF\xBB\xBF");

// A text file read one line at a time: of each line its first `keep` bytes, without the line
// end; the rest of a longer line is read past in chunks, never held.
class LineReader {
public:
    // Keeps only a reference: the file must be open, must outlive the reader, and is read from
    // wherever its position stands.
    LineReader(QFile& file, qint64 keep) : m_file(file), m_keep(keep) {}

    // False only at the end of the file; a blank line gives true with an empty `line`.
    bool next(QByteArray& line)
    {
        if (m_file.atEnd())
            return false;
        line = m_file.readLine(m_keep);
        bool ended = line.endsWith('\n');
        while (!ended && !m_file.atEnd()) {
            const QByteArray rest = m_file.readLine(kChunk);
            // An empty chunk before the end of the file means the read failed; without this break
            // the loop would not end.
            if (rest.isEmpty())
                break;
            ended = rest.endsWith('\n');
        }
        // Removes CR LF as well as a lone LF, so files with either line end give the same text.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        return true;
    }

private:
    QFile& m_file;
    qint64 m_keep;
};

// Opens the file and tells how its text is to be read: UTF-8 when it starts with the
// byte-order mark or every byte of it is valid UTF-8, else code page 1250.
struct TextFile {
    // Call `open` first, then pass the lines to `text` in file order, because `first` ties the
    // removal of the byte-order mark to the first call.
    QFile file;
    bool utf8 = false;
    bool first = true;

    bool open(const QString& path, QString* why)
    {
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly)) {
            if (why)
                *why = QStringLiteral("nie można odczytać pliku");
            return false;
        }
        // `peek` does not move the position, so the mark is still in front of the first line and
        // `text` has to remove it.
        if (file.peek(kBom.size()) == kBom) {
            utf8 = true;
            return true;
        }
        // The decoder keeps its state between chunks, so a character split at a 64 KB border is
        // not taken for an error. The decoded text is thrown away; only `hasError` matters.
        QStringDecoder decoder(QStringDecoder::Utf8);
        for (;;) {
            const QByteArray chunk = file.read(kChunk);
            if (chunk.isEmpty())
                break;
            (void)QString(decoder.decode(chunk));
            if (decoder.hasError())
                break;
        }
        utf8 = !decoder.hasError();
        // The check has read through the file, so it must be rewound before a `LineReader` starts
        // on it.
        if (file.error() != QFileDevice::NoError || !file.seek(0)) {
            if (why)
                *why = QStringLiteral("nie można odczytać pliku");
            return false;
        }
        return true;
    }

    QString text(QByteArray line)
    {
        if (first && line.startsWith(kBom))
            line.remove(0, kBom.size());
        first = false;
        return utf8 ? QString::fromUtf8(line) : cp1250Text(line);
    }
};

// A value as the table can hold it: without control characters, every character in code
// page 1250 ("?" for one that is not).
QString storable(const QString& value)
{
    // Going to code page 1250 and back makes the replacements before any cutting, so the widths
    // applied later count the characters that are really stored.
    QString out = cp1250Text(cp1250Bytes(value));
    out.removeIf([](QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F); });
    return out;
}

// A code or count of at most `digits` digits (a fraction of zeros, "14.00", may follow): 0 when
// blank, nothing when it holds anything else (a sign, letters, a fraction) or is longer.
std::optional<double> wholeNumber(const QString& text, int digits)
{
    // "14", "14." and "14,00" match and give 14; "14.5" and "-14" do not match. Only the digits
    // before the separator count towards `digits`, leading zeros included: with 6 digits "001234"
    // passes and "0001234" is refused.
    static const QRegularExpression number(QStringLiteral("^([0-9]+)(?:[.,]0*)?$"));
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    const QRegularExpressionMatch m = number.match(t);
    if (!m.hasMatch() || m.capturedLength(1) > digits)
        return std::nullopt;
    return m.captured(1).toDouble();
}

// Quotes at most 20 characters of the refused text, made storable first, so that a long or binary
// field cannot flood the message.
QString badNumber(const QString& what, const QString& text)
{
    return what + QStringLiteral(" \"") + storable(text.trimmed()).left(20) + QStringLiteral("\" nie jest poprawny");
}

using Texts = std::vector<std::pair<const char*, QString>>;
using Numbers = std::vector<std::pair<const char*, double>>;

// Writes the contractor's values into `ODB`, found by its code or appended with them, in one
// write of the record. A field the table does not have is passed over; a text is cut to its
// field. False when the table is not open or the record cannot be written.
bool storeContractor(double code, const Texts& texts, const Numbers& numbers, QString* why)
{
    // Returns false so that each failure can be a single `return refuse(...)`; `why` may be null.
    const auto refuse = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    store::Cursor* odb = workAreas().cursor("ODB");
    // The seek below works in the current order, so tag 1 has to be selected first, whatever order
    // the work area was in.
    if (!odb || !odb->setOrder(1))
        return refuse(QStringLiteral("tabela kontrahentów nie jest otwarta"));
    const store::Table& table = odb->table();
    // The key must have the tag's width: code 1234 becomes "  1234", two spaces and four digits.
    // Format 'f' with no decimals keeps an exponent out of the key.
    store::Result<bool> found = odb->seek(QString::number(code, 'f', 0).rightJustified(6).toStdString());
    if (!found)
        return refuse(QStringLiteral("nie można odczytać tabeli kontrahentów"));
    std::vector<std::pair<int, store::Value>> changes;
    const auto add = [&](const char* field, store::Value value) {
        const int at = table.fieldIndex(field);
        if (at >= 0)
            changes.emplace_back(at, std::move(value));
    };
    // Only a new record needs `KOD`; a found one already holds the code it was sought by. The
    // values gathered below go to the record the cursor stands on, found or just appended.
    if (!*found) {
        if (!odb->appendBlank())
            return refuse(QStringLiteral("nie można dopisać kontrahenta do tabeli"));
        add("KOD", code);
    }
    for (const auto& [field, value] : texts) {
        // The field is looked up here as well as in `add` because its length is needed for the
        // cut, and a missing field has none.
        const int at = table.fieldIndex(field);
        if (at >= 0)
            add(field, storable(value).left(table.fields()[static_cast<std::size_t>(at)].length).toStdString());
    }
    for (const auto& [field, value] : numbers)
        add(field, value);
    if (!odb->replace(changes) || !odb->flush())
        return refuse(QStringLiteral("zapis do tabeli kontrahentów nie powiódł się"));
    return true;
}

QString joined(const QString& a, const QString& b)
{
    return a.trimmed() + QStringLiteral("; ") + b.trimmed();
}

// Swaps the last character of the path for "$", so "A.KOV" becomes "A.KO$". `QFile::rename` does
// not overwrite, so a target left by an earlier file of the same name is removed first. The path
// must not be empty.
bool renameRead(const QString& path)
{
    QString target = path;
    target[target.size() - 1] = u'$';
    if (QFile::exists(target))
        QFile::remove(target);
    return QFile::rename(path, target);
}

} // namespace

// Reads only the first line. A refused number still returns true, with the reason in `why`; false
// is kept for failures to read or store.
bool czyt_kov(const QString& path, QString* why)
{
    if (why)
        why->clear();
    TextFile in;
    if (!in.open(path, why))
        return false;
    QByteArray line;
    if (!LineReader(in.file, kKovLineBytes).next(line))
        return true; // an empty file: code 0
    QStringList f = in.text(line).split(u'\t');
    // Short lines are padded so that the fixed indexes below exist; fields past the 21st are
    // ignored.
    while (f.size() < 21)
        f << QString();
    static constexpr std::array<int, 21> widths{6, 80, 2, 6, 50, 50, 15, 15, 15, 40, 6, 5, 1, 1, 20, 20, 20, 20, 50, 50, 10};
    // The numbers are checked before the fields are cut to their widths. Cut first, the
    // seven-digit code "1234567" would pass as 123456 and change another contractor.
    const std::optional<double> code = wholeNumber(f[0], 6);
    const std::optional<double> payer = wholeNumber(f[10], 6);
    const std::optional<double> term = wholeNumber(f[11], 5);
    for (int i = 0; i < 21; ++i)
        f[i] = storable(f[i]).left(widths[static_cast<std::size_t>(i)]);
    if (!code || !payer || !term) {
        if (why)
            *why = !code ? badNumber(QStringLiteral("kod kontrahenta"), f[0])
                   : !payer ? badNumber(QStringLiteral("kod płatnika"), f[10])
                            : badNumber(QStringLiteral("termin płatności"), f[11]);
        return true;
    }
    // A blank or zero code is not an error: nothing is stored, `why` stays empty and the file
    // counts as read.
    if (*code == 0)
        return true;
    const QString& name = f[1];
    // The eighth field stands in when the seventh is blank.
    const QString nip = f[6].trimmed().isEmpty() ? f[7] : f[6];
    // The name has up to 80 characters: the first 50 go to `NAZWA_1` and the remaining 30 to
    // `NAZWA_2`, while `NAZWA` is offered the whole of it.
    return storeContractor(*code,
                           {{"NAZWA", name},
                            {"NAZWA_1", name.left(50)},
                            {"NAZWA_2", name.mid(50, 50)},
                            {"NAZWA_3", f[3].trimmed() + u' ' + f[4]},
                            {"NAZWA_4", f[5]},
                            {"NIP", nip},
                            {"REGON", f[8]},
                            {"TEL_2", joined(f[14], f[15])},
                            {"FAX_2", joined(f[16], f[17])},
                            {"E_MAIL", f[19]}},
                           {{"PLATNIK", *payer}, {"TERMIN", *term}}, why);
}

// Gathers the values over the whole file and stores once at the end, so the order of the elements
// does not matter. When an element occurs on several lines, the last one wins.
bool czyt_kox(const QString& path, QString* why)
{
    if (why)
        why->clear();
    TextFile in;
    if (!in.open(path, why))
        return false;
    // The enumerators index both `tags` and `values`, so a new element must take the same place in
    // the enum and in `tags`, before `Count`.
    enum Element { Typ, Akronim, Nazwa1, Nazwa2, Kodp, Miasto, Ulica, Kraj, Nipe, Regon, Count };
    static const std::array<QString, Count> tags{QStringLiteral("TYP"),    QStringLiteral("AKRONIM"),
                                                 QStringLiteral("NAZWA1"), QStringLiteral("NAZWA2"),
                                                 QStringLiteral("KODP"),   QStringLiteral("MIASTO"),
                                                 QStringLiteral("ULICA"),  QStringLiteral("KRAJ"),
                                                 QStringLiteral("NIPE"),   QStringLiteral("REGON")};
    std::array<QString, Count> values;
    LineReader lines(in.file, kXmlLineBytes);
    QByteArray bytes;
    while (lines.next(bytes)) {
        // The 1000 bytes kept are enough for 250 characters in UTF-8, so a character broken at the
        // byte limit falls behind this cut.
        const QString line = in.text(bytes).left(250).trimmed();
        for (int e = 0; e < Count; ++e) {
            const QString open = u'<' + tags[static_cast<std::size_t>(e)] + u'>';
            const qsizetype at = line.indexOf(open);
            if (at < 0)
                continue;
            const QString rest = line.mid(at + open.size());
            QString value;
            if (e == Typ) {
                // The type is the two characters right after the tag; no closing tag is looked
                // for.
                value = rest.left(2);
            } else {
                value = rest.left(200);
                const qsizetype close = value.indexOf(QStringLiteral("</") + tags[static_cast<std::size_t>(e)] + u'>');
                // With no closing tag within the 200 characters, all of them are kept.
                if (close >= 0)
                    value.truncate(close);
                value = value.trimmed();
                if (e == Nazwa1 || e == Nazwa2 || e == Miasto || e == Ulica)
                    value.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
            }
            values[static_cast<std::size_t>(e)] = value;
            // One element is taken from a line, the first in enum order and not in line order: a
            // line with both KODP and MIASTO gives only KODP.
            break;
        }
    }
    // Checked before anything is stored, so a file that broke off halfway does not leave half a
    // contractor in the table.
    if (in.file.error() != QFileDevice::NoError) {
        if (why)
            *why = QStringLiteral("nie można odczytać pliku");
        return false;
    }
    // The contractor code: the five characters after the value's first one.
    const QString acronym = values[Akronim].mid(1, 5);
    const std::optional<double> code = wholeNumber(acronym, 5);
    const QString type = values[Typ];
    // Other types are passed over without a report, even with a bad code, which is why the code is
    // judged only after this. Returning true still gets the file renamed.
    if (type != QStringLiteral("16") && type != QStringLiteral("24"))
        return true;
    if (!code) {
        if (why)
            *why = badNumber(QStringLiteral("kod kontrahenta"), values[Akronim]);
        return true;
    }
    if (*code == 0)
        return true;
    const QString& first = values[Nazwa1];
    // An element that was not found is an empty text here and still overwrites its field. No
    // numbers are passed, so `PLATNIK` and `TERMIN` of a found record stay as they are.
    return storeContractor(*code,
                           {{"NAZWA", first},
                            {"NAZWA_1", first},
                            {"NAZWA_2", values[Nazwa2]},
                            {"NAZWA_3", values[Kodp] + u' ' + values[Miasto]},
                            {"NAZWA_4", values[Ulica]},
                            {"NIP", values[Nipe]},
                            {"REGON", values[Regon]}},
                           {}, why);
}

QString imp_kov()
{
    const QString setting = textOr(QStringLiteral("frst_pthi")).trimmed();
    if (setting.isEmpty())
        return QString();
    const QDir folder(localPath(setting));
    QStringList refused;
    const auto import = [&](const QFileInfo& file, bool (*read)(const QString&, QString*)) {
        dialogs().wait(QStringLiteral("C Z E K A J . . . trwa aktualizacja danych o kontrahentach - ") + file.fileName());
        QString why;
        const bool taken = read(file.filePath(), &why);
        // Only a file that was read is renamed. If the rename fails, that reason replaces an
        // earlier one and the file keeps its name; the next run reads it again and finds a
        // contractor already stored by its code.
        if (taken && !renameRead(file.filePath()))
            why = QStringLiteral("nie można zmienić nazwy pliku");
        if (!why.isEmpty())
            refused << file.fileName() + QStringLiteral(": ") + why;
    };
    // The list is complete before the loop starts, so renaming files on the way does not disturb
    // it.
    for (const QFileInfo& file : folder.entryInfoList({QStringLiteral("*.KOV"), QStringLiteral("*.kov")}, QDir::Files))
        import(file, &czyt_kov);
    for (const QFileInfo& file : folder.entryInfoList({QStringLiteral("*.XML"), QStringLiteral("*.xml")}, QDir::Files))
        if (file.completeBaseName().size() == 5 && file.suffix().size() == 3)
            import(file, &czyt_kox);
    // The wait notice is taken down before the message with the refusals is shown.
    dialogs().waitClear();
    if (!refused.isEmpty())
        dialogs().message(QStringLiteral("Nie zaimportowano plików:\n") + refused.join(u'\n'), QStringLiteral("Uwaga!"),
                          48, 0);
    return refused.join(u'\n');
}

} // namespace zep
