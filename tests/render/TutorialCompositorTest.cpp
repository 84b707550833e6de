/*
 * Tests the tutorial compositor by handing it requests whose source pictures, render context and
 * answers the test supplies, then polling until the shared Answers list holds the expected count.
 * TestRequest records every track the compositor fetches and the bounds of each fitted fetch, and
 * its finish overloads append the request's index, result and the name of the thread that finished
 * it. The cases decode a real written project through cuts, check error answers, the plan handed
 * to layers, which tracks are fetched and at what size, ordering under cancellation, destruction
 * with a full queue, and the pooled image render context.
 */
#include "render/TutorialCompositor.h"

#include "platform/FfmpegVideoTrackDecoder.h"
#include "projectfixture/ProjectFixture.h"
#include "render/CompositionBuilder.h"
#include "render/CompositionFrameReader.h"
#include "render/OverlaySprites.h"
#include "support/AsyncTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <variant>

namespace rendivo::test {
namespace {

// What the compositor answered, shared by every request of one test.
struct Answers {
    // One finished request: the index the test gave it, the composed picture or the error, and the
    // name of the thread that called finish.
    struct Answer {
        int index;
        std::variant<QImage, CompositorError> result;
        std::string thread;
    };

    // Called from whichever thread finishes a request, so the lock keeps it apart from the test
    // thread's count and snapshot.
    void add(Answer answer) {
        std::lock_guard lock(mutex);
        list.push_back(std::move(answer));
    }
    // Returns a copy, so assertions run without holding the lock while late answers may still
    // arrive.
    std::vector<Answer> snapshot() {
        std::lock_guard lock(mutex);
        return list;
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return list.size();
    }

    std::mutex mutex;
    std::vector<Answer> list;
};

// A context whose pool is always empty, used to make a request fail with noOutputBuffer.
class NoBuffers final : public VideoRenderContext {
public:
    std::optional<QImage> newPixelBuffer() override { return std::nullopt; }
};

// A request whose source pictures come from a frame reader, or are plain
// grey pictures when it has none; it records the tracks asked for.
class TestRequest final : public VideoCompositionRequest {
public:
    // Seconds are converted to the composition's timescale; the default size matches the 320 × 180
    // output of syntheticInstruction.
    TestRequest(int index, double seconds, std::shared_ptr<const VideoCompositionInstruction> instruction,
                std::shared_ptr<Answers> answers, QSize size = {320, 180})
        : m_index(index), m_time(MediaTime::fromSeconds(seconds, Composition::kTimescale)),
          m_instruction(std::move(instruction)), m_answers(std::move(answers)), m_context(size) {}

    // Not owned; the reader must outlive every fetch the compositor makes for this request.
    CompositionFrameReader* reader = nullptr;
    VideoRenderContext* context = nullptr;  // the image context when null
    // Slept before each source fetch on the compositor's thread, keeping it busy so later requests
    // queue behind this one.
    std::chrono::milliseconds sourceDelay{0};
    std::vector<std::int32_t> asked;
    std::map<std::int32_t, QSize> fittedBounds;  // tracks asked for a fitted picture

    MediaTime compositionTime() const override { return m_time; }
    std::shared_ptr<const VideoCompositionInstruction> instruction() const override { return m_instruction; }
    VideoRenderContext& renderContext() override { return context ? *context : m_context; }
    // std::map keeps element addresses stable, so the returned pointer stays valid for the
    // request's lifetime; fetching the same track again replaces the picture behind that pointer.
    const QImage* sourceFrame(std::int32_t trackID) override {
        asked.push_back(trackID);
        std::this_thread::sleep_for(sourceDelay);
        if (reader) {
            m_frames[trackID] = reader->frame(trackID, m_time);
        } else {
            QImage grey(64, 36, QImage::Format_ARGB32_Premultiplied);
            grey.fill(Qt::gray);
            m_frames[trackID] = grey;
        }
        return &m_frames[trackID];
    }
    // Records the bounds, then fetches as sourceFrame does, so a fitted track also appears in
    // asked; the picture returned is not scaled to the bounds.
    const QImage* fittedSourceFrame(std::int32_t trackID, QSize bounds) override {
        fittedBounds[trackID] = bounds;
        return sourceFrame(trackID);
    }
    void finish(QImage composed) override { m_answers->add({m_index, std::move(composed), threadName()}); }
    void finish(CompositorError error) override { m_answers->add({m_index, error, threadName()}); }

private:
    // expectedThreadName assumes this name is the last 15 characters of the queue label, which
    // fits the 16 bytes, terminator included, that Linux allows a thread name.
    static std::string threadName() {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        return name;
    }

    int m_index;
    MediaTime m_time;
    std::shared_ptr<const VideoCompositionInstruction> m_instruction;
    std::shared_ptr<Answers> m_answers;
    // The context used when context is null; a buffer-backed context of the constructor's size.
    ImageRenderContext m_context;
    std::map<std::int32_t, QImage> m_frames;
};

// An instruction of another kind.
class ForeignInstruction final : public VideoCompositionInstruction {
public:
    CompositionTimeRange timeRange() const override { return {}; }
    bool enablePostProcessing() const override { return false; }
    bool containsTweening() const override { return false; }
    std::vector<std::int32_t> requiredSourceTrackIDs() const override { return {1}; }
    std::int32_t passthroughTrackID() const override { return 1; }
};

// Covers 0 to 10 s at timescale 600 (6000 / 600); with cameraAndWhiteboard the plan also names the
// camera and whiteboard tracks, for which the track test expects tracks 1, 2 and 5 to be fetched.
std::shared_ptr<const VideoCompositionInstruction> syntheticInstruction(bool cameraAndWhiteboard) {
    RenderPlan plan;
    plan.outputSize = QSizeF(320, 180);
    if (cameraAndWhiteboard) {
        plan.cameraTrackID = BuiltComposition::kCameraTrackID;
        plan.whiteboardTrackID = BuiltComposition::kWhiteboardTrackID;
    }
    return std::make_shared<TutorialCompositionInstruction>(
        CompositionTimeRange{MediaTime{0, 600}, MediaTime{600 * 10, 600}}, plan);
}

std::string expectedThreadName() { return QString::fromLatin1(TutorialCompositor::kQueueLabel).right(15).toStdString(); }

// A 13 s take is written once; each case rebuilds the composition with its own cuts, composes one
// frame at 30 fps and reads back the frame number drawn into it. With no cuts, 10 s is frame 300;
// cutting 10–12 makes output 10 s show source 12 s, frame 360; a cut at 2–4 leaves 1 s untouched
// at frame 30.
TEST(TutorialCompositorTest, OutputTimeMapsThroughTheCutsToTheRecordedFrame) {
    TempDir dir;
    TakeLayout layout;
    layout.duration = 13;
    layout.codec = VideoCodec::H264;
    const RecordingProject written = writeProject(dir.path(), layout);
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> cuts;
        double outputTime;
        int expectedFrame;
    };
    const Case cases[] = {
        {"no cuts", {}, 10, 300},
        {"cut 10-12", {{10, 12}}, 10, 360},
        {"cut 2-4, before", {{2, 4}}, 1, 30},
    };
    for (const Case& c : cases) {
        // A fresh copy per case so cuts from earlier cases don't pile up.
        RecordingProject project = written;
        for (const auto& [start, end] : c.cuts) {
            TimelineCut cut;
            cut.start = start;
            cut.end = end;
            project.edit.cuts.push_back(cut);
        }
        const BuiltComposition built = CompositionBuilder::buildBlocking(project, dir.path());
        const VideoComposition composition =
            videoComposition(built, project, RecordingEvents{}, 30, true, std::nullopt, 320, 180);
        CompositionFrameReader reader(built.composition, FfmpegVideoTrackDecoder::factory());
        auto answers = std::make_shared<Answers>();
        {
            TutorialCompositor compositor;
            auto request = std::make_shared<TestRequest>(0, c.outputTime, composition.instructions.front(), answers);
            request->reader = &reader;
            compositor.startRequest(request);
            ASSERT_TRUE(waitUntil([&] { return answers->count() == 1; }, 20000)) << c.name;
        }
        const auto list = answers->snapshot();
        ASSERT_TRUE(std::holds_alternative<QImage>(list[0].result)) << c.name;
        EXPECT_EQ(frameNumberOf(std::get<QImage>(list[0].result)), c.expectedFrame) << c.name;
    }
}

// Each failing request must finish with its error and must not fetch any source frame first.
TEST(TutorialCompositorTest, FailuresFinishWithTheirError) {
    struct Case {
        const char* name;
        bool foreign;
        bool noBuffers;
        CompositorError expected;
    };
    const Case cases[] = {
        {"instruction of another type", true, false, CompositorError::unexpectedInstruction},
        {"pool without buffers", false, true, CompositorError::noOutputBuffer},
    };
    for (const Case& c : cases) {
        auto answers = std::make_shared<Answers>();
        // Declared before the compositor so it is destroyed after it and stays valid while the
        // compositor may still use it.
        NoBuffers none;
        TutorialCompositor compositor;
        std::shared_ptr<const VideoCompositionInstruction> instruction =
            c.foreign ? std::make_shared<ForeignInstruction>() : syntheticInstruction(false);
        auto request = std::make_shared<TestRequest>(0, 1, instruction, answers);
        if (c.noBuffers)
            request->context = &none;
        compositor.startRequest(request);
        ASSERT_TRUE(waitUntil([&] { return answers->count() == 1; })) << c.name;
        const auto list = answers->snapshot();
        ASSERT_TRUE(std::holds_alternative<CompositorError>(list[0].result)) << c.name;
        EXPECT_EQ(std::get<CompositorError>(list[0].result), c.expected) << c.name;
        EXPECT_TRUE(request->asked.empty()) << c.name << ": no source frame is fetched for a failing request";
    }
}

// Records which plan each layer was handed.
class PlanRecordingLayers final : public FrameLayers {
public:
    void cursorHighlight(LayerFrame& frame) override {
        std::lock_guard lock(mutex);
        plans.push_back(&frame.plan);
    }
    std::vector<const RenderPlan*> seen() {
        std::lock_guard lock(mutex);
        return plans;
    }

private:
    std::mutex mutex;
    std::vector<const RenderPlan*> plans;
};

// Three requests share one instruction; every address the layers saw must be that instruction's
// own plan, so no frame worked on a copy.
TEST(TutorialCompositorTest, EveryFrameReadsTheInstructionsOwnPlanWithoutACopy) {
    // A long take's plan holds megabytes of samples: a copy per frame costs
    // more than the drawing.
    auto layers = std::make_unique<PlanRecordingLayers>();
    // Stays valid only while the compositor, which takes ownership below, is alive.
    PlanRecordingLayers* recorded = layers.get();
    auto answers = std::make_shared<Answers>();
    const auto instruction = syntheticInstruction(false);
    const auto* ours = dynamic_cast<const TutorialCompositionInstruction*>(instruction.get());
    ASSERT_TRUE(ours);
    TutorialCompositor compositor(std::move(layers));  // owns the layers
    for (int i = 0; i < 3; ++i)
        compositor.startRequest(std::make_shared<TestRequest>(i, 1 + i, instruction, answers));
    ASSERT_TRUE(waitUntil([&] { return answers->count() == 3; }));
    const std::vector<const RenderPlan*> plans = recorded->seen();
    ASSERT_EQ(plans.size(), 3u);
    for (const RenderPlan* plan : plans)
        EXPECT_EQ(plan, &ours->plan());
}

// Without camera and whiteboard only track 1 is fetched; with them, 1, 2 and 5 in that order.
TEST(TutorialCompositorTest, SourceFramesAreFetchedOnlyForTheTracksThePlanHas) {
    for (const bool full : {false, true}) {
        auto answers = std::make_shared<Answers>();
        TutorialCompositor compositor;
        auto request = std::make_shared<TestRequest>(0, 1, syntheticInstruction(full), answers);
        compositor.startRequest(request);
        ASSERT_TRUE(waitUntil([&] { return answers->count() == 1; }));
        EXPECT_EQ(request->asked, full ? (std::vector<std::int32_t>{1, 2, 5}) : std::vector<std::int32_t>{1});
    }
}

// The whole screen is drawn at most at the output size, so the compositor
// asks for it already shrunk to the output; a zoomed frame crops the screen
// and needs all of its pixels. The camera is asked for at the webcam
// picture's height only, whatever its width, so that its crop keeps the
// picture's size.
TEST(TutorialCompositorTest, OnlyUnzoomedFramesAskForTheScreenFittedToTheOutput) {
    // Scale 1 up to 2 s, rising to 2 by 3 s, held until 5 s, back to 1 by 6 s; the cases at 1 s
    // and 7 s are unzoomed, those at 2.5, 4 and 5.99 s are not.
    RenderPlan plan;
    plan.outputSize = QSizeF(320, 180);
    plan.cameraTrackID = BuiltComposition::kCameraTrackID;
    plan.webcam.size = 0.25;
    plan.zoom.appendKeyframe(0, NormalizedPoint{0.5, 0.5}, 1);
    plan.zoom.appendKeyframe(2, NormalizedPoint{0.5, 0.5}, 1);
    plan.zoom.appendKeyframe(3, NormalizedPoint{0.3, 0.4}, 2);
    plan.zoom.appendKeyframe(5, NormalizedPoint{0.3, 0.4}, 2);
    plan.zoom.appendKeyframe(6, NormalizedPoint{0.5, 0.5}, 1);
    const auto instruction = std::make_shared<TutorialCompositionInstruction>(
        CompositionTimeRange{MediaTime{0, 600}, MediaTime{600 * 10, 600}}, plan);
    struct Case {
        double seconds;
        bool fitted;
    };
    for (const Case c : {Case{1, true}, Case{2.5, false}, Case{4, false}, Case{5.99, false}, Case{7, true}}) {
        auto answers = std::make_shared<Answers>();
        TutorialCompositor compositor;
        // The request's context is 640 × 360, twice the plan's output, and that size is what the
        // screen's fitted bounds must equal.
        auto request = std::make_shared<TestRequest>(0, c.seconds, instruction, answers, QSize(640, 360));
        compositor.startRequest(request);
        ASSERT_TRUE(waitUntil([&] { return answers->count() == 1; }));
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(request->asked, (std::vector<std::int32_t>{1, 2}));
        // The camera's 90 matches webcam.size 0.25 of the 360-pixel context height.
        std::map<std::int32_t, QSize> expected{{2, QSize(OverlaySprites::kLargestSide, 90)}};
        if (c.fitted)
            expected[1] = QSize(640, 360);
        EXPECT_EQ(request->fittedBounds, expected);
    }
}

// Request 0 sleeps 30 ms in its fetch, so the others queue behind it while
// cancelAllPendingRequests is called after the sixth and again at the end; the test expects all 12
// still to finish with images, in index order, on the compositor thread.
TEST(TutorialCompositorTest, RequestsFinishInArrivalOrderOnTheCompositorThreadDespiteCancelling) {
    auto answers = std::make_shared<Answers>();
    TutorialCompositor compositor;
    const auto instruction = syntheticInstruction(false);
    constexpr int kCount = 12;
    for (int i = 0; i < kCount; ++i) {
        auto request = std::make_shared<TestRequest>(i, i / 30.0, instruction, answers);
        request->sourceDelay = std::chrono::milliseconds(i == 0 ? 30 : 0);
        compositor.startRequest(request);
        if (i == 5)
            compositor.cancelAllPendingRequests();
    }
    compositor.cancelAllPendingRequests();
    ASSERT_TRUE(waitUntil([&] { return answers->count() == kCount; }));
    const auto list = answers->snapshot();
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(list[i].index, i);
        EXPECT_TRUE(std::holds_alternative<QImage>(list[i].result)) << i;
        EXPECT_EQ(list[i].thread, expectedThreadName()) << i;
    }
}

// Each of 30 requests fetches three tracks with a 5 ms sleep each, at least 450 ms of work, so the
// queue cannot drain before the scope ends. After destruction the count must stay put for 100 ms,
// must be below 30, and every request must be released.
TEST(TutorialCompositorTest, DestroyedWithRequestsQueuedAnswersNoneAfterwardsAndReleasesThem) {
    auto answers = std::make_shared<Answers>();
    std::vector<std::weak_ptr<TestRequest>> requests;
    std::size_t answeredAtDestruction = 0;
    {
        TutorialCompositor compositor;
        const auto instruction = syntheticInstruction(true);
        for (int i = 0; i < 30; ++i) {
            auto request = std::make_shared<TestRequest>(i, i / 30.0, instruction, answers, QSize(1280, 720));
            request->sourceDelay = std::chrono::milliseconds(5);
            requests.push_back(request);
            compositor.startRequest(std::move(request));
        }
    }
    answeredAtDestruction = answers->count();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(answers->count(), answeredAtDestruction);
    EXPECT_LT(answeredAtDestruction, 30u) << "destruction waited for the queued frames";
    for (const auto& request : requests)
        EXPECT_TRUE(request.expired()) << "a dropped request was kept";
}

// A pool of two: a held buffer is never handed out again, and once both are released the next
// buffer reuses the first one's memory.
TEST(ImageRenderContextTest, HandsOutAgainOnlyBuffersNobodyHolds) {
    ImageRenderContext pooled(QSize(64, 36), 2);
    const uchar* first = nullptr;
    {
        std::optional<QImage> image = pooled.newPixelBuffer();
        ASSERT_TRUE(image);
        image->fill(Qt::red);
        first = image->constBits();
        std::optional<QImage> second = pooled.newPixelBuffer();
        ASSERT_TRUE(second);
        EXPECT_NE(second->constBits(), first) << "a held buffer is not handed out twice";
        second->fill(Qt::blue);
        EXPECT_EQ(image->pixelColor(0, 0), QColor(Qt::red)) << "drawing into one leaves the other";
    }
    std::optional<QImage> again = pooled.newPixelBuffer();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->constBits(), first) << "a released buffer is reused";

    // Without a pool size each call gives new memory; a still-held buffer is kept in a to compare.
    ImageRenderContext unpooled(QSize(64, 36));
    const std::optional<QImage> a = unpooled.newPixelBuffer();
    const uchar* bits = a->constBits();
    EXPECT_NE(unpooled.newPixelBuffer()->constBits(), bits);
    EXPECT_FALSE(ImageRenderContext(QSize()).newPixelBuffer()) << "an empty size gives no buffer";
}

}  // namespace
}  // namespace rendivo::test
