/*
 * Adapts the callback-based seek to a coroutine. The seek's completion stores its finished flag
 * and finishes a shared promise, and seekTo awaits that promise's future before returning the
 * flag.
 */
#include "render/MediaPlayer.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

namespace rendivo {

QCoro::Task<bool> MediaPlayer::seekTo(double seconds, double toleranceBefore, double toleranceAfter) {
    auto promise = std::make_shared<QPromise<void>>();
    auto finished = std::make_shared<bool>(false);
    QFuture<void> future = promise->future();
    promise->start();
    seek(seconds, toleranceBefore, toleranceAfter, [promise, finished](bool done) {
        *finished = done;
        promise->finish();
    });
    co_await future;
    co_return *finished;
}

}  // namespace rendivo
