#include "recording/ScreenSegment.h"

#include "capture/CameraCaptureService.h"
#include "model/MediaName.h"

#include <QDir>

namespace rendivo {

QString ScreenSegment::fileName(int index) {
    if (index < 2)
        return QStringLiteral("screen.mov");
    return QString::asprintf("screen-%02d.mov", index);
}

ScreenSegment ScreenSegment::make(const ResolvedSource& resolved, int index, const QString& folderPath,
                                  const std::optional<RecordingConfiguration>& configuration,
                                  const Environment& environment,
                                  ScreenCaptureService::FailureCallback onStreamFailure) {
    const int frameRate = configuration && configuration->frameRate == CaptureFrameRate::fps60 ? 60 : 30;
    const QString name = fileName(index);
    const QString path = QDir(folderPath).filePath(isSafeMediaName(name) ? name : kUnsafeMediaName);

    ScreenCaptureService::Options options;
    options.filter = resolved.filter;
    options.pixelWidth = resolved.change.pixelWidth;
    options.pixelHeight = resolved.change.pixelHeight;
    options.frameRate = frameRate;
    options.outputPath = path;
    options.encoderCosts = environment.encoderCosts;
    if (configuration) {
        if (configuration->cameraEnabled) {
            // The size most cameras give at the rate the camera track records.
            options.otherWork.cameraWidth = 1280;
            options.otherWork.cameraHeight = 720;
            options.otherWork.cameraFrameRate = CameraCaptureService::kFrameRate;
        }
        options.otherWork.audioTracks = int(configuration->microphoneEnabled) + int(configuration->systemAudioEnabled);
    }

    ScreenSegment segment;
    segment.index = index;
    segment.service = std::make_unique<ScreenCaptureService>(options, environment.clock, environment.screen,
                                                             environment.access, environment.movieWriterFactory);
    segment.service->setOnStreamFailure(std::move(onStreamFailure));
    segment.change = resolved.change;
    segment.change.file = name;
    segment.stopped = false;
    return segment;
}

}  // namespace rendivo
