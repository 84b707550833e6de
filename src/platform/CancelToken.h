#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>

namespace rendivo {

// The shared state behind a CancelToken: a flag that is set once and a
// signal that announces it. Lives on the thread that made it.
class CancelState : public QObject {
    Q_OBJECT
public:
    bool isCancelled() const { return m_cancelled; }
    // Sets the flag and emits `cancelled` the first time; later calls do nothing.
    void cancel();

signals:
    void cancelled();

private:
    bool m_cancelled = false;
};

// A cancellation flag shared by copies: QCoro tasks cannot be cancelled, so
// every cancellable step (a countdown, a flash timer, a polling loop) holds
// a token and ends early once it is cancelled. Used on one thread.
class CancelToken {
public:
    CancelToken() : m_state(std::make_shared<CancelState>()) {}

    void cancel() const { m_state->cancel(); }
    bool isCancelled() const { return m_state->isCancelled(); }

    // Calls `handler` once when the token is cancelled (at once when it is
    // already). The connection ends with `context`.
    QMetaObject::Connection onCancelled(const QObject* context, std::function<void()> handler) const;

    // Copies share one flag.
    bool operator==(const CancelToken& other) const { return m_state == other.m_state; }

private:
    std::shared_ptr<CancelState> m_state;
};

}  // namespace rendivo
