/*
 * Builds a playable Composition from one project folder. Each screen segment file is probed and
 * placed on one screen video track so that composition time equals the take's time, with empty
 * ranges filling the gaps between segments. The camera, whiteboard, microphone and system-audio
 * files are then added as whole tracks, and a failure there is only logged. Finally the edit's
 * cuts and the retake cuts are merged through CutTimeline and removed from every track, last cut
 * first. build runs buildBlocking on a pool thread, and canvasPoint is a separate mapping helper.
 */
#include "render/CompositionBuilder.h"

#include "model/CenteredFit.h"
#include "model/LogCategories.h"
#include "model/RendivoError.h"
#include "platform/PoolTask.h"
#include "storage/ProjectPackage.h"

#include <cmath>
#include <memory>

namespace rendivo {

namespace {

using MediaType = TrackProbe::MediaType;

// Wraps ticks already at the movie timescale, so movieTime(300) is half a second.
MediaTime movieTime(std::int64_t ticks) { return MediaTime{ticks, Composition::kTimescale}; }

// Seconds of the take at the movie timescale; none for a damaged (non-finite) time.
std::optional<MediaTime> movieTime(double seconds) {
    // NaN, the infinities and magnitudes beyond 1e12 seconds give none, so callers skip that
    // segment or cut instead of placing it at a meaningless time.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e12)
        return std::nullopt;
    return MediaTime::fromSeconds(seconds, Composition::kTimescale);
}

const char* flag(bool value) { return value ? "true" : "false"; }

// A file's whole track of `type`, added at the track's own start; none when
// the name is unusable, the file is missing or does not load. A failed
// insertion is reported through `logFailure` and leaves no track behind.
template <class LogFailure>
std::optional<std::int32_t> addWholeTrack(const std::optional<QString>& name, const ProjectPackage& package,
                                          Composition& composition, std::int32_t trackID, const TrackProbe& probe,
                                          MediaType type, LogFailure logFailure) {
    // The name is dereferenced below only after mediaExists has accepted it.
    if (!package.mediaExists(name))
        return std::nullopt;
    const QString path = package.mediaURL(*name);
    const auto track = probe.probe(path, type);
    if (!track)
        return std::nullopt;
    // addTrack may hand out another id when `trackID` is taken, so the returned id is the one used
    // and returned from here on.
    const std::int32_t id = composition.addTrack(
        type == MediaType::video ? Composition::MediaKind::video : Composition::MediaKind::audio, trackID);
    try {
        // The whole stream is placed at its own start time, so a file whose first sample is at
        // 0.02 s leaves composition 0…0.02 s reading as empty.
        composition.insertSourceRange(id, path, *track, track->start, track->end(), track->start);
        return id;
    } catch (const Error& error) {
        logFailure(error);
        composition.removeTrack(id);
        return std::nullopt;
    }
}

// The camera and the whiteboard.
std::optional<std::int32_t> addVideoTrack(const std::optional<QString>& name, const ProjectPackage& package,
                                          Composition& composition, std::int32_t trackID, const TrackProbe& probe,
                                          const char* failureMessage) {
    // failureMessage is used as the printf-style format, with the error description as its one
    // argument.
    return addWholeTrack(name, package, composition, trackID, probe, MediaType::video, [&](const Error& error) {
        qCWarning(log::playback, failureMessage, qUtf8Printable(error.errorDescription()));
    });
}

}  // namespace

BuiltComposition CompositionBuilder::buildBlocking(const RecordingProject& project, const QString& folder,
                                                   const TrackProbe& probe) {
    const ProjectPackage package(folder);
    // The screen file must be named, safe and present.
    if (!project.media.screen)
        throw RendivoError::mediaMissing(QStringLiteral("screen.mov"));
    const QString screenName = *project.media.screen;
    if (!package.mediaExists(screenName))
        throw RendivoError::mediaMissing(screenName);

    auto composition = std::make_shared<Composition>();
    // The returned id, not kScreenTrackID itself, is what every later step and `built` use.
    const std::int32_t screenID =
        composition->addTrack(Composition::MediaKind::video, BuiltComposition::kScreenTrackID);

    // The segments, stitched so that composition time is the take's time.
    const std::vector<CaptureSourceChange> segments = project.sourceTimeline();
    // Starts from the project's recorded pixel size and is replaced only when segment 0 probes; a
    // first segment that fails keeps this value.
    QSizeF naturalSize(project.source.pixelWidth, project.source.pixelHeight);
    // Set once any segment lands on the track; both the gap filling and the final mediaMissing
    // check depend on it.
    bool inserted = false;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const CaptureSourceChange& segment = segments[i];
        // A skipped segment adds nothing; the next usable one fills the hole with an empty range.
        if (!segment.file || segment.file->isEmpty() || !package.mediaExists(segment.file))
            continue;
        const QString path = package.mediaURL(*segment.file);
        const auto track = probe.probe(path, MediaType::video);
        if (!track)
            continue;
        if (i == 0)
            naturalSize = QSizeF(track->naturalSize);
        const MediaTime trackStart = track->start.convertedTo(Composition::kTimescale);
        const MediaTime trackEnd = track->end().convertedTo(Composition::kTimescale);
        // The first segment begins at its file's own start, and later ones at their switch time,
        // e.g. t = 12.5 s gives 7500 ticks.
        const std::optional<MediaTime> segmentStart = i == 0 ? trackStart : movieTime(segment.t);
        if (!segmentStart)
            continue;
        MediaTime start = std::max(*segmentStart, trackStart);
        // The end is the next segment's switch time, capped at this file's end. For example, a
        // file ending at 7560 with the next switch at 7500 gives 7500; an unusable next time falls
        // back to the file end.
        std::optional<MediaTime> end = i + 1 < segments.size() ? movieTime(segments[i + 1].t) : trackEnd;
        end = std::min(end.value_or(trackEnd), trackEnd);
        // Overlapping material is dropped from the later segment.
        const auto range = composition->timeRange(screenID);
        // When earlier material already reaches past this start, the start moves to its end, e.g.
        // 7480 becomes 7500.
        if (range && range->end.value > 0 && start < range->end)
            start = range->end;
        if (*end <= start)
            continue;
        // A gap after earlier material becomes an empty range, so later material stays at take
        // time. For example, an end of 7500 and a start of 7800 give 300 empty ticks.
        if (range && inserted && start > range->end)
            composition->insertEmptyRange(screenID, range->end, movieTime(start.value - range->end.value));
        try {
            // Source time and composition time are the same value, which is what keeps composition
            // time equal to the take's time.
            composition->insertSourceRange(screenID, path, *track, start, *end, start);
            inserted = true;
        } catch (const Error& error) {
            // A failed segment is only logged; the loop goes on, and its span stays empty or is
            // bridged by the next segment's gap.
            qCWarning(log::playback, "Segment %s could not be added: %s", qUtf8Printable(*segment.file),
                      qUtf8Printable(error.errorDescription()));
        }
    }
    if (!inserted)
        throw RendivoError::mediaMissing(screenName);

    BuiltComposition built;
    built.screenTrackID = screenID;
    built.screenNaturalSize = naturalSize;
    // The other tracks; none of them can fail the build.
    built.cameraTrackID = addVideoTrack(project.media.camera, package, *composition, BuiltComposition::kCameraTrackID,
                                        probe, "Camera track could not be added: %s");
    built.whiteboardTrackID =
        addVideoTrack(project.media.whiteboard, package, *composition, BuiltComposition::kWhiteboardTrackID, probe,
                      "Whiteboard track could not be added: %s");
    // Uses the public addAudioTrack, which builds its own ProjectPackage from `folder`.
    built.microphoneTrackID =
        addAudioTrack(project.media.microphone, folder, *composition, BuiltComposition::kMicrophoneTrackID, probe);
    built.systemAudioTrackID =
        addAudioTrack(project.media.systemAudio, folder, *composition, BuiltComposition::kSystemAudioTrackID, probe);

    // The cuts: the edit's, then the retake decisions'.
    const MediaTime fullLength = composition->duration();
    // The edit's cuts come first and the retake cuts are appended; CutTimeline receives the
    // combined list over the project duration.
    std::vector<TimelineCut> cuts = project.edit.cuts;
    const std::vector<TimelineCut> retakeCuts = RetakeMarker::retakeCuts(project.retakes, project.chapters,
                                                                          project.duration);
    cuts.insert(cuts.end(), retakeCuts.begin(), retakeCuts.end());
    const CutTimeline normalized(std::move(cuts), project.duration);
    // The timeline is rebuilt over the longer of the composition's length and the project
    // duration, so cuts past the project's end are kept.
    built.timeline = CutTimeline(normalized.cuts(), std::max(fullLength.seconds(), project.duration));

    // Last cut first, so that the earlier cuts' positions stay valid.
    const auto& finalCuts = built.timeline.cuts();
    for (auto it = finalCuts.rbegin(); it != finalCuts.rend(); ++it) {
        const auto start = movieTime(it->start);
        const auto end = movieTime(it->end);
        if (!start || !end)
            continue;
        // Cuts are clamped to the length before any removal. For example, with 36000 ticks a cut
        // from 59 to 62 s removes 35400…36000, while a cut starting at or past the end removes
        // nothing.
        const MediaTime removedEnd = std::min(*end, fullLength);
        if (removedEnd.value - start->value > 0)
            composition->removeTimeRange(*start, movieTime(removedEnd.value - start->value));
    }

    // Measured after the cuts, so it is the edited length.
    built.duration = composition->duration().seconds();
    built.composition = std::move(composition);
    qCInfo(log::playback, "Composition built: %fs (%ld cuts) camera=%s mic=%s system=%s", built.duration,
           static_cast<long>(finalCuts.size()), flag(built.cameraTrackID.has_value()),
           flag(built.microphoneTrackID.has_value()), flag(built.systemAudioTrackID.has_value()));
    return built;
}

QCoro::Task<BuiltComposition> CompositionBuilder::build(const RecordingProject& project, const QString& folder,
                                                        const TrackProbe& probe) {
    // The project and folder are copied before the first suspension.
    auto building = runOnPool("composition build",
                              [project, folder, &probe] { return buildBlocking(project, folder, probe); });
    co_return co_await building;
}

std::optional<std::int32_t> CompositionBuilder::addAudioTrack(const std::optional<QString>& name,
                                                              const QString& folder, Composition& composition,
                                                              std::int32_t trackID, const TrackProbe& probe) {
    // The temporary ProjectPackage lives for the whole call, since addWholeTrack takes it by const
    // reference.
    return addWholeTrack(name, ProjectPackage(folder), composition, trackID, probe, MediaType::audio,
                         [&](const Error& error) {
                             // *name is only reached here after mediaExists accepted the name
                             // inside addWholeTrack.
                             qCWarning(log::playback, "Audio track %s could not be added: %s", qUtf8Printable(*name),
                                       qUtf8Printable(error.errorDescription()));
                         });
}

QPointF CompositionBuilder::canvasPoint(const std::vector<CaptureSourceChange>& sources, QPointF point, double time,
                                        QSizeF canvasSize) {
    // With no active source, or a source of zero width, the point comes back unchanged.
    const auto active = CaptureSourceChange::active(sources, time);
    if (!active || active->pixelWidth <= 0)
        return point;
    const QRectF fitted = aspectFitRect(QSizeF(active->pixelWidth, active->pixelHeight), canvasSize);
    if (!(canvasSize.width() > 0) || !(canvasSize.height() > 0))
        return point;
    // Example: a 1000×500 source centred in a 1000×1000 canvas fits to (0, 250, 1000, 500), so
    // point (0, 0) maps to (0, 0.25) and point (0.5, 0.5) to (0.5, 0.5).
    return QPointF((fitted.x() + fitted.width() * point.x()) / canvasSize.width(),
                   (fitted.y() + fitted.height() * point.y()) / canvasSize.height());
}

}  // namespace rendivo
