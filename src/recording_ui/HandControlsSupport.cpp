#include "recording_ui/HandControlsSupport.h"

#include "model/LogCategories.h"
#include "platform/DetachedTask.h"
#include "platform/PoolTask.h"
#include "platform/WorkPools.h"

#include <QPointer>

namespace rendivo {

namespace {

// The arguments are copied before the first suspension.
QCoro::Task<> findHandControlsSupport(const QPointer<HandControlsAvailability>& weakTarget,
                                      const HandPoseDetectorFactory& factory) {
    const QPointer<HandControlsAvailability> target = weakTarget;
    // The detector is made, asked and destroyed on one thread, as its contract wants.
    auto asking = [detectors = factory] {
        const std::unique_ptr<HandPoseDetector> detector = detectors ? detectors() : nullptr;
        if (!detector)
            return HandPoseAvailability{false, QStringLiteral("no hand-pose detector could be made")};
        return detector->availability();
    };
    // Its own pool: the load and a first analysis hold a thread for a while.
    QCoro::Task<HandPoseAvailability> running = runOnPool(workPool(WorkPool::handModels), "hand model load", asking);
    const HandPoseAvailability answer = co_await running;
    if (!answer.isAvailable)
        qCInfo(log::hand, "Hand controls unavailable: %s", qUtf8Printable(answer.reason));
    if (target)
        target->setSupport(HandControlsSupport::of(answer));
}

}  // namespace

void HandControlsAvailability::setSupport(const HandControlsSupport& support) {
    if (m_support == support)
        return;
    m_support = support;
    emit changed(m_support);
}

void HandControlsAvailability::findFrom(HandPoseDetectorFactory detectors) {
    const QPointer<HandControlsAvailability> self(this);
    runDetached(findHandControlsSupport(self, detectors), log::hand(), "Asking the hand-pose detector");
}

}  // namespace rendivo

#include "moc_HandControlsSupport.cpp"
