/*
 * Decides whether a project can be opened, orders the screen segments for the composition, and
 * converts the record to and from JSON. sourceTimeline filters the stored source changes, sorts
 * them with sortSourceChangesByTime, and adds a leading change for the screen file when no change
 * names it. Both fromJson overloads share one template decoder, so a file reads the same whether
 * it is parsed into a Qt tree or streamed.
 */
#include "model/RecordingProject.h"

#include "model/NewUuid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace rendivo {

// Example: a recovered project with a screen file and duration 12.5 opens. The same project with
// duration 0, the value before the length is known, or with status failed does not.
bool RecordingProject::isOpenable() const {
    return (status == Status::ready || status == Status::recovered) && media.screen.has_value() && duration > 0;
}

void sortSourceChangesByTime(std::vector<CaptureSourceChange>& changes) {
    // NaN compares false against everything, which would break the strict ordering the sort needs.
    // Mapping it to infinity puts it last, and two NaNs tie, so stability keeps their stored
    // order.
    const auto key = [](double t) { return std::isnan(t) ? std::numeric_limits<double>::infinity() : t; };
    // The order is found on indices and the changes moved once into it: GCC 12
    // takes the optional strings of a change the sort holds aside for
    // uninitialized when it sorts the changes themselves.
    std::vector<std::size_t> order(changes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Example: times [2, NaN, 0] give the index order [2, 0, 1].
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return key(changes[a].t) < key(changes[b].t); });
    std::vector<CaptureSourceChange> sorted;
    sorted.reserve(changes.size());
    for (const std::size_t i : order)
        sorted.push_back(std::move(changes[i]));
    // The moved-from elements left in the old vector are discarded by this assignment.
    changes = std::move(sorted);
}

// Only changes with a file pass this filter, so the dereference of c.file below never meets an
// empty optional.
std::vector<CaptureSourceChange> RecordingProject::sourceTimeline() const {
    std::vector<CaptureSourceChange> kept;
    std::copy_if(sources.begin(), sources.end(), std::back_inserter(kept),
                 [](const CaptureSourceChange& change) { return change.file.has_value(); });
    if (!media.screen)
        return kept;
    sortSourceChangesByTime(kept);
    const QString& screenFile = *media.screen;
    if (std::any_of(kept.begin(), kept.end(), [&](const CaptureSourceChange& c) { return *c.file == screenFile; }))
        return kept;

    // The synthetic first segment describes the take's main source. Its application and display
    // names are explicitly left empty and the screen file is attached.
    CaptureSourceChange first;
    first.id = newUuid();
    first.t = 0;
    first.kind = source.kind;
    first.displayID = source.displayID;
    first.windowID = source.windowID;
    first.windowTitle = source.title;
    first.pixelWidth = source.pixelWidth;
    first.pixelHeight = source.pixelHeight;
    first.applicationName.reset();
    first.displayName.reset();
    first.file = screenFile;

    std::vector<CaptureSourceChange> timeline{first};
    // Changes at or before 0 are dropped because the synthetic change occupies time 0, and a NaN
    // time fails this test too. Example: screen file a with changes b at 0 and c at 5 gives [a at
    // 0, c at 5].
    std::copy_if(kept.begin(), kept.end(), std::back_inserter(timeline),
                 [](const CaptureSourceChange& change) { return change.t > 0; });
    return timeline;
}

namespace {

// Shared by the Qt-tree and the streamed decoders.
template <class Object>
RecordingProject decodeRecordingProject(const Object& o) {
    // Fields are read in this order because modifiedAt falls back to createdAt, which must already
    // be decoded. A failing decodeRequired call fails the whole project read.
    RecordingProject p;
    p.schemaVersion = json::decode<int>(o, QStringLiteral("schemaVersion"), RecordingProject::kSchemaVersion);
    p.id = json::decodeRequired<QUuid>(o, QStringLiteral("id"));
    p.name = json::decodeRequired<QString>(o, QStringLiteral("name"));
    p.createdAt = json::decodeRequired<QDateTime>(o, QStringLiteral("createdAt"));
    p.modifiedAt = json::decode<QDateTime>(o, QStringLiteral("modifiedAt"), p.createdAt);
    p.status = json::decode<RecordingProject::Status>(o, QStringLiteral("status"), RecordingProject::Status::ready);
    // A missing duration reads as 0, which keeps the project from being openable.
    p.duration = json::decode<double>(o, QStringLiteral("duration"), 0.0);
    p.source = json::decodeRequired<CaptureSourceInfo>(o, QStringLiteral("source"));
    p.camera = json::decode<std::optional<CameraInfo>>(o, QStringLiteral("camera"), std::nullopt);
    p.media = json::decode<MediaFiles>(o, QStringLiteral("media"), MediaFiles{});
    p.edit = json::decode<EditDecisions>(o, QStringLiteral("edit"), EditDecisions{});
    p.chapters = json::decodeLossyList<Chapter>(o, QStringLiteral("chapters"));
    p.zoomMarkers = json::decodeLossyList<ZoomMarker>(o, QStringLiteral("zoomMarkers"));
    p.captions = json::decode<std::optional<CaptionTrack>>(o, QStringLiteral("captions"), std::nullopt);
    p.suggestions = json::decodeLossyList<EditSuggestion>(o, QStringLiteral("suggestions"));
    p.analysis = json::decode<AnalysisState>(o, QStringLiteral("analysis"), AnalysisState{});
    p.retakes = json::decodeLossyList<RetakeMarker>(o, QStringLiteral("retakes"));
    p.teleprompter = json::decode<std::optional<TeleprompterScript>>(o, QStringLiteral("teleprompter"), std::nullopt);
    p.sources = json::decodeLossyList<CaptureSourceChange>(o, QStringLiteral("sources"));
    p.handControlMode = json::decode<HandControlMode>(o, QStringLiteral("handControlMode"), HandControlMode::off);
    return p;
}

}  // namespace

RecordingProject RecordingProject::fromJson(const QJsonValue& value) {
    return decodeRecordingProject(json::requireObject(value, "RecordingProject"));
}

// Same decoder over a streamed object. The Object type only has to accept the same json::decode
// calls.
RecordingProject RecordingProject::fromJson(const json::StreamedValue& value) {
    return decodeRecordingProject(json::StreamedObject(value, "RecordingProject"));
}

// Key names must match the decoder's. schemaVersion is written from the field, so the number read
// from a file is written back unchanged.
QJsonValue RecordingProject::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("schemaVersion"), schemaVersion);
    json::put(o, QStringLiteral("id"), id);
    json::put(o, QStringLiteral("name"), name);
    json::put(o, QStringLiteral("createdAt"), createdAt);
    json::put(o, QStringLiteral("modifiedAt"), modifiedAt);
    json::put(o, QStringLiteral("status"), status);
    json::put(o, QStringLiteral("duration"), duration);
    json::put(o, QStringLiteral("source"), source);
    json::put(o, QStringLiteral("camera"), camera);
    json::put(o, QStringLiteral("media"), media);
    json::put(o, QStringLiteral("edit"), edit);
    json::put(o, QStringLiteral("chapters"), chapters);
    json::put(o, QStringLiteral("zoomMarkers"), zoomMarkers);
    json::put(o, QStringLiteral("captions"), captions);
    json::put(o, QStringLiteral("suggestions"), suggestions);
    json::put(o, QStringLiteral("analysis"), analysis);
    json::put(o, QStringLiteral("retakes"), retakes);
    json::put(o, QStringLiteral("teleprompter"), teleprompter);
    json::put(o, QStringLiteral("sources"), sources);
    json::put(o, QStringLiteral("handControlMode"), handControlMode);
    return o;
}

}  // namespace rendivo
