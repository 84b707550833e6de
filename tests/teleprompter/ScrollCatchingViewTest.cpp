// The wheel catcher of the prompt: every wheel event over it or its hosted
// widget becomes one scroll amount, and none reaches a parent.

#include "teleprompter/ScrollCatchingView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWheelEvent>

#include <vector>

using namespace rendivo;

namespace {

// A parent that counts the wheel events it is given.
class WheelCountingParent : public QWidget {
public:
    int wheels = 0;

protected:
    void wheelEvent(QWheelEvent* event) override {
        ++wheels;
        event->accept();
    }
};

void sendWheel(QWidget* target, QPoint pixelDelta, QPoint angleDelta) {
    QWheelEvent event(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), pixelDelta, angleDelta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

struct CatcherCase {
    const char* name;
    QPoint pixelDelta;
    QPoint angleDelta;
    double expected;
};

const CatcherCase kCatcherCases[] = {
    {"OneNotch", {}, {0, 120}, -10},
    {"PixelsDown", {0, 3}, {}, -3},
    {"PixelsUp", {0, -3}, {}, 3},
    {"PurelyHorizontal", {}, {120, 0}, 0},
};

class ScrollCatchingViewWheel : public ::testing::TestWithParam<CatcherCase> {};

TEST_P(ScrollCatchingViewWheel, HandsOneAmountAndKeepsTheEventFromTheParent) {
    const CatcherCase& c = GetParam();
    WheelCountingParent parent;
    auto* hosted = new QWidget;
    auto* view = new ScrollCatchingView(hosted, &parent);
    parent.resize(200, 200);
    view->setGeometry(parent.rect());
    std::vector<double> amounts;
    view->setOnScroll([&](double amount) { amounts.push_back(amount); });

    // Over the hosted widget, which leaves wheel events alone, and over the view itself.
    sendWheel(hosted, c.pixelDelta, c.angleDelta);
    sendWheel(view, c.pixelDelta, c.angleDelta);
    EXPECT_EQ(amounts, std::vector<double>({c.expected, c.expected}));
    EXPECT_EQ(parent.wheels, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollCatchingViewWheel, ::testing::ValuesIn(kCatcherCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScrollCatchingView, HostsOneWidgetFillingIt) {
    auto* hosted = new QWidget;
    ScrollCatchingView view(hosted);
    view.resize(300, 120);
    view.show();
    EXPECT_EQ(hosted->parentWidget(), &view);
    EXPECT_EQ(hosted->geometry(), view.rect());
}

TEST(ScrollCatchingView, AReplacedCallbackGetsTheNextEvent) {
    ScrollCatchingView view(new QWidget);
    sendWheel(&view, {}, {0, 120});  // no callback yet: nothing happens
    int first = 0;
    std::vector<double> second;
    view.setOnScroll([&](double) { ++first; });
    view.setOnScroll([&](double amount) { second.push_back(amount); });
    sendWheel(&view, {0, 4}, {});
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, std::vector<double>({-4}));
}

}  // namespace
