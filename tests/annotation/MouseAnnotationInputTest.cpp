/*
 * Checks that MouseAnnotationInput turns pointer calls (down, moved, dragged, up, exited) into the
 * ordered AnnotationInputEvent list its sink receives, and that it keeps track of whether a drag
 * is in progress. A table of gestures feeds one parameterized test. Each case records the events
 * with a QObject sink, then compares them and isDragging() afterwards. Separate tests cover three
 * things: a sink freed after being set, which makes sink() read null while dragging still changes;
 * a sink switched mid-gesture; and a sink that is not a QObject, which setSink refuses.
 */
#include "annotation/MouseAnnotationInput.h"

#include "InputEventName.h"

#include <gtest/gtest.h>

#include <QObject>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

using namespace rendivo;

namespace {

using rendivo::test::Event;

// The QObject base matters: the refusal test shows setSink keeps a non-QObject sink as null, and
// the freed-sink test relies on sink() reading null once this object is destroyed.
class RecordingInputSink : public QObject, public AnnotationInputSink {
public:
    void handle(const AnnotationInputEvent& event) override { events.push_back(event); }
    std::vector<AnnotationInputEvent> events;
};

// Not a QObject: a source cannot tell when it goes.
class PlainInputSink : public AnnotationInputSink {
public:
    void handle(const AnnotationInputEvent&) override { ++handled; }
    int handled = 0;
};

constexpr NormalizedPoint kPressAt{0.2, 0.3};
constexpr NormalizedPoint kDragTo{0.4, 0.5};

// One gesture. The name becomes the test's suffix, the events are expected in exactly this order,
// and draggingAfter is the isDragging() value once the gesture has run.
struct MouseCase {
    std::string_view name;
    std::function<void(MouseAnnotationInput&)> gesture;
    std::vector<AnnotationInputEvent> expected;
    bool draggingAfter;
};

// A function-local static builds the table once and keeps the returned reference valid for
// testing::ValuesIn.
const std::vector<MouseCase>& mouseCases() {
    static const std::vector<MouseCase> cases{
        {"PressMoveRelease",
         [](MouseAnnotationInput& m) {
             // A press emits move then begin at the same point, and pointerMoved while pressed
             // emits a drag, just as pointerDragged does in the next case.
             m.pointerDown(kPressAt);
             m.pointerMoved(kDragTo);
             m.pointerUp();
         },
         {Event::move(kPressAt), Event::begin(kPressAt), Event::drag(kDragTo), Event::end()},
         false},
        {"PressDragRelease",
         [](MouseAnnotationInput& m) {
             m.pointerDown(kPressAt);
             m.pointerDragged(kDragTo);
             m.pointerUp();
         },
         {Event::move(kPressAt), Event::begin(kPressAt), Event::drag(kDragTo), Event::end()},
         false},
        {"MoveWithoutPress", [](MouseAnnotationInput& m) { m.pointerMoved(kDragTo); }, {Event::move(kDragTo)}, false},
        {"ReleaseWithoutPress", [](MouseAnnotationInput& m) { m.pointerUp(); }, {}, false},
        {"ExitWhileDragging",
         [](MouseAnnotationInput& m) {
             m.pointerDown(kPressAt);
             // Leaving mid-drag closes the mark with end before hiding the pointer, so dragging is
             // false afterwards.
             m.pointerExited();
         },
         {Event::move(kPressAt), Event::begin(kPressAt), Event::end(), Event::hidePointer()},
         false},
        {"ExitWithoutPress", [](MouseAnnotationInput& m) { m.pointerExited(); }, {Event::hidePointer()}, false},
        {"DragWithoutPress", [](MouseAnnotationInput& m) { m.pointerDragged(kDragTo); }, {}, false},
        {"PressWhileDragging",
         [](MouseAnnotationInput& m) {
             m.pointerDown(kPressAt);
             // A second press without a release starts over at the new point with no end in
             // between, and dragging stays true.
             m.pointerDown(kDragTo);
         },
         {Event::move(kPressAt), Event::begin(kPressAt), Event::move(kDragTo), Event::begin(kDragTo)},
         true},
        {"ReleaseTwice",
         [](MouseAnnotationInput& m) {
             m.pointerDown(kPressAt);
             m.pointerUp();
             // The second release emits nothing because dragging is already false.
             m.pointerUp();
         },
         {Event::move(kPressAt), Event::begin(kPressAt), Event::end()},
         false},
    };
    return cases;
}

class MouseAnnotationInputCases : public testing::TestWithParam<MouseCase> {};

}  // namespace

TEST_P(MouseAnnotationInputCases, SendsTheEventsOfTheGesture) {
    RecordingInputSink sink;
    MouseAnnotationInput mouse;
    mouse.setSink(&sink);
    GetParam().gesture(mouse);
    EXPECT_EQ(sink.events, GetParam().expected);
    EXPECT_EQ(mouse.isDragging(), GetParam().draggingAfter);
}

// The lambda names each instance after its case, for example
// Gestures/MouseAnnotationInputCases.SendsTheEventsOfTheGesture/PressMoveRelease.
INSTANTIATE_TEST_SUITE_P(Gestures, MouseAnnotationInputCases, testing::ValuesIn(mouseCases()),
                         [](const testing::TestParamInfo<MouseCase>& info) { return std::string(info.param.name); });

TEST(MouseAnnotationInput, AGoneSinkMakesEveryOperationSilentWhileDraggingStillChanges) {
    auto sink = std::make_unique<RecordingInputSink>();
    MouseAnnotationInput mouse;
    mouse.setSink(sink.get());
    // Destroying the sink here is what makes sink() read null on the next line.
    sink.reset();
    EXPECT_EQ(mouse.sink(), nullptr);

    mouse.pointerMoved(kPressAt);
    mouse.pointerDown(kPressAt);  // ASan: nothing reaches the freed sink
    EXPECT_TRUE(mouse.isDragging());
    mouse.pointerDragged(kDragTo);
    mouse.pointerUp();
    EXPECT_FALSE(mouse.isDragging());
    mouse.pointerDown(kPressAt);
    mouse.pointerExited();
    EXPECT_FALSE(mouse.isDragging());
}

TEST(MouseAnnotationInput, ARepointedSinkGetsTheRestOfTheGesture) {
    RecordingInputSink first;
    RecordingInputSink second;
    MouseAnnotationInput mouse;
    mouse.setSink(&first);
    mouse.pointerDown(kPressAt);
    // The end goes to whichever sink is set when the release arrives; the first sink keeps only
    // move and begin.
    mouse.setSink(&second);
    mouse.pointerUp();
    EXPECT_EQ(first.events, (std::vector{Event::move(kPressAt), Event::begin(kPressAt)}));
    EXPECT_EQ(second.events, std::vector{Event::end()});
}

TEST(MouseAnnotationInput, ASinkThatIsNoQObjectIsRefused) {
    PlainInputSink sink;
    MouseAnnotationInput mouse;
    // PlainInputSink is not a QObject, so sink() stays null and the exit's hidePointer reaches
    // nothing.
    mouse.setSink(&sink);
    EXPECT_EQ(mouse.sink(), nullptr);
    mouse.pointerExited();
    EXPECT_EQ(sink.handled, 0);
}
