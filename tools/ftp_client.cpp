/*
 * Carries out FTP downloads, uploads, deletions, folder creation and listings as blocking libcurl
 * requests. Each request takes the same path: Login::apply resets the handle and sets the shared
 * options, the caller adds its own, and curl_easy_perform runs while onProgress keeps the windows
 * redrawn. The free functions make a new handle per call, while TftpDir holds one handle and login
 * for its whole life, so its requests can reuse a connection. Because of the reset, apply has to
 * come before the options of a request. Files, buffers, lists and Progress objects are passed by
 * pointer and must live at least as long as the request runs.
 */
#include "tools/ftp_client.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/suite_launchers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <curl/curl.h>

#include <functional>

namespace zep {
namespace {

const QString kTitle = QStringLiteral("Nic z tego...");

// Cleaning up the handle also closes the connections it kept open, so a logged-in session ends
// with its CurlPtr.
struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
// libcurl does not copy an option's list, so the SlistPtr must stay alive until the request that
// uses it has returned.
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

CurlPtr newHandle()
{
    // The global setup runs once, at the first call, and its outcome is remembered: after a
    // failure every later call returns a null handle too. Callers therefore test the pointer.
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return CurlPtr(ok ? curl_easy_init() : nullptr);
}

// NUL is refused as well because command() passes its line on as a C string, which would end there
// and name a different file.
bool hostile(const QString& name)
{
    return name.contains(u'\r') || name.contains(u'\n') || name.contains(QChar(0));
}

// A remote path as a URL path: each segment percent-encoded, the separators kept.
QByteArray urlPath(const QString& path)
{
    QByteArray out;
    const QStringList parts = path.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i)
            out += '/';
        // Encoding comes after the split because it would turn the separators into %2F as well. "a
        // b/c#1" becomes "a%20b/c%231"; a leading slash survives as an empty first segment.
        out += QUrl::toPercentEncoding(parts[i]);
    }
    return out;
}

// An amount of bytes as the user reads it ("850 B", "12,4 kB", "3,1 MB").
QString amount(curl_off_t bytes)
{
    // The locale is fixed so that the decimal comma does not depend on the system's settings:
    // 12700 bytes are 12.40 times 1024 and read "12,4 kB".
    const QLocale pl(QLocale::Polish, QLocale::Poland);
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1024 * 1024)
        return pl.toString(static_cast<double>(bytes) / 1024.0, 'f', 1) + QStringLiteral(" kB");
    return pl.toString(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

// What a request shows while it runs. libcurl calls in at least once a second, bytes moving
// or not: the program's windows are redrawn meanwhile (the user's input waits), and a transfer
// that has gone on for a while shows the wait text with the amount moved so far.
struct Progress {
    QString what; // the wait text of a transfer; empty: nothing is shown
    QElapsedTimer since;
    // Milliseconds since the start at the last refresh; -1 until the first one.
    qint64 shownAt = -1;

    Progress() { since.start(); }
};

int onProgress(void* data, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal, curl_off_t upNow)
{
    auto* p = static_cast<Progress*>(data);
    const qint64 now = p->since.elapsed();
    // Short requests never show a text, and later refreshes keep 250 ms apart. A call at 480 ms
    // shows nothing, one at 520 ms shows the first text, and the next needs 770 ms or more.
    if (!p->what.isEmpty() && now >= 500 && (p->shownAt < 0 || now - p->shownAt >= 250)) {
        p->shownAt = now;
        // libcurl reports 0 for the direction that is not in use and for an unknown size, so the
        // nonzero side is taken; with no total, only the moved amount is shown.
        const curl_off_t total = downTotal > 0 ? downTotal : upTotal;
        const curl_off_t moved = downNow > 0 ? downNow : upNow;
        QString text = p->what + QStringLiteral("\nprzesłano ") + amount(moved);
        if (total > 0)
            text += QStringLiteral(" z ") + amount(total);
        dialogs().wait(text);
    }
    // Input events stay queued, so a click cannot start another request from inside this one. The
    // instance test lets requests run without an application object.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Any other value would make libcurl abort the transfer.
    return 0;
}

// The connection settings every request shares; the strings must outlive the handle's use.
struct Login {
    QByteArray host;
    QByteArray user;
    QByteArray password;

    Login(const QString& h, const QString& u, const QString& p)
        : host(h.trimmed().toUtf8()), user(u.trimmed().toUtf8()), password(p.trimmed().toUtf8())
    {
    }
    // The host is pasted into the URL as it is: a "/" would push its remainder into the path, and
    // with an "@" the part before it would be read as login data.
    bool usable() const { return !host.isEmpty() && !host.contains('/') && !host.contains('@'); }

    // `progress` must outlive the request; nullptr: the login's own, which shows nothing.
    void apply(CURL* c, const QByteArray& url, Progress* progress = nullptr) const
    {
        // The reset clears the options but keeps open connections, so a reused handle need not log
        // in again. Without it, a QUOTE or NOBODY of the previous request would carry over into
        // this one.
        curl_easy_reset(c);
        curl_easy_setopt(c, CURLOPT_URL, url.constData());
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
        curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 1L);
        // No limit on the whole time: a long transfer runs as long as bytes keep moving. It
        // ends when nothing moves (below 1 byte a second) or the server does not answer, for
        // the stall time.
        const FtpLimits& limits = ftpLimits();
        // The limits are read at each request, so a change also reaches a TftpDir that already
        // exists.
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connectSeconds));
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stallSeconds));
        curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(limits.stallSeconds));
        // libcurl calls the progress function only when this option is 0; without it the windows
        // would freeze during a request.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &onProgress);
        // onProgress casts this pointer back to Progress, so both choices must have exactly that
        // type.
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, progress ? progress : &m_quiet);
        // Keeps libcurl from using signals for its timeouts, which would disturb a program with
        // several threads.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    }
    QByteArray url(const QString& path = QString()) const { return "ftp://" + host + "/" + urlPath(path); }

private:
    // Its text stays empty, so onProgress only processes events. It is mutable because apply is
    // const while the callback receives a writable pointer.
    mutable Progress m_quiet;
};

// Separates failures to reach the server or log in from errors that can come after a login.
// CURLE_OK also ends in the default branch, so false does not mean that the request succeeded.
bool connectionFailure(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_LOGIN_DENIED:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return true;
    default:
        return false;
    }
}

// Claims every byte as taken, since a smaller count would fail the request. Without a write
// function libcurl would print received data to standard output.
size_t discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

size_t toFile(char* data, size_t size, size_t count, void* file)
{
    const qint64 n = static_cast<qint64>(size * count);
    // A short write returns 0, which libcurl turns into a write error; fetch then drops the
    // partial file.
    return static_cast<QSaveFile*>(file)->write(data, n) == n ? size * count : 0;
}

// A block can end in the middle of a line, so the listing is gathered whole and parsed only after
// the request.
size_t toBuffer(char* data, size_t size, size_t count, void* buffer)
{
    static_cast<QByteArray*>(buffer)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

size_t fromFile(char* data, size_t size, size_t count, void* file)
{
    const qint64 n = static_cast<QFile*>(file)->read(data, static_cast<qint64>(size * count));
    // 0 at the end of the file tells libcurl that the upload is complete. A read error gives -1,
    // which as a size_t would be a huge count, so it becomes the abort code.
    return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
}

// Logs in and does nothing else: the connection check.
CURLcode probe(CURL* c, const Login& login, const QString& folder = QString())
{
    // The closing slash makes libcurl treat the last segment as a folder to enter rather than a
    // file: "a/b" becomes "a/b/". FtpCreateDir relies on this to learn whether a folder exists.
    QString path = folder;
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    login.apply(c, login.url(path));
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &discard);
    return curl_easy_perform(c);
}

// Fetches `remote` into `local` whole: the file is replaced only when the transfer succeeded.
// `shown`: the wait text of the transfer, with its progress added.
CURLcode fetch(CURL* c, const Login& login, const QString& remote, const QString& local, int type,
               const QString& shown = QString())
{
    // Data goes to a temporary file beside the target, and commit() puts it in place. If it cannot
    // be opened, the server is not contacted.
    QSaveFile file(local);
    if (!file.open(QIODevice::WriteOnly))
        return CURLE_WRITE_ERROR;
    Progress progress;
    progress.what = shown;
    login.apply(c, login.url(remote), &progress);
    // Every type other than kFtpText is sent as binary.
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, type == kFtpText ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &toFile);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &file);
    const CURLcode code = curl_easy_perform(c);
    if (code != CURLE_OK) {
        file.cancelWriting();
        return code;
    }
    // The commit can still fail after a complete transfer, for instance when the file cannot be
    // renamed, and that counts as a failed fetch.
    return file.commit() ? CURLE_OK : CURLE_WRITE_ERROR;
}

// One command on the control connection after the login (DELE, MKD ...).
CURLcode command(CURL* c, const Login& login, const QByteArray& line)
{
    // The list is freed on return while the handle still holds its address, so the handle must go
    // through apply() again before another request.
    SlistPtr quote(curl_slist_append(nullptr, line.constData()));
    login.apply(c, login.url());
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    // The command is sent after the login, and an error reply from the server fails the request.
    // That is how callers learn that DELE or MKD was refused.
    curl_easy_setopt(c, CURLOPT_QUOTE, quote.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &discard);
    return curl_easy_perform(c);
}

// The file mask of a listing ('*' and '?'; "*.*" takes every name) as a pattern.
QRegularExpression maskPattern(const QString& mask)
{
    // Taken literally, "*.*" would demand a dot and miss a name such as "README". An empty mask
    // also takes everything.
    const QString m = mask.trimmed().isEmpty() || mask.trimmed() == QStringLiteral("*.*") ? QStringLiteral("*")
                                                                                           : mask.trimmed();
    // The converted pattern is anchored at both ends: "*.txt" takes "A.TXT" but not "a.txt.bak".
    return QRegularExpression(QRegularExpression::wildcardToRegularExpression(m),
                              QRegularExpression::CaseInsensitiveOption);
}

// The common form both parsers produce, so that ScanFiles need not know which listing the server
// sent. An entry with `self` set always has `folder` set too.
struct Entry {
    QString name;
    bool folder = false;
    bool self = false; // "." or ".."
    double size = 0;
};

// The lines of an MLSD listing: "fact=value;fact=value; name".
std::vector<Entry> parseMlsd(const QByteArray& listing)
{
    std::vector<Entry> out;
    for (const QByteArray& raw : listing.split('\n')) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        // The first space ends the facts and the rest is the name, spaces included:
        // "type=file;size=12; a b.txt" gives size 12 and "a b.txt". Lines without facts are
        // skipped.
        const qsizetype space = line.indexOf(' ');
        if (space <= 0)
            continue;
        Entry e;
        e.name = QString::fromUtf8(line.mid(space + 1));
        QByteArray kind;
        for (const QByteArray& fact : line.left(space).split(';')) {
            const qsizetype eq = fact.indexOf('=');
            if (eq <= 0)
                continue;
            const QByteArray key = fact.left(eq).toLower();
            if (key == "type")
                kind = fact.mid(eq + 1).toLower();
            else if (key == "size")
                e.size = fact.mid(eq + 1).toDouble();
        }
        if (e.name.isEmpty() || hostile(e.name))
            continue;
        e.self = kind == "cdir" || kind == "pdir" || e.name == QStringLiteral(".") || e.name == QStringLiteral("..");
        e.folder = e.self || kind == "dir";
        // A server may name the listed folder by its full path, so "type=cdir; /home/x" is stored
        // as ".". ScanFiles looks for exactly that name to find the folder's own row.
        if (e.self)
            e.name = kind == "pdir" || e.name == QStringLiteral("..") ? QStringLiteral("..") : QStringLiteral(".");
        out.push_back(std::move(e));
    }
    return out;
}

// The lines of a LIST listing, for servers without MLSD: the Unix form ("drwxr-xr-x 2 o g
// 4096 Jan 01 12:00 name", the group may be missing) and the DOS form ("01-31-24 10:15AM
// <DIR> name", or a size in place of <DIR>). Other lines (a "total" line) are passed over.
std::vector<Entry> parseList(const QByteArray& listing)
{
    // The groups are the type letter, the size and the name: "drwxr-xr-x 2 o g 4096 Jan 01 12:00
    // docs" yields "d", "4096" and "docs".
    static const QRegularExpression unix(QStringLiteral(
        R"(^([-dlbcps])\S{9}\S*\s+\d+\s+\S+\s+(?:\S+\s+)?(\d+)\s+\w{3}\s+\d{1,2}\s+(?:\d{1,2}:\d{2}|\d{4})\s(.+)$)"));
    static const QRegularExpression dos(
        QStringLiteral(R"(^\d{2}-\d{2}-\d{2,4}\s+\d{1,2}:\d{2}\s*[AaPp][Mm]?\s+(<DIR>|\d+)\s+(.+)$)"));
    std::vector<Entry> out;
    for (const QByteArray& raw : listing.split('\n')) {
        const QString line = QString::fromUtf8(raw.endsWith('\r') ? raw.chopped(1) : raw);
        Entry e;
        if (const QRegularExpressionMatch m = unix.match(line); m.hasMatch()) {
            e.folder = m.captured(1) == QStringLiteral("d");
            e.size = m.captured(2).toDouble();
            e.name = m.captured(3).trimmed();
            // Only the link's own name is kept: "cur -> v2" becomes "cur". Links count as files
            // here, so the walk does not enter them.
            if (m.captured(1) == QStringLiteral("l") && e.name.contains(QStringLiteral(" -> ")))
                e.name = e.name.left(e.name.indexOf(QStringLiteral(" -> ")));
        } else if (const QRegularExpressionMatch d = dos.match(line); d.hasMatch()) {
            e.folder = d.captured(1) == QStringLiteral("<DIR>");
            e.size = e.folder ? 0 : d.captured(1).toDouble();
            e.name = d.captured(2).trimmed();
        } else {
            continue;
        }
        // A name must be a single path segment, because the walk joins it to its folder with a
        // slash.
        if (e.name.isEmpty() || hostile(e.name) || e.name.contains(u'/'))
            continue;
        e.self = e.name == QStringLiteral(".") || e.name == QStringLiteral("..");
        e.folder = e.folder || e.self;
        out.push_back(std::move(e));
    }
    return out;
}

} // namespace

bool FtpGet(const QString& host, const QString& user, const QString& password, const QString& remote,
            const QString& local, int type)
{
    const Login login(host, user, password);
    const QString r = remote.trimmed();
    const QString l = local.trimmed();
    CurlPtr curl = newHandle();
    if (!curl) {
        dialogs().message(QStringLiteral("Brak dostępu do biblioteki WinInet.Dll..."), kTitle, 0, 4000);
        return false;
    }
    // Only a failed connection or login stops here; after other errors the fetch is still tried
    // and gives the final result. Both use one handle, so the fetch can reuse the connection.
    if (!login.usable() || connectionFailure(probe(curl.get(), login))) {
        dialogs().message(QStringLiteral("Brak połączenia z serwerem: ") + host.trimmed(), kTitle, 0, 4000);
        return false;
    }
    const QString shown = QStringLiteral("Transfer pliku: ") + r + QStringLiteral(" do: ") + l + QStringLiteral("...");
    dialogs().wait(shown);
    // Empty or hostile names stop the chain before the fetch and are reported like a failed
    // download.
    const bool ok = !r.isEmpty() && !l.isEmpty() && !hostile(r) && fetch(curl.get(), login, r, l, type, shown) == CURLE_OK;
    dialogs().waitClear();
    if (ok)
        dialogs().wait(QStringLiteral("Gotowe..."), 1000);
    else
        dialogs().wait(QStringLiteral("Nie można pobrać wskazanego pliku..."), 2000);
    return ok;
}

// Stricter than the check in FtpGet: any result but CURLE_OK counts as no access. The handle ends
// with the call, so FtpPut logs in again on its own.
bool connect2ftp(const QString& host, const QString& user, const QString& password)
{
    const Login login(host, user, password);
    CurlPtr curl = newHandle();
    if (!curl) {
        dialogs().message(QStringLiteral("Brak dostępu do biblioteki WinInet.Dll"), kTitle, 0, 4000);
        return false;
    }
    if (!login.usable() || probe(curl.get(), login) != CURLE_OK) {
        dialogs().message(QStringLiteral("Brak dostępu do serwera: ") + host.trimmed(), kTitle, 0, 4000);
        return false;
    }
    return true;
}

bool FtpPut(const QString& host, const QString& user, const QString& password, const QString& local,
            const QString& remote, int type)
{
    const QString l = local.trimmed();
    const QString r = remote.trimmed();
    // A bad remote name is refused silently before any contact, while connect2ftp shows its own
    // message. The local file is opened only afterwards, so a connection problem is reported
    // first.
    if (r.isEmpty() || hostile(r) || !connect2ftp(host, user, password))
        return false;
    QFile file(l);
    if (!file.open(QIODevice::ReadOnly)) {
        dialogs().message(QStringLiteral("Brak pliku: ") + l, kTitle, 0, 4000);
        return false;
    }
    const Login login(host, user, password);
    CurlPtr curl = newHandle();
    if (!curl)
        return false;
    Progress progress;
    progress.what = QStringLiteral("transfer danych, czekaj....");
    dialogs().wait(progress.what);
    login.apply(curl.get(), login.url(r), &progress);
    curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_TRANSFERTEXT, type == kFtpText ? 1L : 0L);
    curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, &fromFile);
    curl_easy_setopt(curl.get(), CURLOPT_READDATA, &file);
    // The size gives the progress text its total and lets libcurl report an upload that ends short
    // as an error.
    curl_easy_setopt(curl.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(file.size()));
    const bool ok = curl_easy_perform(curl.get()) == CURLE_OK;
    dialogs().waitClear();
    if (ok)
        dialogs().wait(QFileInfo(l).fileName() + QStringLiteral(" transfer zakończony."), 2000);
    else
        dialogs().message(QStringLiteral("Nie można wysłać pliku: ") + l, kTitle, 0, 4000);
    return ok;
}

bool FptDelete(const QString& host, const QString& user, const QString& password, const QString& remote)
{
    const Login login(host, user, password);
    if (hostile(remote) || remote.trimmed().isEmpty() || !login.usable())
        return false;
    CurlPtr curl = newHandle();
    if (!curl) {
        dialogs().message(QStringLiteral("Brak dostępu do biblioteki WinInet.Dll"), kTitle, 0, 4000);
        return false;
    }
    // The name goes into the command unencoded, as it is not part of a URL. There is no separate
    // login check, so a failed connection and a refused deletion both give false.
    return command(curl.get(), login, QByteArray("DELE ") + remote.toUtf8()) == CURLE_OK;
}

bool FtpCreateDir(const QString& host, const QString& user, const QString& password, const QString& folder)
{
    const Login login(host, user, password);
    const QString f = folder.trimmed();
    CurlPtr curl = newHandle();
    if (!curl) {
        dialogs().message(QStringLiteral("Brak dostępu do biblioteki WinInet.DLL..."), kTitle, 0, 4000);
        return false;
    }
    // Checking the login first means only a connection problem shows a message; a folder that
    // cannot be created just gives false.
    if (!login.usable() || probe(curl.get(), login) != CURLE_OK) {
        dialogs().message(QStringLiteral("Brak dostępu do serwera FTP..."), kTitle, 0, 4000);
        return false;
    }
    if (f.isEmpty() || hostile(f))
        return false;
    if (command(curl.get(), login, QByteArray("MKD ") + f.toUtf8()) == CURLE_OK)
        return true;
    // Refused: fine when the folder is there already.
    return probe(curl.get(), login, f) == CURLE_OK;
}

// ---- listing ----

struct TftpDir::Impl {
    Login login;
    QString folder;
    QRegularExpression mask;
    // Declared after `login` so that it is destroyed first: the handle may still hold the address
    // of the login's quiet Progress.
    CurlPtr curl;

    bool listOnly = false; // the server has no MLSD: LIST from now on

    // The entries of `path` (relative to the login folder), or nothing when it cannot be
    // listed: by MLSD, else by LIST.
    std::optional<std::vector<Entry>> list(const QString& path)
    {
        QString p = path;
        if (!p.isEmpty() && !p.endsWith(u'/'))
            p += u'/';
        // Each attempt has its own buffer, so the remains of a failed MLSD cannot mix with the
        // LIST reply.
        const auto request = [&](const char* verb) -> std::optional<QByteArray> {
            QByteArray listing;
            login.apply(curl.get(), login.url(p));
            // Replaces the command libcurl would send for a URL ending in a slash; the reply
            // arrives as the body in either case.
            curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, verb);
            curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &toBuffer);
            curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &listing);
            if (curl_easy_perform(curl.get()) != CURLE_OK)
                return std::nullopt;
            return listing;
        };
        if (!listOnly)
            if (const std::optional<QByteArray> listing = request("MLSD"))
                return parseMlsd(*listing);
        const std::optional<QByteArray> listing = request("LIST");
        if (!listing)
            return std::nullopt;
        // Set only once LIST has worked where MLSD failed. A folder that refuses both leaves the
        // choice open for the next one.
        listOnly = true;
        return parseList(*listing);
    }
};

TftpDir::TftpDir(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
// Defined here because deleting the Impl needs its complete type, which the header only declares.
TftpDir::~TftpDir() = default;

std::unique_ptr<TftpDir> TftpDir::create(const QString& host, const QString& user, const QString& password,
                                         const QString& folder, const QString& mask)
{
    auto impl = std::unique_ptr<Impl>(new Impl{Login(host, user, password), folder.trimmed(), maskPattern(mask), newHandle()});
    // The probe enters the login folder, not `folder`; a folder that does not exist shows up only
    // when ScanFiles returns false.
    if (!impl->curl || !impl->login.usable() || hostile(impl->folder) || probe(impl->curl.get(), impl->login) != CURLE_OK)
        return nullptr;
    return std::unique_ptr<TftpDir>(new TftpDir(std::move(impl)));
}

bool TftpDir::ScanFiles(store::Session& session)
{
    if (!session.isOpen("csResult")) {
        store::TableSpec tableDef;
        tableDef.fields = {{"FPATH", 'C', 0, 250, 0, 0},     {"FILEATTR", 'I', 0, 4, 0, 0},  {"FILECOUNT", 'I', 0, 4, 0, 0},
                       {"DIRCOUNT", 'I', 0, 4, 0, 0},    {"FILESIZE", 'N', 0, 12, 0, 0}, {"ISFILE", 'L', 0, 1, 0, 0},
                       {"PROCESSED", 'L', 0, 1, 0, 0},   {"ACCESSERR", 'L', 0, 1, 0, 0}};
        if (!session.openTemporary("csResult", tableDef))
            return false;
    }
    store::Cursor& rows = *session.cursor("csResult");
    // The new row stays current after the append, which lets the walk read its number with
    // recno().
    auto append = [&rows](const QString& path, bool folder, double size, bool processed, bool accessErr) {
        return rows.appendBlank() && rows.replace("FPATH", path.toStdString()) && rows.replace("FILEATTR", folder ? 16 : 0)
            && rows.replace("FILECOUNT", 0) && rows.replace("DIRCOUNT", 0) && rows.replace("FILESIZE", size)
            && rows.replace("ISFILE", !folder) && rows.replace("PROCESSED", processed)
            && rows.replace("ACCESSERR", accessErr);
    };

    // Lists `path` (shown as `prefix`), appends its entries and gives the counts to the row
    // `ownRow` (the folder's own); folders found are walked afterwards.
    std::function<bool(const QString&, const QString&, std::uint32_t, int)> walk;
    // With "a.txt" and "sub/b.txt" on the server, the top call appends ".", "a.txt" and "sub",
    // then writes 1 file and 1 folder to the "." row. The call for "sub" appends "sub/b.txt" and
    // writes 1 and 0 to the "sub" row.
    walk = [&](const QString& path, const QString& prefix, std::uint32_t ownRow, int depth) -> bool {
        const std::optional<std::vector<Entry>> entries = d->list(path);
        if (!entries) {
            // A row number of 0 means that no row is known, as at the top level, where the failure
            // ends the scan. A subfolder's failure is only marked in its row and the walk goes on.
            if (ownRow && rows.go(ownRow))
                return rows.replace("ACCESSERR", true) && rows.replace("PROCESSED", true);
            return false;
        }
        int files = 0;
        int folders = 0;
        std::vector<std::pair<QString, std::uint32_t>> below;
        for (const Entry& e : *entries) {
            // The mask applies to files alone, so "*.txt" still descends into every folder; files
            // it drops are not counted either.
            if (!e.folder && !d->mask.match(e.name).hasMatch())
                continue;
            if (e.self) {
                if (!prefix.isEmpty())
                    continue; // a subfolder's "." and ".." stand in its parent's rows already
            } else {
                e.folder ? ++folders : ++files;
            }
            if (!append(prefix + e.name, e.folder, e.size, !e.folder || e.self, false))
                return false;
            // Subfolders wait until the loop is over, so this folder's rows stay together and its
            // counts are written before the walk moves on.
            if (e.folder && !e.self)
                below.emplace_back(e.name, rows.recno());
            // The top level finds its own row here. If the server lists no ".", its counts are not
            // stored.
            if (e.self && e.name == QStringLiteral(".") && !ownRow)
                ownRow = rows.recno();
        }
        if (ownRow) {
            // The appends have moved the cursor, so it must return to the folder's row before the
            // counts are written.
            if (!rows.go(ownRow) || !rows.replace("FILECOUNT", files) || !rows.replace("DIRCOUNT", folders)
                || !rows.replace("PROCESSED", true))
                return false;
        }
        for (const auto& [name, row] : below) {
            // `sub` is the path asked of the server, whereas the prefix is what FPATH shows:
            // scanning "pub", its folder "a" is listed as "pub/a" and shown as "a/".
            const QString sub = (path.isEmpty() ? QString() : path + u'/') + name;
            // Bounds the recursion: folders found at depth 16 keep their row with both counts at 0
            // but are not listed.
            if (depth >= 16) {
                if (!rows.go(row) || !rows.replace("PROCESSED", true))
                    return false;
                continue;
            }
            if (!walk(sub, prefix + name + u'/', row, depth + 1))
                return false;
        }
        return true;
    };
    // Rows written before a failure remain, and the cursor is selected and moved to the top in
    // either case.
    const bool ok = walk(d->folder, QString(), 0, 0);
    (void)session.select("csResult");
    (void)rows.goTop();
    return ok;
}

TftpDir::Download TftpDir::downloads(const QString& remote, const QString& localFolder)
{
    Download out;
    const QString r = remote.trimmed();
    const QString name = r.mid(r.lastIndexOf(u'/') + 1);
    // Only the last extension goes: "data/x.tar.gz" gives "x.tar" and so "x.tar.zi~". That name is
    // merely returned, also on refusal; the download keeps the name "x.tar.gz".
    const QString stem = name.contains(u'.') ? name.left(name.lastIndexOf(u'.')) : name;
    out.lpsznewfile = stem + QStringLiteral(".zi~");
    // The local name is the remote file's own name, and stays inside the local folder.
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..") || name.contains(u'\\')
        || name.contains(u':') || hostile(r))
        return out;
    const QDir dir(localFolder);
    const QString target = dir.absoluteFilePath(name);
    // An absolute name would pass through absoluteFilePath unchanged, so the joined result is
    // compared with the folder once more.
    if (QFileInfo(target).absolutePath() != dir.absolutePath())
        return out;
    out.llsuccess = fetch(d->curl.get(), d->login, r, target, kFtpText) == CURLE_OK;
    return out;
}

FtpLimits& ftpLimits()
{
    // One object for the whole program, created at the first call and returned by reference so
    // that callers can change it.
    static FtpLimits limits;
    return limits;
}

void installFtpHooks()
{
    // The hook is a plain function pointer, so FptDelete's parameters must keep matching its type.
    suiteHooks().FptDelete = &FptDelete;
}

} // namespace zep
