/*
 * Tracks hover, idle and the derived controls-visible flag for the prompter bar. Changes to the
 * model's scrolling and editing, pointer enter and leave, and nudges feed in. Each path ends in
 * publishVisible, which recomputes the flag and signals only on a change. Idleness comes from a
 * detached coroutine that sleeps on the TimeSource, then sets idle unless its token was cancelled
 * or the state has gone.
 */
#include "teleprompter/TeleprompterBarState.h"

#include "model/LogCategories.h"
#include "platform/DetachedTask.h"
#include "platform/TimeSource.h"
#include "teleprompter/TeleprompterModel.h"

#include <QPointer>

namespace rendivo {

namespace {

// The arguments are copied before the first suspension (g++ 12 destroys
// owning by-value coroutine parameters twice).
QCoro::Task<> idleAfterSleep(TimeSource& time, const CancelToken& token, TeleprompterBarState* state,
                             std::function<void()>& becomeIdle) {
    const CancelToken cancel = token;
    // Checked after waking, so becomeIdle never runs on a destroyed state.
    const QPointer<TeleprompterBarState> guard(state);
    const std::function<void()> then = std::move(becomeIdle);
    QCoro::Task<> sleeping = time.sleep(TeleprompterBarState::kIdleDelayNs, cancel);
    co_await sleeping;
    if (cancel.isCancelled() || !guard)
        co_return;
    then();
}

}  // namespace

TeleprompterBarState::TeleprompterBarState(TeleprompterModel& model, TimeSource& time, QObject* parent)
    : QObject(parent), m_model(model), m_time(time) {
    connect(&m_model, &TeleprompterModel::isScrollingChanged, this, [this] {
        nudgeIdle();
        publishVisible();
    });
    connect(&m_model, &TeleprompterModel::isEditingChanged, this, &TeleprompterBarState::publishVisible);
    publishVisible();
}

TeleprompterBarState::~TeleprompterBarState() { m_idleTask.cancel(); }

void TeleprompterBarState::pointerEntered() {
    if (!m_hovering) {
        m_hovering = true;
        emit hoveringChanged();
    }
    nudgeIdle();
    publishVisible();
}

void TeleprompterBarState::pointerLeft() {
    if (!m_hovering)
        return;
    m_hovering = false;
    emit hoveringChanged();
    publishVisible();
}

void TeleprompterBarState::nudgeIdle() {
    setIdle(false);
    m_idleTask.cancel();
    // The new sleep gets a fresh token, while the old one stays cancelled, so its coroutine
    // returns without setting idle.
    m_idleTask = CancelToken();
    std::function<void()> becomeIdle = [this] { setIdle(true); };
    runDetached(idleAfterSleep(m_time, m_idleTask, this, becomeIdle), log::app(), "Prompter idle delay");
}

void TeleprompterBarState::setIdle(bool value) {
    if (m_idle == value)
        return;
    m_idle = value;
    emit idleChanged();
    publishVisible();
}

void TeleprompterBarState::publishVisible() {
    // The bar shows if any of these holds: editing, hovering, recently active, or not scrolling.
    // The only hidden combination is scrolling, not editing, pointer away and idle.
    const bool visible = m_model.isEditing() || m_hovering || !m_idle || !m_model.isScrolling();
    if (visible == m_controlsVisible)
        return;
    m_controlsVisible = visible;
    emit controlsVisibleChanged();
}

}  // namespace rendivo

#include "moc_TeleprompterBarState.cpp"
