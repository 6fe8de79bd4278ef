#include "tools/ftp_client.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/suite_launchers.h"

#include <curl/curl.h>

#include <memory>

namespace zep {
namespace {

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

bool globalInit()
{
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

size_t discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

} // namespace

bool FptDelete(const QString& host, const QString& user, const QString& password, const QString& remote)
{
    if (remote.contains(u'\r') || remote.contains(u'\n') || remote.trimmed().isEmpty() || host.trimmed().isEmpty())
        return false;
    std::unique_ptr<CURL, CurlDeleter> curl(globalInit() ? curl_easy_init() : nullptr);
    if (!curl) {
        dialogs().message(QStringLiteral("Brak dostępu do biblioteki WinInet.Dll"), QStringLiteral("Nic z tego..."), 0,
                          4000);
        return false;
    }
    const QByteArray url = QByteArray("ftp://") + host.trimmed().toUtf8() + "/";
    const QByteArray u = user.toUtf8();
    const QByteArray p = password.toUtf8();
    const QByteArray command = QByteArray("DELE ") + remote.toUtf8();
    std::unique_ptr<curl_slist, SlistDeleter> quote(curl_slist_append(nullptr, command.constData()));
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_USERNAME, u.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, p.constData());
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 1L);
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(c, CURLOPT_QUOTE, quote.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &discard);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    return curl_easy_perform(c) == CURLE_OK;
}

void installFtpHooks()
{
    suiteHooks().FptDelete = &FptDelete;
}

} // namespace zep
