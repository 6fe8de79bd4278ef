#include "shared/maintenance/dos_import.h"

#include "shared/lib/paths.h"
#include "shared/lib/polish.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/status_text.h"
#include "shared/maintenance/conversion.h"
#include "shared/maintenance/maintenance.h"
#include "shared/store/cdx_index.h"
#include "shared/store/cursor.h"
#include "shared/store/table.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace zep
{

namespace
{

namespace fs = std::filesystem;
using store::Status;

// The tables and their recoded fields, in the order of the import.
struct ImportTable {
    const char* name;
    std::vector<const char*> recoded;
};

const std::vector<ImportTable>& importList()
{
    static const std::vector<ImportTable> list = {
        {"ALG_0001", {"NAZWA"}},
        {"ALG_0002", {"NAZWA"}},
        {"ALG_0003", {"NAZWA"}},
        {"ALG_0004", {"NAZWA"}},
        {"ALG_0005", {"NAZWA"}},
        {"KODY", {"NAZWISKO", "IMIE"}},
        {"DZIALY", {"NAZWA_1", "NAZWA_2"}},
        {"ZAWOD", {"KOD_ZAW", "NAZWA", "OPIS_1", "OPIS_2"}},
        {"ARCH_LST", {"NAZWA"}},
        {"ARCH_SKL", {}},
        {"BANK", {"NAZWA", "NAZWA_1", "NAZWA_2"}},
        {"FREE_DAY", {}},
        {"FUNDUSZE", {"NAZWA", "NAZWA_1", "NAZWA_2", "NAZWA_3", "NAZWA_4"}},
        {"GMINY", {"KOD_GMIN", "NAZWA", "OPIS_1", "OPIS_2"}},
        {"HIST_LOK", {"CHARAKTER", "UWAGI_1", "UWAGI_2"}},
        {"HIST_ZAT", {"NAZWA_1", "NAZWA_2", "NAZWA_3", "NAZWA_4"}},
        {"LISTA_WP", {}},
        {"LISTY_PL", {"NAZWA"}},
        {"LISTY_SK", {}},
        {"PAR_0001", {"NAZWA"}},
        {"PAR_0002", {"NAZWA"}},
        {"PAR_0003", {"NAZWA"}},
        {"PAR_0004", {"NAZWA"}},
        {"PAR_0005", {"NAZWA"}},
        {"PRAC", {"NAZWA",      "NAZWISKO",   "IMIE",   "IMIE_2", "IMIE_O",  "IMIE_M",
                  "NAZWISKO_M", "MIEJSCE_UR", "MIASTO", "ADRES",  "MIASTO2", "ADRES2",
                  "INFO_1",     "INFO_2",     "INFO_3", "INFO_4", "POWOD",   "SPOSOB",
                  "KOD_ZAW",    "STANOWISKO", "TECZKA", "GMINA",  "WOJEWODZ"}},
        {"PRAC_SKL", {}},
        {"PRZERWY", {}},
        {"SKLADN", {"OPIS", "NAZWA"}},
        {"STANOWIS", {"KOD_STAN", "NAZWA", "OPIS_1", "OPIS_2"}},
        {"SZABL_L", {"NAZWA"}},
        {"SZABL_LL", {}},
        {"SZABL_P", {"NAZWA"}},
        {"SZABL_PL", {}},
        {"SZABL_S", {"NAZWA"}},
        {"SZABL_SL", {}},
        {"TABELA", {}},
        {"TYPY_KL", {"NAZWA"}},
        {"TYPY_PL", {"NAZWA"}},
        {"UKL_DNI", {}},
        {"UMOWY",
         {"TRESC_01", "TRESC_02", "TRESC_03", "TRESC_04", "TRESC_05", "TRESC_06", "TRESC_07",
          "REPREZENT"}},
        {"URZAD", {"NAZWA", "NAZWA_1", "NAZWA_2", "NAZWA_3", "NAZWA_4"}},
        {"WYPOS", {"NAZWA"}},
    };
    return list;
}

QString unchanged()
{
    return QStringLiteral("\nDane nie zostały wczytane, tabele programu pozostały bez zmian.");
}

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

std::string s8(const QString& s)
{
    return s.toStdString();
}

// The file of a table in a folder, found whatever the case of its name; empty when missing.
QString tableIn(const QString& folder, const QString& table)
{
    const QString path = findFile(folder, table + QStringLiteral(".DBF"));
    return QFileInfo(path).isFile() ? path : QString();
}

// The memo file beside a table, whatever the case of its extension; empty when none.
QString memoBeside(const QString& tablePath)
{
    const QFileInfo info(tablePath);
    const QString path =
        findFile(info.absolutePath(), info.completeBaseName() + QStringLiteral(".FPT"));
    return QFileInfo(path).isFile() ? path : QString();
}

// Why a field description of an old table cannot be trusted: a name that fills all eleven
// bytes (no NUL ends it, so the next bytes were taken into it) or holds bytes no field name
// has. Empty when it is sound.
QString damagedName(const store::FieldDesc& f)
{
    if (f.name.empty() || f.name.size() > 10)
        return QStringLiteral("uszkodzony opis pola \"") + QString::fromLatin1(f.name.data(), int(f.name.size())) +
               QStringLiteral("\" w nagłówku tabeli");
    for (char c : f.name) {
        const bool fits = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!fits)
            return QStringLiteral("uszkodzony opis pola \"") + QString::fromLatin1(f.name.data(), int(f.name.size())) +
                   QStringLiteral("\" w nagłówku tabeli");
    }
    return QString();
}

// Whether the bytes of a number or date field read as what they say. Blank bytes are an
// empty value; any other bytes must be a whole number (a finite one) or a real day, so that
// asterisks of an overflow, "9e9999" or other rubbish never pass for an empty field.
bool readsWhole(const store::FieldDesc& f, std::string_view raw, const store::Value& value)
{
    const std::size_t first = raw.find_first_not_of(std::string_view(" \0", 2));
    if (first == std::string_view::npos)
        return true;
    if (f.type == 'D')
        return value.kind() == store::Value::Kind::Date && value.date().isValid();
    if (f.type != 'N' && f.type != 'F')
        return true;
    std::string text(raw.substr(first));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    if (!text.empty() && text.front() == '+')
        text.erase(0, 1);
    for (char& c : text)
        if (c == ',')
            c = '.';
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    return res.ec == std::errc() && res.ptr == text.data() + text.size() && std::isfinite(v) &&
           value.kind() == store::Value::Kind::Number;
}

struct Copy {
    QString table;
    QString current; // the table's file in the data folder
    QString copy;    // its copy in the scratch folder
};

// Carries the visible records of `old` into the new table `copyPath`, laid out as `current`.
// An empty text when the copy is whole, else why not.
QString carry(const ImportTable& item, const std::shared_ptr<store::Table>& old,
              const store::Table& current, const std::string& copyPath, DosCodePage codePage)
{
    const QString name = QLatin1String(item.name);
    store::TableSpec tableDef;
    tableDef.fields = current.fields();
    tableDef.backlink = current.backlink();
    tableDef.flags = current.tableFlags() & store::kFlagContainer;
    tableDef.overwrite = true;
    if (Status s = store::Table::create(copyPath, tableDef); !s)
        return statusText(s);
    auto made = store::Table::open(copyPath, {true, false});
    if (!made)
        return statusText(made.status());
    std::shared_ptr<store::Table> copy = std::move(*made);

    // The old table's own code page mark wins; without one its texts are recoded as chosen.
    const bool marked =
        old->codePage() == store::CodePage::Cp852 || old->codePage() == store::CodePage::Mazovia;
    const QString source =
        codePage == DosCodePage::Mazovia ? QStringLiteral("M") : QStringLiteral("L");
    const bool recode = !marked && codePage != DosCodePage::None;

    const auto& from = old->fields();
    const auto& to = copy->fields();
    std::vector<int> sourceOf(to.size(), -1);
    std::vector<bool> recoded(to.size(), false);
    for (std::size_t j = 0; j < to.size(); ++j) {
        sourceOf[j] = old->fieldIndex(to[j].name);
        for (const char* f : item.recoded)
            if (to[j].name == f)
                recoded[j] = recode;
        // Every user sets a new password at the next login.
        if (name == QLatin1String("KODY") && to[j].name == "PASWORD")
            sourceOf[j] = -1;
    }

    for (const store::FieldDesc& f : from)
        if (const QString why = damagedName(f); !why.isEmpty())
            return why;

    std::uint32_t carried = 0;
    std::string raw;
    {
        store::Cursor in(old);
        store::Cursor out(copy);
        for (Status s = in.goTop(); !in.eof(); s = in.skip()) {
            if (!s)
                return statusText(s);
            const QString where = QStringLiteral(" (rekord ") + QString::number(in.recno()) + u')';
            if (Status r = old->readRecord(in.recno(), raw); !r)
                return statusText(r) + where;
            if (Status a = out.appendBlank(); !a)
                return statusText(a);
            for (std::size_t j = 0; j < to.size(); ++j) {
                const int k = sourceOf[j];
                if (k < 0)
                    continue;
                auto v = in.get(k);
                if (!v)
                    return statusText(v.status()) + where;
                const store::FieldDesc& held = from[static_cast<std::size_t>(k)];
                const std::string_view bytes = std::string_view(raw).substr(held.offset, held.length);
                if (!readsWhole(held, bytes, *v))
                    return QStringLiteral("uszkodzona wartość pola ") + q(held.name) + QStringLiteral(" \"") +
                           QString::fromLatin1(bytes.data(), int(bytes.size())).trimmed() + u'"' + where;
                store::Value value = *v;
                if (recoded[j] && value.kind() == store::Value::Kind::Text)
                    value = store::Value(s8(cnv_pl(q(value.text()), source, QStringLiteral("W"))));
                auto fit = maintenance::carryValue(value, from[static_cast<std::size_t>(k)], to[j]);
                if (!fit)
                    return QStringLiteral("wartość pola ") + q(to[j].name) +
                           QStringLiteral(" nie mieści się w polu tabeli programu") + where;
                if (Status put = out.replace(static_cast<int>(j), *fit); !put)
                    return QStringLiteral("wartości pola ") + q(to[j].name) +
                           QStringLiteral(" nie można zapisać") + where + QStringLiteral(": ") +
                           statusText(put);
            }
            ++carried;
        }
    }
    if (Status f = copy->flush(); !f)
        return statusText(f);
    copy.reset();

    // Read back from the disk: every record carried is there.
    auto back = store::Table::open(copyPath, {true, false});
    if (!back)
        return statusText(back.status());
    auto count = (*back)->recordCount();
    if (!count || *count != carried)
        return QStringLiteral("kopia ma inną liczbę rekordów niż tabela źródłowa");
    return QString();
}

} // namespace

const QStringList& dosImportTables()
{
    static const QStringList tables = [] {
        QStringList t;
        for (const ImportTable& item : importList())
            t << QLatin1String(item.name);
        return t;
    }();
    return tables;
}

QStringList dosRecodedFields(const QString& table)
{
    QStringList fields;
    for (const ImportTable& item : importList())
        if (table.compare(QLatin1String(item.name), Qt::CaseInsensitive) == 0)
            for (const char* f : item.recoded)
                fields << QLatin1String(f);
    return fields;
}

QString dosFolderRefusalTitle()
{
    return QStringLiteral("CHYBA WPISAŁEŚ ZŁY KATALOG !");
}

QString dosFolderRefusal(const QString& oldFolder)
{
    const QString folder = oldFolder.trimmed();
    if (folder.isEmpty())
        return QStringLiteral(
            "Wpisz właściwą ścieżkę do katalogu z poprzednią wersją ZEP i powtórz wczytywanie");
    if (tableIn(localPath(folder), QStringLiteral("LISTY_PL")).isEmpty())
        return QStringLiteral("Nie mogę odnaleźć pliku: ") + folder +
               QStringLiteral("\\LISTY_PL.DBF");
    return QString();
}

DosImport::DosImport(const QString& oldFolder, const QString& dataFolder, DosCodePage codePage)
    : m_old(localPath(oldFolder.trimmed())),
      m_data(dataFolder.isEmpty() ? QDir::currentPath() : dataFolder), m_codePage(codePage)
{
}

DosImport::Target DosImport::target() const
{
    const QString path = tableIn(m_data, QStringLiteral("PRAC"));
    if (path.isEmpty())
        return Target::Unreachable;
    auto prac = store::Table::open(s8(path), {true, false});
    if (!prac)
        return Target::Unreachable;
    auto count = (*prac)->recordCount();
    if (!count)
        return Target::Unreachable;
    return *count > 0 ? Target::HasRecords : Target::Empty;
}

DosImportResult DosImport::run()
{
    DosImportResult result;
    // The copies go to a new folder of their own inside the data folder (on the same disk, so
    // that a copy takes a table's place by a rename), removed when the import ends.
    QTemporaryDir scratchDir(QDir(m_data).filePath(QStringLiteral("IMPORT-XXXXXX")));
    const QString scratch = scratchDir.path();
    if (!scratchDir.isValid()) {
        result.failure = QStringLiteral("Nie mogę utworzyć folderu roboczego w ") + m_data;
        return result;
    }
    auto fail = [&](const QString& table, const QString& why) {
        result.failure =
            QStringLiteral("Tabela ") + table + QStringLiteral(": ") + why + unchanged();
        return result;
    };

    const int total = static_cast<int>(importList().size());
    std::vector<Copy> copies;
    for (int i = 0; i < total; ++i) {
        const ImportTable& item = importList()[static_cast<std::size_t>(i)];
        const QString name = QLatin1String(item.name);
        if (progress)
            progress(i, total, name);
        const QString oldPath = tableIn(m_old, name);
        if (oldPath.isEmpty()) {
            result.missing << name;
            continue;
        }
        const QString currentPath = tableIn(m_data, name);
        if (currentPath.isEmpty())
            return fail(name,
                        QStringLiteral("brak tabeli w folderze danych programu (skorzystaj z opcji "
                                       "'weryfikacja struktur')"));
        auto current = store::Table::open(s8(currentPath), {true, false});
        if (!current)
            return fail(name, QStringLiteral("nie mogę dostać się do tabeli w folderze danych: ") +
                                  statusText(current.status()));
        auto old = store::Table::open(s8(oldPath), {false, true});
        if (!old)
            return fail(name, QStringLiteral("nie mogę odczytać tabeli źródłowej: ") +
                                  statusText(old.status()));
        const QString copyPath = QDir(scratch).filePath(QFileInfo(currentPath).fileName());
        const QString why = carry(item, *old, **current, s8(copyPath), m_codePage);
        if (!why.isEmpty())
            return fail(name, why);
        copies.push_back({name, currentPath, copyPath});
    }
    if (progress)
        progress(total, total, QString());

    // Every copy is whole: they take the places of the tables. The files of each table (its
    // old index too, which no longer fits; the tag pass builds it anew) are first moved aside
    // into the scratch folder, then the copy is moved in; a move that fails puts every moved
    // file back, so the data folder is left as it was.
    const QString aside = QDir(scratch).filePath(QStringLiteral("prev"));
    if (!QDir().mkpath(aside)) {
        result.failure = QStringLiteral("Nie mogę utworzyć folderu roboczego ") + aside;
        return result;
    }
    std::vector<std::pair<std::string, std::string>> moved; // from, to
    auto move = [&moved](const std::string& from, const std::string& to) {
        std::error_code ec;
        fs::rename(from, to, ec);
        if (!ec)
            moved.emplace_back(from, to);
        return ec;
    };
    std::error_code ec;
    QString failed;
    for (const Copy& c : copies) {
        const QFileInfo current(c.current);
        const QString oldMemo = memoBeside(c.current);
        const std::string oldIndex = store::structuralIndexPath(s8(c.current));
        const QString stem = QDir(aside).filePath(current.completeBaseName());
        ec = move(s8(c.current), s8(stem + QStringLiteral(".DBF")));
        if (!ec && !oldMemo.isEmpty())
            ec = move(s8(oldMemo), s8(stem + QStringLiteral(".FPT")));
        if (!ec && fs::exists(oldIndex))
            ec = move(oldIndex, s8(stem + QStringLiteral(".CDX")));
        const QString copyMemo = memoBeside(c.copy);
        if (!ec && !copyMemo.isEmpty())
            ec = move(s8(copyMemo),
                      s8(oldMemo.isEmpty() ? current.absolutePath() + u'/' +
                                                 current.completeBaseName() + QStringLiteral(".FPT")
                                           : oldMemo));
        if (!ec)
            ec = move(s8(c.copy), s8(c.current));
        if (ec) {
            failed = c.table;
            break;
        }
    }
    if (ec) {
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
            std::error_code back;
            fs::rename(it->second, it->first, back);
        }
        result.failure = QStringLiteral("Tabela ") + failed +
                         QStringLiteral(": nie można zastąpić jej wczytaną kopią") + unchanged();
        return result;
    }
    result.replaced = true;

    MaintenanceEnv env;
    env.folder = m_data;
    env.pause = [](int) {};
    Maintenance tags(env);
    if (pub().declared(QStringLiteral("rep_this")))
        pub().set(QStringLiteral("rep_this"), false);
    if (tags.openContainer()) {
        tags.inde_dbf(QStringLiteral("E"));
        if (!tags.ended())
            tags.inde_dbf(QStringLiteral("C"));
        result.indexed = !tags.ended() && !(pub().declared(QStringLiteral("rep_this")) &&
                                            pub().logical(QStringLiteral("rep_this")));
    }
    if (!tags.ended())
        tags.closeAll();
    return result;
}

} // namespace zep
