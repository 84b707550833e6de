#pragma once

// A take on two 320 × 240 displays side by side ("Main" and "Second"),
// recording from the first, with source switches run as tasks whose answer
// the test reads once they are done.

#include "TakeHarness.h"

#include <memory>
#include <optional>

namespace rendivo::test {

class SwitchingTake : public TakeHarness {
public:
    static CaptureSourceSelection mainDisplay() { return CaptureSourceSelection::display(1, QStringLiteral("Main")); }
    static CaptureSourceSelection secondDisplay() {
        return CaptureSourceSelection::display(2, QStringLiteral("Second"));
    }
    static ScreenCaptureFilter mainFilter() { return ScreenCaptureFilter::display(1); }
    static ScreenCaptureFilter secondFilter() { return ScreenCaptureFilter::display(2); }

    SwitchingTake() { parts.content.offerTwoDisplays(QSizeF(320, 240)); }

    // A switch under way; `answer` is set when it is done.
    struct Switch {
        std::shared_ptr<std::optional<bool>> answer = std::make_shared<std::optional<bool>>();
        bool done() const { return answer->has_value(); }
    };

    Switch beginSwitch(const CaptureSourceSelection& selection) {
        Switch running;
        QCoro::Task<> task = awaitInto(*coordinator, selection, running.answer);
        Q_UNUSED(task);  // runs on by itself
        return running;
    }

    // Runs a switch to its end; none when it did not end within 10 s.
    std::optional<bool> switchTo(const CaptureSourceSelection& selection) {
        const Switch running = beginSwitch(selection);
        pumpUntil([&] { return running.done(); });
        return *running.answer;
    }

    // Stops the take and handles events until the stop is done.
    bool stopTake() {
        QCoro::Task<> stopping = coordinator->stop();
        return pumpUntil([&] { return stopping.isReady(); });
    }

    HeadlessRecordingBar* bar() const { return dynamic_cast<HeadlessRecordingBar*>(coordinator->hud()); }
    // The texts flashed so far, with their durations.
    std::vector<HeadlessRecordingBar::Flash> flashes() const {
        return bar() ? bar()->flashes() : std::vector<HeadlessRecordingBar::Flash>{};
    }
    bool flashed(const QString& text, double seconds) const {
        for (const HeadlessRecordingBar::Flash& flash : flashes())
            if (flash.text == text && flash.seconds == seconds)
                return true;
        return false;
    }

private:
    static QCoro::Task<> awaitInto(RecordingCoordinator& coordinator, const CaptureSourceSelection& selectionArgument,
                                   const std::shared_ptr<std::optional<bool>>& answerArgument) {
        const CaptureSourceSelection selection = selectionArgument;
        const std::shared_ptr<std::optional<bool>> answer = answerArgument;
        QCoro::Task<bool> switching = coordinator.switchSource(selection);
        *answer = co_await switching;
    }
};

}  // namespace rendivo::test
