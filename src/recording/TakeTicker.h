#pragma once

namespace rendivo {

class RecordingCoordinator;

// What keeps a running take observable and recoverable: the 0.1 s tick
// that refreshes `elapsed` and asks for a checkpoint every 100 ticks, the
// checkpoint itself, and pause and resume of the media clock. None of them
// touches a capture service. Every clock call is one call per lock hold.
// GUI thread.
class TakeTicker {
public:
    static constexpr long long kTickIntervalNs = 100'000'000;
    static constexpr int kTicksPerCheckpoint = 100;

    explicit TakeTicker(RecordingCoordinator& coordinator) : m_coordinator(coordinator) {}

    // Starts the repeating tick; it holds the coordinator weakly.
    void startTicker();
    void tick();
    // Recording or paused only; a failure is only logged.
    void checkpoint();
    void pause();
    void resume();

private:
    double elapsedNow();

    RecordingCoordinator& m_coordinator;
};

}  // namespace rendivo
