/*
 * Tests ExportService: exporting a project folder to a destination file, and how failures, cancels
 * and bad input end. startExport wraps exportProject in a coroutine that captures any exception
 * into ExportOutcome, and runExport waits for it on the GUI thread. Each test writes a fixture
 * project into dir/project and exports into dir/out. Dependencies start from defaultDependencies,
 * with the encoder, decoder, probe, audio reader or clock replaced to count frames, inject
 * failures, cancel at set moments or control time. Checks cover the error case and underlying
 * error, log lines and ErrorLog entries, the destination's content, and that no hidden .partial
 * temporary file remains.
 */
#include "render/ExportService.h"

#include "support/LogCapture.h"
#include "projectfixture/ProjectFixture.h"
#include "support/TempDir.h"
#include "model/ErrorLog.h"
#include "model/FaultInjection.h"
#include "model/RendivoError.h"
#include "platform/FfmpegUtil.h"
#include "platform/FfmpegTrackProbe.h"
#include "platform/FfmpegAudioFileReader.h"
#include "platform/FfmpegVideoTrackDecoder.h"
#include "support/AsyncTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QThread>

#include <sys/resource.h>

#include <clocale>
#include <csignal>
#include <atomic>
#include <exception>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace rendivo {
namespace {

using test::frameNumberOf;
using test::LogCapture;
using test::TakeLayout;
using test::TempDir;
using test::ToneLayout;
using test::writeProject;

struct ExportOutcome {
    // Null when the export completed.
    std::exception_ptr error;
};

// Starts the export; the task ends with the error it threw, or null. The
// arguments are copied before the task first waits.
QCoro::Task<ExportOutcome> startExport(ExportService& service, const RecordingProject& project, const QString& folder,
                                       const QString& destination, std::function<void(double)> progress = {}) {
    // QCoro tasks start running at once, so exportProject is called before startExport returns,
    // while its locals package and progress still exist.
    auto wrapped = [](ExportService& s, const RecordingProject& p, const ProjectPackage& package,
                      const QString& d, std::function<void(double)>& f) -> QCoro::Task<ExportOutcome> {
        try {
            QCoro::Task<void> running = s.exportProject(p, RecordingEvents{}, package, d, std::move(f));
            co_await running;
        } catch (...) {
            // The exception is kept whole so tests can inspect its type with errorOf.
            co_return ExportOutcome{std::current_exception()};
        }
        co_return ExportOutcome{};
    };
    // Built from the project folder for each export.
    const ProjectPackage package(folder);
    return wrapped(service, project, package, destination, progress);
}

// Waits for the export on the GUI thread; the error it threw, or null.
std::exception_ptr runExport(ExportService& service, const RecordingProject& project, const QString& folder,
                             const QString& destination, std::function<void(double)> progress = {}) {
    // Spins the event loop until the export ends.
    return QCoro::waitFor(startExport(service, project, folder, destination, std::move(progress))).error;
}

template <class E>
std::optional<E> errorOf(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const E& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

bool writeFile(const QString& path, const char* content) {
    QFile file(path);
    // True only if the file opened and the write did not return -1.
    return file.open(QIODevice::WriteOnly) && file.write(content) >= 0;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool hasPartialFile(const QString& folder) {
    // Matches names like .Intro.partial-1F2E3D4C.mp4 as temporaryPath builds them; QDir::Hidden is
    // needed for the leading dot.
    return !QDir(folder).entryList({QStringLiteral(".*.partial-*")}, QDir::Files | QDir::Hidden).isEmpty();
}

// An encoder that writes a marker file, counts what it is given and can fail
// after a number of frames or wait for a cancel.
class FakeExportEncoder final : public ExportEncoder {
public:
    // One per test, shared by every encoder the factory makes, so frame counts add up across
    // exports.
    struct Shared {
        std::mutex mutex;
        int frames = 0;
        // Negative: never fail.
        int failAfterFrames = -1;
        // Called after each counted frame, outside the mutex.
        std::function<void()> onFrame;
    };
    explicit FakeExportEncoder(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

    // Creates the given path, so the export's temporary file really exists and its removal can be
    // checked.
    void open(const QString& path, const ExportEncoderSettings&) override {
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::WriteOnly))
            throw FileError(EACCES, QStringLiteral("cannot open"));
    }
    void writeVideo(const QImage&, std::int64_t) override {
        std::function<void()> hook;
        {
            std::lock_guard lock(m_shared->mutex);
            // With failAfterFrames 10, calls 1–10 count frames and the eleventh throws, before
            // counting.
            if (m_shared->failAfterFrames >= 0 && m_shared->frames >= m_shared->failAfterFrames)
                throw FaultInjection::InjectedError(FaultInjection::Point::exportWriter);
            ++m_shared->frames;
            // Copied under the lock and run after it is released, so a hook that blocks does not
            // hold the mutex.
            hook = m_shared->onFrame;
        }
        if (hook)
            hook();
    }
    void writeAudio(const float*, int) override {}
    void finish() override {
        // The content replacing tests' "old" destination once the export is moved into place.
        m_file.write("new");
        m_file.close();
    }

private:
    std::shared_ptr<Shared> m_shared;
    QFile m_file;
};

class ExportServiceTest : public ::testing::Test {
protected:
    // The error log is process-wide; cleared so each test sees only its own entries.
    void SetUp() override { ErrorLog::shared().clear(); }

    RecordingProject makeProject(double seconds, TakeLayout layout = {}) {
        layout.duration = seconds;
        // A microphone tone unless the layout brings its own.
        if (!layout.microphone)
            layout.microphone = ToneLayout{};
        QDir().mkpath(projectFolder());
        return writeProject(projectFolder(), layout);
    }
    QString projectFolder() const { return dir.path() + QStringLiteral("/project"); }
    QString outFolder() const { return dir.path() + QStringLiteral("/out"); }

    ExportService::Dependencies fakeDeps() {
        ExportService::Dependencies deps = ExportService::defaultDependencies();
        // Ignores the codec; every encoder shares the fixture's counters and hooks.
        deps.encoders = [shared = fake](ExportCodec) { return std::make_unique<FakeExportEncoder>(shared); };
        return deps;
    }

    bool errorLogHas(const QString& code, const QString& context) const {
        for (const ErrorLog::Entry& entry : ErrorLog::shared().entries())
            if (entry.code == code && entry.context == context)
                return true;
        return false;
    }

    TempDir dir;
    std::shared_ptr<FakeExportEncoder::Shared> fake = std::make_shared<FakeExportEncoder::Shared>();
};

// The frames a movie holds, decoded, with their times.
std::vector<std::pair<double, int>> decodedNumbers(const QString& path, const std::vector<double>& times) {
    // The real decoder opened on the exported movie; each time maps to the number the frame shows.
    auto decoder = FfmpegVideoTrackDecoder::factory()(path);
    std::vector<std::pair<double, int>> out;
    for (double t : times)
        out.emplace_back(t, frameNumberOf(decoder->frameAt(MediaTime::fromSeconds(t))));
    return out;
}

TEST_F(ExportServiceTest, ExportEndToEnd) {
    RecordingProject project = makeProject(10);
    TimelineCut cut;
    cut.start = 2;
    cut.end = 4;
    // A 2–4 s cut in a 10 s take: the export runs 8 s.
    project.edit.cuts = {cut};
    project.edit.exportSettings.frameRate = ExportFrameRate::fps30;
    project.edit.exportSettings.codec = ExportCodec::h264;

    // The test's clock advances 0.1 s per reading.
    auto ticks = std::make_shared<std::atomic<int>>(0);
    ExportService::Dependencies deps = ExportService::defaultDependencies();
    // Each reading returns 0.1 s more than the last: 0, 0.1, 0.2 …
    deps.clock = [ticks] { return 0.1 * ticks->fetch_add(1); };
    ExportService service(std::move(deps));

    struct Report {
        double value;
        double clock;
        bool guiThread;
    };
    std::mutex mutex;
    std::vector<Report> reports;
    QThread* gui = QThread::currentThread();
    LogCapture log("export");
    const QString destination = outFolder() + QStringLiteral("/Intro.mp4");
    const std::exception_ptr error = runExport(service, project, projectFolder(), destination, [&](double value) {
        std::lock_guard lock(mutex);
        // ticks − 1 is the number of the last reading, so this records the service's clock at the
        // report.
        reports.push_back({value, 0.1 * (ticks->load() - 1), QThread::currentThread() == gui});
    });
    ASSERT_FALSE(error);

    const ffmpeg::InputFormatContextPtr input = ffmpeg::openInput(destination);
    ASSERT_EQ(input->nb_streams, 2u);
    EXPECT_EQ(input->streams[0]->codecpar->codec_id, AV_CODEC_ID_H264);
    EXPECT_EQ(av_q2d(input->streams[0]->avg_frame_rate), 30.0);
    EXPECT_EQ(input->streams[1]->codecpar->codec_id, AV_CODEC_ID_AAC);
    EXPECT_EQ(input->streams[1]->codecpar->sample_rate, 48000);
    EXPECT_EQ(input->streams[1]->codecpar->ch_layout.nb_channels, 2);
    EXPECT_NEAR(double(input->duration) / AV_TIME_BASE, 8.0, 0.1);
    const auto numbers = decodedNumbers(destination, {0.0, 1.0, 2.0});
    EXPECT_EQ(numbers[0].second, 0);
    EXPECT_EQ(numbers[1].second, 30);
    // Output 2.0 s is source 4.0 s after the 2 s cut: 4 × 30 = 120.
    EXPECT_EQ(numbers[2].second, 120);  // after the cut
    EXPECT_FALSE(hasPartialFile(outFolder()));

    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().value, 1.0);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        // Progress is reported off the GUI thread and never decreases.
        EXPECT_FALSE(reports[i].guiThread);
        if (i > 0) {
            EXPECT_GE(reports[i].value, reports[i - 1].value);
        }
    }
    // Between consecutive reports, except the final one, at least 0.2 s of the service's clock
    // passed.
    for (std::size_t i = 1; i + 1 < reports.size(); ++i)
        EXPECT_GE(reports[i].clock - reports[i - 1].clock, 0.2 - 1e-9);
    EXPECT_EQ(log.count(QStringLiteral("Export started → ") + destination + QStringLiteral(" 320x180@30 h264")), 1);
    // The finished line names the file only, the started line the full path.
    EXPECT_EQ(log.count(QStringLiteral("Export finished → Intro.mp4")), 1);
}

TEST_F(ExportServiceTest, AnUntrimmedExportOpensOnTheScreensFirstFrame) {
    TakeLayout layout;
    layout.segments.front().firstFrame = 0.1;
    const RecordingProject project = makeProject(1, layout);
    ExportService service(ExportService::defaultDependencies());
    const QString destination = outFolder() + QStringLiteral("/Start.mp4");
    ASSERT_FALSE(runExport(service, project, projectFolder(), destination, [](double) {}));
    // Output times 0 and 1/30 s both show source frame 3 (0.1 s × 30), the screen's first frame.
    const auto numbers = decodedNumbers(destination, {0.0, 1.0 / 30, 0.5});
    EXPECT_EQ(numbers[0].second, 3) << "not a black frame";
    EXPECT_EQ(numbers[1].second, 3);
    EXPECT_EQ(numbers[2].second, 15);
}

TEST_F(ExportServiceTest, EmptyRangeFailsBeforeAnyFile) {
    RecordingProject project = makeProject(2);
    project.edit.trimStart = 1;
    // The end before the start: nothing to export.
    project.edit.trimEnd = 0.5;
    ExportService service(fakeDeps());
    LogCapture log("export");
    const auto error = errorOf<RendivoError>(
        runExport(service, project, projectFolder(), outFolder() + QStringLiteral("/x.mp4")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), RendivoError::Case::exportFailed);
    ASSERT_TRUE(error->underlying());
    EXPECT_EQ(error->underlying()->description, QStringLiteral("Nothing to export: the trimmed range is empty."));
    // The check runs before the output folder is made.
    EXPECT_FALSE(QFileInfo::exists(outFolder()));
    EXPECT_EQ(log.count(QStringLiteral("Export failed: Nothing to export")), 1);
}

TEST_F(ExportServiceTest, NoEncoderFailsWithoutUnderlyingError) {
    const RecordingProject project = makeProject(1);
    ExportService::Dependencies deps = fakeDeps();
    // A factory that yields no encoder.
    deps.encoders = [](ExportCodec) { return std::unique_ptr<ExportEncoder>(); };
    ExportService service(std::move(deps));
    LogCapture log("export");
    const auto error = errorOf<RendivoError>(
        runExport(service, project, projectFolder(), outFolder() + QStringLiteral("/x.mp4")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), RendivoError::Case::exportFailed);
    EXPECT_FALSE(error->underlying());
    // This failure is neither logged nor recorded in ErrorLog.
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_TRUE(ErrorLog::shared().entries().empty());
    EXPECT_FALSE(QFileInfo::exists(outFolder()));
}

TEST_F(ExportServiceTest, FolderThatCannotBeMadeThrowsFileErrorUnwrapped) {
    const RecordingProject project = makeProject(1);
    // A file where the output folder should be, so out/sub cannot be created.
    QFile blocker(outFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ExportService service(fakeDeps());
    const std::exception_ptr error =
        runExport(service, project, projectFolder(), outFolder() + QStringLiteral("/sub/x.mp4"));
    // The file error is thrown as it is, not as a RendivoError.
    EXPECT_FALSE(errorOf<RendivoError>(error));
    const auto fileError = errorOf<FileError>(error);
    ASSERT_TRUE(fileError);
    EXPECT_NE(fileError->errorCode(), 0);
    EXPECT_EQ(fake->frames, 0);
}

TEST_F(ExportServiceTest, EncoderFailureIsWrappedLoggedAndCleanedUp) {
    const RecordingProject project = makeProject(2);
    // Fails on the eleventh frame of a 2 s export.
    fake->failAfterFrames = 10;
    ExportService service(fakeDeps());
    LogCapture log("export");
    QDir().mkpath(outFolder());
    const QString destination = outFolder() + QStringLiteral("/x.mp4");
    const auto error = errorOf<RendivoError>(runExport(service, project, projectFolder(), destination));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), RendivoError::Case::exportFailed);
    ASSERT_TRUE(error->underlying());
    EXPECT_EQ(log.count(QStringLiteral("Export failed: Injected failure at exportWriter")), 1);
    // Recorded under the code the injected error carries, in the export context.
    EXPECT_TRUE(errorLogHas(QStringLiteral("injected-exportWriter"), QStringLiteral("export")));
    EXPECT_FALSE(hasPartialFile(outFolder()));
    // The temporary file is removed and nothing is moved into place.
    EXPECT_FALSE(QFileInfo::exists(destination));
}

TEST_F(ExportServiceTest, FailedMoveIsRecordedAndRemovesTheTemporaryFile) {
    const RecordingProject project = makeProject(1);
    const QString destination = outFolder() + QStringLiteral("/x.mp4");
    // A non-empty folder in the destination's place: rename(2) cannot replace it.
    QDir().mkpath(destination + QStringLiteral("/inside"));
    ExportService service(fakeDeps());
    const auto error = errorOf<RendivoError>(runExport(service, project, projectFolder(), destination));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), RendivoError::Case::exportFailed);
    EXPECT_TRUE(error->underlying());
    const std::vector<ErrorLog::Entry> entries = ErrorLog::shared().entries();
    // Exactly one entry, from the final move, not from encoding.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].context, QStringLiteral("export move"));
    EXPECT_FALSE(hasPartialFile(outFolder()));
    // The folder in the destination's place is left as it was.
    EXPECT_TRUE(QFileInfo(destination).isDir());
}

TEST_F(ExportServiceTest, CancelDuringFramesKeepsTheEarlierFile) {
    const RecordingProject project = makeProject(2);
    QDir().mkpath(outFolder());
    const QString destination = outFolder() + QStringLiteral("/x.mp4");
    ASSERT_TRUE(writeFile(destination, "old"));

    ExportService service(fakeDeps());
    fake->onFrame = [&] {
        // The frame count is raised before the hook runs, so this cancels during the fifth frame.
        if (fake->frames == 5)
            service.cancel();
    };
    const auto error = errorOf<RendivoError>(runExport(service, project, projectFolder(), destination));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), RendivoError::Case::exportCancelled);
    EXPECT_FALSE(hasPartialFile(outFolder()));
    // The cancelled export leaves the destination's "old" content.
    EXPECT_EQ(readFile(destination), QByteArray("old"));
}

TEST_F(ExportServiceTest, ReplacesEarlierFileWhenComplete) {
    const RecordingProject project = makeProject(1);
    QDir().mkpath(outFolder());
    const QString destination = outFolder() + QStringLiteral("/x.mp4");
    ASSERT_TRUE(writeFile(destination, "old"));
    ExportService service(fakeDeps());
    ASSERT_FALSE(runExport(service, project, projectFolder(), destination));
    EXPECT_EQ(readFile(destination), QByteArray("new"));
    // 1 s at 30 fps.
    EXPECT_EQ(fake->frames, 30);
    EXPECT_FALSE(hasPartialFile(outFolder()));
}

TEST(ExportServiceNameTest, TemporaryNameStaysWithinTheNameLimit) {
    const QString shortName = ExportService::temporaryPath(QStringLiteral("/tmp/Intro.mp4"), QStringLiteral("1F2E3D4C"));
    // The temporary name sits in the same folder: a dot, the stem, .partial-, the id, the
    // extension.
    EXPECT_EQ(shortName, QStringLiteral("/tmp/.Intro.partial-1F2E3D4C.mp4"));
    // 246 bytes of two-byte characters plus ".mp4": 250 bytes.
    const QString longStem = QString(123, QChar(0x00E9));
    // Unshortened it would be 1 + 246 + 17 + 4 = 268 bytes, over the 255-byte limit.
    const QString longName =
        ExportService::temporaryPath(QStringLiteral("/tmp/") + longStem + QStringLiteral(".mp4"), QStringLiteral("1F2E3D4C"));
    const QString fileName = QFileInfo(longName).fileName();
    EXPECT_LE(fileName.toUtf8().size(), 255);
    EXPECT_TRUE(fileName.endsWith(QStringLiteral(".partial-1F2E3D4C.mp4")));
    // The stem is shortened, keeping at least its first five characters; the suffix stays whole.
    EXPECT_TRUE(fileName.startsWith(QStringLiteral(".") + QString(5, QChar(0x00E9))));
}

}  // namespace
}  // namespace rendivo

namespace rendivo {
namespace {

TEST(ExportServiceLogTest, SafetyTrimLineUsesOneDecimalAndAFullStop) {
    // A zero trim gives no line.
    EXPECT_FALSE(ExportService::safetyTrimLine(0, 3.0));
    EXPECT_EQ(ExportService::safetyTrimLine(-2.58, 1.58),
              QStringLiteral("Audio safety trim -2.6 dB (predicted peak 1.6 dBFS)"));
    // Without a predicted peak, 0.0 is shown.
    EXPECT_EQ(ExportService::safetyTrimLine(-1, std::nullopt),
              QStringLiteral("Audio safety trim -1.0 dB (predicted peak 0.0 dBFS)"));
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because the string setlocale returns may be overwritten by the next call.
    const std::string saved = previous ? previous : "C";
    const QLocale qtPrevious;
    // Qt's default locale is German for the rest of the test; a German locale writes decimals with
    // a comma.
    QLocale::setDefault(QLocale(QLocale::German));
    // The C numeric locale is switched only where a German locale is installed; otherwise only
    // Qt's default is German for the checks.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE")) {
        EXPECT_EQ(ExportService::safetyTrimLine(-2.58, 1.58),
                  QStringLiteral("Audio safety trim -2.6 dB (predicted peak 1.6 dBFS)"));
    }
    EXPECT_EQ(ExportService::safetyTrimLine(-2.58, 1.58),
              QStringLiteral("Audio safety trim -2.6 dB (predicted peak 1.6 dBFS)"));
    // Both locales restored so later tests are unaffected.
    std::setlocale(LC_NUMERIC, saved.c_str());
    QLocale::setDefault(qtPrevious);
}

// Calls `onProbe` the first time a file is probed: a moment inside the build.
class HookedProbe final : public TrackProbe {
public:
    // The hook runs inside the export's build, when the first file is probed.
    explicit HookedProbe(std::function<void()> onProbe) : m_onProbe(std::move(onProbe)) {}
    std::optional<ProbedTrack> probe(const QString& path, MediaType type) const override {
        if (m_onProbe)
            std::exchange(m_onProbe, nullptr)();
        return processTrackProbe().probe(path, type);
    }

private:
    mutable std::function<void()> m_onProbe;
};

// Encodes nothing; finish writes "new", closes the file and only then runs the hook, a cancel
// after the encoder finished.
class FinishHookEncoder final : public ExportEncoder {
public:
    explicit FinishHookEncoder(std::function<void()> onFinish) : m_onFinish(std::move(onFinish)) {}
    void open(const QString& path, const ExportEncoderSettings&) override {
        m_file.setFileName(path);
        // A gtest assertion inside a void function: a failure records and returns early.
        ASSERT_TRUE(m_file.open(QIODevice::WriteOnly));
    }
    void writeVideo(const QImage&, std::int64_t) override {}
    void writeAudio(const float*, int) override {}
    void finish() override {
        m_file.write("new");
        m_file.close();
        m_onFinish();
    }

private:
    std::function<void()> m_onFinish;
    QFile m_file;
};

class ExportServiceCancelTest : public ExportServiceTest {};

TEST_F(ExportServiceCancelTest, CancelDuringBuildOrAfterEncoderFinished) {
    const RecordingProject project = makeProject(1);
    QDir().mkpath(outFolder());
    const QString destination = outFolder() + QStringLiteral("/x.mp4");
    // true cancels while the composition is built, false after the encoder finished; both must
    // give a cancel.
    for (const bool duringBuild : {true, false}) {
        ASSERT_TRUE(writeFile(destination, "old"));

        // Filled in after the service is built, as the hooks need the service and the service
        // needs the hooks.
        ExportService* current = nullptr;
        HookedProbe probe([&] {
            if (duringBuild)
                current->cancel();
        });
        ExportService::Dependencies deps = ExportService::defaultDependencies();
        deps.probe = &probe;
        deps.encoders = [&](ExportCodec) {
            return std::make_unique<FinishHookEncoder>([&] {
                if (!duringBuild)
                    current->cancel();
            });
        };
        ExportService service(std::move(deps));
        current = &service;
        const auto error = errorOf<RendivoError>(runExport(service, project, projectFolder(), destination));
        ASSERT_TRUE(error) << duringBuild;
        EXPECT_EQ(error->errorCase(), RendivoError::Case::exportCancelled);
        EXPECT_EQ(error->errorDescription(), QStringLiteral("Export was cancelled."));
        EXPECT_FALSE(hasPartialFile(outFolder()));
        // Either way the destination keeps "old", and no temporary file remains.
        EXPECT_EQ(readFile(destination), QByteArray("old"));
    }
}

TEST_F(ExportServiceCancelTest, ACancelWhileTheExportWaitsForItsTurnHolds) {
    const RecordingProject project = makeProject(1);
    QDir().mkpath(outFolder());
    const QString first = outFolder() + QStringLiteral("/first.mp4");
    const QString destination = outFolder() + QStringLiteral("/x.mp4");
    ASSERT_TRUE(writeFile(destination, "old"));

    // An earlier export holds the service's queue until it is let go.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> holding{false};
    // Blocks the first export's encoder during its first frame until released; the future is a
    // shared copy, so it stays valid in the hook.
    fake->onFrame = [&, released] {
        if (fake->frames == 1) {
            holding = true;
            released.wait();
        }
    };
    ExportService service(fakeDeps());
    QCoro::Task<ExportOutcome> earlier = startExport(service, project, projectFolder(), first);
    // The earlier export now holds the queue.
    ASSERT_TRUE(test::waitUntil([&] { return holding.load(); }, 20000));

    QCoro::Task<ExportOutcome> waiting = startExport(service, project, projectFolder(), destination);
    // Called while the second export waits for its turn and the first is blocked.
    service.cancel();
    // Lets the earlier export run on to its end.
    release.set_value();
    EXPECT_FALSE(QCoro::waitFor(std::move(earlier)).error) << "the earlier export was not the one cancelled";
    // Every frame so far belongs to the earlier export.
    const int framesOfEarlier = fake->frames;
    const auto error = errorOf<RendivoError>(QCoro::waitFor(std::move(waiting)).error);
    ASSERT_TRUE(error) << "the cancelled export ran to its end";
    EXPECT_EQ(error->errorCase(), RendivoError::Case::exportCancelled);
    EXPECT_EQ(error->errorDescription(), QStringLiteral("Export was cancelled."));
    // The cancelled export drew no frame once it got its turn.
    EXPECT_EQ(fake->frames, framesOfEarlier) << "nothing of it was drawn";
    EXPECT_FALSE(hasPartialFile(outFolder()));
    EXPECT_EQ(readFile(destination), QByteArray("old"));
}

// The real decoder, failing (or, like a recording cut short, holding its
// last frame) from `fromSeconds` on.
class BreakingVideoDecoder final : public VideoTrackDecoder {
public:
    BreakingVideoDecoder(std::unique_ptr<VideoTrackDecoder> inner, double fromSeconds, bool endsEarly)
        : m_inner(std::move(inner)), m_from(fromSeconds), m_endsEarly(endsEarly) {}
    VideoFrame frameAt(MediaTime fileTime) override {
        // Times before m_from pass straight through.
        if (fileTime.seconds() < m_from)
            return m_inner->frameAt(fileTime);
        if (m_endsEarly)
            return m_inner->frameAt(MediaTime::fromSeconds(m_from - 0.05));
        throw Error(QStringLiteral("FFmpeg"), -1094995529, QStringLiteral("Invalid data found when processing input"));
    }
    // The tolerance is ignored: the same result as frameAt.
    VideoFrame frameNear(MediaTime fileTime, double) override { return frameAt(fileTime); }
    QSize naturalSize() const override { return m_inner->naturalSize(); }
    Statistics statistics() const override { return m_inner->statistics(); }

private:
    std::unique_ptr<VideoTrackDecoder> m_inner;
    double m_from;
    bool m_endsEarly;
};

// The real audio reader, whose streams of files named `failing` throw once
// they are past their first blocks.
class BreakingAudioReader final : public AudioFileReader {
public:
    explicit BreakingAudioReader(QString failing) : m_failing(std::move(failing)) {}
    std::unique_ptr<AudioFileStream> open(const QString& path, const AudioReadFormat& format) const override {
        auto inner = m_reader.open(path, format);
        // Only the file named m_failing is wrapped; other files read normally.
        if (QFileInfo(path).fileName() != m_failing)
            return inner;
        return std::make_unique<Stream>(std::move(inner));
    }

private:
    class Stream final : public AudioFileStream {
    public:
        explicit Stream(std::unique_ptr<AudioFileStream> inner) : m_inner(std::move(inner)) {}
        bool hasAudio() const override { return m_inner->hasAudio(); }
        int sampleRate() const override { return m_inner->sampleRate(); }
        int channels() const override { return m_inner->channels(); }
        std::int64_t frameCountHint() const override { return m_inner->frameCountHint(); }
        std::optional<AudioBlock> read(int maxFrames) override {
            // Reads 1–3 pass through; the fourth and every later one throw.
            if (++m_reads > 3)
                throw Error(QStringLiteral("FFmpeg"), -1094995529, QStringLiteral("avcodec_send_packet failed"));
            return m_inner->read(maxFrames);
        }
        void seek(double seconds) override { m_inner->seek(seconds); }

    private:
        std::unique_ptr<AudioFileStream> m_inner;
        int m_reads = 0;
    };
    QString m_failing;
    FfmpegAudioFileReader m_reader;
};

class ExportServiceDecodeTest : public ExportServiceTest {};

TEST_F(ExportServiceDecodeTest, ATrackThatStopsDecodingFailsTheExportNamingItsFile) {
    struct Case {
        std::string_view name;
        bool screenBreaks;
        bool screenEndsEarly;
        bool microphoneBreaks;
        // Also the file the error description must name.
        QString failingFile;  // empty: the export completes
    };
    const Case cases[] = {
        {"screen stops decoding", true, false, false, QStringLiteral("screen.mov")},
        {"microphone stops decoding", false, false, true, QStringLiteral("microphone.mov")},
        {"screen ends early: its last frame holds", false, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        // Each case starts with an empty error log and a fresh project.
        ErrorLog::shared().clear();
        const RecordingProject project = makeProject(2);
        ASSERT_EQ(project.media.microphone, QStringLiteral("microphone.mov"));
        QDir().mkpath(outFolder());
        const QString destination = outFolder() + QStringLiteral("/x.mp4");
        ASSERT_TRUE(writeFile(destination, "old"));

        ExportService::Dependencies deps = fakeDeps();
        if (c.screenBreaks || c.screenEndsEarly)
            deps.decoders = [c](const QString& path) -> std::unique_ptr<VideoTrackDecoder> {
                auto real = FfmpegVideoTrackDecoder::factory()(path);
                if (QFileInfo(path).fileName() != QStringLiteral("screen.mov"))
                    return real;
                return std::make_unique<BreakingVideoDecoder>(std::move(real), 1.0, c.screenEndsEarly);
            };
        if (c.microphoneBreaks)
            deps.audioReader = std::make_shared<BreakingAudioReader>(c.failingFile);
        ExportService service(std::move(deps));
        const auto error = errorOf<RendivoError>(runExport(service, project, projectFolder(), destination));
        // The case whose screen holds its last frame must complete and replace the file.
        if (c.failingFile.isEmpty()) {
            EXPECT_FALSE(error);
            EXPECT_EQ(readFile(destination), QByteArray("new"));
            continue;
        }
        ASSERT_TRUE(error) << "reported as finished";
        EXPECT_EQ(error->errorCase(), RendivoError::Case::exportFailed);
        ASSERT_TRUE(error->underlying());
        // The failure names the file that stopped decoding.
        EXPECT_TRUE(error->underlying()->description.contains(c.failingFile))
            << error->underlying()->description.toStdString();
        EXPECT_EQ(readFile(destination), QByteArray("old"));
        EXPECT_FALSE(hasPartialFile(outFolder()));
    }
}

void writeRandomBytes(const QString& path) {
    // A fixed 4096-byte pattern: the file exists but does not hold readable media.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray bytes(4096, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919 + 13) % 251);
    file.write(bytes);
}

// Bad input and the unknown-source mends, with the real encoder.
class ExportServiceInputTest : public ExportServiceTest {};

TEST_F(ExportServiceInputTest, MissingScreenFailsBeforeTheDestinationIsTouched) {
    const RecordingProject project = makeProject(1);
    ASSERT_TRUE(QFile::remove(projectFolder() + QStringLiteral("/screen.mov")));
    // A service with its default dependencies.
    ExportService service;
    const auto error = errorOf<RendivoError>(
        runExport(service, project, projectFolder(), outFolder() + QStringLiteral("/x.mp4")));
    ASSERT_TRUE(error);
    // A missing screen fails with mediaMissing, naming the file, before the output folder is made.
    EXPECT_EQ(error->errorCase(), RendivoError::Case::mediaMissing);
    EXPECT_TRUE(error->errorDescription().contains(QStringLiteral("screen.mov")));
    EXPECT_FALSE(QFileInfo::exists(outFolder()));
}

TEST_F(ExportServiceInputTest, UnreadableCameraOrMicrophoneStillExports) {
    TakeLayout layout;
    layout.camera = true;
    layout.systemAudio = ToneLayout{};
    const RecordingProject project = makeProject(1, layout);
    ASSERT_TRUE(project.media.camera && project.media.microphone);
    // Camera and microphone files are both overwritten; the export must go on without them.
    writeRandomBytes(projectFolder() + QLatin1Char('/') + *project.media.camera);
    writeRandomBytes(projectFolder() + QLatin1Char('/') + *project.media.microphone);
    ExportService service;
    const QString destination = outFolder() + QStringLiteral("/x.mp4");
    ASSERT_FALSE(runExport(service, project, projectFolder(), destination));
    const ffmpeg::InputFormatContextPtr input = ffmpeg::openInput(destination);
    ASSERT_EQ(input->nb_streams, 2u);  // the system audio alone makes the sound
    EXPECT_NEAR(double(input->duration) / AV_TIME_BASE, 1.0, 0.1);
}

TEST_F(ExportServiceInputTest, UnknownSourceAndLongNameExport) {
    RecordingProject project = makeProject(0.5);
    // The source's rate and size are unknown (0), and the export asks for the source's resolution.
    project.source.frameRate = 0;
    project.source.pixelWidth = 0;
    project.source.pixelHeight = 0;
    project.edit.exportSettings.resolution = ExportResolution::source;
    ExportService service;
    QDir().mkpath(outFolder());
    // 246 bytes + ".mp4": a valid name whose temporary name must be shortened.
    const QString destination = outFolder() + QLatin1Char('/') + QString(246, QLatin1Char('n')) + QStringLiteral(".mp4");
    LogCapture log("export");
    ASSERT_FALSE(runExport(service, project, projectFolder(), destination));
    // The fallback: 1920×1080 at 30 fps, as the stream checks below confirm.
    EXPECT_EQ(log.count(QStringLiteral(" 1920x1080@30 h264")), 1);
    const ffmpeg::InputFormatContextPtr input = ffmpeg::openInput(destination);
    EXPECT_EQ(input->streams[0]->codecpar->width, 1920);
    EXPECT_EQ(input->streams[0]->codecpar->height, 1080);
    EXPECT_EQ(av_q2d(input->streams[0]->avg_frame_rate), 30.0);
    EXPECT_FALSE(hasPartialFile(outFolder()));
}

}  // namespace
}  // namespace rendivo

namespace rendivo {
namespace {

// The disk fills (a file size limit makes writes fail with EFBIG): the export fails with that error, removes its temporary file
// and keeps the earlier destination file.
TEST_F(ExportServiceInputTest, FullDiskKeepsTheEarlierFile) {
    // The limit makes writes past 8 KiB fail with EFBIG; the export must fail with that error,
    // remove its temporary file and keep the earlier destination.
    const RecordingProject project = makeProject(2);
    QDir().mkpath(outFolder());
    const QString destination = outFolder() + QStringLiteral("/x.mp4");
    ASSERT_TRUE(writeFile(destination, "old"));

    ExportService service;
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Ignoring SIGXFSZ makes a write over the limit fail with EFBIG instead of ending the process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    limited.rlim_cur = 8 * 1024;  // less than a second of the sound alone
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const std::exception_ptr failure = runExport(service, project, projectFolder(), destination);
    // Both the limit and the handler are restored before any assertion can return early.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    const auto error = errorOf<RendivoError>(failure);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), RendivoError::Case::exportFailed);
    ASSERT_TRUE(error->underlying());
    // The write error reaches the RendivoError through the encoder's FFmpeg domain.
    EXPECT_EQ(error->underlying()->domain, QStringLiteral("FFmpeg"));
    // The small fixture fills the I/O buffer only at the end, so the failure
    // may come from the last write rather than from a frame's.
    EXPECT_TRUE(error->underlying()->description.endsWith(QStringLiteral(": File too large")))
        << error->underlying()->description.toStdString();
    EXPECT_FALSE(hasPartialFile(outFolder()));
    EXPECT_EQ(readFile(destination), QByteArray("old"));
}

}  // namespace
}  // namespace rendivo
