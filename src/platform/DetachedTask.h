#pragma once

#include <QLoggingCategory>

#include <qcoro/qcorotask.h>

#include <utility>

namespace rendivo {

namespace detail {

// Awaits `task` (moved in before the first suspension) and logs what escapes it.
QCoro::Task<> awaitLogged(QCoro::Task<>& task, const QLoggingCategory& category, const char* what);

}  // namespace detail

// Lets `task` run to its end without anyone awaiting it (a key press's
// task, the first scene of a take): an error that escapes it is logged as
// "<what> failed: …" in `category`, never lost silently. `category` and
// `what` must live for the process (a log category, a string literal).
inline void runDetached(QCoro::Task<>&& task, const QLoggingCategory& category, const char* what) {
    QCoro::Task<> running = detail::awaitLogged(task, category, what);
    Q_UNUSED(running);  // dropping a task lets it finish on its own
}

}  // namespace rendivo
