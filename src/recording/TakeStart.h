#pragma once

#include "model/RecordingConfiguration.h"
#include "platform/CancelToken.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace rendivo {

class RecordingCoordinator;

// Starting a take: accepting the start, the countdown 3, 2, 1 (the streams
// that must run before the take begins start at 1 and settle for 0.65 s),
// and beginning the recording. What those streams need before they can run
// (the screen's and the whiteboard's writers, their encoders opened, which
// takes a good part of a second on a busy machine) is made while "3" and
// "2" show, so that at 1 they only start; the media clock still starts
// when the countdown ends. A cancel, a stop request or a screen that does
// not start abandons the take through abortStart. GUI thread.
class TakeStart {
public:
    static constexpr long long kStepNs = 1'000'000'000;
    static constexpr long long kSettleNs = 650'000'000;
    static constexpr long long kTickerNs = 100'000'000;

    explicit TakeStart(RecordingCoordinator& coordinator) : m_coordinator(coordinator) {}

    QCoro::Task<> startRecording(const RecordingConfiguration& configuration);
    QCoro::Task<> runCountdown();
    void cancelCountdown();
    void beginRecording();

    // What one countdown learns while it runs.
    struct CountdownOutcome {
        bool screenStarted = false;
        // The first segment's start failed in this countdown; an error an
        // earlier take left for the application does not count.
        bool screenStartFailed = false;
    };

private:
    QCoro::Task<> countdownSequence(const CancelToken& token, const std::shared_ptr<CountdownOutcome>& outcome);
    void prepareStreams();
    QCoro::Task<> startStreams(const std::shared_ptr<CountdownOutcome>& outcome);
    QCoro::Task<> abandonCountdown(bool screenStarted);

    RecordingCoordinator& m_coordinator;
};

}  // namespace rendivo
