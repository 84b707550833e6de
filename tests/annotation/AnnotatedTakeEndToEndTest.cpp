// A whole take on the synthetic capture doubles with the real annotation
// session, drawn on with scripted mouse input through the overlay's input
// source, and what the stop writes of it.

#include "annotation/HandSessionBridge.h"
#include "annotation/LiveAnnotationSession.h"
#include "annotation/MouseAnnotationInput.h"
#include "recording/SwitchingTake.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace rendivo;

namespace {

// The take's presentation with the real session and hand bridge, as the
// application makes them.
class LiveSessionPresentation : public HeadlessTakePresentation {
public:
    // The coordinator asks the presentation for its session; returning the live one lets the test
    // cast it back to LiveAnnotationSession.
    std::unique_ptr<AnnotationSession> makeAnnotationSession(const AnnotationSessionSettings& settings) override {
        return std::make_unique<LiveAnnotationSession>(settings);
    }
    std::unique_ptr<HandInputSink> makeHandSessionBridge(AnnotationSession& session) override {
        return HandSessionBridge::forSession(session);
    }
};

// Declared before the take, so it outlives the take's coordinator.
struct AnnotatedTake {
    // The coordinator is made with this presentation, so its session and hand bridge come from
    // LiveSessionPresentation.
    AnnotatedTake() { take.coordinator = take.parts.makeCoordinator(presentation); }

    // The media clock at `seconds` (host time moves only when told).
    void at(double seconds) { take.parts.hostTimeNs = start + std::int64_t(seconds * test::TakeHarness::kSecond); }

    // A drag from `from` to `to` over [t0, t1], moved every 10 ms.
    void drag(MouseAnnotationInput& mouse, NormalizedPoint from, NormalizedPoint to, double t0, double t1) {
        // The host time is set before each pointer call, so each event is stamped with the media
        // time of its step.
        at(t0);
        mouse.pointerDown(from);
        // (t1 − t0) · 100 moves: a 0.5 s drag gives 50, and the last one lands exactly on `to` at
        // t1.
        const int steps = int((t1 - t0) * 100);
        for (int i = 1; i <= steps; ++i) {
            const double f = double(i) / steps;
            at(t0 + (t1 - t0) * f);
            mouse.pointerMoved({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
        }
        mouse.pointerUp();
    }

    // A missing or unreadable file gives an empty object, so the later size checks fail instead of
    // reading absent data.
    static QJsonObject readJson(const QString& folder, const QString& name) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    LiveSessionPresentation presentation;
    test::SwitchingTake take;
    // Host time at the start of recording; at() measures every offset from it.
    std::int64_t start = 0;
};

}  // namespace

TEST(AnnotatedTakeEndToEnd, TheStopSavesBothStrokesTheClearsAndThePointerRecord) {
    AnnotatedTake a;
    RecordingConfiguration configuration = test::SwitchingTake::configuration();
    configuration.clearAnnotationsOnSourceSwitch = true;
    ASSERT_TRUE(a.take.startRecording(configuration));
    a.start = a.take.parts.hostTimeNs.load();
    RecordingCoordinator& coordinator = *a.take.coordinator;
    auto* session = dynamic_cast<LiveAnnotationSession*>(coordinator.annotationSession());
    ASSERT_NE(session, nullptr);
    const std::optional<QUuid> firstSource = session->currentSourceID();
    ASSERT_TRUE(firstSource);
    const QString folder = a.take.projectFolder();

    MouseAnnotationInput mouse;
    mouse.setSink(session);
    a.at(0.5);
    // Annotate mode is switched on at 0.5 s, before the first drag begins at 1.0.
    coordinator.setAnnotationMode(AnnotationMode::annotate);
    a.drag(mouse, {0.2, 0.2}, {0.4, 0.3}, 1.0, 1.5);
    a.at(2.0);
    // The manual clear at 2.0 becomes the first clear record, with reason manual.
    coordinator.clearAnnotations();
    EXPECT_TRUE(a.take.flashed(QStringLiteral("Annotations cleared"), 1.8));
    a.drag(mouse, {0.6, 0.6}, {0.7, 0.8}, 2.5, 3.0);

    a.at(3.5);
    // With clearAnnotationsOnSourceSwitch set, the switch to the second display adds a second
    // clear with reason sourceSwitch and changes the session's current source.
    ASSERT_EQ(a.take.switchTo(test::SwitchingTake::secondDisplay()), true);
    EXPECT_NE(session->currentSourceID(), firstSource);
    // 51 moves 10 ms apart from 4.0 to 4.5 with no press, so they add pointer samples but no
    // stroke; y ends at 0.5 + 50 × 0.005 = 0.75.
    for (int i = 0; i <= 50; ++i) {
        a.at(4.0 + i * 0.01);
        mouse.pointerMoved({0.5, 0.5 + i * 0.005});
    }
    a.at(4.6);
    // Leaving at 4.6 produces the final sample, marked not visible.
    mouse.pointerExited();
    a.at(5.0);
    ASSERT_TRUE(a.take.stopTake());
    const double duration = test::TakeHarness::readProject(folder).value(QStringLiteral("duration")).toDouble();
    ASSERT_GE(duration, 4.6);

    const QJsonObject annotations = AnnotatedTake::readJson(folder, QStringLiteral("annotations.json"));
    const LiveAnnotationDocument document = LiveAnnotationDocument::fromJson(annotations);
    // Both strokes survive although a clear followed each, and both keep the first source's ID.
    // The first starts at its press time 1.0, and the second took 3.0 − 2.5 = 0.5 s to draw.
    ASSERT_EQ(document.items.size(), 2u);
    for (const LiveAnnotationItem& item : document.items) {
        EXPECT_EQ(item.kind, LiveAnnotationItem::Kind::pen);
        EXPECT_EQ(item.sourceID, firstSource);
        EXPECT_GE(item.t, 0.0);
        EXPECT_LE(item.t + item.drawDuration, duration);
    }
    EXPECT_DOUBLE_EQ(document.items[0].t, 1.0);
    EXPECT_DOUBLE_EQ(document.items[1].drawDuration, 0.5);
    ASSERT_EQ(document.clears.size(), 2u);
    EXPECT_EQ(document.clears[0].reason, LiveAnnotationClear::Reason::manual);
    EXPECT_DOUBLE_EQ(document.clears[0].t, 2.0);
    EXPECT_EQ(document.clears[1].reason, LiveAnnotationClear::Reason::sourceSwitch);
    EXPECT_GE(document.clears[1].t, 3.0);
    EXPECT_LE(document.clears[1].t, duration);

    const QJsonArray samples =
        AnnotatedTake::readJson(folder, QStringLiteral("events.json")).value(QStringLiteral("pointerSamples")).toArray();
    ASSERT_GT(samples.size(), 10);
    double lastVisible = -1;
    for (const QJsonValue& value : samples) {
        const PointerSample sample = PointerSample::fromJson(value);
        EXPECT_GE(sample.t, 0.0);
        EXPECT_LE(sample.t, duration);
        if (!sample.visible)
            continue;
        // The moves come every 10 ms, so this check shows that visible samples are thinned to at
        // most 30 a second.
        EXPECT_GE(sample.t - lastVisible, 1.0 / 30 - 1e-9) << "two samples within a thirtieth of a second";
        lastVisible = sample.t;
    }
    const PointerSample last = PointerSample::fromJson(samples.last());
    EXPECT_FALSE(last.visible);
    // The exit sample takes the exit time 4.6 and keeps the last position, y 0.75.
    EXPECT_DOUBLE_EQ(last.t, 4.6);
    EXPECT_DOUBLE_EQ(last.y, 0.75);
}
