/*
 * Builds the screen segments of a take: their file names, the options that decide their codec, and
 * a ScreenCaptureService that is not yet started and writes into the project folder. codecOptions
 * is shared by make and encoderCostNeeds, so the costs looked up in advance match the options the
 * segment later runs with.
 */
#include "recording/ScreenSegment.h"

#include "capture/CameraCaptureService.h"
#include "model/MediaName.h"

#include <QDir>

namespace rendivo {

QString ScreenSegment::fileName(int index) {
    // Index 1, or any lower index, gives screen.mov; index 2 gives screen-02.mov and index 12
    // gives screen-12.mov.
    if (index < 2)
        return QStringLiteral("screen.mov");
    return QString::asprintf("screen-%02d.mov", index);
}

ScreenCaptureService::Options ScreenSegment::codecOptions(const ResolvedSource& resolved,
                                                         const std::optional<RecordingConfiguration>& configuration,
                                                         std::optional<QSize> cameraSize) {
    ScreenCaptureService::Options options;
    options.pixelWidth = resolved.change.pixelWidth;
    options.pixelHeight = resolved.change.pixelHeight;
    // The rate is 60 only for fps60 in a present configuration; without a configuration, or with
    // any other rate, it is 30.
    options.frameRate = configuration && configuration->frameRate == CaptureFrameRate::fps60 ? 60 : 30;
    if (configuration) {
        if (configuration->cameraEnabled) {
            // An empty reported size counts as unknown, so a camera reporting 0×0 is costed at
            // 1280×720.
            const QSize size = cameraSize && !cameraSize->isEmpty() ? *cameraSize : kFallbackCameraSize;
            options.otherWork.cameraWidth = size.width();
            options.otherWork.cameraHeight = size.height();
            options.otherWork.cameraFrameRate = CameraCaptureService::kFrameRate;
        }
        // Each enabled audio source counts as one track: microphone and system audio together give
        // 2, neither gives 0.
        options.otherWork.audioTracks = int(configuration->microphoneEnabled) + int(configuration->systemAudioEnabled);
    }
    return options;
}

std::vector<EncoderCostCalibrator::Need> ScreenSegment::encoderCostNeeds(
    const ResolvedSource& resolved, const std::optional<RecordingConfiguration>& configuration,
    std::optional<QSize> cameraSize) {
    return ScreenCaptureService::encoderCostNeeds(codecOptions(resolved, configuration, cameraSize));
}

ScreenSegment ScreenSegment::make(const ResolvedSource& resolved, int index, const QString& folderPath,
                                  const std::optional<RecordingConfiguration>& configuration,
                                  const Environment& environment,
                                  ScreenCaptureService::FailureCallback onStreamFailure) {
    const QString name = fileName(index);
    ScreenCaptureService::Options options = codecOptions(resolved, configuration, environment.cameraSize);
    options.filter = resolved.filter;
    // A name that fails isSafeMediaName is replaced by kUnsafeMediaName in the output path only;
    // change.file below still holds the computed name.
    options.outputPath = QDir(folderPath).filePath(isSafeMediaName(name) ? name : kUnsafeMediaName);
    options.encoderCosts = environment.encoderCosts;

    ScreenSegment segment;
    segment.index = index;
    segment.service = std::make_unique<ScreenCaptureService>(options, environment.clock, environment.screen,
                                                             environment.access, environment.movieWriterFactory);
    // The failure callback is installed before the caller starts the service.
    segment.service->setOnStreamFailure(std::move(onStreamFailure));
    segment.change = resolved.change;
    segment.change.file = name;
    segment.stopped = false;
    return segment;
}

}  // namespace rendivo
