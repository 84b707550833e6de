/*
 * Checks that building a composition is not starved by long waveform loads. More loads than Qt's
 * global pool has threads are started, and each blocks inside its reader's open. The test waits
 * until every thread the waveform pool allows is held, and CompositionBuilder::build must still
 * finish in the meantime. Only then are the loads released. Every task is awaited before the test
 * ends, so nothing outlives the temporary project.
 */
#include "analysis/AudioWaveformLoader.h"
#include "platform/FfmpegAudioFileReader.h"
#include "platform/WorkPools.h"
#include "projectfixture/ProjectFixture.h"
#include "render/CompositionBuilder.h"
#include "support/AsyncTestSupport.h"
#include "support/TempDir.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QScopeGuard>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <utility>

namespace rendivo::test {
namespace {

// A reader whose opens wait until the test lets them go, like a file on a
// slow disk read for minutes.
class HeldOpenAudioReader final : public AudioFileReader {
public:
    // Counts each open before blocking on the shared future, so the test can see how many threads
    // are held, then reads through FfmpegAudioFileReader once released.
    explicit HeldOpenAudioReader(std::shared_future<void> released) : m_released(std::move(released)) {}
    std::unique_ptr<AudioFileStream> open(const QString& path, const AudioReadFormat& format) const override {
        ++opened;
        m_released.wait();
        return m_reader.open(path, format);
    }
    // Atomic because opens run on pool threads while the test thread polls the count.
    mutable std::atomic<int> opened{0};

private:
    std::shared_future<void> m_released;
    FfmpegAudioFileReader m_reader;
};

TEST(LongJobPoolsTest, ARebuildCompletesWhileLongJobsHoldEveryThreadTheyCanHave) {
    TempDir dir;
    TakeLayout layout;
    layout.duration = 1;
    layout.microphone = ToneLayout{};
    const RecordingProject project = writeProject(dir.path(), layout);
    ASSERT_TRUE(project.media.microphone);

    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    bool releasedYet = false;
    // The exchange makes every later call do nothing, because a promise's value can be set only
    // once.
    auto letGo = [&] {
        if (!std::exchange(releasedYet, true))
            release.set_value();
    };
    // A failed assertion still lets the held jobs end, so the program can.
    const auto guard = qScopeGuard(letGo);
    // More long jobs than Qt's shared pool has threads.
    const int many = QThreadPool::globalInstance()->maxThreadCount() + 1;

    auto reader = std::make_shared<HeldOpenAudioReader>(released);
    const AudioWaveformLoader loader(reader);
    std::vector<QCoro::Task<std::optional<AudioWaveform>>> loads;
    for (int i = 0; i < many; ++i)
        loads.push_back(loader.load(project.media.microphone, dir.path()));

    // Only as many opens can be in progress as the waveform pool allows, and never more than there
    // are loads.
    const int held = std::min(many, workPool(WorkPool::waveform).maxThreadCount());
    ASSERT_TRUE(waitUntil([&] { return reader->opened.load() == held; }, 20000))
        << "every thread the loads can have is held";

    bool built = false;
    auto rebuild = [](const RecordingProject& p, const QString& folder, bool& done) -> QCoro::Task<> {
        QCoro::Task<BuiltComposition> building = CompositionBuilder::build(p, folder);
        const BuiltComposition composition = co_await building;
        done = composition.duration > 0;
    };
    QCoro::Task<> rebuilding = rebuild(project, dir.path(), built);
    // The rebuild is polled while the loads are still held, so success shows it did not need their
    // threads.
    const bool rebuiltMeanwhile = processEventsUntil([&] { return built; }, std::chrono::seconds(20));

    // Release has to come before awaiting the loads, since each of them is blocked on the released
    // future.
    letGo();
    for (auto& load : loads)
        QCoro::waitFor(std::move(load));
    QCoro::waitFor(std::move(rebuilding));
    EXPECT_TRUE(rebuiltMeanwhile) << "the rebuild waited behind the long jobs";
}

}  // namespace
}  // namespace rendivo::test
