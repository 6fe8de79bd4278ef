#pragma once

#include "shared/store/session.h"

#include <QString>

#include <memory>

// The suite's FTP client on libcurl: passive mode, TLS whenever the server offers it, the
// password never written anywhere. Hosts are "name" or "name:port"; remote names are relative
// to the folder the server gives the user at login. A remote name holding a line break (which
// would smuggle another command onto the control connection) is refused.

namespace zep {

// How long a request waits. There is no limit on a transfer's whole time: it is ended when
// no byte moves (below 1 byte a second) and the server does not answer for `stallSeconds`.
// Meanwhile the program's windows are redrawn, and a transfer that lasts shows the amount
// moved in its wait window. (Tests shorten the times.)
struct FtpLimits {
    int connectSeconds = 20;
    int stallSeconds = 30;
};
FtpLimits& ftpLimits();

// Transfer types as the suite numbers them.
inline constexpr int kFtpText = 1;
inline constexpr int kFtpBinary = 2;

// Fetches `remote` into `local` (an existing file is replaced only once the whole file has come);
// true when it was fetched. The texts are trimmed first.
bool FtpGet(const QString& host, const QString& user, const QString& password, const QString& remote,
            const QString& local, int type = kFtpBinary);

// Whether a connection to `host` as `user` can be made (login accepted); shows why not.
bool connect2ftp(const QString& host, const QString& user, const QString& password);

// Sends `local` to `remote` after connect2ftp; true when the whole file was sent.
bool FtpPut(const QString& host, const QString& user, const QString& password, const QString& local,
            const QString& remote, int type = kFtpBinary);

// Deletes the remote file; true when the file was deleted, false when the connection or the
// deletion failed.
bool FptDelete(const QString& host, const QString& user, const QString& password, const QString& remote);

// Creates the remote folder; true when it exists afterwards (also when it was there already).
bool FtpCreateDir(const QString& host, const QString& user, const QString& password, const QString& folder);

// A listing of a remote folder into the cursor `csResult` of a session, over a connection that
// the object holds from creation to destruction. The listing asks for MLSD and falls back to
// LIST (Unix or DOS lines) on a server without it.
//
// csResult: FPATH C(250) the entry's path relative to the listed folder ("sub/a.txt"),
// FILEATTR I (16 for a folder, 0 for a file), FILECOUNT I and DIRCOUNT I (for the listed
// folder's "." row and for each subfolder's row: the files and folders found directly inside
// it), FILESIZE N(12) the entry's own size, ISFILE L, PROCESSED L (files, "." and "..", and
// folders once entered), ACCESSERR L (a folder the server would not list).
class TftpDir {
public:
    // Nothing when the connection cannot be made (the reason is the result alone).
    static std::unique_ptr<TftpDir> create(const QString& host, const QString& user, const QString& password,
                                           const QString& folder = QString(),
                                           const QString& mask = QStringLiteral("*.*"));
    ~TftpDir();
    TftpDir(const TftpDir&) = delete;
    TftpDir& operator=(const TftpDir&) = delete;

    // Lists the folder and, walking down, its subfolders (to a depth of 16) into `csResult` of
    // `session` (created when not open; rows of earlier listings stay), and selects it. False
    // when the folder itself cannot be listed or the cursor cannot be written.
    bool ScanFiles(store::Session& session);

    struct Download {
        bool llsuccess = false;
        QString lpsznewfile; // the remote name's stem followed by ".zi~"
    };
    // Fetches `remote` (relative to the login folder), in text mode, into `localFolder` under
    // its own file name, replacing a file there. A name that would land outside the folder
    // (a folder part, "..", a drive) is refused.
    Download downloads(const QString& remote, const QString& localFolder);

private:
    struct Impl;
    explicit TftpDir(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// Sets the shared library's FTP hook to this client.
void installFtpHooks();

} // namespace zep
