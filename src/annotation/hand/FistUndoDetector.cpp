/*
 * Advances the fist-hold state one camera frame at a time. On fist frames, update counts frames,
 * restarts the hold when fist frames are too far apart in time or the fist moves too far, reports
 * progress from minimumFrames on, and fires once holdDuration has passed, then latches. Non-fist
 * frames count towards releasing the latch and, past the grace allowance, end a hold. endHold
 * clears the hold; forgetHold also clears the release counters.
 */
#include "annotation/hand/FistUndoDetector.h"

#include <algorithm>
#include <cmath>

namespace rendivo {

// The latch and the release counters stay as they are.
void FistUndoDetector::endHold() {
    startTime.reset();
    lastFistTime.reset();
    lastPosition.reset();
    wasShowing = false;
    fistFrames = 0;
    missedFrames = 0;
}

FistUndoDetector::Outcome FistUndoDetector::forgetHold() {
    const bool showing = wasShowing;
    endHold();
    nonFistFrames = 0;
    openFrames = 0;
    // cancel is returned only when progress was reported, so that a shown ring gets hidden.
    return showing ? Outcome::cancel() : Outcome::none();
}

FistUndoDetector::Outcome FistUndoDetector::update(bool isFist, bool isOpen, std::optional<QPointF> position,
                                                   double time) {
    if (isFist) {
        missedFrames = 0;
        nonFistFrames = 0;
        openFrames = 0;
        // The release counters are zeroed above before this return, so a fist kept closed keeps
        // the latch from expiring.
        if (isLatched)
            return Outcome::none();
        // A restarted hold hides a ring that was shown.
        const auto restart = [&](std::optional<double> fistTime) {
            const Outcome outcome = wasShowing ? Outcome::cancel() : Outcome::none();
            wasShowing = false;
            lastFistTime = fistTime;
            startTime = time;
            lastPosition = position;
            fistFrames = 1;
            return outcome;
        };
        // For example, a last fist at 1.0 s and this one at 1.25 s leave a gap of 0.25 > 0.2, so
        // the hold restarts with this frame as its last fist time.
        if (lastFistTime && time - *lastFistTime > graceDuration)
            return restart(time);
        lastFistTime = time;
        if (lastPosition && position) {
            const QPointF step = *position - *lastPosition;
            if (std::hypot(step.x(), step.y()) > maximumStep)
                return restart(std::nullopt);
            lastPosition = position;
        } else if (!lastPosition) {
            lastPosition = position;
        }
        if (!startTime) {
            startTime = time;
            fistFrames = 1;
            return Outcome::none();
        }
        ++fistFrames;
        // With minimumFrames 3, the first two fist frames return none and the third reports
        // progress.
        if (fistFrames < minimumFrames)
            return Outcome::none();
        if (time - *startTime >= holdDuration) {
            // The latch is set before endHold, which leaves it in place. For example, a start at
            // 10.0 s fires at 10.7 s.
            isLatched = true;
            endHold();
            return Outcome::fire();
        }
        wasShowing = true;
        // For example, 0.35 s into a 0.7 s hold reports 0.5.
        return Outcome::showing(std::clamp((time - *startTime) / holdDuration, 0.0, 1.0));
    }

    ++nonFistFrames;
    openFrames = isOpen ? openFrames + 1 : 0;
    // The latch opens after 2 open frames in a row, or after 12 non-fist frames with no fist
    // between them.
    if (openFrames >= releaseEvidenceFrames || nonFistFrames >= releaseFrames)
        isLatched = false;
    if (!startTime)
        return Outcome::none();
    ++missedFrames;
    // The third non-fist frame in a hold ends it, as does clear evidence of an open hand, even
    // within the grace.
    if (missedFrames > graceFrames || openFrames >= releaseEvidenceFrames) {
        const Outcome outcome = wasShowing ? Outcome::cancel() : Outcome::none();
        endHold();
        return outcome;
    }
    return Outcome::none();
}

}  // namespace rendivo
