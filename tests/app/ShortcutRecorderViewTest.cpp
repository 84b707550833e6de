/*
 * Checks how ShortcutRecorderView turns key presses into stored hot keys, using a harness window
 * whose recorder reads and writes a plain HotKey member through get/set callbacks, with a
 * FakeDesktopServices that logs beeps. Each press is sent to a neighbouring QLineEdit, so a
 * recording recorder has to intercept it before the field sees it, while an idle one must let it
 * through. A table of presses covers accepted combinations, rejected ones that beep and keep
 * recording, and Esc. Fixed tests cover toggling, hiding, two recorders and the table from X key
 * codes to stored key codes.
 */
#include "app/ShortcutRecorderView.h"
#include "platform/FakeDesktopServices.h"
#include "platform/KeyPositionTable.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

namespace rendivo::test {
namespace {

// X key codes of the keys the cases press.
constexpr quint32 kXEscape = 9, kXA = 38, kXK = 45, kXP = 33, kXUnknown = 255;

// A window with a recorder bound to `stored` and a text field beside it.
class RecorderHarness {
public:
    // Members are built before this body runs, so stored and desktop exist when the recorder
    // captures them; the recorder and field become children of window through the layout and are
    // deleted with it, before stored and desktop are destroyed.
    RecorderHarness() {
        auto* layout = new QVBoxLayout(&window);
        // The callbacks capture this, so a harness must stay where it was built; each set counts
        // one write, which lets the cases tell an unchanged store from none.
        recorder = new ShortcutRecorderView(
            {.get = [this] { return stored; }, .set = [this](const HotKey& h) { stored = h; ++writes; }}, {},
            desktop);
        field = new QLineEdit;
        layout->addWidget(recorder);
        layout->addWidget(field);
        window.show();
    }

    // A key press as the X server delivers it: the native scan code is the X key code.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers, quint32 xKeyCode, const QString& text = {}) {
        // The text argument makes an uncaught press type into the field, which is what the
        // emptiness checks rely on.
        QKeyEvent event(QEvent::KeyPress, key, modifiers, xKeyCode, 0, 0, text);
        QApplication::sendEvent(field, &event);
    }
    int beeps() const { return int(desktop.calls().count(QStringLiteral("beep"))); }

    FakeDesktopServices desktop;
    // The binding before any recording; cases expect it untouched when nothing is written.
    HotKey stored{.keyCode = 13, .carbonModifiers = HotKey::commandMask | HotKey::shiftMask};
    int writes = 0;
    QWidget window;
    ShortcutRecorderView* recorder;
    QLineEdit* field;
};

struct PressCase {
    std::string_view name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    quint32 xKeyCode;
    std::optional<HotKey> stored;  // none: nothing written
    bool stillRecording;
    int beeps;
};

// In these rows Ctrl, Alt or Meta lets a press store, Alt alone with A included, while a letter
// alone, Shift with a letter, or a key with no stored code beeps and keeps recording; Esc ends
// recording without a beep whatever the modifiers.
const PressCase kPressCases[] = {
    {"CtrlShiftK", Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, kXK, HotKey{40, 0x300}, false, 0},
    {"SuperAltCtrlP", Qt::Key_P, Qt::MetaModifier | Qt::AltModifier | Qt::ControlModifier, kXP, HotKey{35, 0x1900},
     false, 0},
    {"AltAlone", Qt::Key_A, Qt::AltModifier, kXA, HotKey{0, 0x800}, false, 0},
    {"LetterAloneBeeps", Qt::Key_A, Qt::NoModifier, kXA, std::nullopt, true, 1},
    {"ShiftIsNotEnough", Qt::Key_A, Qt::ShiftModifier, kXA, std::nullopt, true, 1},
    {"KeyWithoutStoredCodeBeeps", Qt::Key_unknown, Qt::ControlModifier, kXUnknown, std::nullopt, true, 1},
    {"EscCancels", Qt::Key_Escape, Qt::NoModifier, kXEscape, std::nullopt, false, 0},
    {"EscWithModifiersCancels", Qt::Key_Escape, Qt::ControlModifier | Qt::ShiftModifier, kXEscape, std::nullopt,
     false, 0},
};

class ShortcutRecorderPressTest : public ::testing::TestWithParam<PressCase> {};

TEST_P(ShortcutRecorderPressTest, PressWhileRecording) {
    const PressCase& c = GetParam();
    RecorderHarness h;
    const HotKey before = h.stored;
    // A real mouse click starts recording, and the label switches to the prompt.
    QTest::mouseClick(h.recorder, Qt::LeftButton);
    ASSERT_TRUE(h.recorder->isRecording());
    EXPECT_EQ(h.recorder->label(), QStringLiteral("Press keys…"));

    h.press(c.key, c.modifiers, c.xKeyCode, QStringLiteral("a"));

    // value_or(before) turns the nothing-written rows into a check that stored kept its starting
    // binding.
    EXPECT_EQ(h.stored, c.stored.value_or(before));
    EXPECT_EQ(h.writes, c.stored ? 1 : 0);
    EXPECT_EQ(h.recorder->isRecording(), c.stillRecording);
    EXPECT_EQ(h.beeps(), c.beeps);
    // Once recording ends, by storing or by Esc, the label shows the stored binding again.
    EXPECT_EQ(h.recorder->label(), c.stillRecording ? QStringLiteral("Press keys…") : h.stored.displayString());
    // The press was taken by the recorder, not by the field it was aimed at.
    EXPECT_TRUE(h.field->text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Presses, ShortcutRecorderPressTest, ::testing::ValuesIn(kPressCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShortcutRecorderViewTest, SecondClickStopsWithoutAChange) {
    RecorderHarness h;
    QTest::mouseClick(h.recorder, Qt::LeftButton);
    // A second click toggles recording off without writing, and the label returns to the unchanged
    // binding.
    QTest::mouseClick(h.recorder, Qt::LeftButton);
    EXPECT_FALSE(h.recorder->isRecording());
    EXPECT_EQ(h.writes, 0);
    EXPECT_EQ(h.recorder->label(), h.stored.displayString());
    EXPECT_EQ(h.stored, (HotKey{13, HotKey::commandMask | HotKey::shiftMask}));
    EXPECT_EQ(h.recorder->toolTip(), QStringLiteral("Click, then press the new shortcut. Esc cancels."));
    EXPECT_GE(h.recorder->sizeHint().width(), ShortcutRecorderView::kMinimumWidth);

    // Idle again: typing reaches the field.
    h.press(Qt::Key_X, Qt::NoModifier, 53, QStringLiteral("x"));
    EXPECT_EQ(h.field->text(), QStringLiteral("x"));
}

TEST(ShortcutRecorderViewTest, HidingTheWindowWhileRecordingRemovesTheFilter) {
    RecorderHarness h;
    QTest::mouseClick(h.recorder, Qt::LeftButton);
    // Hiding the window ends recording; after it is shown again, Ctrl+K is not stored and a plain
    // k reaches the field.
    h.window.hide();
    EXPECT_FALSE(h.recorder->isRecording());
    h.window.show();
    h.press(Qt::Key_K, Qt::ControlModifier, kXK);
    EXPECT_EQ(h.writes, 0);
    h.press(Qt::Key_K, Qt::NoModifier, kXK, QStringLiteral("k"));
    EXPECT_EQ(h.field->text(), QStringLiteral("k"));
}

TEST(ShortcutRecorderViewTest, StartingOneRecorderStopsTheOther) {
    RecorderHarness first;
    RecorderHarness second;
    QTest::mouseClick(first.recorder, Qt::LeftButton);
    // Two separate windows and desktop doubles: starting the second recorder still stops the
    // first, and the press then writes only the second's binding.
    QTest::mouseClick(second.recorder, Qt::LeftButton);
    EXPECT_FALSE(first.recorder->isRecording());
    EXPECT_TRUE(second.recorder->isRecording());
    second.press(Qt::Key_K, Qt::ControlModifier, kXK);
    EXPECT_EQ(first.writes, 0);
    EXPECT_EQ(second.stored, (HotKey{40, 0x100}));
}

TEST(KeyPositionTableTest, XKeyCodesMapBackToStoredPositions) {
    // Each stored key code below 128 that has an X key code must map back to itself; codes without
    // one are skipped.
    for (std::uint32_t mac = 0; mac < 128; ++mac) {
        if (const auto x = xkbKeyCodeForMacKeyCode(mac)) {
            EXPECT_EQ(macKeyCodeForXkbKeyCode(*x), mac);
        }
    }
    EXPECT_EQ(macKeyCodeForXkbKeyCode(kXEscape), 53u);
    // Key code 0 and the unmapped 255 have no stored position.
    EXPECT_EQ(macKeyCodeForXkbKeyCode(0), std::nullopt);
    EXPECT_EQ(macKeyCodeForXkbKeyCode(kXUnknown), std::nullopt);
}

}  // namespace
}  // namespace rendivo::test
