#pragma once

#include "platform/ScreenSource.h"

#include <QList>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace rendivo {

class FakeScreenStream;

// A synthetic screen for tests: its streams draw a moving pattern at the
// requested rate and size. Knobs set here apply to the streams made later
// (and, for `stopActiveStreamsWithError`, to the running ones).
class FakeScreenSource : public ScreenSource {
public:
    FakeScreenSource();
    ~FakeScreenSource() override;

    std::unique_ptr<ScreenStream> makeStream(const ScreenCaptureFilter& filter,
                                             const ScreenStreamConfiguration& configuration) override;

    // Time between start and the first frame.
    void setFirstFrameDelayMs(int delayMs);
    // Makes every later start throw `error` (none: starts succeed again).
    void setStartFailure(std::optional<Error> error);
    // The error that later stops report.
    void setStopError(std::optional<Error> error);
    // Every n-th tick delivers an idle frame (no picture) instead of a complete one; 0: never.
    void setIdleEvery(int n);
    // While still, every tick of every stream (the running ones too) is
    // idle, as on a screen where nothing changes.
    void setStill(bool still);
    // Every running stream stops by itself with `error` on its own thread.
    void stopActiveStreamsWithError(const Error& error);

    // How the streams of one display or window behave, whatever the knobs
    // above say, so that one source can misbehave while another runs.
    struct StreamControl {
        std::optional<Error> startFailure;           // its starts throw this
        std::optional<int> firstFrameDelayMs;        // none: the source's delay
        int stopDelayMs = 0;                         // a stop takes at least this long

        static StreamControl failingAtStart(Error error) {
            StreamControl control;
            control.startFailure = std::move(error);
            return control;
        }
        static StreamControl firstFrameAfter(int delayMs) {
            StreamControl control;
            control.firstFrameDelayMs = delayMs;
            return control;
        }
        static StreamControl slowToStop(int delayMs) {
            StreamControl control;
            control.stopDelayMs = delayMs;
            return control;
        }
    };
    // Keyed by the filter's kind and id (excluded processes do not count).
    void setStreamControl(const ScreenCaptureFilter& filter, StreamControl control);
    // The running streams of that display or window stop by themselves with `error`.
    void stopStreamsWithError(const ScreenCaptureFilter& filter, const Error& error);
    // Streams of that display or window started and not yet stopped.
    int runningStreams(const ScreenCaptureFilter& filter) const;

    int streamsMade() const;
    // Streams whose start succeeded, stopped since or not.
    int streamsStarted() const;
    int framesDelivered() const;
    // Streams started and not yet stopped.
    int runningStreams() const;
    std::optional<ScreenCaptureFilter> lastFilter() const;
    std::optional<ScreenStreamConfiguration> lastConfiguration() const;

    // Shared with the streams, which may outlive nothing of the source but the settings.
    struct Settings {
        std::mutex mutex;
        int firstFrameDelayMs = 0;
        std::optional<Error> startFailure;
        std::optional<Error> stopError;
        int idleEvery = 0;
        std::atomic<bool> still{false};
        std::atomic<int> framesDelivered{0};
        int started = 0;
        QList<FakeScreenStream*> running;
        std::map<std::pair<ScreenCaptureFilter::Kind, uint32_t>, StreamControl> controls;

        // Under `mutex`.
        const StreamControl* controlFor(const ScreenCaptureFilter& filter) const {
            const auto found = controls.find({filter.kind, filter.id});
            return found == controls.end() ? nullptr : &found->second;
        }
    };

private:
    std::shared_ptr<Settings> m_settings;
    mutable std::mutex m_mutex;
    int m_streamsMade = 0;
    std::optional<ScreenCaptureFilter> m_lastFilter;
    std::optional<ScreenStreamConfiguration> m_lastConfiguration;
};

}  // namespace rendivo
