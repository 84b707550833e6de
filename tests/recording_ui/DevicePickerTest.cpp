/*
 * Checks how a DevicePicker sized to at most 240 pixels reacts when its only entry arrives after
 * the window is shown. A short name should show in full and leave the picker narrower than 240. A
 * long name should hold it at exactly 240 and show the name with an ellipsis in the middle. In
 * both cases the entry itself keeps the whole name.
 */
#include "recording_ui/DevicePicker.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace rendivo {
namespace {

// One parametrised case: the test name, the single entry added, and whether its whole text should
// be visible.
struct PickerCase {
    const char* name;
    QString device;
    bool shownInFull;
};

const PickerCase kPickerCases[] = {
    {"AShortNameShowsInFull", QStringLiteral("Test-Microphone"), true},
    {"ALongNameLosesItsMiddle",
     QStringLiteral("Built-in Audio Analog Stereo with a very long description of the jack it listens on, Mono"), false},
};

class DevicePickerTest : public ::testing::TestWithParam<PickerCase> {};

// The entries arrive after the window is shown, as device lists do.
TEST_P(DevicePickerTest, WidensForNamesThatArriveAfterItIsShownUpToItsMaximum) {
    const PickerCase& c = GetParam();
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    // The 240 is the width the picker may not exceed; the stretch after it leaves the 800-wide
    // window room, so only the picker's own limit caps it.
    auto* picker = new DevicePicker(240, &window);
    row->addWidget(picker);
    row->addStretch(1);
    window.resize(800, 60);
    window.show();
    QApplication::processEvents();

    // Adding the entry only after show() and a processEvents pass checks that the picker widens
    // later, not just at its first layout.
    picker->addItem(c.device);
    picker->setCurrentIndex(0);
    QApplication::processEvents();
    // Activating the layout applies the picker's new size hint now instead of on a later event
    // pass, so width() below already reflects the new entry.
    window.layout()->activate();

    EXPECT_LE(picker->width(), 240);
    if (c.shownInFull) {
        EXPECT_EQ(picker->shownText(), c.device);
        EXPECT_LT(picker->width(), 240) << "no wider than the name needs";
    } else {
        EXPECT_EQ(picker->width(), 240);
        const QString shown = picker->shownText();
        // U+2026 is the ellipsis; with "Built" kept at the start and "Mono" at the end, it shows
        // the text was cut in the middle.
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Built"))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("Mono"))) << shown.toStdString();
    }
    EXPECT_EQ(picker->currentText(), c.device) << "the entry keeps the whole name";
}

INSTANTIATE_TEST_SUITE_P(Cases, DevicePickerTest, ::testing::ValuesIn(kPickerCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rendivo
