/*
 * Checks that the whiteboard content view repaints only when a value passed to update differs from
 * what it shows, and that its pixels match the board the shared test helper draws. The fixture
 * shows the view, installs the paint counter only after exposure and zeroes it after settling, so
 * paints caused by showing the window are not counted.
 */
#include "whiteboard/WhiteboardContentView.h"

#include "WhiteboardTestBoards.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace rendivo {
namespace {

// Counts the paint events of the object it watches.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returns false so the view still receives and handles each paint.
        return false;
    }
};

class WhiteboardContentViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(400, 250);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.installEventFilter(&counter);
        settle();
        counter.paints = 0;
    }
    // Runs the event loop long enough for a scheduled repaint to happen.
    static void settle() {
        QElapsedTimer timer;
        timer.start();
        // Processes events in 10 ms slices for 100 ms, so a repaint scheduled before the call is
        // painted before the count is read.
        while (timer.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    WhiteboardContentView view;
    PaintCounter counter;
};

TEST_F(WhiteboardContentViewTest, RepaintsOnceForAChangeAndNotForEqualValues) {
    EXPECT_TRUE(view.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_TRUE(view.testAttribute(Qt::WA_TransparentForMouseEvents));

    WhiteboardDocument document;
    document.strokes.push_back(test::strokeThrough({{10, 10}, {200, 300}}, 6));
    const WhiteboardPointer pointer{{100, 100}, {{90, 100}, {100, 100}}, PointerStyle::laser};
    view.update(document, std::nullopt, std::nullopt, pointer);
    settle();
    EXPECT_EQ(counter.paints, 1);

    // Equal copies, made anew.
    WhiteboardDocument same = document;
    // Still one paint: these are new objects equal to the old ones, so the view compares by value.
    view.update(same, std::nullopt, std::nullopt, WhiteboardPointer{{100, 100}, {{90, 100}, {100, 100}}, PointerStyle::laser});
    settle();
    EXPECT_EQ(counter.paints, 1);

    // Each value on its own counts as a change.
    view.update(same, std::nullopt, std::nullopt, WhiteboardPointer{{100, 100}, {{90, 100}, {100, 100}}, PointerStyle::dot});
    settle();
    EXPECT_EQ(counter.paints, 2);
    view.update(same, test::strokeThrough({}, 2), std::nullopt, std::nullopt);
    settle();
    EXPECT_EQ(counter.paints, 3);
}

TEST_F(WhiteboardContentViewTest, ShowsTheBoardAsTheRecorderDrawsIt) {
    WhiteboardDocument document;  // 1600 × 1000 into 400 × 250: a quarter
    document.items.push_back(test::rectangleItem(QRectF(0, 0, 800, 500), 40));
    document.items.push_back(test::textItem(QStringLiteral("Shown alike"), {900, 600}, 80));
    view.update(document, std::nullopt, std::nullopt, std::nullopt);
    settle();
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // At a quarter scale, view pixel (5, 100) is board point (20, 400), near the rectangle's left
    // edge, and (50, 50) is (200, 200), inside it.
    EXPECT_GT(test::inkOf(shown.pixel(5, 100)), 0.9);
    EXPECT_EQ(shown.pixel(50, 50), qRgb(255, 255, 255));
    WhiteboardImageCache cache;
    // A fresh cache draws the very same image, so the view adds nothing of its own to the drawn
    // board.
    EXPECT_EQ(shown, test::drawnBoard(document, QSize(400, 250), cache));
}

}  // namespace
}  // namespace rendivo
