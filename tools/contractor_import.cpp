#include "tools/contractor_import.h"

#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/paths.h"
#include "shared/lib/polish.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/record_fields.h"
#include "shared/lib/table_access.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <map>
#include <optional>

namespace zep {
namespace {

constexpr int kLongest = 250;       // a value longer than this is no contractor data
constexpr qint64 kLargestFile = 1 << 20;

std::string utf8(const QString& s)
{
    return s.toStdString();
}

std::optional<QByteArray> readSmallFile(const QString& path, QString* why)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (why)
            *why = QStringLiteral("nie można odczytać pliku");
        return std::nullopt;
    }
    if (f.size() > kLargestFile) {
        if (why)
            *why = QStringLiteral("plik jest za duży");
        return std::nullopt;
    }
    return f.readAll();
}

// Writes the contractor's values into `ODB`, found by its code or appended; an empty value
// keeps the stored one. False when the table is not open or the record cannot be written.
bool storeContractor(double code, const std::vector<std::pair<const char*, QString>>& values,
                     const std::vector<std::pair<const char*, double>>& numbers, QString* why)
{
    store::Cursor* odb = workAreas().cursor("ODB");
    if (!odb || !odb->setOrder(1)) {
        if (why)
            *why = QStringLiteral("tabela kontrahentów nie jest otwarta");
        return false;
    }
    store::Result<bool> found = odb->seek(utf8(str(code, 6)));
    bool ok = true;
    if (!found || !*found)
        ok = odb->appendBlank() && odb->replace("KOD", code);
    for (const auto& [field, value] : values) {
        if (!ok)
            break;
        if (value.trimmed().isEmpty())
            continue;
        const store::FieldDesc* desc = nullptr;
        for (const store::FieldDesc& f : odb->table().fields())
            if (QString::fromStdString(f.name).compare(QString::fromLatin1(field), Qt::CaseInsensitive) == 0)
                desc = &f;
        if (!desc)
            continue;
        ok = static_cast<bool>(odb->replace(field, utf8(value.left(desc->length))));
    }
    for (const auto& [field, value] : numbers)
        if (ok && value != 0)
            ok = static_cast<bool>(odb->replace(field, value));
    if (ok)
        ok = static_cast<bool>(odb->flush());
    if (!ok && why)
        *why = QStringLiteral("zapis do tabeli kontrahentów nie powiódł się");
    return ok;
}

QString joined(const QString& a, const QString& b)
{
    if (a.trimmed().isEmpty() && b.trimmed().isEmpty())
        return QString();
    return a.trimmed() + QStringLiteral("; ") + b.trimmed();
}

bool renameRead(const QString& path, QChar last)
{
    QString target = path;
    target[target.size() - 1] = last;
    if (QFile::exists(target))
        QFile::remove(target);
    return QFile::rename(path, target);
}

} // namespace

bool czyt_kov(const QString& path, QString* why)
{
    const std::optional<QByteArray> bytes = readSmallFile(path, why);
    if (!bytes)
        return false;
    QString first = cp1250Text(*bytes);
    const qsizetype end = first.indexOf(u'\n');
    if (end >= 0)
        first.truncate(end);
    if (first.endsWith(u'\r'))
        first.chop(1);
    QStringList f = first.split(u'\t');
    for (const QString& v : f) {
        if (v.size() > kLongest) {
            if (why)
                *why = QStringLiteral("wartość pola jest za długa");
            return false;
        }
    }
    while (f.size() < 21)
        f << QString();
    static const int widths[21] = {6, 80, 2, 6, 50, 50, 15, 15, 15, 40, 6, 5, 1, 1, 20, 20, 20, 20, 50, 50, 10};
    for (int i = 0; i < 21; ++i)
        f[i] = f[i].left(widths[i]);
    const double code = val(f[0]);
    if (code == 0)
        return true;
    const QString name = f[1];
    const QString nip = f[6].trimmed().isEmpty() ? f[7] : f[6];
    return storeContractor(code,
                           {{"NAZWA", name},
                            {"NAZWA_1", name.left(50)},
                            {"NAZWA_2", name.mid(50, 50)},
                            {"NAZWA_3", f[3].trimmed().isEmpty() && f[4].trimmed().isEmpty()
                                            ? QString()
                                            : f[3].trimmed() + u' ' + f[4]},
                            {"NAZWA_4", f[5]},
                            {"NIP", nip},
                            {"REGON", f[8]},
                            {"TEL_2", joined(f[14], f[15])},
                            {"FAX_2", joined(f[16], f[17])},
                            {"E_MAIL", f[19]}},
                           {{"PLATNIK", val(f[10])}, {"TERMIN", val(f[11])}}, why);
}

bool czyt_kox(const QString& path, QString* why)
{
    const std::optional<QByteArray> bytes = readSmallFile(path, why);
    if (!bytes)
        return false;
    static const QStringList used{QStringLiteral("TYP"),    QStringLiteral("AKRONIM"), QStringLiteral("NAZWA1"),
                                  QStringLiteral("NAZWA2"), QStringLiteral("KODP"),    QStringLiteral("MIASTO"),
                                  QStringLiteral("ULICA"),  QStringLiteral("KRAJ"),    QStringLiteral("NIPE"),
                                  QStringLiteral("REGON")};
    std::map<QString, QString> values;
    QXmlStreamReader xml(*bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.name().toString().toUpper();
        if (!used.contains(name))
            continue;
        const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        if (xml.hasError())
            break;
        if (text.size() > kLongest) {
            if (why)
                *why = QStringLiteral("wartość pola ") + name + QStringLiteral(" jest za długa");
            return false;
        }
        values[name] = text.trimmed().left(200);
    }
    if (xml.hasError()) {
        if (why)
            *why = QStringLiteral("błędny plik XML (") + xml.errorString() + QStringLiteral(")");
        return false;
    }
    // The contractor code: the five characters after the value's first one.
    const double code = val(values[QStringLiteral("AKRONIM")].mid(1, 5));
    const QString type = values[QStringLiteral("TYP")].left(2);
    if (code == 0 || (type != QStringLiteral("16") && type != QStringLiteral("24")))
        return true;
    const QString postal = values[QStringLiteral("KODP")];
    const QString town = values[QStringLiteral("MIASTO")];
    const QString first = values[QStringLiteral("NAZWA1")];
    return storeContractor(code,
                           {{"NAZWA", first},
                            {"NAZWA_1", first},
                            {"NAZWA_2", values[QStringLiteral("NAZWA2")]},
                            {"NAZWA_3", postal.isEmpty() && town.isEmpty() ? QString() : postal + u' ' + town},
                            {"NAZWA_4", values[QStringLiteral("ULICA")]},
                            {"NIP", values[QStringLiteral("NIPE")]},
                            {"REGON", values[QStringLiteral("REGON")]}},
                           {}, why);
}

QString imp_kov()
{
    const QString setting = textOr(QStringLiteral("frst_pthi")).trimmed();
    if (setting.isEmpty())
        return QString();
    const QDir folder(localPath(setting));
    QStringList refused;
    const auto wait = [](const QString& name) {
        dialogs().wait(QStringLiteral("C Z E K A J . . . trwa aktualizacja danych o kontrahentach - ") + name);
    };
    for (const QFileInfo& file : folder.entryInfoList({QStringLiteral("*.KOV"), QStringLiteral("*.kov")}, QDir::Files)) {
        wait(file.fileName());
        QString why;
        if (czyt_kov(file.filePath(), &why))
            renameRead(file.filePath(), u'$');
        else
            refused << file.fileName() + QStringLiteral(": ") + why;
    }
    for (const QFileInfo& file : folder.entryInfoList({QStringLiteral("*.XML"), QStringLiteral("*.xml")}, QDir::Files)) {
        if (file.completeBaseName().size() != 5 || file.suffix().size() != 3)
            continue;
        wait(file.fileName());
        QString why;
        if (czyt_kox(file.filePath(), &why))
            renameRead(file.filePath(), u'$');
        else
            refused << file.fileName() + QStringLiteral(": ") + why;
    }
    dialogs().waitClear();
    if (!refused.isEmpty())
        dialogs().message(QStringLiteral("Nie zaimportowano plików:\n") + refused.join(u'\n'), QStringLiteral("Uwaga!"),
                          48, 0);
    return refused.join(u'\n');
}

} // namespace zep
