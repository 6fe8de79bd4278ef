#include "tools/ftp_client.h"

#include "shared/lib/suite_launchers.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/dialog_port.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <tuple>

#include <gtest/gtest.h>

namespace zep {
namespace {

// An FTP server of the tests' own on the loopback address (python3-pyftpdlib), serving a
// temporary folder to one user; it stops with the object.
class LocalFtpServer {
public:
    LocalFtpServer()
    {
        const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                    : QStringLiteral("python3");
        m_server.setProgram(python);
        m_server.setArguments({QStringLiteral("-c"), QStringLiteral(R"PY(
import sys, logging
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
logging.disable(logging.CRITICAL)
auth = DummyAuthorizer()
auth.add_user('ksiegowa', 'tajne haslo', sys.argv[1], perm='elradfmw')
FTPHandler.authorizer = auth
FTPHandler.auth_failed_timeout = 0
server = FTPServer(('127.0.0.1', 0), FTPHandler)
print(server.address[1], flush=True)
server.serve_forever(timeout=0.5)
)PY"),
                               m_root.path()});
        m_server.start();
        if (m_server.waitForReadyRead(10000))
            m_port = m_server.readLine().trimmed().toInt();
    }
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
    pub().declare(QStringLiteral("con_name"), server.host());
    pub().declare(QStringLiteral("con_uid"), user);
    pub().declare(QStringLiteral("con_pwd"), password);
    pub().declare(QStringLiteral("con_fol"), QStringLiteral("/"));
    EXPECT_TRUE(del_ftp(QStringLiteral("b.txt")));
    EXPECT_FALSE(QFile::exists(server.file(QStringLiteral("b.txt"))));
    EXPECT_FALSE(del_ftp(QStringLiteral("b.txt")));
    suiteHooks() = SuiteHooks();
    pub().releaseAll();
}


TEST(FtpClient, PutsListsGetsAndCreatesFolders)
{
    LocalFtpServer server;
    if (!server.running())
        GTEST_SKIP() << "python3-pyftpdlib missing";
    ScriptedDialogs port;
    setDialogs(&port);
    const QString user = QStringLiteral("ksiegowa");
    const QString password = QStringLiteral("tajne haslo");
    QTemporaryDir local;
    const QString source = local.filePath(QStringLiteral("lista.txt"));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("wiersz 1\nwiersz 2\n");
    }

    EXPECT_TRUE(FtpCreateDir(server.host(), user, password, QStringLiteral("archiwum")));
    EXPECT_TRUE(QFileInfo(server.file(QStringLiteral("archiwum"))).isDir());
    EXPECT_TRUE(FtpCreateDir(server.host(), user, password, QStringLiteral("archiwum"))); // there already
    EXPECT_FALSE(FtpCreateDir(server.host(), user, password, QStringLiteral("brak/nizej"))); // refused

    EXPECT_TRUE(FtpPut(server.host(), user, password, source, QStringLiteral("archiwum/lista.txt")));
    EXPECT_TRUE(QFile::exists(server.file(QStringLiteral("archiwum/lista.txt"))));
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
    port.shown.clear();
    EXPECT_FALSE(FtpGet(server.host(), user, password, QStringLiteral("nie_ma.txt"), copy));
    ASSERT_FALSE(port.shown.empty());
    EXPECT_EQ(port.shown.back().text, QStringLiteral("Nie można pobrać wskazanego pliku..."));
    EXPECT_TRUE(QFile::exists(copy)); // the earlier copy stays whole
    port.shown.clear();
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
    EXPECT_TRUE(std::get<2>(seen[QStringLiteral("archiwum")])); // entered
    EXPECT_EQ(std::get<1>(seen[QStringLiteral("archiwum/lista.txt")]), 18.0);
    EXPECT_EQ(std::get<1>(seen[QStringLiteral("a.dat")]), 1.0);
    EXPECT_TRUE(std::get<0>(seen[QStringLiteral("a.dat")]));

    // A download keeps to the local folder under the remote file's own name.
    QTemporaryDir target;
    const TftpDir::Download fetched = dir->downloads(QStringLiteral("archiwum/lista.txt"), target.path());
    EXPECT_TRUE(fetched.llsuccess);
    EXPECT_EQ(fetched.lpsznewfile, QStringLiteral("lista.zi~"));
    EXPECT_TRUE(QFile::exists(target.filePath(QStringLiteral("lista.txt"))));
    for (const char* hostile : {"..", "..\\..\\evil.txt", "c:evil.txt", "a.dat\r\nDELE a.dat"})
        EXPECT_FALSE(dir->downloads(QString::fromLatin1(hostile), target.path()).llsuccess) << hostile;
    EXPECT_TRUE(QFile::exists(server.file(QStringLiteral("a.dat"))));
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files), QStringList{QStringLiteral("lista.txt")});
    setDialogs(nullptr);
}

} // namespace
} // namespace zep
