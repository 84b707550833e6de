#include "recording_ui/HUDModel.h"

#include "platform/TimeSource.h"

#include <algorithm>
#include <cmath>

namespace rendivo {

HUDModel::HUDModel(TimeSource& timeSource, QObject* parent) : QObject(parent), m_timeSource(timeSource) {}

HUDModel::~HUDModel() {
    // A pending timer ends at once and, seeing its token cancelled, never
    // touches the model again.
    if (m_flashToken)
        m_flashToken->cancel();
}

void HUDModel::setIsCollapsed(bool value) {
    if (value == m_isCollapsed)
        return;
    m_isCollapsed = value;
    emit isCollapsedChanged();
}

void HUDModel::setShowsCameraThumbnail(bool value) {
    if (value == m_showsCameraThumbnail)
        return;
    m_showsCameraThumbnail = value;
    emit showsCameraThumbnailChanged();
}

void HUDModel::setFlashMessage(const std::optional<QString>& value) {
    if (value == m_flashMessage)
        return;
    m_flashMessage = value;
    emit flashMessageChanged();
}

void HUDModel::flash(const QString& text, double seconds) {
    setFlashMessage(text);
    if (m_flashToken)
        m_flashToken->cancel();
    const CancelToken token;
    m_flashToken = token;
    // A negative or non-finite duration clears as soon as the task runs.
    const double clamped = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    QCoro::Task<> running = clearAfter(static_cast<std::int64_t>(std::llround(clamped * 1e9)), token);
    Q_UNUSED(running);  // dropping the task lets it finish on its own
}

QCoro::Task<> HUDModel::clearAfter(std::int64_t durationNs, CancelToken token) {
    QCoro::Task<> sleeping = m_timeSource.sleep(durationNs, token);
    co_await sleeping;
    // Tested after the sleep however it ended: a cancelled timer belongs to
    // an older message (or a model that is gone) and leaves everything alone.
    if (token.isCancelled())
        co_return;
    setFlashMessage(std::nullopt);
}

}  // namespace rendivo

#include "moc_HUDModel.cpp"
