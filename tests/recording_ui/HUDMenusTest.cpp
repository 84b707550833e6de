// The bar's scene menu, More menu and hand-controls badge, driven by a
// coordinator on the doubles (offscreen): labels and help texts that follow
// the active scene, the items offered for what the take has, and what the
// items do.

#include "AccessibleTree.h"
#include "recording/TakeHarness.h"

#include "recording/HeadlessAnnotationSession.h"
#include "recording/HeadlessStandIns.h"
#include "recording_ui/HUDBarButton.h"
#include "recording_ui/HUDHandControlsBadge.h"
#include "recording_ui/HUDModel.h"
#include "recording_ui/HUDMoreMenu.h"
#include "recording_ui/HUDSceneMenu.h"
#include "recording_ui/RecordingHUDController.h"
#include "recording_ui/RecordingHUDView.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QThreadPool>

#include <functional>
#include <string_view>

using namespace rendivo;
using namespace rendivo::test;

namespace {

// Only the name and hotkey are set. Every other field, including the id that the director's
// activations are compared against, keeps RecordingScene's defaults.
RecordingScene hudScene(const QString& name, std::optional<HotKey> hotkey = std::nullopt) {
    RecordingScene made;
    made.name = name;
    made.hotkey = hotkey;
    return made;
}

// Ctrl+Alt+2: the key code of the digit 2 with Command and Option.
const HotKey kDemoKey{0x13, HotKey::commandMask | HotKey::optionMask};

// Each test starts a headless take in the harness and then builds the bar's model and view over it
// with startBar. The view holds the model and the take's coordinator, so the members are declared
// take, model, view: they are destroyed in reverse, and the take outlives both.
class HUDMenusTest : public testing::Test {
protected:
    // Order matters here. The pool's work finishes first, then its posted answers are delivered,
    // and only then is the view torn down before the model it was built over.
    void TearDown() override {
        // The source popover lists the sources on Qt's shared pool, with
        // the take's platform doubles: its answer comes while they live.
        QThreadPool::globalInstance()->waitForDone();
        // Delivers the results the pool posted while the view that receives them still exists.
        QCoreApplication::processEvents();
        // The view is reset before the model because it was constructed with *model.
        view.reset();
        model.reset();
    }

    // The application's bar: hand tracking unavailable unless told.
    bool startBar(const RecordingConfiguration& configuration = TakeHarness::configuration(),
                  std::optional<HandControlsSupport> hands = std::nullopt) {
        // When the take fails to start, model and view stay null. Every test checks the result
        // with ASSERT_TRUE before using them.
        if (!take.startRecording(configuration))
            return false;
        // The model's flash timers run on the take's own time source rather than on wall time.
        model = std::make_unique<HUDModel>(take.parts.time);
        // With support given, the longer constructor passes no parent and an empty key layout name
        // along with the support. Without it, the two-argument constructor builds a bar without
        // hand tracking.
        view = hands ? std::make_unique<RecordingHUDView>(*take.coordinator, *model, nullptr, HotKey::LayoutKeyName{},
                                                          *hands)
                     : std::make_unique<RecordingHUDView>(*take.coordinator, *model);
        return true;
    }

    // The search is scoped to a named row because the same object name can occur in both rows. For
    // example, handControlsBadge is looked up in each row separately. The result is null when
    // either the row or the widget is missing.
    template <class W>
    W* in(const char* rowName, const char* name) const {
        auto* row = view->findChild<QWidget*>(QLatin1String(rowName));
        return row ? row->findChild<W*>(QLatin1String(name)) : nullptr;
    }
    HUDSceneMenu* fullSceneMenu() const { return in<HUDSceneMenu>("expandedRow", "sceneMenu"); }
    HUDSceneMenu* compactSceneMenu() const { return in<HUDSceneMenu>("collapsedRow", "compactSceneMenu"); }
    HUDMoreMenu* more() const { return in<HUDMoreMenu>("expandedRow", "moreMenu"); }

    // Opens a menu as a click on its button does (its items are made then)
    // and closes it again; answers the items it showed.
    static QList<QAction*> itemsOf(QAbstractButton* button, QMenu* menu) {
        // The click opens the menu as a user would. Its actions are read while it is open, and it
        // is closed before returning, so no popup stays up between checks.
        QTest::mouseClick(button, Qt::LeftButton);
        const QList<QAction*> items = menu->actions();
        menu->close();
        return items;
    }
    // Each call reopens the menu, so the list reflects the take's state at that moment. Tests
    // fetch a fresh list after every change instead of reading an older one.
    QList<QAction*> moreItems() const { return itemsOf(more(), more()->menu()); }
    QList<QAction*> sceneItems() const { return itemsOf(fullSceneMenu(), fullSceneMenu()->menu()); }
    // Returns nullptr when no item has exactly this text. For example, "Show Teleprompter" is
    // absent once the item reads "Hide Teleprompter".
    QAction* moreItem(const QString& text) const {
        for (QAction* item : moreItems())
            if (item->text() == text)
                return item;
        return nullptr;
    }

    TakeHarness take;
    std::unique_ptr<HUDModel> model;
    std::unique_ptr<RecordingHUDView> view;
};

// The harness's default configuration has no scenes, so both rows hide their scene menus. Only the
// full menu's presence is asserted before both are dereferenced.
TEST_F(HUDMenusTest, WithoutScenesNeitherRowHasASceneMenu) {
    ASSERT_TRUE(startBar());
    ASSERT_NE(fullSceneMenu(), nullptr);
    EXPECT_TRUE(fullSceneMenu()->isHidden());
    EXPECT_TRUE(compactSceneMenu()->isHidden());
}

TEST_F(HUDMenusTest, SceneMenuFollowsTheActiveScene) {
    RecordingConfiguration configuration = TakeHarness::configuration();
    configuration.scenes = {hudScene(QStringLiteral("Intro")), hudScene(QStringLiteral("Demo"), kDemoKey)};
    ASSERT_TRUE(startBar(configuration));
    RecordingCoordinator& c = *take.coordinator;
    // A director that has not applied a scene yet, as at the start of a take.
    c.setSceneDirector(take.parts.presentation.makeSceneSwitcher(configuration.scenes, c));

    HUDSceneMenu* full = fullSceneMenu();
    HUDSceneMenu* compact = compactSceneMenu();
    // Before any scene is applied, the full form shows the generic "Scenes" label without a number
    // badge, and the compact form shows just "S".
    EXPECT_FALSE(full->isHidden());
    EXPECT_EQ(full->labelText(), QStringLiteral("Scenes"));
    EXPECT_FALSE(full->showsBadge());
    EXPECT_EQ(compact->labelText(), QStringLiteral("S"));
    EXPECT_EQ(full->toolTip(), QStringLiteral("Switch scenes"));
    EXPECT_EQ(full->accessibleName(), QStringLiteral("Scenes"));

    // Items are numbered from 1 with two spaces before the name. The hotkey follows a tab, which
    // QMenu draws in its shortcut column; the scene without a hotkey has no tab.
    QList<QAction*> items = sceneItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("1  Intro"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("2  Demo\tCtrl+Alt+2"));
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_FALSE(items[1]->isChecked());

    // The switch goes through the director and reaches the menu later, so the test pumps events
    // until the label's number turns to 2 instead of checking at once.
    items[1]->trigger();
    ASSERT_TRUE(take.pumpUntil([&] { return full->number() == 2; }));
    EXPECT_EQ(c.activeScene()->name, QStringLiteral("Demo"));
    EXPECT_EQ(full->labelText(), QStringLiteral("Demo"));
    // Once a scene is active, the full form shows the number as a badge beside the name. The
    // compact form folds the number into its label ("S2") and shows no badge.
    EXPECT_TRUE(full->showsBadge());
    EXPECT_EQ(compact->labelText(), QStringLiteral("S2"));
    EXPECT_FALSE(compact->showsBadge());
    EXPECT_EQ(full->toolTip(), QStringLiteral("Scene 2 · Demo. Click to switch scenes."));
    EXPECT_EQ(compact->toolTip(), QStringLiteral("Scene 2 · Demo. Click to switch scenes."));
    EXPECT_EQ(full->accessibleName(), QStringLiteral("Scene 2, Demo"));
    // The reopened menu checks only the active scene's item, which here is the second.
    items = sceneItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_TRUE(items[1]->isChecked());

    // Choosing the active scene again is passed on like any other.
    auto* director = static_cast<HeadlessSceneSwitcher*>(c.sceneDirector());
    items[1]->trigger();
    // The director should now have two activations, one from the first trigger and one from this
    // one, even though the scene was already active.
    ASSERT_TRUE(take.pumpUntil([&] { return director->activations().size() == 2; }));
    EXPECT_EQ(director->activations().back().id, configuration.scenes[1].id);
}

// A short name is drawn whole, whatever the fractional width of its
// glyphs; only a name past the full form's width is cut.
TEST_F(HUDMenusTest, TheSceneLabelIsCutOnlyPastItsWidth) {
    // The first four names are short. The last is long enough to exceed the full form's width.
    RecordingConfiguration configuration = TakeHarness::configuration();
    const QStringList names{QStringLiteral("Screen"), QStringLiteral("Camera"), QStringLiteral("Intro"),
                            QStringLiteral("Demo"), QStringLiteral("Q&A with the whole product team")};
    for (const QString& name : names)
        configuration.scenes.push_back(hudScene(name));
    ASSERT_TRUE(startBar(configuration));
    RecordingCoordinator& c = *take.coordinator;
    c.setSceneDirector(take.parts.presentation.makeSceneSwitcher(configuration.scenes, c));
    HUDSceneMenu* full = fullSceneMenu();
    // Each iteration reopens the menu, chooses the next scene and waits until the label's number
    // is i + 1 before reading the drawn text.
    for (int i = 0; i < names.size(); ++i) {
        sceneItems()[i]->trigger();
        ASSERT_TRUE(take.pumpUntil([&] { return full->number() == i + 1; })) << names[i].toStdString();
        // Every name except the last is drawn exactly as given.
        if (i + 1 < names.size()) {
            EXPECT_EQ(full->shownText(), names[i]);
        } else {
            // The long name is cut: the drawn text ends in the cut mark and is shorter than the
            // name.
            EXPECT_TRUE(full->shownText().endsWith(QChar(0x2026))) << full->shownText().toStdString();
            EXPECT_LT(full->shownText().size(), names[i].size());
        }
    }
}

// A take of many scenes with long names: the menu stays on the screen in
// one column and scrolls, so that the keys reach the last scene.
TEST_F(HUDMenusTest, AMenuOfManyLongScenesScrollsOnTheScreen) {
    // Sixty long names are enough to overflow a screen's height and tempt a menu into several
    // columns.
    constexpr int kScenes = 60;
    RecordingConfiguration configuration = TakeHarness::configuration();
    for (int i = 0; i < kScenes; ++i)
        configuration.scenes.push_back(hudScene(
            QStringLiteral("Scene %1 of the quarterly onboarding walkthrough for finance").arg(i + 1)));
    ASSERT_TRUE(startBar(configuration));
    HUDSceneMenu* full = fullSceneMenu();
    QMenu* menu = full->menu();
    // The menu is opened and left open, instead of using itemsOf, because its geometry and
    // keyboard navigation are checked while it shows.
    QTest::mouseClick(full, Qt::LeftButton);
    ASSERT_TRUE(menu->isVisible());
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), kScenes);
    // The whole menu, not just its top, must fit in the screen's available area.
    EXPECT_TRUE(menu->screen()->availableGeometry().contains(menu->geometry()))
        << menu->geometry().width() << "x" << menu->geometry().height();
    const QFontMetrics metrics(menu->font());
    for (QAction* item : items) {
        const QRect shown = menu->actionGeometry(item);
        // A shared left edge for all 60 items means the menu used a single column.
        EXPECT_EQ(shown.left(), menu->actionGeometry(items[0]).left()) << item->text().toStdString();
        // Each item's box is wider than its text's advance, so the names are not cut inside the
        // menu.
        EXPECT_GT(shown.width(), metrics.horizontalAdvance(item->text())) << item->text().toStdString();
    }
    // No item is active when the menu opens. The first Down activates item 0, so the 60th Down
    // reaches item 59, which is the last.
    for (int i = 0; i < kScenes; ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    EXPECT_EQ(menu->activeAction(), items.last());
    // The last item lies within the menu's own rectangle, so the menu scrolled to bring it into
    // view.
    EXPECT_TRUE(menu->rect().contains(menu->actionGeometry(items.last())));
    menu->close();
}

// In a QAction's text, '&' marks a mnemonic. A name containing "Q&A" must therefore be written
// with "&&" to show one literal '&'.
TEST_F(HUDMenusTest, SceneNamesShowAmpersandsAsThemselves) {
    RecordingConfiguration configuration = TakeHarness::configuration();
    configuration.scenes = {hudScene(QStringLiteral("Q&A"))};
    ASSERT_TRUE(startBar(configuration));
    const QList<QAction*> items = sceneItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->text(), QStringLiteral("1  Q&&A"));
}

// One parameterised case for the More menu. prepare runs before startBar so it can add harness
// doubles and change the configuration.
struct MoreCase {
    std::string_view name;
    std::function<void(TakeHarness&, RecordingConfiguration&)> prepare;
    // Lists the expected item texts in menu order.
    QStringList items;  // "-" for the separator
};

// Adds a camera double to the harness and points the configuration at it. The configuration is
// changed in place; the returned copy is ignored by callers.
RecordingConfiguration withCamera(TakeHarness& take, RecordingConfiguration& configuration) {
    take.addCamera();
    configuration.cameraEnabled = true;
    configuration.cameraDeviceID = QStringLiteral("generated-camera");
    return configuration;
}

// A plain take gets the base list. A script adds "Show Teleprompter" after "Cursor Highlight". A
// camera adds "Hand Controls" after "Clear Annotations". In all three, a separator comes before
// "Webcam Thumbnail".
const MoreCase kMoreCases[] = {
    {"PlainTake", [](TakeHarness&, RecordingConfiguration&) {},
     {"Add Zoom Marker", "Mark Mistake", "Cursor Highlight", "Clear Annotations", "-", "Webcam Thumbnail", "Collapse"}},
    {"WithScript",
     [](TakeHarness&, RecordingConfiguration& configuration) {
         configuration.script = TeleprompterScript{};
         configuration.script->text = QStringLiteral("Welcome to the tour.");
     },
     {"Add Zoom Marker", "Mark Mistake", "Cursor Highlight", "Show Teleprompter", "Clear Annotations", "-",
      "Webcam Thumbnail", "Collapse"}},
    {"WithCamera", [](TakeHarness& take, RecordingConfiguration& configuration) { withCamera(take, configuration); },
     {"Add Zoom Marker", "Mark Mistake", "Cursor Highlight", "Clear Annotations", "Hand Controls", "-",
      "Webcam Thumbnail", "Collapse"}},
};

class MoreMenuItems : public HUDMenusTest, public testing::WithParamInterface<MoreCase> {};

TEST_P(MoreMenuItems, OfferWhatTheTakeHas) {
    RecordingConfiguration configuration = TakeHarness::configuration();
    GetParam().prepare(take, configuration);
    ASSERT_TRUE(startBar(configuration));
    QStringList texts;
    // Separators carry no text, so they are mapped to "-" to compare against the table.
    for (QAction* item : moreItems())
        texts << (item->isSeparator() ? QStringLiteral("-") : item->text());
    EXPECT_EQ(texts, GetParam().items);
    EXPECT_EQ(more()->toolTip(), QStringLiteral("More"));
}

// Each instance is named after its case, for example
// Takes/MoreMenuItems.OfferWhatTheTakeHas/WithCamera.
INSTANTIATE_TEST_SUITE_P(Takes, MoreMenuItems, testing::ValuesIn(kMoreCases),
                         [](const testing::TestParamInfo<MoreCase>& info) { return std::string(info.param.name); });

// Disables clearing on source switch, so the mark drawn on another source survives the switch
// back. The second check depends on that mark still existing.
TEST_F(HUDMenusTest, ClearAnnotationsOnlyWhileMarksShowOnTheCurrentSource) {
    RecordingConfiguration configuration = TakeHarness::configuration();
    configuration.clearAnnotationsOnSourceSwitch = false;
    ASSERT_TRUE(startBar(configuration));
    // The harness's annotation session is expected to be the headless one. The test stops here if
    // it is not.
    auto* session = dynamic_cast<HeadlessAnnotationSession*>(take.coordinator->annotationSession());
    ASSERT_NE(session, nullptr);
    const std::optional<QUuid> current = session->currentSourceID();
    ASSERT_TRUE(current);
    // Each check comes after a one-second step of the take's host clock.
    const auto later = [&] { take.parts.hostTimeNs += TakeHarness::kSecond; };

    EXPECT_FALSE(moreItem(QStringLiteral("Clear Annotations"))->isEnabled()) << "nothing drawn";

    // A mark on another source only.
    session->switchSource(QUuid::createUuid());
    session->draw(LiveAnnotationItem{});
    session->switchSource(*current);
    later();
    EXPECT_FALSE(moreItem(QStringLiteral("Clear Annotations"))->isEnabled()) << "only another source's mark";

    // The first mark on the current source enables Clear.
    session->draw(LiveAnnotationItem{});
    later();
    QAction* clear = moreItem(QStringLiteral("Clear Annotations"));
    ASSERT_TRUE(clear->isEnabled());
    // Clearing removes the only mark on this source, so the item is disabled again when the menu
    // next opens.
    clear->trigger();
    later();
    EXPECT_FALSE(moreItem(QStringLiteral("Clear Annotations"))->isEnabled()) << "after a clear";
}

TEST_F(HUDMenusTest, ItemsCallTheCoordinatorAndSetTheBarsModel) {
    RecordingConfiguration configuration = TakeHarness::configuration();
    // A script is needed so the More menu offers the teleprompter item.
    configuration.script = TeleprompterScript{};
    configuration.script->text = QStringLiteral("Welcome to the tour.");
    ASSERT_TRUE(startBar(configuration));
    RecordingCoordinator& c = *take.coordinator;

    // The take starts with no zoom markers, so one trigger brings the count to 1.
    moreItem(QStringLiteral("Add Zoom Marker"))->trigger();
    EXPECT_EQ(c.zoomMarkerCount(), 1);

    // The test reads the current highlight state instead of assuming a default, then expects a
    // single trigger to invert it.
    const bool highlight = c.cursorHighlightEnabled();
    QAction* toggle = moreItem(QStringLiteral("Cursor Highlight"));
    EXPECT_TRUE(toggle->isCheckable());
    EXPECT_EQ(toggle->isChecked(), highlight);
    toggle->trigger();
    EXPECT_EQ(c.cursorHighlightEnabled(), !highlight);
    // A freshly opened menu reflects the coordinator's new state in the item's check mark.
    EXPECT_EQ(moreItem(QStringLiteral("Cursor Highlight"))->isChecked(), !highlight);

    moreItem(QStringLiteral("Show Teleprompter"))->trigger();
    EXPECT_TRUE(c.isTeleprompterVisible());
    // Once the teleprompter shows, the same item is offered as "Hide Teleprompter".
    EXPECT_NE(moreItem(QStringLiteral("Hide Teleprompter")), nullptr);

    // The thumbnail item only sets the bar's model, which starts with the thumbnail off.
    EXPECT_FALSE(model->showsCameraThumbnail());
    moreItem(QStringLiteral("Webcam Thumbnail"))->trigger();
    EXPECT_TRUE(model->showsCameraThumbnail());
    EXPECT_TRUE(moreItem(QStringLiteral("Webcam Thumbnail"))->isChecked());

    auto* expanded = view->findChild<QWidget*>(QStringLiteral("expandedRow"));
    auto* collapsed = view->findChild<QWidget*>(QStringLiteral("collapsedRow"));
    // Collapsing sets the model flag, and the view swaps which row is hidden.
    moreItem(QStringLiteral("Collapse"))->trigger();
    EXPECT_TRUE(model->isCollapsed());
    EXPECT_TRUE(expanded->isHidden());
    EXPECT_FALSE(collapsed->isHidden());
}

// Where no hand can be followed, the bar's picker is greyed with the same
// reason the New Recording screen gives, and the mode stays off.
TEST_F(HUDMenusTest, WithoutHandTrackingThePickerIsDisabledWithTheReason) {
    // startBar is given no hand support here, so the bar is built without hand tracking.
    RecordingConfiguration configuration = TakeHarness::configuration();
    withCamera(take, configuration);
    ASSERT_TRUE(startBar(configuration));
    QAction* hands = moreItem(QStringLiteral("Hand Controls"));
    ASSERT_NE(hands, nullptr);
    EXPECT_FALSE(hands->isEnabled());
    EXPECT_EQ(hands->toolTip(), QStringLiteral("Hand controls are not available on this system"));
    // QMenu hides item tooltips by default. They must be turned on for the greyed item's reason to
    // show.
    EXPECT_TRUE(more()->menu()->toolTipsVisible());
    // A disabled item and any of its submenu's options are triggered directly, and the mode must
    // still be off afterwards.
    hands->trigger();
    if (QMenu* picker = hands->menu())
        for (QAction* option : picker->actions())
            option->trigger();  // what a click could not reach does nothing either
    EXPECT_EQ(take.coordinator->handControls(), HandControlMode::off);
    EXPECT_TRUE(in<HUDHandControlsBadge>("expandedRow", "handControlsBadge")->isHidden());
}

TEST_F(HUDMenusTest, HandControlsPickerSetsTheModeAndTheBadgeNamesIt) {
    RecordingConfiguration configuration = TakeHarness::configuration();
    withCamera(take, configuration);
    // Hand tracking is available in this case, so the picker is enabled.
    ASSERT_TRUE(startBar(configuration, HandControlsSupport::available()));
    RecordingCoordinator& c = *take.coordinator;
    auto* badge = in<HUDHandControlsBadge>("expandedRow", "handControlsBadge");
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->isHidden()) << "hand controls are off";
    // The badge exists only in the expanded row.
    EXPECT_EQ(in<HUDHandControlsBadge>("collapsedRow", "handControlsBadge"), nullptr);

    // Each call reopens the More menu and returns the picker's options, or an empty list when the
    // item has no submenu.
    const auto options = [&] {
        QMenu* hands = moreItem(QStringLiteral("Hand Controls"))->menu();
        return hands ? hands->actions() : QList<QAction*>{};
    };
    QList<QAction*> picker = options();
    // Three options in the order Off, Pointer, Draw. Off starts checked because the mode starts
    // off.
    ASSERT_EQ(picker.size(), 3);
    EXPECT_EQ(picker[0]->text(), QStringLiteral("Off"));
    EXPECT_EQ(picker[1]->text(), QStringLiteral("Pointer"));
    EXPECT_EQ(picker[2]->text(), QStringLiteral("Draw"));
    EXPECT_TRUE(picker[0]->isChecked());

    // Draw maps to HandControlMode::pointerDraw. The badge appears and names the mode, both in its
    // text and with a "Hand controls: " prefix in its tooltip.
    picker[2]->trigger();
    EXPECT_EQ(c.handControls(), HandControlMode::pointerDraw);
    EXPECT_FALSE(badge->isHidden());
    EXPECT_EQ(badge->text(), QStringLiteral("Hand Draw"));
    EXPECT_EQ(badge->toolTip(), QStringLiteral("Hand controls: Hand Draw"));
    picker = options();
    EXPECT_TRUE(picker[2]->isChecked());
    EXPECT_FALSE(picker[0]->isChecked());

    // Switching to Pointer relabels the badge without hiding it.
    picker[1]->trigger();
    EXPECT_EQ(badge->toolTip(), QStringLiteral("Hand controls: Hand Pointer"));
    // Choosing Off hides the badge again.
    options()[0]->trigger();
    EXPECT_EQ(c.handControls(), HandControlMode::off);
    EXPECT_TRUE(badge->isHidden());
}

}  // namespace

// A screen reader meets each of the bar's menus and popovers under the
// button that opens it while it is open, named as the button, the items
// under the menu and a submenu under its item; every one of them is where
// its parent says, and the reader's press chooses an item as a click does.
TEST_F(HUDMenusTest, ScreenReadersFindEachMenuAndPopoverUnderItsButton) {
    RecordingConfiguration configuration = TakeHarness::configuration();
    // The camera makes the More menu offer Hand Controls, and two scenes make the scene menu show.
    withCamera(take, configuration);
    configuration.scenes = {hudScene(QStringLiteral("Intro")), hudScene(QStringLiteral("Demo"))};
    ASSERT_TRUE(startBar(configuration));
    // Only this test shows the view. The other tests work on a bar that is never shown.
    view->show();
    // For each opener: the role its popup should have and the role its button should have.
    struct Opened {
        QAbstractButton* button;
        QAccessible::Role role;
        QAccessible::Role buttonRole;
    };
    // Both menus are popup menus under menu buttons. The source switcher opens a dialog under a
    // plain button.
    const Opened opened[] = {
        {more(), QAccessible::PopupMenu, QAccessible::ButtonMenu},
        {fullSceneMenu(), QAccessible::PopupMenu, QAccessible::ButtonMenu},
        {in<HUDBarButton>("expandedRow", "switchSourceButton"), QAccessible::Dialog, QAccessible::Button},
    };
    for (const Opened& kind : opened) {
        ASSERT_NE(kind.button, nullptr);
        SCOPED_TRACE(kind.button->objectName().toStdString());
        QAccessibleInterface* opener = QAccessible::queryAccessibleInterface(kind.button);
        // The popup is looked up by the button's accessible name, because it should be named as
        // its button.
        const QString name = opener->text(QAccessible::Name);
        EXPECT_EQ(opener->role(), kind.buttonRole);
        EXPECT_EQ(findAccessible(kind.role, name), nullptr) << "not before it opens";
        QTest::mouseClick(kind.button, Qt::LeftButton);
        QAccessibleInterface* popup = findAccessible(kind.role, name);
        ASSERT_NE(popup, nullptr);
        // The popup's parent must be the opener. Both directions of the parent link are checked,
        // for the popup and for each of its children.
        EXPECT_EQ(popup->parent(), opener);
        EXPECT_TRUE(parentListsIt(popup));
        EXPECT_TRUE(opener->state().expanded);
        ASSERT_GT(popup->childCount(), 0);
        for (int index = 0; index < popup->childCount(); ++index)
            EXPECT_TRUE(parentListsIt(popup->child(index))) << index;
        // The popup is closed through its widget, and the opener must then report itself collapsed
        // with no popup left in the tree.
        static_cast<QWidget*>(popup->object())->close();
        EXPECT_EQ(findAccessible(kind.role, name), nullptr) << "not once closed";
        EXPECT_FALSE(opener->state().expanded);
    }

    // The More menu is reopened to reach its items. The Hand Controls item should have one child,
    // its submenu.
    QTest::mouseClick(more(), Qt::LeftButton);
    QAccessibleInterface* hands = findAccessible(QAccessible::MenuItem, QStringLiteral("Hand Controls"));
    ASSERT_NE(hands, nullptr);
    ASSERT_EQ(hands->childCount(), 1);
    EXPECT_EQ(hands->child(0)->role(), QAccessible::PopupMenu);
    EXPECT_EQ(hands->child(0)->parent(), hands);
    QAccessibleInterface* zoom = findAccessible(QAccessible::MenuItem, QStringLiteral("Add Zoom Marker"));
    ASSERT_NE(zoom, nullptr);
    ASSERT_NE(zoom->actionInterface(), nullptr);
    // The screen reader's press runs the item as a click does: it adds the marker and closes the
    // menu.
    zoom->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(take.coordinator->zoomMarkerCount(), 1);
    EXPECT_FALSE(more()->menu()->isVisible());
}

// A bar that closes takes its accessible objects with it: the window, its
// controls, the open menu, its items and the open popover.
TEST_F(HUDMenusTest, AClosedBarLeavesNoAccessibleObjectBehind) {
    // This test uses the application's controller instead of the fixture's view, so closing the
    // bar is the controller's own teardown.
    RecordingConfiguration configuration = TakeHarness::configuration();
    withCamera(take, configuration);
    ASSERT_TRUE(take.startRecording(configuration));
    RecordingHUDController bar(*take.coordinator);
    bar.show(nullptr);
    QWidget* window = bar.window();
    auto* menuButton = window->findChild<HUDMoreMenu*>(QStringLiteral("moreMenu"));
    auto* sourceButton = window->findChild<HUDBarButton*>(QStringLiteral("switchSourceButton"));
    ASSERT_NE(menuButton, nullptr);
    ASSERT_NE(sourceButton, nullptr);
    // The menu is opened first so that the accessible tree, whose ids are collected here, includes
    // the menu and its items.
    QTest::mouseClick(menuButton, Qt::LeftButton);
    std::vector<QAccessible::Id> ids;
    for (QAccessibleInterface* node : accessibleTree())
        ids.push_back(QAccessible::uniqueId(node));
    // Next the menu is closed and the source popover opened, and the ids of the window and every
    // child widget are added.
    menuButton->menu()->close();
    QTest::mouseClick(sourceButton, Qt::LeftButton);
    const std::vector<QAccessible::Id> controls = accessibleIds(window->findChildren<QWidget*>() << window);
    ids.insert(ids.end(), controls.begin(), controls.end());
    // The application's own interface is expected to remain, so it is excluded from the checks
    // below.
    const QAccessible::Id application = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(qApp));

    bar.close();
    // Objects removed with deleteLater are destroyed only when their deferred-delete events run.
    // This delivers those events before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QAccessible::Id id : ids) {
        if (id != application) {
            // No id recorded while the bar was up may still resolve to an interface.
            EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr) << id;
        }
    }
}
