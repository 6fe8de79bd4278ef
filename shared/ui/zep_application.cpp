#include "shared/ui/zep_application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "shared/lib/errhandle.h"

namespace zep {

ZepApplication::ZepApplication(int& argc, char** argv) : QApplication(argc, argv) {}

QTranslator* ZepApplication::loadPolishTranslations()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    auto* qt = new QTranslator(app);
    if (!qt->load(QLocale(QLocale::Polish, QLocale::Poland), QStringLiteral("qtbase"),
                  QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return nullptr;
    }
    QCoreApplication::installTranslator(qt);
    return qt;
}

void ZepApplication::usePolishLocale()
{
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
}

bool ZepApplication::notify(QObject* receiver, QEvent* event)
{
    return deliverGuarded([&] { return QApplication::notify(receiver, event); });
}

bool ZepApplication::deliverGuarded(const std::function<bool()>& deliver)
{
    // A read-only file is not retried here: the handler's retry re-runs one statement, and
    // delivering the whole event again could repeat what ran before it. Statements that meet
    // such files run inside runGuarded().
    try {
        return deliver();
    } catch (const std::exception& e) {
        handleError(toZepError(e));
    } catch (...) {
        handleError(ZepError(kErrUnexpected, QStringLiteral("Unknown error")));
    }
    return false;
}

} // namespace zep
