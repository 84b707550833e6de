#pragma once

// The record of one project, stored as "project.json" in its folder: its
// identity, name, dates and status, what the take was recorded from, the
// names of its files, its edit, markers, captions, suggestions, script,
// source switches and hand-control mode. A plain value, copied between
// threads; the editor replaces it whole on every edit and compares old and
// new, so equality compares every field.
//
// Reading follows the format's rules key by key: `id`, `name`, `createdAt`
// and `source` are required, every other key falls back to its default, and
// the lists drop elements that do not read. Ranges are not checked here; the
// project package repairs them after loading.

#include "model/AnalysisState.h"
#include "model/AnnotationEnumerations.h"
#include "model/CameraInfo.h"
#include "model/CaptionTrack.h"
#include "model/CaptureSourceChange.h"
#include "model/CaptureSourceInfo.h"
#include "model/Chapter.h"
#include "model/EditDecisions.h"
#include "model/EditSuggestion.h"
#include "model/Json.h"
#include "model/MediaFiles.h"
#include "model/RetakeMarker.h"
#include "model/TeleprompterScript.h"
#include "model/ZoomMarker.h"

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace rendivo {

namespace json {
class StreamedValue;
}

struct RecordingProject {
    enum class Status {
        recording,  // a take is running, or was interrupted and not yet recovered
        ready,      // finished
        recovered,  // rebuilt from an interrupted take
        failed,     // the take produced no screen recording
    };

    static constexpr int kSchemaVersion = 1;

    int schemaVersion = kSchemaVersion;
    QUuid id;
    QString name;
    QDateTime createdAt;
    QDateTime modifiedAt;
    Status status = Status::ready;
    double duration = 0;  // seconds; 0 until known
    CaptureSourceInfo source;
    std::optional<CameraInfo> camera;
    MediaFiles media;
    EditDecisions edit;
    std::vector<Chapter> chapters;
    std::vector<ZoomMarker> zoomMarkers;
    std::optional<CaptionTrack> captions;
    std::vector<EditSuggestion> suggestions;
    AnalysisState analysis;
    std::vector<RetakeMarker> retakes;
    std::optional<TeleprompterScript> teleprompter;
    std::vector<CaptureSourceChange> sources;  // one per screen segment file
    HandControlMode handControlMode = HandControlMode::off;

    bool operator==(const RecordingProject&) const = default;

    // A finished or recovered project with a screen movie and a positive
    // duration; the home screen opens nothing else.
    bool isOpenable() const;

    // The capture-source changes the composition is built from, first first.
    // Changes without a file are dropped. When a change names the screen
    // file, the stored changes sorted by time; otherwise a change at 0 for
    // the screen file (made from `source`, with a fresh id on every call)
    // followed by the sorted changes after 0. Without a screen file, the
    // changes with a file in stored order.
    std::vector<CaptureSourceChange> sourceTimeline() const;

    static RecordingProject fromJson(const QJsonValue& value);
    // The same rules over a document read in place, for long files.
    static RecordingProject fromJson(const json::StreamedValue& value);
    // Writes every key; `camera`, `captions` and `teleprompter` are left out
    // when absent.
    QJsonValue toJson() const;
};

// Sorts by `t`, ascending and stable. A NaN time sorts last, so a damaged
// in-memory list can never break the sort.
void sortSourceChangesByTime(std::vector<CaptureSourceChange>& changes);

}  // namespace rendivo

namespace rendivo::json {

template <>
struct EnumNames<RecordingProject::Status> {
    using S = RecordingProject::Status;
    static constexpr std::array<std::pair<S, std::string_view>, 4> values{{
        {S::recording, "recording"},
        {S::ready, "ready"},
        {S::recovered, "recovered"},
        {S::failed, "failed"},
    }};
};

}  // namespace rendivo::json
