#pragma once

// Renders the edited take of one project into a single MPEG-4 movie: builds
// the composition with the cuts removed, draws every frame of the trimmed
// range through the compositor at the export size and rate, mixes the sound
// with the export's audio mix, encodes both into a hidden temporary file next
// to the destination and finally renames it onto the destination, so that an
// earlier file there is replaced only by a complete one.
//
// The editor owns one service per open project and awaits `exportProject`
// on the GUI thread; the work runs on the service's own queue
// ("com.rendivo.export"), the compositor's thread and the encoder. `cancel`
// may be called from any thread while an export runs. Destroying the
// service cancels its exports and waits for the one running to stop.

#include "model/RecordingEvents.h"
#include "model/RecordingProject.h"
#include "platform/AudioFileReader.h"
#include "platform/ExportEncoder.h"
#include "platform/TrackProbe.h"
#include "platform/VideoTrackDecoder.h"
#include "storage/ProjectPackage.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace rendivo {

class SerialQueue;

class ExportService {
public:
    static constexpr const char* kQueueLabel = "com.rendivo.export";
    static constexpr double kProgressInterval = 0.2;  // seconds between progress reports

    struct Dependencies {
        ExportEncoderFactory encoders;
        VideoTrackDecoderFactory decoders;
        std::shared_ptr<const AudioFileReader> audioReader;
        const TrackProbe* probe = nullptr;
        // Seconds on a monotonic clock; spaces the progress reports.
        std::function<double()> clock;
    };
    static Dependencies defaultDependencies();

    explicit ExportService(Dependencies dependencies = defaultDependencies());
    ~ExportService();

    ExportService(const ExportService&) = delete;
    ExportService& operator=(const ExportService&) = delete;

    // Fails with RendivoError exportCancelled after a cancel, exportFailed
    // (with or without an underlying error), the composition build's error
    // unchanged, or a FileError when the destination folder cannot be made.
    // `progress` (0…1) is called on the export's threads, never on the GUI
    // thread. The arguments are copied before the first suspension.
    QCoro::Task<void> exportProject(const RecordingProject& project, const RecordingEvents& events,
                                    const ProjectPackage& package, const QString& destination,
                                    std::function<void(double)> progress);

    // Cancels the export last started: it notices before its next frame or
    // step (or before it begins, when it still waits for its thread) and
    // fails with exportCancelled. Each export has a token of its own, made
    // before its job is queued, so no later step can clear a cancel.
    void cancel();

    // The hidden temporary file beside `destination`: "." + stem + ".partial-"
    // + `tag` + ".mp4", the stem shortened at a character boundary when the
    // name would pass 255 bytes.
    static QString temporaryPath(const QString& destination, const QString& tag);

    // The log line of a negative safety trim, numbers "%.1f"; none for 0.
    static std::optional<QString> safetyTrimLine(double safetyTrimDB, std::optional<double> predictedPeakDB);

private:
    struct Job;
    void run(Job& job);

    Dependencies m_deps;
    std::mutex m_cancelMutex;
    std::shared_ptr<std::atomic<bool>> m_cancelToken;  // the last export's
    std::atomic<bool> m_closing{false};                // the destructor cancels every export
    std::unique_ptr<SerialQueue> m_queue;
};

}  // namespace rendivo
