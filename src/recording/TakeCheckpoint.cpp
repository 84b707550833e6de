/*
 * Builds and writes the project record saved while a take records. trackList turns the segments
 * and the present tracks into media file names. record copies the project with those files, the
 * source changes, the duration and the recording status. write encodes the record as a JSON
 * document and passes it, with the package's project file path, to the given writer.
 */
#include "recording/TakeCheckpoint.h"

#include "model/Json.h"

namespace rendivo {

MediaFiles TakeCheckpoint::trackList(const std::vector<ScreenSegment>& segments, const Tracks& tracks) {
    MediaFiles media;
    for (const ScreenSegment& segment : segments) {
        // Segments without a file are skipped. The first named one becomes media.screen and the
        // rest go to screenSegments in list order, for example screen.mov, then screen-02.mov.
        if (!segment.change.file)
            continue;
        if (!media.screen)
            media.screen = segment.change.file;
        else
            media.screenSegments.push_back(*segment.change.file);
    }
    nameTracks(media, tracks);
    return media;
}

void TakeCheckpoint::nameTracks(MediaFiles& media, const Tracks& tracks) {
    // The other tracks get fixed file names, set only for tracks flagged present.
    if (tracks.camera)
        media.camera = QStringLiteral("camera.mov");
    if (tracks.microphone)
        media.microphone = QStringLiteral("microphone.mov");
    if (tracks.systemAudio)
        media.systemAudio = QStringLiteral("systemAudio.mov");
    if (tracks.whiteboard)
        media.whiteboard = QStringLiteral("whiteboard.mov");
}

RecordingProject TakeCheckpoint::record(const RecordingProject& project, MediaFiles media,
                                        const std::vector<CaptureSourceChange>& sources, double duration,
                                        HandControlMode handControls) {
    RecordingProject copy = project;
    copy.media = std::move(media);
    copy.sources = sources;
    copy.status = RecordingProject::Status::recording;
    copy.duration = duration;
    copy.handControlMode = handControls;
    return copy;
}

void TakeCheckpoint::write(const RecordingProject& record, const ProjectPackage& package,
                           const ProjectFileWriter& writer) {
    const QByteArray bytes = json::encodeDocument(record);
    writer(package.projectFilePath(), bytes);
}

}  // namespace rendivo
