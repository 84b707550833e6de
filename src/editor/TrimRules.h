#pragma once

#include "model/RecordingProject.h"

#include <optional>

namespace rendivo {

// The kept range of the recording and its length, all in recording seconds.
struct TrimRange {
    double start = 0;
    double end = 0;
    double duration = 0;
    bool operator==(const TrimRange&) const = default;
};

// The trim and frame-step arithmetic of the editor, on a project's values.
// At least 0.5 s stays kept whenever the recording is that long; every time
// is held within 0…duration.
class TrimRules {
public:
    static constexpr double kShortestKept = 0.5;
    // A trim end this close to the recording's end means "up to the end".
    static constexpr double kEndSnap = 0.01;

    // duration = the project's duration, at least 0; start = trimStart within
    // 0…duration; end = trimEnd (the duration when absent) within start…duration.
    static TrimRange range(const RecordingProject& project);
    // The trim start that `time` asks for.
    static double clampedStart(const RecordingProject& project, double time);
    // The trim end that `time` asks for; none means up to the end.
    static std::optional<double> clampedEnd(const RecordingProject& project, double time);
    // The playhead for a seek to `time`: within 0…duration.
    static double clampedPlayhead(const RecordingProject& project, double time);
    // The rate a frame step uses: the recorded rate when at least 2, else 1.
    static double stepRate(const RecordingProject& project);
};

}  // namespace rendivo
