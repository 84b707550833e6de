#include "capture/EncoderCostCalibrator.h"

#include "platform/CalibrationScratch.h"
#include "platform/EncoderCalibrationProcess.h"
#include "platform/FakeMovieWriter.h"
#include "platform/TemporaryFolder.h"
#include "platform/WorkPools.h"
#include "storage/EncoderCostCache.h"
#include "support/AsyncTestSupport.h"
#include "support/ClaimingProcess.h"
#include "support/HeldOwnThread.h"
#include "support/HeldPool.h"
#include "support/MeasuringProcesses.h"
#include "support/ReturningOrphans.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QThreadPool>

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>

using namespace rendivo;

namespace {

using Need = EncoderCostCalibrator::Need;

QThreadPool& calibrationPool() { return workPool(WorkPool::encoderCalibration); }

// The codecs and sizes the writers of `record` were opened for, in order.
std::vector<EncoderCostKey> calibratedKeys(const FakeMovieWriter::Record& record) {
    std::lock_guard lock(record.mutex);
    std::vector<EncoderCostKey> keys;
    for (const MovieWriter::TrackSettings& track : record.tracks)
        if (const auto* video = std::get_if<MovieWriter::VideoTrack>(&track))
            keys.push_back({video->codec, video->width, video->height});
    return keys;
}

// Runs `job` on the calibration pool behind what is queued there, and waits
// for it: the requests queued before it have run or parked by then. False
// when the pool's thread stays held (by a job that waits for an encoder).
bool poolReaches(int timeoutMs = 20'000) {
    auto ran = std::make_shared<std::atomic<bool>>(false);
    calibrationPool().start([ran] { *ran = true; });
    return test::waitUntil([&] { return ran->load(); }, timeoutMs);
}

double secondsOf(const timespec& time) { return double(time.tv_sec) + double(time.tv_nsec) / 1e9; }

// A process's CPU time: its clock, which counts in nanoseconds every thread
// it has had, ended ones included; 0 once it has been collected.
double processCpuSeconds(pid_t process) {
    clockid_t clock{};
    timespec time{};
    if (clock_getcpuclockid(process, &clock) != 0 || clock_gettime(clock, &time) != 0)
        return 0;
    return secondsOf(time);
}

// Whether `child` has been told to end: a SIGKILL pending, its exit under
// way or done, or collected already.
bool endSent(pid_t child) {
    // The pending signals first: once the kill is taken, the exit has begun.
    QFile status(QStringLiteral("/proc/%1/status").arg(child));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("ShdPnd:") && !line.startsWith("SigPnd:"))
                continue;
            bool valid = false;
            const qulonglong pending = line.mid(line.indexOf(':') + 1).trimmed().toULongLong(&valid, 16);
            if (valid && (pending & (1ULL << (SIGKILL - 1))) != 0)
                return true;
        }
    }
    QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // After "id (name)": state, then the parent, group, session, terminal,
    // its group and the flags.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    constexpr qulonglong kExiting = 0x4;  // PF_EXITING
    return fields.size() > 6 &&
           (fields[0] == "Z" || fields[0] == "X" || (fields[6].toULongLong() & kExiting) != 0);
}

// Whether a measurement's scratch file (its movie) is in a folder under
// `parent`.
bool encoderFileUnder(const QString& parent) {
    return QDirIterator(parent, {QStringLiteral("calibration-*")}, QDir::Files, QDirIterator::Subdirectories).hasNext();
}

// The measurement's scratch folders under `parent`.
QStringList scratchFoldersUnder(const QString& parent) {
    QStringList folders;
    QDirIterator it(parent, {QString::fromLatin1(CalibrationScratch::kPrefix) + u'*'}, QDir::Dirs,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        folders << it.next();
    return folders;
}

// The name of the threads here that run or wait for a measurement.
const QByteArray kMeasurementThread = "rendivo.calib";

// This process's threads at one moment, by id: their names and the CPU
// seconds each has used; and the CPU of the whole process, which counts
// the threads that have ended too.
struct Threads {
    struct Thread {
        QByteArray name;
        double cpuSeconds = 0;
    };
    std::map<pid_t, Thread> byId;
    double processCpuSeconds = 0;

    static Threads now() {
        Threads threads;
        const pid_t caller = gettid();
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const pid_t id = pid_t(task.toInt());
            QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
            QFile schedule(tasks.filePath(task + QStringLiteral("/schedstat")));
            if (id == caller || !comm.open(QIODevice::ReadOnly) || !schedule.open(QIODevice::ReadOnly))
                continue;
            // Its first figure: nanoseconds on a CPU, up to date for a thread
            // that is not running at the moment.
            threads.byId[id] = {comm.readAll().trimmed(), schedule.readAll().split(' ').value(0).toDouble() / 1e9};
        }
        // The caller's last: it runs, and its own clock is the one up to date.
        timespec self{}, process{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &self);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &process);
        threads.byId[caller] = {QByteArrayLiteral("caller"), secondsOf(self)};
        threads.processCpuSeconds = secondsOf(process);
        return threads;
    }

    std::set<pid_t> named(const QByteArray& name) const {
        std::set<pid_t> ids;
        for (const auto& [id, thread] : byId)
            if (thread.name == name)
                ids.insert(id);
        return ids;
    }
};

// What the measurement's threads here used from `before` to `after`, thread
// by thread, so that no other thread's CPU is counted, whether it ends or
// not: those named as the measurement's at `before` from then on, and those
// that took the name later whole. A measurement's thread that ended between
// the two is in `ended`: what it used in its last moments cannot be read.
struct MeasurementThreadsCpu {
    double seconds = 0;
    std::set<pid_t> ended;
    // The CPU of the threads that ended (or came and ended) in between, the
    // measurement's or not: counted apart, to tell where a surplus went.
    double endedThreadsSeconds = 0;

    MeasurementThreadsCpu(const Threads& before, const Threads& after) {
        for (const pid_t id : before.named(kMeasurementThread)) {
            const auto now = after.byId.find(id);
            if (now == after.byId.end())
                ended.insert(id);
            else
                seconds += now->second.cpuSeconds - before.byId.at(id).cpuSeconds;
        }
        for (const pid_t id : after.named(kMeasurementThread))
            if (!before.byId.contains(id))
                seconds += after.byId.at(id).cpuSeconds;
        endedThreadsSeconds = after.processCpuSeconds - before.processCpuSeconds;
        for (const auto& [id, thread] : after.byId) {
            const auto earlier = before.byId.find(id);
            endedThreadsSeconds -= thread.cpuSeconds - (earlier == before.byId.end() ? 0 : earlier->second.cpuSeconds);
        }
    }
};

// The capture category's lines that give a measured figure.
class FigureLines {
public:
    FigureLines() {
        {
            std::lock_guard lock(s_mutex);
            s_lines.clear();
        }
        s_previous = qInstallMessageHandler(&collect);
    }
    ~FigureLines() { qInstallMessageHandler(s_previous); }
    int count() const {
        std::lock_guard lock(s_mutex);
        return int(s_lines.filter(QStringLiteral(" costs ")).size());
    }
    int givenUp() const {
        std::lock_guard lock(s_mutex);
        return int(s_lines.filter(QStringLiteral(" given up ")).size());
    }

private:
    static void collect(QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (context.category && QByteArray(context.category).endsWith(".capture")) {
            std::lock_guard lock(s_mutex);
            s_lines << message;
        }
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline std::mutex s_mutex;
    static inline QStringList s_lines;
};

class EncoderCostCalibratorTest : public ::testing::Test {
protected:
    ~EncoderCostCalibratorTest() override {
        calibrationPool().waitForDone();
        // A measurement given up ends on its own thread.
        test::waitUntil([] { return !EncoderCostCalibrator::measurementEnding(); }, 60'000);
    }

    std::shared_ptr<EncoderCostCache> makeCache() const {
        return std::make_shared<EncoderCostCache>(dir.filePath(QStringLiteral("Rendivo.conf")), QSettings::IniFormat,
                                                  QStringLiteral("test-machine"));
    }

    QTemporaryDir dir;
};

TEST_F(EncoderCostCalibratorTest, CostsAreTheDefaultsUntilMeasured) {
    const std::vector<Need> needs = {{VideoCodec::HEVC, 1920, 1080}, {VideoCodec::H264, 1920, 1080}};
    EXPECT_TRUE(EncoderCostCalibrator::cachedFigures(nullptr, needs).empty());
    const ScreenCodecRule::Costs none = EncoderCostCalibrator::costsAt({}, 1920, 1080);
    EXPECT_DOUBLE_EQ(none.hevcCpuSecondsPerPixel, ScreenCodecRule::kHevcCpuSecondsPerPixel);
    EXPECT_FALSE(none.hevcMeasured);

    const std::shared_ptr<EncoderCostCache> cache = makeCache();
    ASSERT_TRUE(cache->store(VideoCodec::HEVC, 1920, 1080, 24e-9));
    const EncoderCostFigures figures = EncoderCostCalibrator::cachedFigures(cache.get(), needs);
    const ScreenCodecRule::Costs costs = EncoderCostCalibrator::costsAt(figures, 1920, 1080);
    EXPECT_DOUBLE_EQ(costs.hevcCpuSecondsPerPixel, 24e-9);
    EXPECT_TRUE(costs.hevcMeasured);
    EXPECT_DOUBLE_EQ(costs.h264CpuSecondsPerPixel, ScreenCodecRule::kH264CpuSecondsPerPixel);
    EXPECT_FALSE(costs.h264Measured);
    EXPECT_FALSE(EncoderCostCalibrator::costsAt(figures, 1280, 720).hevcMeasured);
}

// What the cache lacks is measured in the background and stored; what it
// holds (or a repeated need) is not measured again.
TEST_F(EncoderCostCalibratorTest, MeasuresOnlyWhatTheCacheLacks) {
    // Large enough that the encoder's start, shared by few pixels, keeps the
    // figure believable on a loaded machine (a tiny picture's may not be).
    const std::shared_ptr<EncoderCostCache> cache = makeCache();
    ASSERT_TRUE(cache->store(VideoCodec::HEVC, 320, 240, 50e-9));
    const std::vector<Need> needs = {
        {VideoCodec::HEVC, 320, 240, 30, 1'000'000},
        {VideoCodec::H264, 320, 240, 30, 1'000'000},
        {VideoCodec::H264, 320, 240, 60, 2'000'000},  // the same figure at another rate
    };
    const auto missingNow = [&] {
        return EncoderCostCalibrator::missing(EncoderCostCalibrator::cachedFigures(cache.get(), needs), needs);
    };
    ASSERT_EQ(missingNow(), std::vector<Need>{needs[1]});

    EncoderCostCalibrator::calibrateInBackground(cache, needs).waitForFinished();
    EXPECT_DOUBLE_EQ(cache->cpuSecondsPerPixel(VideoCodec::HEVC, 320, 240).value_or(0), 50e-9);
    const std::optional<double> measured = cache->cpuSecondsPerPixel(VideoCodec::H264, 320, 240);
    ASSERT_TRUE(measured);
    EXPECT_TRUE(missingNow().empty());
    // Asked again, it finds both in the cache and opens no encoder.
    auto record = std::make_shared<FakeMovieWriter::Record>();
    EncoderCostCalibrator::calibrateInBackground(cache, needs, FakeMovieWriter::factory({}, record)).waitForFinished();
    EXPECT_TRUE(calibratedKeys(*record).empty());
    EXPECT_TRUE(EncoderCostCalibrator::calibrateInBackground(nullptr, needs).isFinished());
}

// While the requests wait behind other work on the pool: a figure stored
// meanwhile is not measured again, and a key asked for twice is measured
// once.
struct WaitingCase {
    std::string_view name;
    std::function<void(const std::shared_ptr<EncoderCostCache>&, const MovieWriterFactory&)> meanwhile;
    std::vector<EncoderCostKey> expected;
};

const std::vector<Need> kWaitingNeeds = {{VideoCodec::HEVC, 96, 64, 30, 1'000'000},
                                         {VideoCodec::H264, 96, 64, 30, 1'000'000}};

const WaitingCase kWaitingCases[] = {
    {"NothingElse", {}, {{VideoCodec::HEVC, 96, 64}, {VideoCodec::H264, 96, 64}}},
    {"AFigureIsStored",
     [](const auto& cache, const auto&) { ASSERT_TRUE(cache->store(VideoCodec::HEVC, 96, 64, 40e-9)); },
     {{VideoCodec::H264, 96, 64}}},
    {"AskedAgainAtAnotherRate",
     [](const auto& cache, const auto& writers) {
         const std::vector<Need> again = {{VideoCodec::H264, 96, 64, 60, 2'000'000},
                                          {VideoCodec::HEVC, 96, 64, 60, 2'000'000}};
         EXPECT_TRUE(EncoderCostCalibrator::calibrateInBackground(cache, again, writers).isFinished());
     },
     {{VideoCodec::HEVC, 96, 64}, {VideoCodec::H264, 96, 64}}},
};

class WaitingCalibrations : public EncoderCostCalibratorTest, public ::testing::WithParamInterface<WaitingCase> {};

TEST_P(WaitingCalibrations, RunAsTheCacheAndTheTakeLeaveThem) {
    const WaitingCase& c = GetParam();
    const std::shared_ptr<EncoderCostCache> cache = makeCache();
    auto record = std::make_shared<FakeMovieWriter::Record>();
    const MovieWriterFactory writers = FakeMovieWriter::factory({}, record);
    test::HeldPool held(calibrationPool());
    QFuture<void> done = EncoderCostCalibrator::calibrateInBackground(cache, kWaitingNeeds, writers);
    EXPECT_FALSE(done.isFinished()) << "the request returns before anything is measured";
    if (c.meanwhile)
        c.meanwhile(cache, writers);
    held.release();
    done.waitForFinished();
    calibrationPool().waitForDone();
    EXPECT_EQ(calibratedKeys(*record), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, WaitingCalibrations, ::testing::ValuesIn(kWaitingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Requests made while a take is under way (at a segment's stop), and those
// still waiting when it starts, open no encoder beside it: they run once
// every take has ended, each key once.
TEST_F(EncoderCostCalibratorTest, RequestsWaitUntilTheTakeHasEnded) {
    const std::shared_ptr<EncoderCostCache> cache = makeCache();
    auto record = std::make_shared<FakeMovieWriter::Record>();
    const MovieWriterFactory writers = FakeMovieWriter::factory({}, record);
    std::optional<test::HeldPool> held(calibrationPool());
    QFuture<void> before = EncoderCostCalibrator::calibrateInBackground(cache, {kWaitingNeeds[0]}, writers);
    std::optional<EncoderCostCalibrator::Pause> take = EncoderCostCalibrator::yieldToTake();
    held.reset();
    QFuture<void> during = EncoderCostCalibrator::calibrateInBackground(cache, kWaitingNeeds, writers);
    std::optional<EncoderCostCalibrator::Pause> otherTake = EncoderCostCalibrator::yieldToTake();
    ASSERT_TRUE(poolReaches());
    EXPECT_TRUE(calibratedKeys(*record).empty()) << "a calibration ran beside the take";
    EXPECT_FALSE(before.isFinished());
    EXPECT_FALSE(during.isFinished());

    take.reset();
    ASSERT_TRUE(poolReaches());
    EXPECT_TRUE(calibratedKeys(*record).empty()) << "a calibration ran beside the other take";

    otherTake.reset();
    before.waitForFinished();
    during.waitForFinished();
    EXPECT_EQ(calibratedKeys(*record), (std::vector<EncoderCostKey>{kWaitingNeeds[0].key(), kWaitingNeeds[1].key()}));
}

// What stops a measurement under way: a take that starts, which lets it
// start over once the take has ended, and the program's quit, which drops
// it and everything still waiting. Neither waits for the encoder, here one
// that drains for as long as the test holds it, and a figure it finds once
// given up is not kept.
struct StopCase {
    std::string_view name;
    std::function<EncoderCostCalibrator::Pause()> stop;
    // What the writers opened once the stop has ended and the pool is idle.
    std::vector<EncoderCostKey> expectedAfter;
    bool requestsDuringTheStopRun;
};

const StopCase kStopCases[] = {
    {"ATakeStarts", &EncoderCostCalibrator::yieldToTake,
     {kWaitingNeeds[0].key(), kWaitingNeeds[0].key(), kWaitingNeeds[1].key()}, true},
    {"TheProgramQuits", &EncoderCostCalibrator::stopForQuit, {kWaitingNeeds[0].key()}, false},
};

class StoppedCalibrations : public EncoderCostCalibratorTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StoppedCalibrations, EndAtOnceWithoutWaitingForTheEncoder) {
    const StopCase& c = GetParam();
    const std::shared_ptr<EncoderCostCache> cache = makeCache();
    auto record = std::make_shared<FakeMovieWriter::Record>();
    FakeMovieWriter::Script script;
    script.finishHold = std::make_shared<FakeMovieWriter::Hold>();
    const MovieWriterFactory slowToDrain = FakeMovieWriter::factory(script, record);
    const FigureLines figures;
    QFuture<void> first = EncoderCostCalibrator::calibrateInBackground(cache, kWaitingNeeds, slowToDrain);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            std::lock_guard lock(record->mutex);
            return record->finishesEntered == 1;
        },
        20'000))
        << "the first measurement drains its encoder";

    std::optional<EncoderCostCalibrator::Pause> stop = c.stop();
    // The pool's thread is free and the request no longer waits for the
    // encoder, which still drains.
    ASSERT_TRUE(poolReaches()) << "the stop waits for the encoder";
    EXPECT_TRUE(EncoderCostCalibrator::measurementEnding());
    EXPECT_EQ(first.isFinished(), !c.requestsDuringTheStopRun);
    EXPECT_EQ(figures.givenUp(), 1);
    // The key given up is not asked for twice while it stops.
    EXPECT_TRUE(EncoderCostCalibrator::calibrateInBackground(cache, {kWaitingNeeds.front()}, slowToDrain).isFinished());

    script.finishHold->release();
    ASSERT_TRUE(test::waitUntil([] { return !EncoderCostCalibrator::measurementEnding(); }, 20'000));
    ASSERT_TRUE(poolReaches());
    EXPECT_EQ(figures.count(), 0) << "a figure found after the stop was kept";
    EXPECT_EQ(calibratedKeys(*record), std::vector<EncoderCostKey>{kWaitingNeeds[0].key()})
        << "a calibration ran while stopped";

    stop.reset();
    first.waitForFinished();
    ASSERT_TRUE(poolReaches());
    EXPECT_EQ(calibratedKeys(*record), c.expectedAfter);
    EXPECT_EQ(figures.count(), int(c.expectedAfter.size()) - 1);
}

INSTANTIATE_TEST_SUITE_P(Table, StoppedCalibrations, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A take that starts while an encoder is measured leaves the measurement no
// CPU time, here while the encoder warms up: at most 0.05 s from the take's
// start on, counted by CPU time, not by the clock, whatever else the
// machine runs: the measuring process's until it is killed, which must be
// as the take starts, and that of this process's threads that run the
// measurement until the request is held back, counted thread by thread (a
// thread of another's that ends meanwhile is not the measurement's).
// Nothing of it stays behind once the take has ended, or once the program
// quits during the take: the measuring process, killed, ends, its scratch
// file removed, and no child of this process is left.
struct TakeCase {
    std::string_view name;
    enum class Then { theTakeEnds, theProgramQuits } then;
};

const TakeCase kTakeCases[] = {
    {"ThenTheTakeEnds", TakeCase::Then::theTakeEnds},
    {"ThenTheProgramQuits", TakeCase::Then::theProgramQuits},
};

class TakesThatStart : public EncoderCostCalibratorTest, public ::testing::WithParamInterface<TakeCase> {};

TEST_P(TakesThatStart, ATakeLeavesTheMeasurementNoCpuTime) {
    const TakeCase& c = GetParam();
    const std::shared_ptr<EncoderCostCache> cache = makeCache();
    // The measurement's scratch file, made just before its encoder opens,
    // goes to the temporary folder: here one of the test's own.
    const QTemporaryDir scratch;
    const test::ScopedEnvironment temporaryFolder("TMPDIR", QFile::encodeName(scratch.path()));
    const auto encoderMade = [&] { return encoderFileUnder(scratch.path()); };
    const FigureLines figures;
    const std::set<pid_t> childrenBefore = test::childProcesses();
    // A measurement's thread of an earlier test (one with an encoder here)
    // that still ends is not this one's.
    ASSERT_TRUE(test::waitUntil([] { return test::threadsNamed(kMeasurementThread).empty(); }, 60'000));
    // Seconds of CPU on any machine, the first of them the warm-up's.
    QFuture<void> request =
        EncoderCostCalibrator::calibrateInBackground(cache, {{VideoCodec::HEVC, 2560, 1440, 30, 20'000'000}});
    ASSERT_TRUE(test::waitUntil(encoderMade, 120'000)) << "the measurement does not get going";
    const std::set<pid_t> measuring = test::measuringProcessesOf();
    ASSERT_EQ(measuring.size(), 1u) << "the measurement runs in a process of its own";
    const pid_t child = *measuring.begin();
    const test::ProcessWatch helper(child);
    const double made = processCpuSeconds(child);
    ASSERT_TRUE(test::waitUntil([&] { return processCpuSeconds(child) - made > 0.1; }, 120'000));

    const Threads beforeTake = Threads::now();
    ASSERT_EQ(beforeTake.named(kMeasurementThread).size(), 1u)
        << "the measuring process is not waited for on one thread named " << kMeasurementThread.constData();
    const double childBeforeTake = processCpuSeconds(child);
    std::optional<EncoderCostCalibrator::Pause> take = EncoderCostCalibrator::yieldToTake();
    // Killed by then, its encoder can use no more: what its exit costs the
    // system is not the measurement's.
    const double childAfterTake = processCpuSeconds(child);
    EXPECT_TRUE(endSent(child)) << "the measuring process is not killed as the take starts";
    // Every step of the given-up measurement done in the take: the request
    // held back for the take's end, the pool idle.
    ASSERT_TRUE(test::waitUntil([] { return calibrationPool().activeThreadCount() == 0; }, 120'000));
    EXPECT_TRUE(test::waitUntil([] { return test::threadsNamed(kMeasurementThread).empty(); }))
        << "a thread keeps the measurement's name";
    const MeasurementThreadsCpu threads(beforeTake, Threads::now());
    EXPECT_TRUE(threads.ended.empty()) << "a thread of the measurement ended after the take's start";
    const double used = std::max(0.0, childAfterTake - childBeforeTake) + threads.seconds;
    RecordProperty("measurement_cpu_seconds_after_take_start", std::to_string(used));
    RecordProperty("ended_threads_cpu_seconds_after_take_start", std::to_string(threads.endedThreadsSeconds));
    EXPECT_LE(used, 0.05) << "the measurement uses CPU in the take";
    EXPECT_EQ(figures.givenUp(), 1);
    EXPECT_EQ(figures.count(), 0);

    std::optional<EncoderCostCalibrator::Pause> quit;
    if (c.then == TakeCase::Then::theProgramQuits)
        quit = EncoderCostCalibrator::stopForQuit();  // which drops the request the take held back
    else  // stored meanwhile, as by another request: the one held back measures nothing
        ASSERT_TRUE(cache->store(VideoCodec::HEVC, 2560, 1440, 20e-9));
    take.reset();
    request.waitForFinished();
    EXPECT_TRUE(helper.ended(60'000)) << "the measuring process outlives the take";
    EXPECT_EQ(test::childProcesses(), childrenBefore) << "a child of this process is left";
    EXPECT_TRUE(test::waitUntil([&] { return !encoderMade(); })) << "the scratch file is left";
    EXPECT_TRUE(test::waitUntil([] { return !EncoderCostCalibrator::measurementEnding(); }));
    EXPECT_EQ(figures.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, TakesThatStart, ::testing::ValuesIn(kTakeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With TMPDIR naming no folder, the measurement's scratch folder is made in
// the system's temporary folder, named in full (not in the working folder,
// where no later start would look), and the folder a killed program left
// there is removed as the next measurement starts, TMPDIR still missing.
TEST_F(EncoderCostCalibratorTest, WithTmpdirMissingTheScratchGoesToTheSystemsFolder) {
    const std::shared_ptr<EncoderCostCache> cache = makeCache();
    const test::ScopedEnvironment missing("TMPDIR", QFile::encodeName(dir.filePath(QStringLiteral("missing"))));
    const QString temporary = TemporaryFolder::find().path;
    ASSERT_TRUE(QDir::isAbsolutePath(temporary)) << temporary.toStdString();
    test::ClaimingProcess killedOwner(temporary);
    killedOwner.kill();
    ASSERT_TRUE(QFileInfo(killedOwner.folder()).isDir()) << "the killed program's folder could not be made";

    const std::set<pid_t> childrenBefore = test::childProcesses();
    // Seconds of CPU on any machine: it is still measuring when looked at.
    QFuture<void> request =
        EncoderCostCalibrator::calibrateInBackground(cache, {{VideoCodec::HEVC, 2560, 1440, 30, 20'000'000}});
    // The measuring process is given its scratch folder by name.
    QString scratch;
    std::optional<test::ProcessWatch> helper;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            for (const pid_t measuring : test::measuringProcessesOf()) {
                QFile arguments(QStringLiteral("/proc/%1/cmdline").arg(measuring));
                if (!arguments.open(QIODevice::ReadOnly))
                    continue;
                helper.emplace(measuring);
                for (const QByteArray& argument : arguments.readAll().split('\0'))
                    if (argument.contains(CalibrationScratch::kPrefix))
                        scratch = QFile::decodeName(argument);
            }
            return !scratch.isEmpty();
        },
        120'000))
        << "the measurement does not get going";
    EXPECT_TRUE(QDir::isAbsolutePath(scratch)) << scratch.toStdString();
    EXPECT_EQ(QFileInfo(scratch).path(), temporary);
    EXPECT_TRUE(QFileInfo(scratch).isDir());
    EXPECT_FALSE(QFileInfo::exists(killedOwner.folder())) << "the killed program's folder is left";

    const EncoderCostCalibrator::Pause quit = EncoderCostCalibrator::stopForQuit();
    request.waitForFinished();
    EXPECT_TRUE(helper->ended(60'000)) << "the measuring process is left";
    EXPECT_EQ(test::childProcesses(), childrenBefore) << "a child of this process is left";
    EXPECT_TRUE(test::waitUntil([&] { return !QFileInfo::exists(scratch); })) << "the scratch folder is left";
}

// Asked for while the program quits, nothing is measured; a figure measured
// before the quit stays.
TEST_F(EncoderCostCalibratorTest, TheQuitKeepsFiguresMeasuredAndStartsNoMore) {
    const std::shared_ptr<EncoderCostCache> cache = makeCache();
    ASSERT_TRUE(cache->store(VideoCodec::HEVC, 96, 64, 40e-9));
    auto record = std::make_shared<FakeMovieWriter::Record>();
    const EncoderCostCalibrator::Pause quit = EncoderCostCalibrator::stopForQuit();
    EXPECT_TRUE(
        EncoderCostCalibrator::calibrateInBackground(cache, kWaitingNeeds, FakeMovieWriter::factory({}, record))
            .isFinished());
    ASSERT_TRUE(poolReaches());
    EXPECT_TRUE(calibratedKeys(*record).empty());
    EXPECT_DOUBLE_EQ(cache->cpuSecondsPerPixel(VideoCodec::HEVC, 96, 64).value_or(0), 40e-9);
}

}  // namespace

namespace {

// Seconds of CPU on any machine: it is still measuring when stopped.
const Need kLongNeed{VideoCodec::HEVC, 2560, 1440, 30, 20'000'000};

// Starts measuring `need` and waits until its encoder writes its file under
// `scratch`: the measuring process, or 0 when it did not get going in a
// process of its own.
pid_t startMeasuring(const std::shared_ptr<EncoderCostCache>& cache, const Need& need, const QString& scratch,
                     QFuture<void>& request) {
    request = EncoderCostCalibrator::calibrateInBackground(cache, {need});
    if (!test::waitUntil([&] { return encoderFileUnder(scratch); }, 120'000))
        return 0;
    const std::set<pid_t> measuring = test::measuringProcessesOf();
    return measuring.size() == 1 ? *measuring.begin() : 0;
}

// A measuring process killed in the middle of a measurement is not this
// program's child, and nothing waits for its collection nor, once its
// output has closed, for its death. Its scratch folder is gone by the time
// its pool job has ended. At the quit, the wait for the work pools ends in
// time, with nothing of the measurement still ending. After a take, a
// measurement asked for once the take has ended starts and stores its
// figure. Either way the killed process ends, and no child of this program
// is left.
struct KilledCase {
    std::string_view name;
    enum class Stop { theQuit, aTake } stop;
};

const KilledCase kKilledCases[] = {
    {"AtTheQuit", KilledCase::Stop::theQuit},
    {"ForATake", KilledCase::Stop::aTake},
};

class KilledMeasurements : public EncoderCostCalibratorTest, public ::testing::WithParamInterface<KilledCase> {};

TEST_P(KilledMeasurements, NeitherTheQuitNorTheNextMeasurementWaitsForACollection) {
    const KilledCase& c = GetParam();
    const std::shared_ptr<EncoderCostCache> cache = makeCache();
    const QTemporaryDir scratch;
    const test::ScopedEnvironment temporaryFolder("TMPDIR", QFile::encodeName(scratch.path()));
    const std::set<pid_t> childrenBefore = test::childProcesses();
    QFuture<void> request;
    const pid_t killed = startMeasuring(cache, kLongNeed, scratch.path(), request);
    ASSERT_NE(killed, 0) << "the measurement does not get going in a process of its own";
    const test::ProcessWatch helper(killed);
    EXPECT_FALSE(test::isOwnChild(killed)) << "the measuring process is a child of this program";

    std::optional<EncoderCostCalibrator::Pause> pause;
    if (c.stop == KilledCase::Stop::theQuit) {
        pause = EncoderCostCalibrator::stopForQuit();
        EXPECT_TRUE(waitForWorkPools(std::chrono::seconds(5)) == PoolsWait::done)
            << "the quit waits for the measuring process";
        EXPECT_FALSE(EncoderCostCalibrator::measurementEnding());
        EXPECT_TRUE(request.isFinished());
    } else {
        pause = EncoderCostCalibrator::yieldToTake();
        ASSERT_TRUE(poolReaches());
        EXPECT_TRUE(scratchFoldersUnder(scratch.path()).isEmpty()) << "the scratch folder is left in the take";
        // Stored meanwhile, as by another request: the one held back measures nothing.
        ASSERT_TRUE(cache->store(kLongNeed.codec, kLongNeed.width, kLongNeed.height, 20e-9));
        pause.reset();
        const Need next{VideoCodec::H264, 96, 64, 30, 1'000'000};
        QFuture<void> nextRequest = EncoderCostCalibrator::calibrateInBackground(cache, {next});
        EXPECT_TRUE(test::waitUntil([&] { return request.isFinished() && nextRequest.isFinished(); }, 120'000))
            << "the next measurement does not end";
        EXPECT_TRUE(cache->cpuSecondsPerPixel(next.codec, next.width, next.height)) << "nothing measured";
    }
    EXPECT_TRUE(scratchFoldersUnder(scratch.path()).isEmpty()) << "a scratch folder is left";
    EXPECT_TRUE(helper.ended(60'000)) << "the killed measuring process goes on";
    EXPECT_EQ(test::childProcesses(), childrenBefore) << "a child of this program is left";
}

INSTANTIATE_TEST_SUITE_P(Table, KilledMeasurements, ::testing::ValuesIn(kKilledCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The measuring process named in a file kHelperFile under `folder` (its
// id); 0 when there is none.
constexpr char kHelperFile[] = "helper.pid";

pid_t helperNamedUnder(const QString& folder) {
    QDirIterator it(folder, {QLatin1StringView(kHelperFile)}, QDir::Files, QDirIterator::Subdirectories);
    if (!it.hasNext())
        return 0;
    QFile file(it.next());
    return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
}

// The program ends, its exit's destructors run, right after the quit: its
// measuring process, never its child, ends with it, and its scratch folder
// is gone.
TEST_F(EncoderCostCalibratorTest, TheProgramEndsRightAfterTheQuit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The program that ends runs this test again from its start: its own
    // folders are made in this one, which TMPDIR names then.
    const QTemporaryDir scratch;
    const test::ScopedEnvironment temporaryFolder("TMPDIR", QFile::encodeName(scratch.path()));
    const auto measureThenQuit = [&] {
        QFuture<void> request;
        const pid_t measuring = startMeasuring(makeCache(), kLongNeed, scratch.path(), request);
        QFile helper(QDir(scratch.path()).filePath(QLatin1StringView(kHelperFile)));
        if (measuring == 0 || test::isOwnChild(measuring) || !helper.open(QIODevice::WriteOnly) ||
            helper.write(QByteArray::number(measuring)) <= 0)
            std::_Exit(2);
        helper.close();
        const EncoderCostCalibrator::Pause quit = EncoderCostCalibrator::stopForQuit();
        if (waitForWorkPools(std::chrono::seconds(5)) != PoolsWait::done || EncoderCostCalibrator::measurementEnding())
            std::_Exit(3);
        std::exit(0);
    };
    EXPECT_EXIT(measureThenQuit(), ::testing::ExitedWithCode(0), "");
    const pid_t measuring = helperNamedUnder(scratch.path());
    ASSERT_NE(measuring, 0) << "the ended program named no measuring process";
    const test::ProcessWatch helper(measuring);
    EXPECT_TRUE(helper.ended(60'000) || !test::runsMeasuringProgram(measuring))
        << "the measuring process outlives the program";
    EXPECT_TRUE(scratchFoldersUnder(scratch.path()).isEmpty()) << "a scratch folder is left";
}

// Where orphans come back to the program (process 1 of its PID namespace,
// or a child subreaper, as here), each measuring process is the program's
// child once the program that started it has ended, and is collected soon
// after it has died: one killed as a take starts, while the take lasts and
// nothing else is measured, and one that measures to the end. Nothing else
// is collected: a child whose status its starter has not read keeps it.
TEST_F(EncoderCostCalibratorTest, WhereOrphansComeBackEachMeasuringProcessIsCollected) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QTemporaryDir scratch;
    const test::ScopedEnvironment temporaryFolder("TMPDIR", QFile::encodeName(scratch.path()));
    // In a child of the test's, which alone becomes a child subreaper.
    const auto measureWhereOrphansComeBack = [&] {
        const auto fail = test::failReturningOrphans;
        test::ReturningOrphans orphans;
        if (const std::string problem = orphans.start(); !problem.empty())
            fail(problem);
        const std::shared_ptr<EncoderCostCache> cache = makeCache();
        QFuture<void> request;
        const pid_t killed = startMeasuring(cache, kLongNeed, scratch.path(), request);
        if (killed == 0 || !test::isOwnChild(killed))
            fail("the measuring process has not come back to this process");
        std::optional<EncoderCostCalibrator::Pause> take = EncoderCostCalibrator::yieldToTake();
        if (const std::string problem = orphans.leftBehind(30'000); !problem.empty())
            fail("in the take: " + problem);
        // Stored meanwhile, as by another request: the one held back measures nothing.
        if (!cache->store(kLongNeed.codec, kLongNeed.width, kLongNeed.height, 20e-9))
            fail("no figure could be stored");
        take.reset();
        const Need next{VideoCodec::H264, 96, 64, 30, 1'000'000};
        QFuture<void> nextRequest = EncoderCostCalibrator::calibrateInBackground(cache, {next});
        if (!test::waitUntil([&] { return request.isFinished() && nextRequest.isFinished(); }, 120'000))
            fail("the next measurement does not end");
        if (!cache->cpuSecondsPerPixel(next.codec, next.width, next.height))
            fail("nothing measured");
        if (const std::string problem = orphans.leftBehind(30'000); !problem.empty())
            fail("after a measurement: " + problem);
        std::_Exit(0);
    };
    EXPECT_EXIT(measureWhereOrphansComeBack(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
