#pragma once

#include <QApplication>

#include <functional>

namespace zep {

// The program's application object: every event is delivered inside a catch that hands a
// ZepError, or any other exception, to the global error handler, so that no error escapes into
// the toolkit's event dispatch.
class ZepApplication : public QApplication {
public:
    ZepApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Runs `deliver` and gives its result; an exception it throws goes to the handler and the
    // event counts as not handled (false).
    static bool deliverGuarded(const std::function<bool()>& deliver);
};

} // namespace zep
