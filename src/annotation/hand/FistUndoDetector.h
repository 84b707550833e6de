#pragma once

#include <QPointF>

#include <optional>

namespace rendivo {

// Hold a still fist to undo: progress from the third fist frame, one fire
// after the hold, then latched until the hand clearly opens or has been
// something else for a while, so a fist kept closed undoes only once.
struct FistUndoDetector {
    struct Outcome {
        enum class Kind { progress, none, fire, cancel };
        Kind kind = Kind::none;
        double progress = 0;  // 0…1, progress only

        bool operator==(const Outcome&) const = default;
        static Outcome none() { return {}; }
        static Outcome fire() { return {Kind::fire, 0}; }
        static Outcome cancel() { return {Kind::cancel, 0}; }
        static Outcome showing(double value) { return {Kind::progress, value}; }
    };

    double holdDuration = 0.7;    // s
    int minimumFrames = 3;
    int graceFrames = 2;
    double graceDuration = 0.2;   // s
    int releaseEvidenceFrames = 2;
    int releaseFrames = 12;
    double maximumStep = 0.035;   // camera units

    bool isLatched = false;
    std::optional<double> startTime;
    std::optional<double> lastFistTime;
    std::optional<QPointF> lastPosition;
    int fistFrames = 0;
    int missedFrames = 0;
    int nonFistFrames = 0;
    int openFrames = 0;
    bool wasShowing = false;

    // `position`: the fist's camera point, when known.
    Outcome update(bool isFist, bool isOpen, std::optional<QPointF> position, double time);
    // Forgets the hold and every counter, keeping only the latch (the hand
    // was lost or hand controls stopped); `cancel` when progress was shown.
    Outcome forgetHold();

private:
    void endHold();
};

}  // namespace rendivo
