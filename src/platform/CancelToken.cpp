/*
 * Marks a token cancelled once and runs its handlers, synchronously inside cancel() through a
 * direct connection.
 */
#include "platform/CancelToken.h"

namespace rendivo {

void CancelState::cancel() {
    if (m_cancelled)
        return;
    m_cancelled = true;
    emit cancelled();
}

QMetaObject::Connection CancelToken::onCancelled(const QObject* context, std::function<void()> handler) const {
    // Already cancelled: the signal will not fire again, so run now.
    if (m_state->isCancelled()) {
        handler();
        return {};
    }
    return QObject::connect(m_state.get(), &CancelState::cancelled, context, std::move(handler),
                            Qt::DirectConnection);
}

}  // namespace rendivo

#include "moc_CancelToken.cpp"
