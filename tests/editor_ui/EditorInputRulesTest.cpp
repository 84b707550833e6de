/*
 * Checks two input rules of the editor screen, with events delivered through the window as the
 * platform would deliver them. After a pointer click on a button, Space toggles playback and does
 * not press that button again, but a focused text field keeps Space. A wheel over an unfocused
 * inspector slider scrolls the column, and moves the slider only once the slider has focus. Each
 * test opens a take with a scene through the fixture, and reads effects from the editor model, the
 * player double and the scroll bar.
 */
#include "EditorScreenFixture.h"

#include "editor_ui/InspectorView.h"
#include "editor_ui/SceneChangeMarker.h"
#include "editor_ui/TimelineView.h"
#include "editor_ui/TransportBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpontaneKeyEvent>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>

#include <functional>

namespace rendivo::test {
namespace {

// The visible control of type T named `name` in `root`.
template <class T>
T* controlNamed(QWidget& root, const QString& name) {
    // Returns the first match in findChildren order and skips hidden controls, so a control on a
    // tab not shown is never returned; nullptr when nothing matches.
    for (T* control : root.findChildren<T*>())
        if (control->isVisible() && accessibleNameOf(control) == name)
            return control;
    return nullptr;
}

// The take with a scene in the editor window, active and ready.
class EditorInputRulesTest : public EditorScreenFixture {
protected:
    EditorContent& openTake() {
        EditorContent& view = openReady(writeLibraryTake(takeWithScene()));
        screen->activateWindow();
        // Key clicks later go to the window handle, so the window must be active for them to reach
        // its focus widget.
        EXPECT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        // Scene markers appear asynchronously, and the "scene marker" case reads at(0), which
        // throws on an empty list.
        EXPECT_TRUE(eventually([&] { return !view.timeline()->sceneMarkers().empty(); }));
        return view;
    }

    void showTab(InspectorTab tab) {
        editor().setSelectedTab(tab);
        // Processing events lets the tab switch take effect, so the tab's controls are visible to
        // controlNamed.
        QCoreApplication::processEvents();
    }

    // Space as the keyboard sends it: to the window, which hands it to the focus.
    void pressSpace() { QTest::keyClick(screen->windowHandle(), Qt::Key_Space); }
};

TEST_F(EditorInputRulesTest, AfterAClickOnAControlSpaceTogglesPlaybackAndNothingElse) {
    EditorContent& view = openTake();
    struct Case {
        const char* name;
        std::function<QAbstractButton*()> control;
        // An int, so that a bool such as muted and a count are compared the same way.
        std::function<int()> effect;  // what a press of the control changes
    };
    // Shared by two cases, because both buttons add a chapter: one click takes the count from,
    // say, 0 to 1.
    const auto chapters = [this] { return int(editor().project().chapters.size()); };
    const Case cases[] = {
        {"transport chapter", [&] { return view.transportBar()->addChapterButton(); }, chapters},
        {"chapters tab",
         [&] {
             showTab(InspectorTab::chapters);
             return controlNamed<QAbstractButton>(*view.inspector(), QStringLiteral("Add chapter at playhead"));
         },
         chapters},
        {"mute",
         [&] {
             showTab(InspectorTab::audio);
             return controlNamed<QAbstractButton>(*view.inspector(), QStringLiteral("Mute"));
         },
         [this] { return int(editor().project().edit.audio.track(AudioTrack::microphone).muted); }},
        {"scene marker", [&] { return view.timeline()->sceneMarkers().at(0); },
         [this] { return int(player->seeks().size()); }},
    };
    for (const Case& c : cases) {
        QAbstractButton* control = c.control();
        ASSERT_TRUE(control) << c.name;
        const int before = c.effect();
        QTest::mouseClick(control, Qt::LeftButton);
        // Waits, because an effect may land after the click returns.
        ASSERT_TRUE(eventually([&] { return c.effect() != before; })) << c.name << ": the click acts";
        EXPECT_FALSE(control->hasFocus()) << c.name;
        // TabFocus means a click takes no focus, while Tab still reaches the control.
        EXPECT_EQ(control->focusPolicy(), Qt::TabFocus) << c.name << ": still reached by Tab";

        const int afterClick = c.effect();
        const bool playing = editor().isPlaying();
        pressSpace();
        EXPECT_NE(editor().isPlaying(), playing) << c.name << ": Space toggles playback";
        // With the count at 1 after the click, Space must leave it at 1.
        EXPECT_EQ(c.effect(), afterClick) << c.name << ": the control did not act again";
        // Playback may now be on or off; pausing makes the next case and the text field check
        // start from a stopped editor.
        editor().pause();
    }

    // A text field being typed in keeps Space.
    showTab(InspectorTab::chapters);
    QLineEdit* title = nullptr;
    // Unlike controlNamed, the last visible match wins.
    for (QLineEdit* field : view.inspector()->findChildren<QLineEdit*>())
        if (field->isVisible() && field->placeholderText() == QStringLiteral("Chapter title"))
            title = field;
    ASSERT_TRUE(title);
    QTest::mouseClick(title, Qt::LeftButton);
    ASSERT_TRUE(title->hasFocus());
    const QString text = title->text();
    pressSpace();
    EXPECT_FALSE(editor().isPlaying());
    EXPECT_EQ(title->text(), text + QLatin1Char(' '));
}

TEST_F(EditorInputRulesTest, TheWheelScrollsTheInspectorUntilASliderHasTheFocus) {
    EditorContent& view = openTake();
    // A window short enough for the Video tab to scroll.
    screen->resize(1180, 480);
    QCoreApplication::processEvents();
    auto* scroll = view.inspector()->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    QSlider* strength = controlNamed<QSlider>(*view.inspector(), QStringLiteral("Strength"));
    ASSERT_TRUE(strength);
    // Brings the slider into view so that its centre is under the wheel's position.
    scroll->ensureWidgetVisible(strength);
    QCoreApplication::processEvents();
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the Video tab is taller than the column";

    const auto wheelOverStrength = [&] {
        // Towards where the column can still go.
        const QPoint notch(0, bar->value() > 0 ? 120 : -120);
        const QPoint centre = strength->rect().center();
        // Relative to the top-level window, because the event goes to the window handle.
        const QPointF local = strength->window()->mapFromGlobal(strength->mapToGlobal(QPointF(centre)));
        // To the window as the mouse sends it, which hands it to the widget
        // under the pointer and on to its parents while none takes it.
        QWheelEvent wheel(local, strength->mapToGlobal(QPointF(centre)), QPoint(), notch, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Marks the event as coming from the platform, like a real mouse wheel.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(screen->windowHandle(), &wheel);  // sendEvent would make it a synthetic one
        QCoreApplication::processEvents();
    };
    const RecordingProject before = editor().project();
    const int sliderBefore = strength->value();
    const int scrolledBefore = bar->value();
    // Three notches, so that a slider taking even one of them would show.
    for (int notch = 0; notch < 3; ++notch)
        wheelOverStrength();
    EXPECT_EQ(strength->value(), sliderBefore);
    EXPECT_EQ(editor().project().edit.zoom.strength, before.edit.zoom.strength);
    EXPECT_EQ(editor().project().edit, before.edit) << "nothing of the edit changed";
    EXPECT_NE(bar->value(), scrolledBefore) << "the column scrolls";
    EXPECT_FALSE(strength->hasFocus()) << "the wheel gives no focus";

    // Focused (a click or Tab), the slider takes the wheel.
    strength->setFocus(Qt::TabFocusReason);
    // Focus may have scrolled the column, so the slider is brought back under the pointer before
    // the baseline is read.
    scroll->ensureWidgetVisible(strength);
    QCoreApplication::processEvents();
    const int scrolled = bar->value();
    wheelOverStrength();
    EXPECT_NE(strength->value(), sliderBefore);
    EXPECT_NE(editor().project().edit.zoom.strength, before.edit.zoom.strength);
    // The focused slider consumed the wheel, so it never reached the scroll area.
    EXPECT_EQ(bar->value(), scrolled);
}

}  // namespace
}  // namespace rendivo::test
