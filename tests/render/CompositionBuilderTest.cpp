/*
 * Checks how the composition builder turns a recording project folder into screen, camera,
 * microphone, system-audio and whiteboard tracks. Unusable screen media fails with a media-missing
 * error that names the screen file. Screen segments are stitched at their own file times, and cuts
 * and retake decisions are removed from every track. Unusable optional tracks are dropped quietly,
 * a cached probe reads each file once, the coroutine form behaves the same, and `canvasPoint` maps
 * points into the fitted source rectangle. Most tests write a fixture project into a temporary
 * folder and build it through a probe that counts its calls.
 */
#include "render/CompositionBuilder.h"

#include "model/RendivoError.h"
#include "platform/CachedTrackProbe.h"
#include "platform/FfmpegTrackProbe.h"
#include "platform/FfmpegTrackTimingReader.h"
#include "platform/FfmpegVideoTrackDecoder.h"
#include "projectfixture/CountingTrackProbe.h"
#include "projectfixture/ProjectFixture.h"
#include "storage/SettingsTestSupport.h"
#include "support/AsyncTestSupport.h"
#include "support/TempDir.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <future>

namespace rendivo::test {
namespace {

constexpr std::int32_t kScreen = BuiltComposition::kScreenTrackID;

// Seconds on the composition timescale, so expectations compare equal to the builder's own times.
MediaTime at(double seconds) { return MediaTime::fromSeconds(seconds, Composition::kTimescale); }

QStringList linesStartingWith(const SettingsLogCapture& log, const QString& prefix) {
    QStringList found;
    for (const QString& line : log.lines())
        if (line.startsWith(prefix))
            found << line;
    return found;
}

// The screen track's pieces as (file or "" for empty, composition start, end, source start).
struct PieceView {
    // The file name only, without the folder, so expectations do not depend on the temporary path.
    QString file;
    double start;
    double end;
    double sourceStart;
    // Defaulted equality lets whole vectors of pieces be compared with `EXPECT_EQ`.
    bool operator==(const PieceView&) const = default;
};
// Lets gtest print pieces readably when a vector comparison fails.
std::ostream& operator<<(std::ostream& out, const PieceView& p) {
    return out << "{" << qPrintable(p.file) << " " << p.start << "–" << p.end << " from " << p.sourceStart << "}";
}

// Empty pieces map to an empty file name and source start 0, so expected gaps need no source time.
std::vector<PieceView> piecesOf(const BuiltComposition& built, std::int32_t track) {
    std::vector<PieceView> pieces;
    for (const Composition::Piece& p : built.composition->track(track)->pieces)
        pieces.push_back({p.isEmpty() ? QString() : QFileInfo(p.file).fileName(), p.compositionStart.seconds(),
                          p.compositionEnd().seconds(), p.isEmpty() ? 0 : p.sourceStart.seconds()});
    return pieces;
}

// The same bytes on every run, from a multiplicative hash of the index; the tests use them as file
// content the builder cannot use.
QByteArray noise(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 2654435761u) >> 11);
    return bytes;
}

class CompositionBuilderTest : public ::testing::Test {
protected:
    RecordingProject write(const TakeLayout& layout) { return writeProject(dir.path(), layout); }
    BuiltComposition build(const RecordingProject& project) {
        return CompositionBuilder::buildBlocking(project, dir.path(), probe);
    }
    // Returns the `RendivoError` that the blocking build throws, or nothing when the build
    // succeeds.
    std::optional<RendivoError> failure(const RecordingProject& project) {
        try {
            build(project);
        } catch (const RendivoError& error) {
            return error;
        }
        return std::nullopt;
    }

    TempDir dir;
    // Declaration order is construction order, and each probe wraps the one declared before it, so
    // these three lines must stay in this order.
    FfmpegTrackTimingReader fallback;
    FfmpegTrackProbe ffmpegProbe{fallback};
    CountingTrackProbe probe{ffmpegProbe};
};

// ---- The screen file ----

TEST_F(CompositionBuilderTest, NoScreenNameFailsWithScreenMovEvenWithSegmentFiles) {
    RecordingProject project = write(TakeLayout{});
    // The default layout still writes its screen files, yet with no screen name the error must
    // name screen.mov.
    project.media.screen.reset();
    const auto error = failure(project);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), RendivoError::Case::mediaMissing);
    EXPECT_EQ(error->code(), "media-missing");
    EXPECT_EQ(error->errorDescription(),
              "The media file screen.mov is missing from this project, so it cannot be played or exported.");
}

TEST_F(CompositionBuilderTest, UnusableScreenFilesFailWithTheirName) {
    const RecordingProject project = write(TakeLayout{});
    QFile written(dir.filePath("screen.mov"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // MP4 boxes begin with a 4-byte size before their type, so cutting 4 bytes before "moof" keeps
    // the header and drops every fragment box.
    const QByteArray headerOnly = bytes.left(bytes.indexOf("moof") - 4);
    struct Case {
        const char* name;
        QString screen;
        std::optional<QByteArray> content;  // written as "screen.mov" when set
        bool probes;                        // whether the disk may be read at all
    };
    // Names that are hidden, contain a slash or are ".." must be rejected before any probe. The
    // other rows may read the disk, but must still fail and name the file they were given.
    const Case cases[] = {
        {"hidden name", ".screen.mov", std::nullopt, false},
        {"name with a slash", "a/b.mov", std::nullopt, false},
        {"name with dot-dot", "..", std::nullopt, false},
        {"random bytes", "screen.mov", noise(50'000), true},
        {"zero bytes", "screen.mov", QByteArray(), true},
        {"header without a frame", "screen.mov", headerOnly, true},
        {"missing file", "screen-09.mov", std::nullopt, true},
    };
    for (const Case& c : cases) {
        // Written content stays in screen.mov for the rows after it, so each content row
        // overwrites the one before.
        if (c.content)
            dir.write("screen.mov", *c.content);
        RecordingProject named = project;
        named.media.screen = c.screen;
        // Every source change is pointed at the same bad name, so no segment can stand in for the
        // screen file.
        for (auto& source : named.sources)
            source.file = c.screen;
        const int probesBefore = probe.calls();
        const auto error = failure(named);
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->errorCase(), RendivoError::Case::mediaMissing) << c.name;
        EXPECT_EQ(error->payloadText(), c.screen) << c.name;
        if (!c.probes) {
            EXPECT_EQ(probe.calls(), probesBefore) << c.name << ": the disk was read";
        }
    }
}

TEST_F(CompositionBuilderTest, ScreenFifoFailsAtOnce) {
    RecordingProject project = write(TakeLayout{});
    QFile::remove(dir.filePath("screen.mov"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("screen.mov")).constData(), 0600), 0);
    // Opening a FIFO for reading blocks until a writer appears, so the build runs on another
    // thread and a blocking open shows up as a 10 s timeout instead of a hang.
    auto building = std::async(std::launch::async, [&] { return failure(project); });
    ASSERT_EQ(building.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the FIFO was opened";
    const auto error = building.get();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->payloadText(), "screen.mov");
}

TEST_F(CompositionBuilderTest, EverySegmentUnusableFailsWithTheScreenName) {
    TakeLayout layout;
    layout.segments = {segmentAt("screen.mov", 0), segmentAt("screen-02.mov", 1)};
    RecordingProject project = write(layout);
    // Both segments are unusable, noise in the first and the second deleted, and the error names
    // the project's screen file rather than a segment.
    dir.write("screen.mov", noise(20'000));
    QFile::remove(dir.filePath("screen-02.mov"));
    const auto error = failure(project);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->payloadText(), "screen.mov");
}

// ---- Segments ----

TEST_F(CompositionBuilderTest, OneSegmentLiesAtItsOwnFileTimes) {
    TakeLayout layout;
    // The file's material starts at 0.4 s, so the only piece runs 0.4–3 s with no empty piece in
    // front, and a lookup at 0.35 s finds nothing.
    layout.segments = {segmentAt("screen.mov", 0, 0.4)};
    layout.size = QSize(240, 136);
    const BuiltComposition built = build(write(layout));
    EXPECT_EQ(piecesOf(built, kScreen), (std::vector<PieceView>{{"screen.mov", 0.4, 3, 0.4}}));
    EXPECT_EQ(built.screenNaturalSize, QSizeF(240, 136));
    EXPECT_FALSE(built.composition->lookup(kScreen, at(0.35)));
    EXPECT_EQ(built.composition->lookup(kScreen, at(1.5))->fileTime, at(1.5));
    EXPECT_EQ(built.duration, 3);
    EXPECT_EQ(built.screenTrackID, 1);
}

struct SegmentCase {
    const char* name;
    std::vector<SegmentSpec> segments;
    std::vector<PieceView> expected;
};

class SegmentLayout : public CompositionBuilderTest, public ::testing::WithParamInterface<SegmentCase> {};

TEST_P(SegmentLayout, StitchesTheSegmentsOnTheTakesTimeline) {
    const SegmentCase& c = GetParam();
    TakeLayout layout;
    layout.duration = 3;
    layout.segments = c.segments;
    SettingsLogCapture log;
    const BuiltComposition built = build(write(layout));
    EXPECT_EQ(piecesOf(built, kScreen), c.expected);
    // Valid layouts must not log any "Segment" line.
    EXPECT_TRUE(linesStartingWith(log, "Segment").isEmpty());
    // Every piece reads its own file at composition time = file time.
    for (const PieceView& piece : c.expected) {
        // Looks up the midpoint of each expected piece, which must hit the piece's own file at
        // that same time, or nothing inside a gap.
        const auto location = built.composition->lookup(kScreen, at((piece.start + piece.end) / 2));
        if (piece.file.isEmpty()) {
            EXPECT_FALSE(location) << "inside the empty range at " << piece.start;
        } else {
            ASSERT_TRUE(location);
            EXPECT_EQ(QFileInfo(location->file).fileName(), piece.file);
            EXPECT_EQ(location->fileTime, at((piece.start + piece.end) / 2));
        }
    }
}

// Overlap: screen-02 starts at 1.0 s but takes over at t = 1.5, so screen.mov ends at 1.5. Later
// start: t is 1.5 but the file begins at 2.0, leaving 1.5–2.0 empty. Same t: only the later
// segment stays. Gap: screen.mov ends at 1.2 and the next starts at 2.1, leaving 1.2–2.1 empty.
const SegmentCase kSegmentCases[] = {
    {"OverlappingFilesEndAtTheNextT",
     {segmentAt("screen.mov", 0), segmentAt("screen-02.mov", 1.5, 1.0, 3)},
     {{"screen.mov", 0, 1.5, 0}, {"screen-02.mov", 1.5, 3, 1.5}}},
    {"LaterFileStartStartsTheSegment",
     {segmentAt("screen.mov", 0), segmentAt("screen-02.mov", 1.5, 2.0, 3)},
     {{"screen.mov", 0, 1.5, 0}, {"", 1.5, 2.0, 0}, {"screen-02.mov", 2.0, 3, 2.0}}},
    {"SameTSkipsTheEarlier",
     {segmentAt("screen.mov", 0), segmentAt("screen-02.mov", 0)},
     {{"screen-02.mov", 0, 3, 0}}},
    {"GapBetweenFileEndAndNextTIsEmpty",
     {segmentAt("screen.mov", 0, 0, 1.2), segmentAt("screen-02.mov", 2.1, 2.1, 3)},
     {{"screen.mov", 0, 1.2, 0}, {"", 1.2, 2.1, 0}, {"screen-02.mov", 2.1, 3, 2.1}}},
};

// Names each instantiated test after its row.
INSTANTIATE_TEST_SUITE_P(CompositionBuilder, SegmentLayout, ::testing::ValuesIn(kSegmentCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CompositionBuilderTest, MissingFirstSegmentLeavesNoEmptyRangeAndKeepsTheSourceSize) {
    TakeLayout layout;
    layout.segments = {segmentAt("screen.mov", 1.2, 1.2, 3)};
    RecordingProject project = write(layout);
    CaptureSourceChange first;
    first.t = 0;
    // A t = 0 source whose file does not exist. The build must skip it without an empty range from
    // 0 to 1.2 s, and must keep the 1920×1080 size recorded for the project's source.
    first.file = "screen-00.mov";  // never written
    project.sources.insert(project.sources.begin(), first);
    project.source.pixelWidth = 1920;
    project.source.pixelHeight = 1080;
    const BuiltComposition built = build(project);
    EXPECT_EQ(piecesOf(built, kScreen), (std::vector<PieceView>{{"screen.mov", 1.2, 3, 1.2}}));
    EXPECT_EQ(built.screenNaturalSize, QSizeF(1920, 1080));
}

// ---- Cuts ----

struct CutCase {
    // Cuts are given as (start, end) in seconds, in any order.
    const char* name;
    std::vector<std::pair<double, double>> cuts;
    // When set, replaces the project's stored duration, which can exceed the 10 s of written
    // media.
    std::optional<double> storedDuration;
    bool retakeUsesNewTake = false;  // a retake marker 5–6.5 s decided "useNewTake"
    double expectedDuration;
    // The number of cuts left in the timeline after retakes are added and overlapping ranges
    // merged.
    std::size_t expectedCuts;
    double expectedSourceDuration;
};

class CutRemoval : public ::testing::TestWithParam<CutCase> {
protected:
    // One 10 s, 30 fps folder for every row: the builder is stateless.
    static void SetUpTestSuite() {
        // The folder and project are built once for the whole suite and freed in
        // `TearDownTestSuite`; each row edits a copy of the project.
        folder = new TempDir;
        TakeLayout layout;
        layout.duration = 10;
        layout.microphone = ToneLayout{};
        project = new RecordingProject(writeProject(folder->path(), layout));
    }
    static void TearDownTestSuite() {
        delete project;
        delete folder;
    }
    static inline TempDir* folder = nullptr;
    static inline RecordingProject* project = nullptr;
};

TEST_P(CutRemoval, RemovesTheCutsUpToTheCompositionsLength) {
    const CutCase& c = GetParam();
    RecordingProject edited = *project;
    for (const auto& [start, end] : c.cuts) {
        TimelineCut cut;
        cut.start = start;
        cut.end = end;
        edited.edit.cuts.push_back(cut);
    }
    if (c.storedDuration)
        edited.duration = *c.storedDuration;
    if (c.retakeUsesNewTake) {
        RetakeMarker marker;
        marker.kind = RetakeMarker::Kind::retake;
        marker.sectionStart = 5;
        marker.time = 6.5;
        marker.decision = RetakeMarker::Decision::useNewTake;
        edited.retakes.push_back(marker);
        // A pending marker over 1–2 s that must remove nothing, beside the decided one.
        RetakeMarker undecided = marker;
        undecided.decision = RetakeMarker::Decision::pending;
        undecided.sectionStart = 1;
        undecided.time = 2;
        edited.retakes.push_back(undecided);
    }
    const BuiltComposition built = CompositionBuilder::buildBlocking(edited, folder->path());
    EXPECT_NEAR(built.duration, c.expectedDuration, 1e-9);
    EXPECT_EQ(built.timeline.cuts().size(), c.expectedCuts);
    EXPECT_EQ(built.timeline.sourceDuration(), c.expectedSourceDuration);
    // Every track lost the same ranges.
    EXPECT_NEAR(built.composition->timeRange(*built.microphoneTrackID)->end.seconds(), c.expectedDuration, 0.03);
}

// Worked durations. A cut of 9–11 with a 12 s source removes only 9–10, leaving 9. A cut of
// 10.5–11.5 removes nothing but is still counted. The decided retake removes 5–6.5, leaving 8.5.
// With cuts 6–7 and 1–2, the retake merges 5–6.5 with 6–7 into 5–7, so 2 + 1 s go and 7 s and two
// cuts remain.
const CutCase kCutCases[] = {
    {"NoCuts", {}, std::nullopt, false, 10, 0, 10},
    {"OneCut", {{2, 4}}, std::nullopt, false, 8, 1, 10},
    {"CutPastTheFilesIsRemovedUpToTheirEnd", {{9, 11}}, 12, false, 9, 1, 12},
    {"CutAfterTheFilesRemovesNothingButStays", {{10.5, 11.5}}, 12, false, 10, 1, 12},
    {"RetakeUsingTheNewTake", {}, std::nullopt, true, 8.5, 1, 10},
    {"CutsAndRetakeMerge", {{6, 7}, {1, 2}}, std::nullopt, true, 7, 2, 10},
};

INSTANTIATE_TEST_SUITE_P(CompositionBuilder, CutRemoval, ::testing::ValuesIn(kCutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// At 30 fps, composition 2.0 s after cutting 2–4 s must read file time 4.0, which is frame 4 × 30
// = 120. Composition 1.99 s is still before the cut and reads frame 59, from 59.7 rounded down.
TEST_F(CompositionBuilderTest, CompositionTimeAfterACutDecodesTheFrameAfterIt) {
    TakeLayout layout;
    layout.duration = 10;
    RecordingProject project = write(layout);
    TimelineCut cut;
    cut.start = 2;
    cut.end = 4;
    project.edit.cuts = {cut};
    const BuiltComposition built = build(project);
    EXPECT_EQ(built.duration, 8);
    ASSERT_EQ(built.timeline.cuts().size(), 1u);
    const auto location = built.composition->lookup(kScreen, at(2.0));
    ASSERT_TRUE(location);
    EXPECT_EQ(QFileInfo(location->file).fileName(), "screen.mov");
    EXPECT_EQ(location->fileTime, at(4.0));
    FfmpegVideoTrackDecoder decoder(location->file);
    EXPECT_EQ(frameNumberOf(decoder.frameAt(location->fileTime)), 120);
    EXPECT_EQ(frameNumberOf(decoder.frameAt(built.composition->lookup(kScreen, at(1.99))->fileTime)), 59);
}

// ---- The other tracks ----

TEST_F(CompositionBuilderTest, EveryTrackPresentIsAddedWithItsIdAndOneSummaryLine) {
    TakeLayout layout;
    layout.camera = true;
    layout.whiteboard = true;
    layout.microphone = ToneLayout{};
    layout.systemAudio = ToneLayout{880, -20, {}, 2};
    SettingsLogCapture log;
    const BuiltComposition built = build(write(layout));
    // Fixed track IDs: screen 1, camera 2, microphone 3, system audio 4, whiteboard 5.
    EXPECT_EQ(built.cameraTrackID, 2);
    EXPECT_EQ(built.whiteboardTrackID, 5);
    EXPECT_EQ(built.microphoneTrackID, 3);
    EXPECT_EQ(built.systemAudioTrackID, 4);
    EXPECT_EQ(built.composition->tracks().size(), 5u);
    EXPECT_EQ(QFileInfo(built.composition->lookup(2, at(1))->file).fileName(), "camera.mov");
    EXPECT_EQ(QFileInfo(built.composition->lookup(4, at(1))->file).fileName(), "systemAudio.mov");
    // Exactly one summary line with the duration, the cut count and which optional tracks exist.
    EXPECT_EQ(linesStartingWith(log, "Composition built: "),
              QStringList{"Composition built: 3.000000s (0 cuts) camera=true mic=true system=true"});
}

struct OtherTrackCase {
    const char* name;
    // Applied to the written project and folder; makes the track unusable.
    std::function<void(RecordingProject&, const TempDir&)> spoil;
};

class UnusableOtherTrack : public CompositionBuilderTest, public ::testing::WithParamInterface<OtherTrackCase> {};

TEST_P(UnusableOtherTrack, IsLeftOutWithoutErrorOrLogLine) {
    TakeLayout layout;
    layout.camera = true;
    layout.whiteboard = true;
    layout.microphone = ToneLayout{};
    layout.systemAudio = ToneLayout{};
    layout.duration = 1;
    RecordingProject project = write(layout);
    GetParam().spoil(project, dir);
    SettingsLogCapture log;
    const BuiltComposition built = build(project);
    // Exactly one of the four optional tracks must be missing, and the composition must hold the
    // screen plus the three that remain.
    const int present = int(built.cameraTrackID.has_value()) + int(built.whiteboardTrackID.has_value()) +
                        int(built.microphoneTrackID.has_value()) + int(built.systemAudioTrackID.has_value());
    EXPECT_EQ(present, 3);
    EXPECT_EQ(built.composition->tracks().size(), 4u) << "no half-made track stays";
    const QStringList lines = log.lines();
    // The summary must be the only log line, so the dropped track logs nothing of its own.
    ASSERT_EQ(lines.size(), 1) << qPrintable(lines.join('\n'));
    EXPECT_TRUE(lines[0].startsWith("Composition built: 1.000000s (0 cuts) "));
}

// Gives the case lambdas a plain function for writing bytes into the folder.
void writeInto(const TempDir& dir, const QString& name, const QByteArray& bytes) { dir.write(name, bytes); }

// A movie of the other kind, where the track needs video or audio.
void otherKind(const TempDir& dir, const QString& name, bool needsVideo) {
    QFile::remove(dir.filePath(name));
    if (needsVideo)
        writeTone(dir.filePath(name), ToneLayout{}, 0, 1);
    else
        writeMovie(dir.filePath(name), MovieLayout{QSize(64, 36), 30, 0, 1, VideoCodec::H264, PixelFormat::BGRA});
}

const OtherTrackCase kOtherTrackCases[] = {
    {"CameraHiddenName", [](RecordingProject& p, const TempDir&) { p.media.camera = ".cam.mov"; }},
    {"CameraNameWithSlash", [](RecordingProject& p, const TempDir&) { p.media.camera = "a/cam.mov"; }},
    {"CameraRandomBytes", [](RecordingProject&, const TempDir& d) { writeInto(d, "camera.mov", noise(30'000)); }},
    {"CameraWithoutVideo", [](RecordingProject&, const TempDir& d) { otherKind(d, "camera.mov", true); }},
    {"CameraMissing", [](RecordingProject&, const TempDir& d) { QFile::remove(d.filePath("camera.mov")); }},
    {"WhiteboardHiddenName", [](RecordingProject& p, const TempDir&) { p.media.whiteboard = ".wb.mov"; }},
    {"WhiteboardNameWithSlash", [](RecordingProject& p, const TempDir&) { p.media.whiteboard = "a/wb.mov"; }},
    {"WhiteboardRandomBytes",
     [](RecordingProject&, const TempDir& d) { writeInto(d, "whiteboard.mov", noise(30'000)); }},
    {"WhiteboardWithoutVideo", [](RecordingProject&, const TempDir& d) { otherKind(d, "whiteboard.mov", true); }},
    {"MicrophoneHiddenName", [](RecordingProject& p, const TempDir&) { p.media.microphone = ".mic.mov"; }},
    {"MicrophoneNameWithSlash", [](RecordingProject& p, const TempDir&) { p.media.microphone = "a/mic.mov"; }},
    {"MicrophoneRandomBytes",
     [](RecordingProject&, const TempDir& d) { writeInto(d, "microphone.mov", noise(30'000)); }},
    {"MicrophoneWithoutAudio", [](RecordingProject&, const TempDir& d) { otherKind(d, "microphone.mov", false); }},
    {"SystemAudioHiddenName", [](RecordingProject& p, const TempDir&) { p.media.systemAudio = ".sys.mov"; }},
    {"SystemAudioNameWithSlash", [](RecordingProject& p, const TempDir&) { p.media.systemAudio = "a/sys.mov"; }},
    {"SystemAudioRandomBytes",
     [](RecordingProject&, const TempDir& d) { writeInto(d, "systemAudio.mov", noise(30'000)); }},
    {"SystemAudioWithoutAudio", [](RecordingProject&, const TempDir& d) { otherKind(d, "systemAudio.mov", false); }},
};

INSTANTIATE_TEST_SUITE_P(CompositionBuilder, UnusableOtherTrack, ::testing::ValuesIn(kOtherTrackCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Probing once ----

TEST_F(CompositionBuilderTest, RebuildingAnUnchangedFolderOpensNoTrackFile) {
    TakeLayout layout;
    layout.segments = {segmentAt("screen.mov", 0), segmentAt("screen-02.mov", 1.5)};
    layout.camera = true;
    layout.microphone = ToneLayout{};
    const RecordingProject project = write(layout);
    // The cache wraps the counting probe, so `calls` counts only the probes that reach the files.
    const CachedTrackProbe cache(probe);

    const BuiltComposition first = CompositionBuilder::buildBlocking(project, dir.path(), cache);
    // The first build probes four files: the two screen segments, the camera and the microphone.
    EXPECT_EQ(probe.calls(), 4);
    RecordingProject edited = project;
    TimelineCut cut;
    cut.start = 1;
    cut.end = 2;
    edited.edit.cuts = {cut};
    const BuiltComposition second = CompositionBuilder::buildBlocking(edited, dir.path(), cache);
    EXPECT_EQ(probe.calls(), 4) << "a rebuild after a cut reads no file again";
    EXPECT_EQ(second.duration, first.duration - 1);

    QFile file(dir.filePath("camera.mov"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Moves the camera file's modification time a few seconds ahead, so it differs from the time
    // it was written with.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(3), QFileDevice::FileModificationTime));
    file.close();
    CompositionBuilder::buildBlocking(project, dir.path(), cache);
    // Only the changed camera file misses the cache, so exactly one more probe is made.
    EXPECT_EQ(probe.calls(), 5) << "only the touched file is probed again";
}

// ---- The coroutine form ----

TEST_F(CompositionBuilderTest, CoroutineFormGivesTheSameResultAndError) {
    RecordingProject project = write(TakeLayout{});
    const BuiltComposition built = QCoro::waitFor(CompositionBuilder::build(project, dir.path(), probe));
    EXPECT_EQ(built.duration, 3);
    EXPECT_EQ(piecesOf(built, kScreen), (std::vector<PieceView>{{"screen.mov", 0, 3, 0}}));

    project.media.screen = "a/b.mov";
    // Awaiting the build inside a coroutine lets its error come out of the task, where `failureOf`
    // catches it.
    const auto failed = [&]() -> QCoro::Task<> {
        auto building = CompositionBuilder::build(project, dir.path(), probe);
        co_await building;
    };
    const auto error = QCoro::waitFor(failureOf<RendivoError>(failed()));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->payloadText(), "a/b.mov");
}

// ---- canvasPoint ----

TEST(CompositionBuilderCanvasPoint, MapsIntoTheFittedSourceRectangle) {
    const auto source = [](double t, int width, int height) {
        CaptureSourceChange change;
        change.t = t;
        change.pixelWidth = width;
        change.pixelHeight = height;
        return change;
    };
    struct Case {
        const char* name;
        std::vector<CaptureSourceChange> sources;
        QPointF point;
        double time;
        QSizeF canvas;
        QPointF expected;
    };
    // Letterbox: 1920×1080 on 1920×1200 keeps the width and leaves 60 px above, so y 0 maps to
    // 60/1200 = 0.05. Pillarbox: 1000×1000 on 2000×1000 starts at x 500, so x 0 maps to 0.25. At t
    // = 6 the 1080-high source applies, so y 1 maps to (60 + 1080)/1200 = 0.95. Before the first
    // change, that change is used. A zero-width source or an empty canvas returns the point
    // unchanged.
    const std::vector<Case> cases = {
        {"no segments", {}, {0.3, 0.7}, 1, {1920, 1200}, {0.3, 0.7}},
        {"letterboxed", {source(0, 1920, 1080)}, {0.5, 0}, 1, {1920, 1200}, {0.5, 0.05}},
        {"pillarboxed", {source(0, 1000, 1000)}, {0, 1}, 1, {2000, 1000}, {0.25, 1}},
        {"source by time", {source(0, 1920, 1200), source(5, 1920, 1080)}, {0.5, 1}, 6, {1920, 1200}, {0.5, 0.95}},
        {"before the first change", {source(2, 1920, 1080)}, {0.5, 0}, 0, {1920, 1200}, {0.5, 0.05}},
        {"zero width source", {source(0, 0, 1080)}, {0.2, 0.4}, 1, {1920, 1200}, {0.2, 0.4}},
        {"empty canvas", {source(0, 1920, 1080)}, {0.2, 0.4}, 1, {0, 1200}, {0.2, 0.4}},
    };
    for (const Case& c : cases) {
        const QPointF mapped = CompositionBuilder::canvasPoint(c.sources, c.point, c.time, c.canvas);
        EXPECT_NEAR(mapped.x(), c.expected.x(), 1e-12) << c.name;
        EXPECT_NEAR(mapped.y(), c.expected.y(), 1e-12) << c.name;
    }
}

}  // namespace
}  // namespace rendivo::test
