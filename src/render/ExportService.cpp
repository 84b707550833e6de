/*
 * Exports a recording project to a movie file. Each export runs on the service's serial queue: it
 * checks the trimmed range, builds the composition, the video composition, the encoder and the
 * audio mix plan, then writes into a hidden temporary file beside the destination. The compositor
 * draws frames a few ahead of the encoder while mixed sound is written in step with them, and the
 * file is then renamed onto the destination. A shared cancel flag is checked between steps and
 * before each frame, and failures go through fail, which records them and rethrows them wrapped as
 * an export failure.
 */
#include "render/ExportService.h"

#include "analysis/AudioWaveformLoader.h"
#include "model/ErrorLog.h"
#include "model/LogCategories.h"
#include "model/RendivoError.h"
#include "platform/FfmpegAudioFileReader.h"
#include "platform/FfmpegExportEncoder.h"
#include "platform/FfmpegTrackProbe.h"
#include "platform/FfmpegVideoTrackDecoder.h"
#include "platform/SerialQueue.h"
#include "render/AudioMixPlan.h"
#include "render/AudioMixer.h"
#include "render/CompositionBuilder.h"
#include "render/CompositionFrameReader.h"
#include "render/ExportSummary.h"
#include "render/TutorialCompositor.h"
#include "render/VideoComposition.h"
#include "render/VideoCompositionRequest.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QUuid>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <future>
#include <map>
#include <variant>

namespace rendivo {

namespace {

// The longest file name, in bytes, that temporaryPath builds; the stem is shortened so that the
// dot, the stem and the suffix fit.
constexpr int kMaxNameBytes = 255;
// Frames the compositor draws ahead of the encoder; each holds one picture.
constexpr std::ptrdiff_t kExportFramesAhead = 3;

// One frame of the export: its sources decoded on the compositor's thread,
// the drawn picture handed back through a promise. A source that fails to
// decode fails the frame (the compositor itself would draw on without it).
class ExportFrameRequest final : public VideoCompositionRequest {
public:
    // Every request of one export shares the same render context, reader and instruction, and only
    // its time differs.
    ExportFrameRequest(MediaTime time, std::shared_ptr<const VideoCompositionInstruction> instruction,
                       std::shared_ptr<ImageRenderContext> buffers, std::shared_ptr<CompositionFrameReader> reader)
        : m_time(time), m_instruction(std::move(instruction)), m_buffers(std::move(buffers)),
          m_reader(std::move(reader)) {}

    using Picture = std::variant<QImage, Yuv420Frame>;
    // A std::promise gives out one future, so request calls this once, before the compositor gets
    // the request.
    std::future<Picture> result() { return m_promise.get_future(); }

    MediaTime compositionTime() const override { return m_time; }
    std::shared_ptr<const VideoCompositionInstruction> instruction() const override { return m_instruction; }
    VideoRenderContext& renderContext() override { return *m_buffers; }
    // The image is kept in m_frames, so the returned pointer stays valid while the request lives;
    // reading the same track again replaces that image.
    const QImage* sourceFrame(std::int32_t trackID) override {
        return kept(trackID, [&] { return m_reader->frame(trackID, m_time); });
    }
    const QImage* fittedSourceFrame(std::int32_t trackID, QSize bounds) override {
        return kept(trackID, [&] { return m_reader->fittedFrame(trackID, m_time, bounds); });
    }
    // Only one planar frame is kept, so each call overwrites the frame a previous call pointed to.
    const Yuv420Frame* fittedPlanarSourceFrame(std::int32_t trackID, QSize bounds) override {
        try {
            m_planar = m_reader->fittedPlanarFrame(trackID, m_time, bounds);
        } catch (...) {
            // Only the first failure is kept; later ones are dropped, and the compositor goes on
            // drawing with a null source.
            if (!m_failure)
                m_failure = std::current_exception();
            return nullptr;
        }
        return m_planar ? &*m_planar : nullptr;
    }
    void finish(QImage composed) override { settle(Picture(std::move(composed))); }
    void finish(Yuv420Frame composed) override { settle(Picture(std::move(composed))); }
    // The enum's value becomes the error code, so noOutputBuffer gives code 1.
    void finish(CompositorError error) override {
        m_promise.set_exception(std::make_exception_ptr(
            Error(QStringLiteral("Compositor"), int(error), QStringLiteral("A frame could not be drawn."))));
    }

private:
    // A source failure recorded while drawing wins over the drawn picture, so a frame with a
    // source left out is never encoded.
    void settle(Picture composed) {
        if (m_failure)
            m_promise.set_exception(m_failure);
        else
            m_promise.set_value(std::move(composed));
    }

    template <typename Read>
    const QImage* kept(std::int32_t trackID, Read read) {
        try {
            // operator[] inserts or reuses the track's entry, and a map element's address does not
            // change while other tracks are added.
            return &(m_frames[trackID] = read());
        } catch (...) {
            if (!m_failure)
                m_failure = std::current_exception();
            return nullptr;
        }
    }

    MediaTime m_time;
    std::shared_ptr<const VideoCompositionInstruction> m_instruction;
    std::shared_ptr<ImageRenderContext> m_buffers;
    std::shared_ptr<CompositionFrameReader> m_reader;
    std::map<std::int32_t, QImage> m_frames;
    std::optional<Yuv420Frame> m_planar;
    std::exception_ptr m_failure;
    std::promise<Picture> m_promise;
};

// Seconds on the steady clock; only differences are used, to space out progress reports.
double hostClock() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Removes the temporary file on every way out unless it was moved away.
struct TemporaryFileGuard {
    QString path;
    ~TemporaryFileGuard() {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

// Always throws, wrapping the error as an export failure; logged is false only for the final move,
// which is recorded in the error log without a critical log line.
[[noreturn]] void fail(const std::exception& error, const char* context, bool logged = true) {
    if (logged)
        qCCritical(log::exporting).noquote() << "Export failed: " + errorInfo(error).description;
    ErrorLog::shared().record(error, QString::fromLatin1(context));
    throw RendivoError::exportFailed(error);
}

}  // namespace

// The job holds its own copies of the inputs, so the queued work does not rely on the caller's
// references after the coroutine suspends.
struct ExportService::Job {
    RecordingProject project;
    RecordingEvents events;
    ProjectPackage package;
    QString destination;
    std::function<void(double)> progress;
    // The same flag as m_cancelToken while this is the latest export, so cancel() reaches it.
    std::shared_ptr<std::atomic<bool>> cancelled;

    bool isCancelled() const { return cancelled->load(); }
};

ExportService::Dependencies ExportService::defaultDependencies() {
    Dependencies deps;
    deps.encoders = FfmpegExportEncoder::factory();
    deps.decoders = FfmpegVideoTrackDecoder::factory();
    deps.audioReader = std::make_shared<FfmpegAudioFileReader>();
    deps.probe = &processTrackProbe();
    deps.clock = hostClock;
    return deps;
}

ExportService::ExportService(Dependencies dependencies)
    : m_deps(std::move(dependencies)), m_queue(std::make_unique<SerialQueue>(QString::fromLatin1(kQueueLabel))) {
    // Missing clock or probe fall back to the defaults, so run can call both without checks.
    if (!m_deps.clock)
        m_deps.clock = hostClock;
    if (!m_deps.probe)
        m_deps.probe = &processTrackProbe();
}

// Exports still queued end at once as cancelled and the running one at its
// next frame; the queue's destructor then waits for them, so no job touches
// the service after it is gone.
ExportService::~ExportService() {
    // The closing flag is set first, so a job that begins after cancel() still marks itself
    // cancelled in run; resetting the queue then waits for it.
    m_closing.store(true);
    cancel();
    m_queue.reset();
}

// Example: for "/a/Take.mp4" with tag "1A2B3C4D" the suffix ".partial-1A2B3C4D.mp4" is 21 bytes,
// so room is 255 − 1 − 21 = 233 and the result is "/a/.Take.partial-1A2B3C4D.mp4".
QString ExportService::temporaryPath(const QString& destination, const QString& tag) {
    const QFileInfo info(destination);
    QString stem = info.completeBaseName();
    const QString suffix = QStringLiteral(".partial-") + tag + QStringLiteral(".mp4");
    const int room = kMaxNameBytes - 1 - static_cast<int>(suffix.toUtf8().size());
    while (!stem.isEmpty() && stem.toUtf8().size() > room) {
        stem.chop(1);
        // Chopping removes UTF-16 units, so a high surrogate left at the end is removed too, and
        // no half pair is left to encode.
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return info.dir().filePath(QLatin1Char('.') + stem + suffix);
}

std::optional<QString> ExportService::safetyTrimLine(double safetyTrimDB, std::optional<double> predictedPeakDB) {
    // Written as !(x < 0), a trim of zero, a positive trim or NaN all give no line.
    if (!(safetyTrimDB < 0))
        return std::nullopt;
    // QString::asprintf ignores the locale: a full stop under any language.
    return QString::asprintf("Audio safety trim %s dB (predicted peak %s dBFS)",
                             qUtf8Printable(QString::asprintf("%.1f", safetyTrimDB)),
                             qUtf8Printable(QString::asprintf("%.1f", predictedPeakDB.value_or(0))));
}

QCoro::Task<void> ExportService::exportProject(const RecordingProject& project, const RecordingEvents& events,
                                               const ProjectPackage& package, const QString& destination,
                                               std::function<void(double)> progress) {
    auto token = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard lock(m_cancelMutex);
        // This export's flag replaces the earlier one, so cancel() reaches only the most recent
        // export.
        m_cancelToken = token;
    }
    auto job = std::make_shared<Job>(Job{project, events, package, destination, std::move(progress), token});
    // The export runs on the service's own queue and holds no thread of a
    // shared pool while it waits there or runs.
    struct Outcome {
        std::exception_ptr error;
    };
    // The exception crosses from the queue's thread to the coroutine inside Outcome; the coroutine
    // resumes once finish() is called and rethrows it there.
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> finished = promise->future();
    promise->start();
    // Capturing this relies on the destructor waiting on the queue before the service goes away.
    m_queue->async([this, job, promise] {
        Outcome outcome;
        try {
            run(*job);
        } catch (...) {
            outcome.error = std::current_exception();
        }
        promise->addResult(std::move(outcome));
        promise->finish();
    });
    const Outcome outcome = co_await finished;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
}

void ExportService::cancel() {
    std::lock_guard lock(m_cancelMutex);
    if (m_cancelToken)
        m_cancelToken->store(true);
}

void ExportService::run(Job& job) {
    // A job that reaches the queue after the destructor began ends as cancelled before any work.
    if (m_closing.load())
        job.cancelled->store(true);
    if (job.isCancelled())
        throw RendivoError::exportCancelled();
    // 1. The summary; an empty range ends here, before anything is built.
    const ExportSummary summary = exportSummary(job.project);
    if (summary.isEmpty())
        fail(Error(QStringLiteral("Export"), 0, QStringLiteral("Nothing to export: the trimmed range is empty.")),
             "export");

    // 2–3. The composition; its failure passes on unchanged.
    const BuiltComposition built =
        CompositionBuilder::buildBlocking(job.project, job.package.directory(), *m_deps.probe);
    if (job.isCancelled())
        throw RendivoError::exportCancelled();

    // 4. The pictures at the export's size and rate.
    const std::optional<LiveAnnotationDocument> annotations = job.package.loadAnnotations();
    const VideoComposition composition =
        videoComposition(built, job.project, job.events, summary.fps, summary.burnCaptions, annotations,
                         summary.renderSize.width(), summary.renderSize.height());

    // 5. The encoder; none for the codec fails without an underlying error.
    std::unique_ptr<ExportEncoder> encoder = m_deps.encoders ? m_deps.encoders(summary.codec) : nullptr;
    // A missing factory and a factory with nothing for the codec both fail here.
    if (!encoder)
        throw RendivoError::exportFailed();

    // 6–7. The sound, mixed as planned for an export (no solo).
    const AudioWaveformLoader loader(m_deps.audioReader);
    const AudioMixPlan plan = AudioMixPlan::buildBlocking(job.project, job.package, built, loader);
    const std::optional<AudioMix> mix = AudioMixPlan::makeAudioMix(plan, built);
    if (const std::optional<QString> line = safetyTrimLine(plan.safetyTrimDB, plan.predictedPeakDB))
        qCInfo(log::exporting).noquote() << *line;

    // 9. A cancel during the build and the plan.
    if (job.isCancelled())
        throw RendivoError::exportCancelled();

    // 10. The destination's folder; its failure passes on as it is.
    const QFileInfo target(job.destination);
    std::error_code madeError;
    std::filesystem::create_directories(std::filesystem::path(target.absolutePath().toStdString()), madeError);
    // Turned into a FileError directly, not through fail, so it is neither logged nor recorded
    // here.
    if (madeError)
        throw FileError(madeError.value(), QString::fromStdString(madeError.message()));

    // 11–12. The hidden temporary file.
    const QString tag = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper();
    TemporaryFileGuard temporary{temporaryPath(target.absoluteFilePath(), tag)};
    // Clears any leftover file at that path before the encoder opens it.
    QFile::remove(temporary.path);
    const int width = static_cast<int>(summary.renderSize.width());
    const int height = static_cast<int>(summary.renderSize.height());
    qCInfo(log::exporting).noquote() << QString::asprintf(
        "Export started → %s %ldx%ld@%ld %s", qUtf8Printable(job.destination), long(width), long(height),
        long(summary.fps), summary.codec == ExportCodec::hevc ? "hevc" : "h264");

    // 13–14. The frames and the sound over the range, rebased to 0.
    try {
        // Without either audio track there is no mixer, and writeAudioUntil writes nothing.
        const bool hasAudio = built.microphoneTrackID || built.systemAudioTrackID;
        encoder->open(temporary.path, ExportEncoderSettings{summary.codec, width, height, summary.fps, hasAudio});

        TutorialCompositor compositor;
        auto reader =
            std::make_shared<CompositionFrameReader>(built.composition, m_deps.decoders, DecodeFailures::raise);
        // Frames are composed in the encoder's own format where it takes it.
        auto buffers = std::make_shared<ImageRenderContext>(
            QSize(width, height), kExportFramesAhead + 2,
            encoder->takesPlanarFrames() ? ImageRenderContext::Planar::yes : ImageRenderContext::Planar::no);
        std::shared_ptr<const VideoCompositionInstruction> instruction =
            composition.instructions.empty() ? nullptr : composition.instructions.front();
        std::optional<AudioMixer> mixer;
        if (hasAudio)
            mixer.emplace(built.composition, mix, *m_deps.audioReader, DecodeFailures::raise);

        const double range = summary.outputEnd - summary.outputStart;
        // The 1e-6 slack keeps rounding error from adding a frame: 2.0 s at 30 fps gives 60
        // frames, 2.01 s gives ceil(60.3) = 61.
        const auto frameCount = static_cast<std::int64_t>(std::ceil(range * summary.fps - 1e-6));
        const auto audioStart = static_cast<std::int64_t>(std::llround(summary.outputStart * AudioMixer::kSampleRate));
        const auto audioTotal = static_cast<std::int64_t>(std::llround(range * AudioMixer::kSampleRate));
        std::int64_t audioWritten = 0;
        // Frame times are clamped just inside the built duration but never below the range's
        // start.
        const double last = std::max(summary.outputStart, built.duration - 1e-6);
        // The sound keeps pace with the frames, in blocks of at most 0.1 s.
        auto writeAudioUntil = [&](std::int64_t until) {
            while (mixer && audioWritten < until) {
                const int count = static_cast<int>(std::min<std::int64_t>(until - audioWritten, 4800));
                const std::vector<float> samples = mixer->mix(audioStart + audioWritten, count);
                encoder->writeAudio(samples.data(), count);
                audioWritten += count;
            }
        };

        // A few frames are drawn ahead while the encoder works: the
        // compositor's frames differ in cost (a zoom, a camera bubble), and
        // with a single frame ahead the encoder's threads would wait out
        // every costly one.
        auto request = [&](std::int64_t index) {
            // Example: a start of 1.5 s at 30 fps puts frame 3 at 1.6 s, unless that passes last.
            const double time = std::min(summary.outputStart + double(index) / summary.fps, last);
            auto frame = std::make_shared<ExportFrameRequest>(MediaTime::fromSeconds(time), instruction, buffers,
                                                              reader);
            std::future<ExportFrameRequest::Picture> drawn = frame->result();
            compositor.startRequest(std::move(frame));
            return drawn;
        };
        std::deque<std::future<ExportFrameRequest::Picture>> pending;
        std::int64_t requested = 0;
        const auto requestAhead = [&] {
            // Keeps at most kExportFramesAhead futures pending and requests no frame past
            // frameCount.
            while (requested < frameCount && std::ssize(pending) < kExportFramesAhead)
                pending.push_back(request(requested++));
        };
        requestAhead();
        double lastReport = -1;
        for (std::int64_t index = 0; index < frameCount; ++index) {
            if (job.isCancelled())
                throw RendivoError::exportCancelled();
            // get() waits until the compositor has drawn this frame and rethrows a decode or
            // compositor failure into the handlers below.
            const ExportFrameRequest::Picture picture = pending.front().get();
            pending.pop_front();
            // The next frame is requested before encoding, so the compositor draws while the
            // encoder works.
            requestAhead();
            if (const auto* planar = std::get_if<Yuv420Frame>(&picture))
                encoder->writePlanarVideo(*planar, index);
            else
                encoder->writeVideo(std::get<QImage>(picture), index);
            // Sound is written up to the end of this frame; at 30 fps, frame 0 brings it to one
            // thirtieth of a second's samples, and it never goes past audioTotal.
            writeAudioUntil(std::min(audioTotal, (index + 1) * AudioMixer::kSampleRate / summary.fps));
            const double now = m_deps.clock();
            // The first frame always reports; later reports wait kProgressInterval on the injected
            // clock.
            if (job.progress && (lastReport < 0 || now - lastReport >= kProgressInterval)) {
                lastReport = now;
                job.progress(std::min(1.0, double(index + 1) / double(frameCount)));
            }
        }
        // Writes the sound that remains after the last frame, up to the exact length of the range.
        writeAudioUntil(audioTotal);
        encoder->finish();
        // The encoder is destroyed before the file is moved.
        encoder.reset();
    } catch (const RendivoError& error) {
        // Once a cancel has been requested, any failure is reported as a cancel instead.
        if (error.errorCase() == RendivoError::Case::exportCancelled)
            throw;
        if (job.isCancelled())
            throw RendivoError::exportCancelled();
        encoder.reset();
        fail(error, "export");
    } catch (const std::exception& error) {
        encoder.reset();
        if (job.isCancelled())
            throw RendivoError::exportCancelled();
        fail(error, "export");
    }

    // 15. Onto the destination: rename(2) replaces an earlier file at once.
    if (job.isCancelled())
        throw RendivoError::exportCancelled();
    // Captures errno at once, before other calls can change it.
    if (std::rename(QFile::encodeName(temporary.path).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        const int code = errno;
        fail(FileError(code, QString::fromLocal8Bit(std::strerror(code))), "export move", false);
    }
    // Clearing the path keeps the guard from removing the file that was just moved.
    temporary.path.clear();
    if (job.progress)
        job.progress(1.0);
    qCInfo(log::exporting).noquote() << "Export finished → " + target.fileName();
}

}  // namespace rendivo
