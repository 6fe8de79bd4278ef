#include "tools/ftp_client.h"

#include "shared/lib/suite_launchers.h"
#include "shared/lib/pubvars.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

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

} // namespace
} // namespace zep
