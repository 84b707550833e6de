// The scene editor on screen, driven as a user would: the source row and
// its pickers, the camera controls, the name field's write-back, and the
// shortcut row with its recorder and conflict note.

#include "scenes_ui/SceneEditorView.h"

#include "app/RendivoSegment.h"
#include "app/RendivoSegmentedControl.h"
#include "app/ShortcutRecorderView.h"
#include "platform/FakeDesktopServices.h"
#include "recording_ui/CornerPicker.h"
#include "scenes/SceneEditorModel.h"
#include "scenes_ui/ScenePreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

namespace rendivo {
namespace {

using EditorKind = SceneEditorModel::SourceKind;

// Two live windows for the picker cases. Picker items join application and title with an em dash,
// so these show as "Terminal — shell" and "Browser — Docs".
const SceneWindowCandidate kViewTerminal{3, QStringLiteral("org.term"), QStringLiteral("Terminal"),
                                         QStringLiteral("shell")};
const SceneWindowCandidate kViewBrowser{8, QStringLiteral("org.web"), QStringLiteral("Browser"),
                                        QStringLiteral("Docs")};
// The one display most cases offer; "DisplayTakesTheFirst" expects it to be picked and written
// when the user switches to Display.
const SceneDisplayCandidate kViewBuiltIn{1, QStringLiteral("Built-in")};

// The default SceneSource{} is the recording kind, as the "Recording" case shows: the editor opens
// with the recording caption and no picker.
RecordingScene viewScene(const QString& name, SceneSource source = {}, std::optional<HotKey> hotkey = {}) {
    RecordingScene scene;
    scene.name = name;
    scene.source = std::move(source);
    scene.hotkey = hotkey;
    return scene;
}

// A saved Editor window with no last window id. No live window in these tests is an Editor window,
// so it always appears as the "Not open" entry with the warning.
SceneSource viewEditorNotes() {
    return SceneSource::window({.bundleIdentifier = QStringLiteral("org.editor"),
                                .applicationName = QStringLiteral("Editor"),
                                .titleHint = QStringLiteral("Notes"),
                                .lastWindowID = std::nullopt});
}

// An editor inside a stand-in for the setup sheet: every write-back is
// stored with replaceScene and handed back, as the sheet does.
class EditorViewHarness {
public:
    // The edited scene is appended after the others, so the tests read stored.back() as the scene
    // under edit.
    EditorViewHarness(RecordingScene scene, SceneList others, std::vector<SceneWindowCandidate> windows,
                      std::vector<SceneDisplayCandidate> displays) {
        stored = std::move(others);
        stored.push_back(scene);
        auto model = std::make_unique<SceneEditorModel>(
            scene, stored, std::move(windows), std::move(displays), HotKey::defaultBindings(),
            [this](const RecordingScene& s) {
                ++writes;
                stored = replaceScene(s, stored);
                view->model().setScenes(stored);
                view->sceneDidChange(s);
            });
        view = std::make_unique<SceneEditorView>(std::move(model), desktop);
        // A fixed size and a shown window make visibility and field widths meaningful; the
        // long-name test needs the name field to be narrower than its text.
        view->resize(640, 720);
        view->show();
    }

    template <typename T>
    T* part(const char* name) const {
        // Finds a child by object name. EXPECT is used because ASSERT cannot appear in a function
        // that returns a value, so a missing name is reported before the caller uses the pointer.
        T* found = view->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // isVisibleTo the view answers whether the part is shown inside the editor itself, as the
    // source row and shortcut row toggle their parts.
    bool shown(const char* name) const { return part<QWidget>(name)->isVisibleTo(view.get()); }
    QString text(const char* name) const { return part<QLabel>(name)->text(); }
    // Clicks the segment with that title through a real mouse event, so the control's own
    // selection handling runs. An unknown title fails the test rather than passing silently.
    void clickSegment(const char* control, const QString& title) const {
        for (RendivoSegment* segment : part<RendivoSegmentedControl>(control)->segments())
            if (segment->title() == title) {
                QTest::mouseClick(segment, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no segment " << title.toStdString();
    }
    QStringList pickerItems(const char* name) const {
        QStringList items;
        const auto* combo = part<QComboBox>(name);
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    // The model's working copy. Comparing it to stored.back() shows whether the latest change
    // reached the sheet.
    const RecordingScene& draft() const { return view->model().draft(); }

    // Declared before view, so it is built before the view that is given it and destroyed after
    // that view.
    FakeDesktopServices desktop;
    SceneList stored;
    int writes = 0;
    std::unique_ptr<SceneEditorView> view;
};

struct SourceRowCase {
    std::string_view name;
    RecordingScene scene;
    std::vector<SceneWindowCandidate> windows;
    std::vector<SceneDisplayCandidate> displays;
    // Null leaves the source kind that the scene was loaded with.
    const char* click;  // a segment of the source control, or none
    EditorKind expectedKind;
    bool recordingCaption, displayPicker, windowPicker;
    QStringList expectedItems;  // of the picker shown
    QString expectedCurrent;
    QString expectedWarning;  // empty: none shown
    // Clicking Display with no displays writes nothing, but with one display it picks that display
    // and writes once.
    int expectedWrites;
};

const QString kEditorNotesWarning = QStringLiteral(
    "“Editor — Notes” is not open right now. The recording keeps its current source if you switch to this scene.");

// ClosedWindow: the saved Editor window is not live, so the picker lists "Not open: Editor —
// Notes" first, selects it and shows the warning without writing. BackToRecording writes once
// because the kind changes away from the saved window.
const SourceRowCase kSourceRowCases[] = {
    {"Recording", viewScene(QStringLiteral("A")), {}, {}, nullptr, EditorKind::recording, true, false, false, {}, {},
     {}, 0},
    {"DisplayWithoutDisplays", viewScene(QStringLiteral("A")), {}, {}, "Display", EditorKind::display, false, true,
     false, {}, {}, {}, 0},
    {"DisplayTakesTheFirst", viewScene(QStringLiteral("A")), {}, {kViewBuiltIn}, "Display", EditorKind::display,
     false, true, false, {QStringLiteral("Built-in")}, QStringLiteral("Built-in"), {}, 1},
    {"ClosedWindow", viewScene(QStringLiteral("A"), viewEditorNotes()), {kViewBrowser}, {}, nullptr,
     EditorKind::window, false, false, true, {QStringLiteral("Not open: Editor — Notes"), QStringLiteral("Browser — Docs")},
     QStringLiteral("Not open: Editor — Notes"), kEditorNotesWarning, 0},
    {"WindowTakesTheFirstOpen", viewScene(QStringLiteral("A")), {kViewTerminal, kViewBrowser}, {}, "Window",
     EditorKind::window, false, false, true, {QStringLiteral("Terminal — shell"), QStringLiteral("Browser — Docs")},
     QStringLiteral("Terminal — shell"), {}, 1},
    {"BackToRecording", viewScene(QStringLiteral("A"), viewEditorNotes()), {kViewBrowser}, {}, "Recording",
     EditorKind::recording, true, false, false, {}, {}, {}, 1},
};

class SceneEditorSourceRowTest : public ::testing::TestWithParam<SourceRowCase> {};

TEST_P(SceneEditorSourceRowTest, ShowsThePartsOfTheChosenKind) {
    const SourceRowCase& c = GetParam();
    // No other scenes, so stored holds just the edited scene.
    EditorViewHarness h(c.scene, {}, c.windows, c.displays);
    if (c.click)
        h.clickSegment("sourceKind", QString::fromLatin1(c.click));

    EXPECT_EQ(h.part<RendivoSegmentedControl>("sourceKind")->selectionAs<EditorKind>(), c.expectedKind);
    EXPECT_EQ(h.shown("recordingCaption"), c.recordingCaption);
    EXPECT_EQ(h.shown("displayPicker"), c.displayPicker);
    EXPECT_EQ(h.shown("windowPicker"), c.windowPicker);
    // The window caption appears exactly when the window picker does.
    EXPECT_EQ(h.shown("windowCaption"), c.windowPicker);
    if (c.recordingCaption) {
        EXPECT_EQ(h.text("recordingCaption"),
                  QStringLiteral("Films whatever the recording is filming; switching here never changes the source."));
    }
    if (c.windowPicker) {
        EXPECT_EQ(h.text("windowCaption"), QStringLiteral("Matched by application and window title, so the scene "
                                                          "still works after the app relaunches."));
    }
    // Only one picker is ever shown, so the one to inspect follows from the display flag; it is
    // read only when a picker is shown.
    const char* picker = c.displayPicker ? "displayPicker" : "windowPicker";
    if (c.displayPicker || c.windowPicker) {
        EXPECT_EQ(h.pickerItems(picker), c.expectedItems);
        EXPECT_EQ(h.part<QComboBox>(picker)->currentText(), c.expectedCurrent);
    }
    EXPECT_EQ(h.shown("sourceWarning"), !c.expectedWarning.isEmpty());
    if (!c.expectedWarning.isEmpty()) {
        EXPECT_EQ(h.text("sourceWarning"), c.expectedWarning);
    }
    EXPECT_EQ(h.writes, c.expectedWrites);
    // With zero writes this compares the initial scene to the untouched draft; otherwise it shows
    // that the last write carried the whole draft.
    EXPECT_EQ(h.stored.back(), h.draft());
    // The preview follows the draft, including changes not yet written.
    EXPECT_EQ(h.part<ScenePreview>("scenePreview")->scene(), h.draft());
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneEditorSourceRowTest, ::testing::ValuesIn(kSourceRowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SceneEditorViewTest, PickingWindowsAndAnotherSceneHandedIn) {
    EditorViewHarness h(viewScene(QStringLiteral("A"), viewEditorNotes()), {}, {kViewTerminal, kViewBrowser},
                        {kViewBuiltIn, {2, QStringLiteral("Side")}});
    auto* windows = h.part<QComboBox>("windowPicker");

    // The "Not open" entry stands for no window: choosing it changes nothing.
    emit windows->activated(0);
    // The "Not open" entry at index 0 stands for no live window, so activating it writes nothing.
    EXPECT_EQ(h.writes, 0);
    EXPECT_EQ(windows->currentText(), QStringLiteral("Not open: Editor — Notes"));

    // Index 2, because the "Not open" entry shifts the live windows down by one.
    emit windows->activated(2);  // Browser — Docs
    EXPECT_EQ(h.writes, 1);
    ASSERT_TRUE(h.draft().source.windowSource());
    // Picking a live window saves its bundle, its application, its title as the hint and its id as
    // the last window id, 8.
    EXPECT_EQ(*h.draft().source.windowSource(),
              (SavedWindowSource{QStringLiteral("org.web"), QStringLiteral("Browser"), QStringLiteral("Docs"), 8}));
    // With a live window chosen, the "Not open" entry is gone, leaving just the two live windows.
    EXPECT_EQ(h.pickerItems("windowPicker"), (QStringList{QStringLiteral("Terminal — shell"), QStringLiteral("Browser — Docs")}));
    EXPECT_EQ(windows->currentText(), QStringLiteral("Browser — Docs"));
    EXPECT_FALSE(h.shown("sourceWarning"));

    // The sheet selects a display scene, then a recording-source scene.
    h.view->sceneDidChange(viewScene(QStringLiteral("B"), SceneSource::display({1, QStringLiteral("Built-in")})));
    // Handing in another scene switches the kind and refills the name field without writing
    // anything back.
    EXPECT_EQ(h.part<RendivoSegmentedControl>("sourceKind")->selectionAs<EditorKind>(), EditorKind::display);
    EXPECT_EQ(h.part<QLineEdit>("sceneName")->text(), QStringLiteral("B"));
    auto* displays = h.part<QComboBox>("displayPicker");
    EXPECT_EQ(displays->currentText(), QStringLiteral("Built-in"));
    // Index 1 is "Side", the second display offered.
    emit displays->activated(1);
    EXPECT_EQ(h.draft().source, SceneSource::display({2, QStringLiteral("Side")}));
    EXPECT_EQ(displays->currentText(), QStringLiteral("Side"));
    // Scene C has the default source, so the row returns to the recording kind.
    h.view->sceneDidChange(viewScene(QStringLiteral("C")));
    EXPECT_EQ(h.part<RendivoSegmentedControl>("sourceKind")->selectionAs<EditorKind>(), EditorKind::recording);
    EXPECT_TRUE(h.shown("recordingCaption"));
    EXPECT_FALSE(h.shown("displayPicker"));
    EXPECT_EQ(h.part<QLineEdit>("sceneName")->text(), QStringLiteral("C"));
    // Two writes: the window pick and the display pick.
    EXPECT_EQ(h.writes, 2) << "scenes handed in are not written back";
}

// The name field writes on every edit, and the echoed scene must leave the text and cursor as they
// are.
TEST(SceneEditorViewTest, TypingWritesEveryKeystrokeAndEchoesChangeNothing) {
    EditorViewHarness h(viewScene(QString()), {}, {}, {});
    auto* name = h.part<QLineEdit>("sceneName");
    EXPECT_EQ(name->placeholderText(), QStringLiteral("Scene name"));
    EXPECT_LE(name->maximumWidth(), SceneEditorView::kNameMaxWidth);
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Intro"));
    // Five characters in "Intro", so five writes.
    EXPECT_EQ(h.writes, 5);
    EXPECT_EQ(h.stored.back().name, QStringLiteral("Intro"));
    EXPECT_EQ(name->text(), QStringLiteral("Intro"));
    EXPECT_EQ(name->cursorPosition(), 5);

    // Moving into the middle and typing keeps the cursor there.
    name->setCursorPosition(2);
    QTest::keyClick(name, Qt::Key_X);
    EXPECT_EQ(h.stored.back().name, QStringLiteral("Inxtro"));
    // The cursor stays just after the inserted x at 3; an echo that reset the text would have
    // moved it.
    EXPECT_EQ(name->cursorPosition(), 3);

    name->selectAll();
    QTest::keyClick(name, Qt::Key_Backspace);
    // Selecting all and pressing Backspace is a single edit: 5 + 1 + 1 = 7 writes.
    EXPECT_EQ(h.writes, 7);
    EXPECT_EQ(h.stored.back().name, QString()) << "an emptied name is stored empty";
}

// The scene's name field shows a long name from its start whenever it is
// not being typed in: when the editor opens and after editing.
TEST(SceneEditorViewTest, ALongNameShowsItsStartWhileNotBeingTyped) {
    const QString longName = QStringLiteral("Quarterly onboarding walkthrough for the finance team, part 12");
    EditorViewHarness h(viewScene(longName), {}, {}, {});
    auto* name = h.part<QLineEdit>("sceneName");
    // A precondition: if the name fit the field, the cursor checks below would prove nothing.
    ASSERT_GT(name->fontMetrics().horizontalAdvance(longName), name->width()) << "the name overflows";
    EXPECT_EQ(name->cursorPosition(), 0);

    // The window must be active for the focus request to take effect.
    QApplication::setActiveWindow(h.view.get());
    name->setFocus(Qt::MouseFocusReason);
    // Moves the cursor to the end without selecting, as a user would before appending.
    name->end(false);
    QTest::keyClicks(name, QStringLiteral(" and 13"));
    EXPECT_EQ(h.stored.back().name, longName + QStringLiteral(" and 13"));
    EXPECT_EQ(name->cursorPosition(), name->text().size());
    name->clearFocus();
    // Losing focus returns the cursor to 0, so the start of the name shows again.
    EXPECT_EQ(name->cursorPosition(), 0);
}

TEST(SceneEditorViewTest, HiddenCameraGreysOutCornerAndSizeKeepingThem) {
    EditorViewHarness h(viewScene(QStringLiteral("A")), {}, {}, {});
    auto* toggle = h.part<QCheckBox>("cameraToggle");
    auto* corner = h.part<CornerPicker>("cameraCorner");
    auto* size = h.part<RendivoSegmentedControl>("cameraSize");
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("Camera"));
    // A new scene starts with a visible camera.
    ASSERT_TRUE(toggle->isChecked());

    QTest::mouseClick(corner->button(Corner::topLeft), Qt::LeftButton);
    h.clickSegment("cameraSize", QStringLiteral("Large"));
    // Two writes so far: the corner and the size.
    EXPECT_EQ(h.stored.back().camera, (SceneCamera{true, Corner::topLeft, SceneCameraSize::large}));

    // Hiding the camera is the third write; corner and size keep their values but are disabled.
    toggle->click();
    EXPECT_FALSE(h.stored.back().camera.visible);
    EXPECT_FALSE(corner->isEnabled());
    EXPECT_FALSE(size->isEnabled());
    EXPECT_EQ(corner->corner(), Corner::topLeft);
    EXPECT_EQ(size->selectionAs<SceneCameraSize>(), SceneCameraSize::large);
    // Disabled, a click on either changes nothing.
    QTest::mouseClick(corner->button(Corner::bottomLeft), Qt::LeftButton);
    h.clickSegment("cameraSize", QStringLiteral("Small"));
    // Still three writes: the disabled controls ignored both clicks.
    EXPECT_EQ(h.writes, 3);

    toggle->click();
    EXPECT_TRUE(corner->isEnabled());
    EXPECT_TRUE(size->isEnabled());
    // Showing the camera again restores the kept corner and size.
    EXPECT_EQ(h.stored.back().camera, (SceneCamera{true, Corner::topLeft, SceneCameraSize::large}));
}

// The caption under the annotation mode changes with each mode.
TEST(SceneEditorViewTest, WhiteboardMouseAndTransitionRows) {
    EditorViewHarness h(viewScene(QStringLiteral("A")), {}, {}, {});
    EXPECT_EQ(h.text("annotationCaption"), QStringLiteral("The filmed app gets the mouse."));
    h.clickSegment("annotationMode", QStringLiteral("Pointer"));
    EXPECT_EQ(h.text("annotationCaption"), QStringLiteral("The presentation pointer is ready; nothing is drawn."));
    h.clickSegment("annotationMode", QStringLiteral("Annotate"));
    EXPECT_EQ(h.text("annotationCaption"), QStringLiteral("The pen is ready. Nothing is drawn until you draw."));
    h.clickSegment("transition", QStringLiteral("Fade"));
    auto* whiteboard = h.part<QCheckBox>("whiteboardToggle");
    EXPECT_EQ(whiteboard->text(), QStringLiteral("Show the whiteboard in this scene"));
    whiteboard->click();

    const RecordingScene& stored = h.stored.back();
    EXPECT_EQ(stored.annotation, SceneAnnotationMode::annotate);
    EXPECT_EQ(stored.transition, SceneTransition::fade);
    EXPECT_TRUE(stored.whiteboardVisible);
    // Four writes: Pointer, Annotate, Fade and the whiteboard toggle.
    EXPECT_EQ(h.writes, 4);
    EXPECT_EQ(h.part<ScenePreview>("scenePreview")->scene(), stored);
}

// Digit 1 is index 0 of sceneHotkeySeries, so viewAlt(4) is the fourth shortcut of the series.
HotKey viewAlt(int digit) { return sceneHotkeySeries()[size_t(digit - 1)]; }

// Scenes "Other 1" through "Other n" holding the series shortcuts for digits 1 to n; n of 0 gives
// an empty list.
SceneList viewOthersHolding(int lastDigit) {
    SceneList scenes;
    for (int digit = 1; digit <= lastDigit; ++digit)
        scenes.push_back(viewScene(QStringLiteral("Other %1").arg(digit), {}, viewAlt(digit)));
    return scenes;
}

struct AddShortcutCase {
    std::string_view name;
    int othersHolding;  // Alt+1 … Alt+n taken by earlier scenes
    HotKey expected;
    QString expectedNote;  // empty: the hint shows
};

// NextFree: with Alt+1 to Alt+3 taken, adding a shortcut picks Alt+4 with no note. AllNineTaken:
// with none free, the added shortcut is Alt+1 and the conflict note shows in place of the hint.
const AddShortcutCase kAddShortcutCases[] = {
    {"NextFree", 3, viewAlt(4), {}},
    {"AllNineTaken", 9, viewAlt(1),
     QStringLiteral("Alt+1 is already Scene 1. This scene's shortcut will not work until it is changed.")},
};

class SceneEditorAddShortcutTest : public ::testing::TestWithParam<AddShortcutCase> {};

TEST_P(SceneEditorAddShortcutTest, AddShortcutThenRemove) {
    const AddShortcutCase& c = GetParam();
    EditorViewHarness h(viewScene(QStringLiteral("Mine")), viewOthersHolding(c.othersHolding), {}, {});
    EXPECT_TRUE(h.shown("noShortcut"));
    EXPECT_EQ(h.text("noShortcut"), QStringLiteral("None"));
    EXPECT_TRUE(h.shown("addShortcut"));
    EXPECT_FALSE(h.shown("shortcutRecorder"));
    EXPECT_FALSE(h.shown("removeShortcut"));
    EXPECT_TRUE(h.shown("shortcutHint"));

    QTest::mouseClick(h.part<QWidget>("addShortcut"), Qt::LeftButton);
    // Adding writes the chosen shortcut immediately and swaps "None" and the add button for the
    // recorder and the remove button.
    EXPECT_EQ(h.stored.back().hotkey, c.expected);
    EXPECT_FALSE(h.shown("noShortcut"));
    EXPECT_FALSE(h.shown("addShortcut"));
    EXPECT_TRUE(h.shown("shortcutRecorder"));
    EXPECT_TRUE(h.shown("removeShortcut"));
    EXPECT_EQ(h.part<ShortcutRecorderView>("shortcutRecorder")->label(), c.expected.displayString());
    EXPECT_EQ(h.shown("conflictNote"), !c.expectedNote.isEmpty());
    EXPECT_EQ(h.shown("shortcutHint"), c.expectedNote.isEmpty());
    if (!c.expectedNote.isEmpty())
        EXPECT_EQ(h.text("conflictNote"), c.expectedNote);
    else
        EXPECT_EQ(h.text("shortcutHint"),
                  QStringLiteral("Works system-wide while recording. Must include Ctrl, Alt or Super."));

    QTest::mouseClick(h.part<QWidget>("removeShortcut"), Qt::LeftButton);
    EXPECT_EQ(h.stored.back().hotkey, std::nullopt);
    EXPECT_TRUE(h.shown("noShortcut"));
    EXPECT_TRUE(h.shown("addShortcut"));
    EXPECT_FALSE(h.shown("shortcutRecorder"));
    EXPECT_FALSE(h.shown("conflictNote"));
    EXPECT_TRUE(h.shown("shortcutHint"));
    // Exactly two writes: the add and the remove.
    EXPECT_EQ(h.writes, 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneEditorAddShortcutTest, ::testing::ValuesIn(kAddShortcutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A key press as the X server delivers it: the native scan code is the X key code.
void pressKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers, quint32 xKeyCode) {
    // The X key code goes in as the native scan code; the native virtual key and modifiers are
    // zero, and the text is fixed because the tests never check it.
    QKeyEvent event(QEvent::KeyPress, key, modifiers, xKeyCode, 0, 0, QStringLiteral("k"));
    // Sent straight to the target, bypassing focus; the tests aim at the name field to show that a
    // recording recorder takes the press instead.
    QApplication::sendEvent(target, &event);
}

TEST(SceneEditorViewTest, RecorderWritesOnlyShortcutsWithCtrlAltOrSuper) {
    constexpr quint32 kXKeyA = 38, kXKeyK = 45;
    // The scene holds the second series shortcut, and one other scene holds the first.
    EditorViewHarness h(viewScene(QStringLiteral("Mine"), {}, viewAlt(2)), viewOthersHolding(1), {}, {});
    auto* recorder = h.part<ShortcutRecorderView>("shortcutRecorder");
    auto* name = h.part<QLineEdit>("sceneName");

    // Clicking the recorder starts recording the next key press.
    QTest::mouseClick(recorder, Qt::LeftButton);
    ASSERT_TRUE(recorder->isRecording());
    // Neither a bare key nor Shift alone is accepted: no write, the draft keeps its shortcut, and
    // each press beeps.
    pressKey(name, Qt::Key_A, Qt::NoModifier, kXKeyA);
    pressKey(name, Qt::Key_A, Qt::ShiftModifier, kXKeyA);
    EXPECT_EQ(h.writes, 0);
    EXPECT_EQ(h.draft().hotkey, viewAlt(2));
    EXPECT_EQ(h.desktop.calls().count(QStringLiteral("beep")), 2);

    // Ctrl+Shift+1 is the start/stop action's: stored, with the note.
    pressKey(name, Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier, 10);
    EXPECT_EQ(h.writes, 1);
    // The stored key code is not the X key code pressed, and Ctrl is stored as the command mask.
    EXPECT_EQ(h.stored.back().hotkey, (HotKey{18, HotKey::commandMask | HotKey::shiftMask}));
    EXPECT_EQ(h.text("conflictNote"), QStringLiteral("Ctrl+Shift+1 is already “Start / Stop Recording”. This scene's "
                                                     "shortcut will not work until it is changed."));
    EXPECT_TRUE(h.shown("conflictNote"));

    // Clicking again records another press.
    QTest::mouseClick(recorder, Qt::LeftButton);
    pressKey(name, Qt::Key_K, Qt::ControlModifier, kXKeyK);
    // Ctrl+K clashes with nothing, so the note hides and the hint returns.
    EXPECT_EQ(h.stored.back().hotkey, (HotKey{40, HotKey::commandMask}));
    EXPECT_FALSE(h.shown("conflictNote"));
    EXPECT_TRUE(h.shown("shortcutHint"));
    EXPECT_EQ(name->text(), QStringLiteral("Mine")) << "the presses went to the recorder";
}

TEST(SceneEditorViewTest, EveryControlHasAnAccessibleNameOrText) {
    EditorViewHarness h(viewScene(QStringLiteral("A"), {}, viewAlt(1)), {}, {kViewTerminal}, {kViewBuiltIn});
    // The vertical scroll bar is always shown.
    EXPECT_TRUE(h.view->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(h.part<ScenePreview>("scenePreview")->size(), QSize(150, 90));
    // widget() is the scrolled content; controls that cannot take focus are skipped.
    for (QWidget* w : h.view->widget()->findChildren<QWidget*>()) {
        if (w->focusPolicy() == Qt::NoFocus)
            continue;
        const auto* button = qobject_cast<QAbstractButton*>(w);
        // A control counts as named if it has an accessible name, or is a button with visible
        // text.
        const bool named = !w->accessibleName().isEmpty() || (button && !button->text().isEmpty());
        EXPECT_TRUE(named) << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
}

}  // namespace
}  // namespace rendivo
