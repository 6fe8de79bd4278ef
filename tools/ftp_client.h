#pragma once

#include <QString>

// The suite's FTP client on libcurl: passive mode, TLS whenever the server offers it, the
// password never written anywhere.

namespace zep {

// Connects to the FTP service of `host` ("name" or "name:port") as `user` and deletes the
// remote file `remote`; true when the file was deleted, false when the connection or the
// deletion failed. A remote name holding a line break (which would smuggle another command
// onto the control connection) is refused.
bool FptDelete(const QString& host, const QString& user, const QString& password, const QString& remote);

// Sets the shared library's FTP hook to this client.
void installFtpHooks();

} // namespace zep
