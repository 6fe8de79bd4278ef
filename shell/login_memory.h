#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace zep
{

// The per-day login memory of a workstation: a settings file named by the day (yyyymmdd) with
// the extension ".has" in the local suite folder's "logs" (c:\belton\logs through the path
// layer). It holds the identifier of the day's last successful login (`day_has_login`), that
// login's password in protected form (`day_has_pass`) and the workstation user it belongs to
// (`day_has_user`).
//
// The password is never written in the clear: it is sealed with libsodium's secretbox under a
// key kept in a file that only the workstation user can read (mode 0600, in the user's
// configuration folder), and written as "sbx1:" followed by the base64 of nonce and box. A
// remembered pair is handed out only to the workstation user who wrote it.
struct RememberedLogin {
    QString login;    // trimmed
    QString password; // trimmed, in the clear (only in memory)
};

class LoginMemory
{
public:
    // `logsFolder` is a local path; `keyFile` the local path of the key; `osUser` the
    // workstation user's name. The defaults are the program's own.
    explicit LoginMemory(QString logsFolder = defaultLogsFolder(),
                         QString keyFile = defaultKeyFile(), QString osUser = currentOsUser());

    static QString defaultLogsFolder(); // localPath("c:\belton\logs")
    static QString defaultKeyFile();    // <AppConfigLocation>/login_memory.key
    static QString currentOsUser();

    bool folderExists() const;
    // The folder exists, or is made now when it lies in the folder of drives that stands in
    // for the drive letters of settings on this system (the program's own tree; a folder of
    // a real drive is never made here). False when there is no folder to write to.
    bool ensureFolder() const;
    QString fileFor(const QDate& day) const; // the day's file (whether it exists or not)

    // The pair of `day`'s file. Nothing when the file is missing or damaged, when it belongs
    // to another workstation user (or names none), or when its identifier is empty. A
    // password that cannot be opened (another key, a damaged value) comes back empty.
    std::optional<RememberedLogin> read(const QDate& day) const;

    // Erases every ".has" file of the folder and writes `day`'s file. Nothing is written, and
    // false comes back, when the folder does not exist (it is never created) or the password
    // could not be sealed; a file that could not be written is reported in `error`.
    bool write(const QDate& day, const QString& login, const QString& password,
               QString* error = nullptr) const;

    // Erases `day`'s file when present.
    void erase(const QDate& day) const;

    // The protected form of a password, and back (nullopt when it cannot be opened). A value
    // without the mark is a plain value of an earlier file and comes back unchanged.
    std::optional<QString> seal(const QString& password) const;
    std::optional<QString> unseal(const QString& stored) const;

private:
    // The key, made and stored on first use; empty when it cannot be had.
    QByteArray key(bool create) const;

    QString m_folder;
    QString m_keyFile;
    QString m_osUser;
};

} // namespace zep
