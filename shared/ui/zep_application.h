#pragma once

#include <QApplication>

#include <functional>

class QTranslator;

namespace zep {

// The program's application object: every event is delivered inside a catch that hands a
// ZepError, or any other exception, to the global error handler, so that no error escapes into
// the toolkit's event dispatch.
class ZepApplication : public QApplication {
public:
    ZepApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Loads Qt's own Polish texts (standard buttons, the folder chooser ...) from the toolkit's
    // translations into the running application; the translator it installed, nullptr when
    // they are not installed (the texts then stay English).
    static QTranslator* loadPolishTranslations();
    // Makes Polish the locale of Qt's own widgets (the calendar's month and day names, the
    // number and date boxes) whatever the system's locale is.
    static void usePolishLocale();

    // Runs `deliver` and gives its result; an exception it throws goes to the handler and the
    // event counts as not handled (false).
    static bool deliverGuarded(const std::function<bool()>& deliver);
};

} // namespace zep
