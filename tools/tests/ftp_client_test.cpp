/*
 * Runs the FTP client functions against a real server in a child process and checks the effect in
 * the server's folder on disk. Each test starts its own LocalFtpServer, optionally with Python
 * code that changes the server's behaviour, and is skipped when the server does not come up. User
 * messages are caught by scripted dialogs, so the tests can compare texts and progress. Hooks,
 * public variables, the dialog port and the transfer limits are shared by the whole process, so
 * the tests that change them set them back at their end.
 */
#include "tools/ftp_client.h"

#include "shared/lib/suite_launchers.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/dialog_port.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <map>
#include <tuple>

#include <gtest/gtest.h>

namespace zep {
namespace {

// An FTP server of the tests' own on the loopback address (python3-pyftpdlib), serving a
// temporary folder to one user; it stops with the object. `handler` is Python that may define
// `Handler`, the server's command handler (FTPHandler when it does not).
class LocalFtpServer {
public:
    // Starts the server and waits up to ten seconds for its first output line, which holds the
    // port number. If Python or the library is missing, no number arrives, m_port stays 0 and
    // running() is false.
    explicit LocalFtpServer(const QString& handler = QString())
    {
        const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                    : QStringLiteral("python3");
        m_server.setProgram(python);
        // The script receives the served folder as its first argument and the handler code as its
        // second. That code runs after the default Handler is set and before the authorizer is
        // attached, so a replacement class gets the same user. Port 0 lets the system choose a
        // free port, which keeps servers from colliding. The zero timeout removes the server's
        // pause after a failed login.
        m_server.setArguments({QStringLiteral("-c"), QStringLiteral(R"PY(
import sys, logging
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
logging.disable(logging.CRITICAL)
auth = DummyAuthorizer()
auth.add_user('ksiegowa', 'tajne haslo', sys.argv[1], perm='elradfmw')
Handler = FTPHandler
exec(sys.argv[2])
Handler.authorizer = auth
Handler.auth_failed_timeout = 0
server = FTPServer(('127.0.0.1', 0), Handler)
print(server.address[1], flush=True)
server.serve_forever(timeout=0.5)
)PY"),
                               m_root.path(), handler});
        m_server.start();
        if (m_server.waitForReadyRead(10000))
            m_port = m_server.readLine().trimmed().toInt();
    }
    // The process is stopped here, before the members are destroyed, so the server is gone when
    // m_root removes its folder.
    ~LocalFtpServer()
    {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
    bool running() const { return m_port > 0; }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString file(const QString& name) const { return m_root.filePath(name); }

private:
    QTemporaryDir m_root;
    QProcess m_server;
    int m_port = 0;
};

// Creates a file of exactly one byte, the size 1.0 expected in the listings below. A failed
// assertion leaves only this helper, not the calling test.
void put(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

TEST(FtpClient, DeletesAndReportsFailure)
{
    LocalFtpServer server;
    if (!server.running())
        GTEST_SKIP() << "python3-pyftpdlib missing";
    const QString user = QStringLiteral("ksiegowa");
    const QString password = QStringLiteral("tajne haslo");
    put(server.file(QStringLiteral("a.txt")));

    // A wrong password must fail and leave the file in place; the same call with the right one
    // then removes it.
    EXPECT_FALSE(FptDelete(server.host(), user, QStringLiteral("zle"), QStringLiteral("a.txt")));
    EXPECT_TRUE(QFile::exists(server.file(QStringLiteral("a.txt"))));
    EXPECT_TRUE(FptDelete(server.host(), user, password, QStringLiteral("a.txt")));
    EXPECT_FALSE(QFile::exists(server.file(QStringLiteral("a.txt"))));
    EXPECT_FALSE(FptDelete(server.host(), user, password, QStringLiteral("a.txt"))); // gone already
    // A name that would carry a second command onto the control connection.
    put(server.file(QStringLiteral("b.txt")));
    EXPECT_FALSE(FptDelete(server.host(), user, password, QStringLiteral("x\r\nDELE b.txt")));
    EXPECT_TRUE(QFile::exists(server.file(QStringLiteral("b.txt"))));

    // del_ftp through the shared library's hook, with the suite's connection settings.
    installFtpHooks();
    // del_ftp receives only the file name, so the server, user, password and folder have to be
    // declared before it is called.
    pub().declare(QStringLiteral("con_name"), server.host());
    pub().declare(QStringLiteral("con_uid"), user);
    pub().declare(QStringLiteral("con_pwd"), password);
    pub().declare(QStringLiteral("con_fol"), QStringLiteral("/"));
    EXPECT_TRUE(del_ftp(QStringLiteral("b.txt")));
    EXPECT_FALSE(QFile::exists(server.file(QStringLiteral("b.txt"))));
    EXPECT_FALSE(del_ftp(QStringLiteral("b.txt")));
    // Both are global and would otherwise still point later tests at this server, which ends with
    // the test.
    suiteHooks() = SuiteHooks();
    pub().releaseAll();
}


TEST(FtpClient, PutsListsGetsAndCreatesFolders)
{
    LocalFtpServer server;
    if (!server.running())
        GTEST_SKIP() << "python3-pyftpdlib missing";
    ScriptedDialogs port;
    // The client now reports to a local object, so the port has to be taken back before this test
    // returns.
    setDialogs(&port);
    const QString user = QStringLiteral("ksiegowa");
    const QString password = QStringLiteral("tajne haslo");
    QTemporaryDir local;
    const QString source = local.filePath(QStringLiteral("lista.txt"));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Two lines of 9 bytes each, which gives the size of 18 expected in the listing.
        f.write("wiersz 1\nwiersz 2\n");
    }

    EXPECT_TRUE(FtpCreateDir(server.host(), user, password, QStringLiteral("archiwum")));
    EXPECT_TRUE(QFileInfo(server.file(QStringLiteral("archiwum"))).isDir());
    // A folder that already exists counts as success, but a missing parent folder is not created
    // along the way.
    EXPECT_TRUE(FtpCreateDir(server.host(), user, password, QStringLiteral("archiwum"))); // there already
    EXPECT_FALSE(FtpCreateDir(server.host(), user, password, QStringLiteral("brak/nizej"))); // refused

    EXPECT_TRUE(FtpPut(server.host(), user, password, source, QStringLiteral("archiwum/lista.txt")));
    EXPECT_TRUE(QFile::exists(server.file(QStringLiteral("archiwum/lista.txt"))));
    // A local source that does not exist fails, as does a wrong password, and the latter leaves no
    // file on the server.
    EXPECT_FALSE(FtpPut(server.host(), user, password, local.filePath(QStringLiteral("brak.txt")),
                        QStringLiteral("brak.txt")));
    EXPECT_FALSE(FtpPut(server.host(), user, QStringLiteral("zle"), source, QStringLiteral("x.txt")));
    EXPECT_FALSE(QFile::exists(server.file(QStringLiteral("x.txt"))));
    put(server.file(QStringLiteral("a.dat")));

    const QString copy = local.filePath(QStringLiteral("kopia.txt"));
    EXPECT_TRUE(FtpGet(server.host(), user, password, QStringLiteral("archiwum/lista.txt"), copy));
    QFile got(copy);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), QByteArray("wiersz 1\nwiersz 2\n"));
    // Emptied before each failing call, so that the last message is known to come from that call.
    port.shown.clear();
    EXPECT_FALSE(FtpGet(server.host(), user, password, QStringLiteral("nie_ma.txt"), copy));
    ASSERT_FALSE(port.shown.empty());
    EXPECT_EQ(port.shown.back().text, QStringLiteral("Nie można pobrać wskazanego pliku..."));
    EXPECT_TRUE(QFile::exists(copy)); // the earlier copy stays whole
    port.shown.clear();
    // A failed login gives a different message from a missing file, and it names the server.
    EXPECT_FALSE(FtpGet(server.host(), user, QStringLiteral("zle"), QStringLiteral("a.dat"), copy));
    ASSERT_FALSE(port.shown.empty());
    EXPECT_EQ(port.shown.back().text, QStringLiteral("Brak połączenia z serwerem: ") + server.host());

    // The listing walks into the folder; each row keeps its own size.
    EXPECT_EQ(TftpDir::create(QStringLiteral("127.0.0.1:1"), user, password), nullptr);
    std::unique_ptr<TftpDir> dir = TftpDir::create(server.host(), user, password);
    ASSERT_NE(dir, nullptr);
    store::Session session;
    ASSERT_TRUE(dir->ScanFiles(session));
    store::Cursor& rows = *session.cursor("csResult");
    // For each path: whether it is a file, its size, and whether it was processed. The path is
    // trimmed because a table field comes padded with blanks.
    std::map<QString, std::tuple<bool, double, bool>> seen;
    for (rows.goTop(); !rows.eof(); rows.skip()) {
        const QString path = QString::fromStdString(rows.get("FPATH")->text()).trimmed();
        seen[path] = {rows.get("ISFILE")->logical(), rows.get("FILESIZE")->number(), rows.get("PROCESSED")->logical()};
        if (path == QStringLiteral("archiwum")) { // the folder's row counts what it holds
            EXPECT_EQ(rows.get("FILECOUNT")->number(), 1);
            EXPECT_EQ(rows.get("DIRCOUNT")->number(), 0);
        }
    }
    EXPECT_FALSE(std::get<0>(seen[QStringLiteral("archiwum")]));
    // This also proves that the row exists: reading a missing key from the map would insert false,
    // which the check above would accept.
    EXPECT_TRUE(std::get<2>(seen[QStringLiteral("archiwum")])); // entered
    EXPECT_EQ(std::get<1>(seen[QStringLiteral("archiwum/lista.txt")]), 18.0);
    EXPECT_EQ(std::get<1>(seen[QStringLiteral("a.dat")]), 1.0);
    EXPECT_TRUE(std::get<0>(seen[QStringLiteral("a.dat")]));

    // A download keeps to the local folder under the remote file's own name.
    QTemporaryDir target;
    // The returned name has its extension changed to zi~, while the file on disk keeps the name
    // lista.txt.
    const TftpDir::Download fetched = dir->downloads(QStringLiteral("archiwum/lista.txt"), target.path());
    EXPECT_TRUE(fetched.llsuccess);
    EXPECT_EQ(fetched.lpsznewfile, QStringLiteral("lista.zi~"));
    EXPECT_TRUE(QFile::exists(target.filePath(QStringLiteral("lista.txt"))));
    // Names that point to a parent folder, use backslashes or a drive letter, or contain a line
    // break are all refused. The two checks after the loop confirm that nothing was deleted on the
    // server and nothing else was written locally.
    for (const char* hostile : {"..", "..\\..\\evil.txt", "c:evil.txt", "a.dat\r\nDELE a.dat"})
        EXPECT_FALSE(dir->downloads(QString::fromLatin1(hostile), target.path()).llsuccess) << hostile;
    EXPECT_TRUE(QFile::exists(server.file(QStringLiteral("a.dat"))));
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files), QStringList{QStringLiteral("lista.txt")});
    setDialogs(nullptr);
}

TEST(FtpClient, ListsByListOnAServerWithoutMlsd)
{
    // The handler gets a copy of the command table without MLSD and MLST, so the server rejects
    // both and the client has to read the plain LIST output.
    LocalFtpServer server(QStringLiteral(R"PY(
class Handler(FTPHandler):
    proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k not in ('MLSD', 'MLST')}
)PY"));
    if (!server.running())
        GTEST_SKIP() << "python3-pyftpdlib missing";
    // The blank in the folder name checks that a LIST line is not cut at the first space of the
    // name.
    ASSERT_TRUE(QDir().mkpath(server.file(QStringLiteral("stary rok"))));
    put(server.file(QStringLiteral("a.dat")));
    put(server.file(QStringLiteral("stary rok/b.txt")));
    put(server.file(QStringLiteral("stary rok/c.txt")));
    std::unique_ptr<TftpDir> dir = TftpDir::create(server.host(), QStringLiteral("ksiegowa"), QStringLiteral("tajne haslo"));
    ASSERT_NE(dir, nullptr);
    store::Session session;
    ASSERT_TRUE(dir->ScanFiles(session));
    store::Cursor& rows = *session.cursor("csResult");
    std::map<QString, std::pair<bool, double>> seen;
    for (rows.goTop(); !rows.eof(); rows.skip()) {
        const QString path = QString::fromStdString(rows.get("FPATH")->text()).trimmed();
        seen[path] = {rows.get("ISFILE")->logical(), rows.get("FILESIZE")->number()};
        if (path == QStringLiteral("stary rok")) {
            EXPECT_EQ(rows.get("FILEATTR")->number(), 16);
            EXPECT_EQ(rows.get("FILECOUNT")->number(), 2);
            EXPECT_TRUE(rows.get("PROCESSED")->logical());
        }
    }
    // A folder's own size depends on the file system, so it is taken from the scan itself.
    // Everything else is fixed, and comparing whole maps also catches a row too many.
    const std::map<QString, std::pair<bool, double>> expected{{QStringLiteral("a.dat"), {true, 1.0}},
                                                              {QStringLiteral("stary rok"), {false, seen[QStringLiteral("stary rok")].second}},
                                                              {QStringLiteral("stary rok/b.txt"), {true, 1.0}},
                                                              {QStringLiteral("stary rok/c.txt"), {true, 1.0}}};
    EXPECT_EQ(seen, expected);
}

// Transfers end when nothing moves for the stall time, not after a total time: a server that
// stops sending ends the fetch (the file kept as it was), one that sends slowly for longer than
// the stall time delivers the whole file, its progress shown meanwhile.
TEST(FtpClient, AStalledTransferEndsASlowOneFinishesWithItsProgressShown)
{
    const QString user = QStringLiteral("ksiegowa");
    const QString password = QStringLiteral("tajne haslo");
    // The limits are shared by all transfers in the process; the last line of the test restores
    // the defaults.
    ftpLimits().stallSeconds = 2;
    ScopedScriptedDialogs port;
    QTemporaryDir local;
    const QString copy = local.filePath(QStringLiteral("kopia.dat"));
    {
        // This server announces the transfer and then never sends a byte or closes it, so only the
        // client's stall time can end the fetch.
        LocalFtpServer stalled(QStringLiteral(R"PY(
class Handler(FTPHandler):
    def ftp_RETR(self, file):
        self.respond("150 File status okay. About to open data connection.")
)PY"));
        if (!stalled.running())
            GTEST_SKIP() << "python3-pyftpdlib missing";
        put(stalled.file(QStringLiteral("duzy.dat")));
        // The earlier copy holds "x"; finding it unchanged afterwards shows that the failed fetch
        // did not touch the target.
        put(copy);
        // The program goes on meanwhile: a timer set before the fetch fires during it.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "zep_tools_tests";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
        bool fired = false;
        // 200 ms is well under the stall time of 2 s, so the timer can only fire if the fetch
        // keeps handling events while it waits.
        QTimer::singleShot(200, [&fired] { fired = true; });
        EXPECT_FALSE(FtpGet(stalled.host(), user, password, QStringLiteral("duzy.dat"), copy));
        EXPECT_TRUE(fired);
        EXPECT_EQ(port.shown.back().text, QStringLiteral("Nie można pobrać wskazanego pliku..."));
        QFile kept(copy);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("x"));
    }
    // Both directions are limited to 32 KiB per second: read_limit slows what the server receives,
    // write_limit what it sends.
    LocalFtpServer slow(QStringLiteral(R"PY(
from pyftpdlib.handlers import ThrottledDTPHandler
class Slow(ThrottledDTPHandler):
    read_limit = 32 * 1024
    write_limit = 32 * 1024
class Handler(FTPHandler):
    dtp_handler = Slow
)PY"));
    // Required here instead of skipped, since the first server has already shown that Python and
    // the library are present.
    ASSERT_TRUE(slow.running());
    // Six seconds at its pace, twice the stall time: bytes keep moving, so it goes on.
    ftpLimits().stallSeconds = 3;
    // 192 KiB at 32 KiB per second takes about six seconds; the same size appears as 192,0 kB in
    // the progress text.
    const QByteArray body(192 * 1024, 'z');
    {
        QFile f(slow.file(QStringLiteral("duzy.dat")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
    }
    port.shown.clear();
    ASSERT_TRUE(FtpGet(slow.host(), user, password, QStringLiteral("duzy.dat"), copy));
    QFile got(copy);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), body);
    QStringList progress;
    // Other wait messages may be among those shown; only texts with the line for the amount sent
    // count as progress.
    for (const Shown& s : port.shown)
        if (s.kind == Shown::Kind::Wait && s.text.contains(QStringLiteral("\nprzesłano ")))
            progress << s.text;
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_TRUE(progress.last().startsWith(QStringLiteral("Transfer pliku: duzy.dat do: "))) << progress.last().toStdString();
    EXPECT_TRUE(progress.last().endsWith(QStringLiteral(" z 192,0 kB"))) << progress.last().toStdString();


    // Sending: the server takes the file slowly; the wait window shows how much has gone.
    ftpLimits().stallSeconds = 10;
    port.shown.clear();
    // copy now holds the body fetched above, so the size on the server can be compared with body.
    ASSERT_TRUE(FtpPut(slow.host(), user, password, copy, QStringLiteral("z_powrotem.dat")));
    EXPECT_EQ(QFileInfo(slow.file(QStringLiteral("z_powrotem.dat"))).size(), body.size());
    bool sent = false;
    for (const Shown& s : port.shown)
        sent = sent || (s.kind == Shown::Kind::Wait
                        && s.text.startsWith(QStringLiteral("transfer danych, czekaj....\nprzesłano ")));
    EXPECT_TRUE(sent);
    ftpLimits() = FtpLimits();
}

} // namespace
} // namespace zep
