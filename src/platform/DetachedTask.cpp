/*
 * Wraps a detached task so that exceptions escaping it are logged instead of lost.
 */
#include "platform/DetachedTask.h"

#include <exception>

namespace rendivo::detail {

QCoro::Task<> awaitLogged(QCoro::Task<>& task, const QLoggingCategory& category, const char* what) {
    // Moved before the first suspension, while the caller's reference is still valid.
    QCoro::Task<> owned = std::move(task);
    try {
        co_await owned;
    } catch (const std::exception& e) {
        qCCritical(category, "%s failed: %s", what, e.what());
    } catch (...) {
        qCCritical(category, "%s failed with an unknown error", what);
    }
}

}  // namespace rendivo::detail
