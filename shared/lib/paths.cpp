/*
 * Turns paths as written in settings into paths of the local system. Outside Windows the
 * separators are unified, a drive letter is replaced by a folder under the drives root, and
 * resolveUnder() then walks the components and takes their spelling from disk; localPath() and
 * findFile() both end in that walk. The drives root is shared state read at every call, so
 * changing it redirects later lookups. The data folder is likewise worked out afresh from the
 * public variables each time it is asked for.
 */
#include "shared/lib/paths.h"

#include "shared/lib/pubvars.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace zep {

namespace {

QString& rootSetting()
{
    static QString root;
    return root;
}

// isLetter() also accepts letters such as "Ł"; the limit of 0x80 leaves only A to Z in either
// case.
bool hasDriveLetter(const QString& p)
{
    return p.size() >= 2 && p[1] == u':' && p[0].isLetter() && p[0].unicode() < 0x80;
}

#ifndef Q_OS_WIN
// Backslashes to slashes, runs of slashes to one.
QString slashes(const QString& p)
{
    QString out;
    out.reserve(p.size());
    for (QChar c : p) {
        if (c == u'\\')
            c = u'/';
        // Compares with what was already written, so a mixed run such as "\/" also shrinks to one
        // slash, and so does a double slash at the start.
        if (c == u'/' && out.endsWith(u'/'))
            continue;
        out.append(c);
    }
    return out;
}

// The entry of `dir` named `name` whatever its case: the exact name when it exists, else the
// first match in name order, else an empty text.
QString caseMatch(const QString& dir, const QString& name)
{
    const QString base = dir.isEmpty() ? QStringLiteral(".") : dir;
    // Saves listing the folder in the usual case, and decides for the exact spelling where two
    // names differ only by case.
    if (QFileInfo::exists(base + u'/' + name))
        return name;
    const QStringList entries =
        QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDir::Name);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return {};
}

// `rest` (slash-separated) under `base`, each existing component spelt as it is on disk; from
// the first component that does not exist on, the rest stays as given.
QString resolveUnder(const QString& base, const QString& rest)
{
    QString out = base;
    const QStringList parts = rest.split(u'/');
    bool resolving = true;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        QString piece = part;
        // An empty part, as a trailing slash leaves, would come back from caseMatch() as an empty
        // text and be taken for a missing component.
        if (resolving && !part.isEmpty() && part != u"." && part != u"..") {
            const QString found = caseMatch(out, part);
            if (found.isEmpty())
                resolving = false;
            else
                piece = found;
        }
        // No slash is put before the first part when the base is empty, which keeps a relative
        // path relative, or when it already ends in one: "/" and "tmp" give "/tmp".
        if (i > 0 || (!out.isEmpty() && !out.endsWith(u'/')))
            out += u'/';
        out += piece;
    }
    return out;
}

QString resolveCase(const QString& path)
{
    if (path.startsWith(u'/'))
        return resolveUnder(QStringLiteral("/"), path.mid(1));
    return resolveUnder(QString(), path);
}
#endif

} // namespace

void setDrivesRoot(const QString& folder)
{
    rootSetting() = folder;
}

QString drivesRoot()
{
    if (!rootSetting().isEmpty())
        return rootSetting();
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return data.isEmpty() ? QStringLiteral("drives") : data + QStringLiteral("/drives");
}

QString shownPath(const QString& settingPath)
{
    return QDir::toNativeSeparators(QFileInfo(localPath(settingPath)).absoluteFilePath());
}

QString localPath(const QString& settingPath)
{
#ifdef Q_OS_WIN
    return settingPath;
#else
    QString p = slashes(settingPath);
    if (hasDriveLetter(p)) {
        QString rest = p.mid(2);
        // "c:belton" and "c:\belton" lead to the same place: a path without the slash is also
        // taken from the top of the drive's folder.
        if (rest.startsWith(u'/'))
            rest.remove(0, 1);
        QString root = slashes(drivesRoot());
        if (root.size() > 1 && root.endsWith(u'/'))
            root.chop(1);
        const QString drive = p.left(1).toLower();
        p = root + u'/' + drive + (rest.isEmpty() ? QString() : u'/' + rest);
    }
    // The walk covers the components of the drives root too, not only those that came from the
    // setting.
    return resolveCase(p);
#endif
}

QString findFile(const QString& folder, const QString& name)
{
#ifdef Q_OS_WIN
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
#else
    const QString rest = slashes(name);
    if (folder.isEmpty())
        return resolveUnder(QString(), rest);
    QString base = folder;
    // Stops at one character, so that the folder "/" is not emptied into a relative path.
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    return resolveUnder(base, rest);
#endif
}

QString driveRoot(const QString& path)
{
#ifdef Q_OS_WIN
    if (hasDriveLetter(path))
        return path.left(2) + u'\\';
    const QString abs = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    if (abs.startsWith(QStringLiteral("\\\\"))) {
        // \\server\share\ is the root of a network path.
        const qsizetype share = abs.indexOf(u'\\', 2);
        // With nothing after the share name there is no closing backslash to cut at, and one is
        // appended instead.
        const qsizetype end = share < 0 ? -1 : abs.indexOf(u'\\', share + 1);
        return end < 0 ? abs + u'\\' : abs.left(end + 1);
    }
    return abs.left(2) + u'\\';
#else
    QString root = QDir::cleanPath(QFileInfo(slashes(drivesRoot())).absoluteFilePath());
    // For a bare drive localPath() gives the folder without a closing slash, hence the one added
    // here.
    if (hasDriveLetter(path))
        return localPath(path.left(2) + u'\\') + u'/';
    const QString abs = QDir::cleanPath(QFileInfo(localPath(path)).absoluteFilePath());
    // The slash in the comparison keeps a neighbouring folder, such as "drives2" beside "drives",
    // from counting as part of the root.
    if (abs.startsWith(root + u'/')) {
        const QString drive = abs.mid(root.size() + 1).section(u'/', 0, 0);
        return root + u'/' + drive + u'/';
    }
    return QStringLiteral("/");
#endif
}

QString resolveDataFolder(const QString& setting, const QString& startFolder)
{
    const QString folder = setting.trimmed();
    if (folder.isEmpty())
        return QString();
    // `startFolder` matters only for a relative folder; an absolute one passes through
    // absoluteFilePath() as it is.
    return QDir::cleanPath(QDir(startFolder).absoluteFilePath(localPath(folder)));
}

QString dataFolder()
{
    auto text = [](const char* name) {
        const PubValue* v = pub().find(QString::fromLatin1(name));
        // A variable that is undeclared or not a text reads as empty, so this may be called before
        // the variables are set up.
        return v && typeOf(*v) == PubType::Text ? std::get<QString>(*v).trimmed() : QString();
    };
    const QString main = text("p_main");
    if (!main.isEmpty())
        return main;
    const QString start = text("cur_dir");
    return resolveDataFolder(text("sys_dir"), start.isEmpty() ? QDir::currentPath() : start);
}

QString dataFolderPath(const QString& name)
{
    const QString folder = dataFolder();
    return folder.isEmpty() ? name : findFile(folder, name);
}

} // namespace zep
