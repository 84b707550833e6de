// "Recording Settings" of the New Recording form: collapsed on every
// opening, controls that write the screen's configuration, and the script
// controls that keep the settings' draft script.

#include "FormFixture.h"

#include "app/RendivoSegment.h"
#include "app/RendivoSegmentedControl.h"
#include "recording_ui/CornerPicker.h"
#include "recording_ui/RecordingSettingsGroup.h"
#include "teleprompter/ScriptEditor.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QToolButton>

#include <functional>

using namespace rendivo;
using namespace rendivo::test;

namespace {

// Wraps FormFixture so each test reaches the group, its editor, the settings' draft script and the
// screen configuration's script in one call. These are two separate stores that the script cases
// below drive apart.
class SettingsHarness : public FormFixture {
public:
    RecordingSettingsGroup& group() { return *form->recordingSettings(); }
    // Tests type into this inner QPlainTextEdit with QTest, so edits take the same signal path
    // into the group as a user's typing.
    QPlainTextEdit& editor() { return *group().scriptEditor()->editor(); }
    const TeleprompterScript& draft() { return model().settings().data().draftScript; }
    // The configuration's script is optional and apart from the draft: after erasing all text the
    // configuration has no script at all, while the draft keeps its empty text and its
    // auto-trigger flag.
    const std::optional<TeleprompterScript>& script() { return setup->configuration().script; }
    // Clears through a selection and a Delete key press rather than by setting text, so the group
    // sees the change the way it would see a user's.
    void eraseAll() {
        editor().selectAll();
        QTest::keyClick(&editor(), Qt::Key_Delete);
    }
};

// Titles come back in the control's own order, so comparing with a QStringList checks both which
// cases are offered and their order.
QStringList segmentTitles(const RendivoSegmentedControl& control) {
    QStringList titles;
    for (const RendivoSegmentedControl::Option& option : control.options())
        titles << option.title;
    return titles;
}

TEST(RecordingSettingsGroup, CollapsedOnEveryOpeningAndExpandedByItsTitle) {
    SettingsHarness h;
    h.show();
    EXPECT_FALSE(h.group().isExpanded());
    EXPECT_FALSE(h.shown("recordingSettingsContent"));
    EXPECT_EQ(h.group().disclosure()->text(), QStringLiteral("Recording Settings"));

    // Opens through a click on the disclosure title, the path a user takes, not through
    // setExpanded.
    h.group().disclosure()->click();
    EXPECT_TRUE(h.group().isExpanded());
    EXPECT_TRUE(h.shown("recordingSettingsContent"));

    // A new visit makes a new form, collapsed again.
    h.form.reset();
    // show() after the reset builds a fresh form, and it starts collapsed even though the previous
    // form was left expanded.
    h.show();
    EXPECT_FALSE(h.group().isExpanded());
}

TEST(RecordingSettingsGroup, ControlsOfferTheirCasesAndWriteTheConfiguration) {
    SettingsHarness h;
    // Each value starts at the case opposite to what the clicks below pick, so every click shows
    // up as a change: native to 1080p, 30 to 60 FPS, circle to rounded, bottom right to top left,
    // and each checkbox from on to off.
    h.show([](RecordingConfiguration& c) {
        c.quality = RecordingQuality::native;
        c.frameRate = CaptureFrameRate::fps30;
        c.webcamShape = WebcamShape::circle;
        c.webcamCorner = Corner::bottomRight;
        c.cursorHighlightEnabled = true;
        c.clickEffectsEnabled = true;
        c.autoZoomEnabled = true;
    });
    auto* quality = h.child<RendivoSegmentedControl>("quality");
    auto* frameRate = h.child<RendivoSegmentedControl>("frameRate");
    auto* shape = h.child<RendivoSegmentedControl>("webcamShape");
    // Segment 0 of quality is "1080p", which is why clicking at(0) below must give
    // RecordingQuality::hd1080.
    EXPECT_EQ(segmentTitles(*quality), QStringList({"1080p", "Native"}));
    EXPECT_EQ(segmentTitles(*frameRate), QStringList({"30 FPS", "60 FPS"}));
    EXPECT_EQ(segmentTitles(*shape), QStringList({"Circle", "Rounded"}));

    // Expanded first, as a user must, before any control is clicked.
    h.group().setExpanded(true);
    quality->segments().at(0)->click();
    frameRate->segments().at(1)->click();
    shape->segments().at(1)->click();
    h.child<CornerPicker>("webcamCorner")->button(Corner::topLeft)->click();
    // All three checkboxes start checked from the configuration above, so one click each turns
    // them off.
    for (const char* name : {"cursorHighlight", "clickEffects", "autoZoom"})
        h.child<QCheckBox>(name)->click();

    // Read back from the screen's setup, which proves the clicks reached the configuration and not
    // only the widgets' own state.
    const RecordingConfiguration& c = h.setup->configuration();
    EXPECT_EQ(c.quality, RecordingQuality::hd1080);
    EXPECT_EQ(c.frameRate, CaptureFrameRate::fps60);
    EXPECT_EQ(c.webcamShape, WebcamShape::roundedRectangle);
    EXPECT_EQ(c.webcamCorner, Corner::topLeft);
    EXPECT_FALSE(c.cursorHighlightEnabled);
    EXPECT_FALSE(c.clickEffectsEnabled);
    EXPECT_FALSE(c.autoZoomEnabled);

    // And they follow a configuration changed elsewhere.
    h.setup->updateConfiguration([](RecordingConfiguration& changed) {
        changed.webcamCorner = Corner::bottomLeft;
        changed.autoZoomEnabled = true;
    });
    EXPECT_EQ(h.child<CornerPicker>("webcamCorner")->corner(), Corner::bottomLeft);
    EXPECT_TRUE(h.child<QCheckBox>("autoZoom")->isChecked());
}

// One script scenario: the draft before the screen opens, an action on the form, and what the
// configuration, the draft, the widgets and a later configuration must hold afterwards.
struct ScriptCase {
    const char* name;
    QString draftText;  // the settings' draft as the screen opens
    bool draftAutoTrigger;
    std::function<void(SettingsHarness&)> act;
    // std::nullopt means the configuration has no script at all, which differs from a script whose
    // text is empty.
    std::optional<QString> scriptText;  // the configuration's script, none for no script
    bool scriptAutoTrigger;
    QString draftTextAfter;
    bool draftAutoTriggerAfter;
    // Whether a configuration built from the settings after the action carries a script, i.e.
    // whether the kept draft would reach a later take.
    bool laterConfigurationHasScript;
};

// Example: in the spaces-only case, typing "  " gives the current configuration a blank script,
// but the later configuration gets none, since the draft text is only spaces.
const ScriptCase kScriptCases[] = {
    {"DeletingAllTextDropsTheScriptAndKeepsTheDraft",
     QStringLiteral("Hello"), true, [](SettingsHarness& h) { h.eraseAll(); },
     std::nullopt, false, QString(), true, false},
    {"TypingAgainMakesAScriptFromTheDraft",
     QStringLiteral("Hello"), true,
     [](SettingsHarness& h) {
         // Erasing first drops the script. Typing then makes a new one, and its auto-trigger of
         // true comes from the draft that erasing kept.
         h.eraseAll();
         QTest::keyClicks(&h.editor(), QStringLiteral("Hi"));
     },
     QStringLiteral("Hi"), true, QStringLiteral("Hi"), true, true},
    {"OnlySpacesGiveABlankScriptButNoneToALaterConfiguration",
     QString(), false, [](SettingsHarness& h) { QTest::keyClicks(&h.editor(), QStringLiteral("  ")); },
     QStringLiteral("  "), false, QStringLiteral("  "), false, false},
    {"InsertedCueGoesIntoTheScript",
     QStringLiteral("Intro "), false,
     [](SettingsHarness& h) { h.group().scriptEditor()->insertCue(QStringLiteral("[CHAPTER: Name]")); },
     QStringLiteral("Intro \n[CHAPTER: Name]\n"), false, QStringLiteral("Intro \n[CHAPTER: Name]\n"), false, true},
    {"AutoTriggerWithoutAScriptChangesOnlyTheDraft",
     QString(), false, [](SettingsHarness& h) { h.child<QCheckBox>("autoTriggerCues")->click(); },
     std::nullopt, false, QString(), true, false},
    {"AutoTriggerWithAScriptChangesBoth",
     QStringLiteral("Hello"), false, [](SettingsHarness& h) { h.child<QCheckBox>("autoTriggerCues")->click(); },
     QStringLiteral("Hello"), true, QStringLiteral("Hello"), true, true},
};

class RecordingSettingsScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(RecordingSettingsScript, KeepsTheConfigurationAndTheDraft) {
    const ScriptCase& c = GetParam();
    SettingsHarness h;
    // Written before show() so the form reads this draft when it opens. Font size 44 is touched by
    // no action; it checks that the draft's other fields are copied into the script and kept in
    // the draft.
    h.model().settings().update([&](AppSettingsData& d) {
        d.draftScript.text = c.draftText;
        d.draftScript.autoTriggerCues = c.draftAutoTrigger;
        d.draftScript.fontSize = 44;
    });
    h.show();
    h.group().setExpanded(true);
    // Puts the cursor at the end so typed text and inserted cues append. For example, "Intro "
    // plus the chapter cue is expected to become "Intro \n[CHAPTER: Name]\n".
    h.editor().moveCursor(QTextCursor::End);
    c.act(h);

    // Presence is asserted first, so h.script() is only dereferenced below when a script exists.
    ASSERT_EQ(h.script().has_value(), c.scriptText.has_value());
    if (c.scriptText) {
        EXPECT_EQ(h.script()->text, *c.scriptText);
        EXPECT_EQ(h.script()->autoTriggerCues, c.scriptAutoTrigger);
        EXPECT_EQ(h.script()->fontSize, 44);
    }
    EXPECT_EQ(h.draft().text, c.draftTextAfter);
    EXPECT_EQ(h.draft().autoTriggerCues, c.draftAutoTriggerAfter);
    EXPECT_EQ(h.draft().fontSize, 44);  // the draft's other fields ride along
    // The checkbox follows the draft, not the script: in the auto-trigger case without a script it
    // ends up checked while no script exists.
    EXPECT_EQ(h.child<QCheckBox>("autoTriggerCues")->isChecked(), c.draftAutoTriggerAfter);
    // The editor shows the configuration's script text, or nothing when there is no script.
    EXPECT_EQ(h.editor().toPlainText(), c.scriptText.value_or(QString()));
    // Built from the settings alone after the action, as a later opening of the screen would build
    // it.
    const RecordingConfiguration later = h.model().settings().makeRecordingConfiguration(CaptureSourceSelection::display(0, QStringLiteral("Main Display")));
    EXPECT_EQ(later.script.has_value(), c.laterConfigurationHasScript);
}

// Each case's name becomes the test's name suffix.
INSTANTIATE_TEST_SUITE_P(Cases, RecordingSettingsScript, ::testing::ValuesIn(kScriptCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordingSettingsGroup, ReturnInTheScriptIsANewLineNotAStart) {
    SettingsHarness h;
    h.show();
    // The window is activated and the editor focused so the key presses below arrive as a focused
    // user's would, Return included.
    h.form->activateWindow();
    h.group().setExpanded(true);
    h.editor().setFocus();
    QTest::keyClicks(&h.editor(), QStringLiteral("One"));
    QTest::keyClick(&h.editor(), Qt::Key_Return);
    QTest::keyClicks(&h.editor(), QStringLiteral("Two"));
    // Lets any reaction queued by the keys run before the checks, so a start set off by Return
    // would already show in the recorder's state.
    QCoreApplication::processEvents();
    ASSERT_TRUE(h.script().has_value());
    EXPECT_EQ(h.script()->text, QStringLiteral("One\nTwo"));
    EXPECT_TRUE(h.model().recorder().state().is(RecordingState::Case::idle));
}

}  // namespace
