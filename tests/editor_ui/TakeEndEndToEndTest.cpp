// A whole take on the synthetic devices with the FFmpeg writers whose
// screen track is slow to finish, opened in the editor and exported: where
// the take, its tracks and its movie end.

#include "recording/RealClockTake.h"

#include "editor/EditorModel.h"
#include "platform/FfmpegMovieWriter.h"
#include "platform/FfmpegVideoTrackDecoder.h"
#include "platform/ManualTimeSource.h"
#include "render/ExportService.h"
#include "render/FakeMediaPlayer.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <chrono>

using namespace rendivo;
using rendivo::test::RealClockTake;

namespace {

// A movie writer whose finish first waits for `beforeFinish`, as a screen
// encoder that takes long to drain on a busy machine.
class SlowToFinishWriter final : public MovieWriter {
public:
    SlowToFinishWriter(std::unique_ptr<MovieWriter> inner, std::function<void()> beforeFinish)
        : m_inner(std::move(inner)), m_beforeFinish(std::move(beforeFinish)) {}

    bool addTrack(const TrackSettings& settings) override { return m_inner->addTrack(settings); }
    bool startWriting() override { return m_inner->startWriting(); }
    bool isReadyForMoreInput() const override { return m_inner->isReadyForMoreInput(); }
    bool append(const MediaSample& sample) override { return m_inner->append(sample); }
    bool finish() override {
        m_beforeFinish();
        return m_inner->finish();
    }
    void cancel() override { m_inner->cancel(); }
    Status status() const override { return m_inner->status(); }
    std::optional<ErrorInfo> error() const override { return m_inner->error(); }

private:
    std::unique_ptr<MovieWriter> m_inner;
    std::function<void()> m_beforeFinish;
};

// The mean green level of a BGRA picture: the synthetic screen's ramp is
// about 127, a black picture with the cursor on it near 0.
double meanGreen(const VideoFrame& frame) {
    double sum = 0;
    for (int y = 0; y < frame.height; ++y) {
        const std::uint8_t* row = frame.planes[0].data + std::size_t(y) * frame.planes[0].stride;
        for (int x = 0; x < frame.width; ++x)
            sum += row[x * 4 + 1];
    }
    return frame.width * frame.height > 0 ? sum / (double(frame.width) * frame.height) : 0;
}

}  // namespace

// The screen is stopped first; its writer's finish waits until the
// microphone has delivered a second of sound after the stop. The take still
// lasts until its stop, the editor keeps that duration, and the export's
// last frame is the screen's picture, not black after it.
TEST(TakeEndEndToEnd, ASlowScreenStopLeavesNoBlackEndInTheExport) {
    constexpr int kBlocksAfterStop = 100;  // 10 ms blocks: 1 s
    std::atomic<int> deliveredAtStop{-1};
    std::shared_ptr<FakeAudioSource>* microphone = nullptr;
    std::atomic<bool> waited{false};
    const MovieWriterFactory ffmpeg = FfmpegMovieWriter::factory();
    MovieWriterFactory writers = [&](const QString& path, const MovieWriter::Options& options)
        -> std::unique_ptr<MovieWriter> {
        auto real = ffmpeg(path, options);
        if (QFileInfo(path).fileName() != QStringLiteral("screen.mov"))
            return real;
        return std::make_unique<SlowToFinishWriter>(std::move(real), [&] {
            // Counted, not timed: the 60 s only keep a broken take from hanging.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (std::chrono::steady_clock::now() < giveUp &&
                   (*microphone)->blocksDelivered() < deliveredAtStop + kBlocksAfterStop)
                QThread::msleep(5);
            waited = (*microphone)->blocksDelivered() >= deliveredAtStop + kBlocksAfterStop;
        });
    };
    RealClockTake take(QSizeF(640, 360), false, {}, nullptr, writers);
    microphone = &take.microphone;
    RecordingCoordinator& coordinator = take.coordinator;
    std::optional<ProjectStore::Entry> finished;
    coordinator.setOnFinished([&](const ProjectStore::Entry& entry) { finished = entry; });

    RecordingConfiguration configuration = RealClockTake::configuration();
    configuration.cameraEnabled = false;
    QCoro::Task<> starting = coordinator.startRecording(configuration);
    ASSERT_TRUE(take.pumpUntil([&] { return coordinator.state().is(RecordingState::Case::recording); }));
    take.run(std::chrono::seconds(3));
    ASSERT_TRUE(take.microphone);
    deliveredAtStop = take.microphone->blocksDelivered();
    const double clockAtStop = take.clockNow();
    QCoro::Task<> stopping = coordinator.stop();
    ASSERT_TRUE(take.pumpUntil([&] { return stopping.isReady(); }, std::chrono::seconds(120)));
    EXPECT_TRUE(waited) << "the microphone recorded on while the screen finished";
    ASSERT_TRUE(finished);

    // The editor's load keeps the take's duration: no track runs past it.
    QSettings editorSettings(take.base + QStringLiteral("/editor.ini"), QSettings::IniFormat);
    ManualTimeSource time;
    EditorServices services;
    services.player = std::make_unique<FakeMediaPlayer>();
    const auto exporter = std::make_shared<ExportService>();
    services.exporter = exporter;
    services.settings = &editorSettings;
    services.timeSource = &time;
    EditorModel model(*finished, take.store, std::move(services));
    QCoro::waitFor(model.load());
    ASSERT_TRUE(model.isReady());
    const double duration = model.project().duration;
    EXPECT_GE(duration, clockAtStop);
    EXPECT_EQ(duration, finished->project.duration) << "the editor found a track longer than the take";

    const QString movie = take.base + QStringLiteral("/export.mp4");
    QCoro::waitFor(exporter->exportProject(model.project(), model.events(), model.package(), movie, {}));
    auto decoder = FfmpegVideoTrackDecoder::factory()(movie);
    const double middle = meanGreen(decoder->frameAt(MediaTime::fromSeconds(duration / 2)));
    const double last = meanGreen(decoder->frameAt(MediaTime::fromSeconds(duration + 10)));
    EXPECT_GT(middle, 60);
    EXPECT_GT(last, middle / 2) << "the last frame is black: middle " << middle << ", last " << last;
}
