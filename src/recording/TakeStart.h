#pragma once

#include "model/RecordingConfiguration.h"
#include "platform/CancelToken.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace rendivo {

class RecordingCoordinator;

// Starting a take: accepting the start, the countdown 3, 2, 1 (the streams
// that must run before the take begins start at 1 and settle for 0.65 s),
// and beginning the recording. The countdown shows "3" as soon as the start
// is accepted, and the take is prepared beside it (TakePreparation:
// permissions, listing, project folder, devices), which on a busy machine
// takes a good part of the countdown's three seconds; "1" waits for a
// preparation still running. A preparation that fails ends the countdown at
// once and presents its error; a cancel during the countdown cancels the
// preparation too, and the start ends once the preparation has answered,
// so that nothing it made is left. What the streams need before they can
// run (the screen's stream opened, its writer and the whiteboard's, their
// encoders opened) is made as soon as the preparation ends, so that at 1
// they only start; the media clock still starts when the countdown ends.
// A cancel, a stop request or a screen that does not start abandons the
// take through abortStart. GUI thread.
class TakeStart {
public:
    static constexpr long long kStepNs = 1'000'000'000;
    static constexpr long long kSettleNs = 650'000'000;
    static constexpr long long kTickerNs = 100'000'000;

    explicit TakeStart(RecordingCoordinator& coordinator) : m_coordinator(coordinator) {}

    QCoro::Task<> startRecording(const RecordingConfiguration& configuration);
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
    // How the preparation beside one countdown ended.
    struct PreparationOutcome;

    QCoro::Task<> prepareBesideCountdown(const RecordingConfiguration& configuration, const CancelToken& token,
                                         const std::shared_ptr<PreparationOutcome>& preparation);
    QCoro::Task<> countdownSequence(const CancelToken& token, const std::shared_ptr<CountdownOutcome>& outcome,
                                    const std::shared_ptr<PreparationOutcome>& preparation);
    void closeCountdown();
    void prepareStreams();
    QCoro::Task<> startStreams(const std::shared_ptr<CountdownOutcome>& outcome);
    QCoro::Task<> abandonCountdown(bool screenStarted);

    RecordingCoordinator& m_coordinator;
};

}  // namespace rendivo
