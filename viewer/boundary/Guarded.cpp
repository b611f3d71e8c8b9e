/*
 * Runs an action and turns an exception from it into one text, which goes to the reporter once the
 * handlers are done.
 */
#include "viewer/boundary/Guarded.h"

#include <QCoreApplication>

#include "data/DataError.h"

#include <new>

namespace qel::viewer {

bool guarded(const std::function<void()>& action, const std::function<void(const QString&)>& report) {
    QString message;
    try {
        action();
        return true;
    } catch (const qel::data::DataError& e) {
        message = e.text();
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so its handler has to stand before the
        // general one.
        message = QCoreApplication::translate("Guarded",
                                              "Out of memory: the action was stopped; what the window shows is kept.");
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QCoreApplication::translate("Guarded",
                                              "An unexpected error stopped the action; what the window shows is kept.");
    }
    // The report runs outside the try block, so what it throws reaches the caller.
    report(message);
    return false;
}

}  // namespace qel::viewer
