/*
 * Tests the storage settings page through a harness that builds the app model on test doubles and
 * swaps the folder dialog for a lambda returning a preset answer. Each test clicks the page's
 * buttons and then checks the stored settings, the project store and asset folders that follow the
 * library folder, the desktop double's recorded calls, or the copy button's label under a fake
 * clock. A parameterised suite puts the recorder in each listed non-idle state and checks that
 * folder changes are refused until it returns to idle.
 */
#include "app/StorageSettingsTab.h"

#include "AppFixture.h"
#include "projectfixture/ProjectFixture.h"
#include "support/AsyncTestSupport.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string_view>

namespace rendivo::test {
namespace {

// The page on the doubles; its folder dialog answers `answer`.
class StorageHarness {
public:
    // `model` is bound to what `fixture.build()` returns, so `fixture` must be declared before
    // `model` and `page`. The chooser records its start folder so tests can check where the dialog
    // opened, and returns `answer`, which stays `nullopt` unless a test sets it.
    StorageHarness() : model(fixture.build()), page(model, fixture.desktop) {
        page.setFolderChooser([this](QWidget*, const QString& start) {
            startedIn = start;
            return answer;
        });
    }

    AppFixture fixture;
    AppModel& model;
    StorageSettingsTab page;
    std::optional<QString> answer;
    QString startedIn;
};

TEST(StorageSettingsTab, ChosenFolderIsStoredAndItsProjectsAndImagesListed) {
    StorageHarness h;
    // Read before the click because the dialog is expected to open at the current library folder.
    const QString before = h.model.settings().libraryDirectoryPath();
    const QString chosen = h.fixture.dir.filePath(QStringLiteral("Elsewhere"));
    // One project and one PNG are placed under the chosen folder so the listings after the switch
    // can be counted.
    writeProject(chosen + QStringLiteral("/Projects/Take"), TakeLayout{});
    QDir().mkpath(chosen + QStringLiteral("/Assets"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(chosen + QStringLiteral("/Assets/board.png")));

    h.answer = chosen;
    h.page.chooseButton()->click();

    EXPECT_EQ(h.startedIn, before);
    EXPECT_EQ(h.model.settings().data().libraryDirectoryPath, chosen);
    EXPECT_EQ(h.page.pathText()->toolTip(), QDir::toNativeSeparators(chosen));
    EXPECT_EQ(h.model.projectStore().projectsDirectory(), chosen + QStringLiteral("/Projects"));
    // Project entries appear only after events are processed, so events are pumped until one entry
    // is listed, for up to 30 seconds, whereas the asset count is checked without waiting.
    EXPECT_TRUE(processEventsUntil([&] { return h.model.projectStore().entries().size() == 1; },
                                   std::chrono::seconds(30)));
    EXPECT_EQ(h.model.assets().directory(), chosen + QStringLiteral("/Assets"));
    EXPECT_EQ(h.model.assets().items().size(), 1u);
    EXPECT_TRUE(h.page.useDefaultButton()->isEnabled());

    // Resetting clears the stored path to `nullopt`, yet `libraryDirectoryPath()` still yields a
    // fallback folder, and Projects and Assets move under it.
    h.page.useDefaultButton()->click();
    EXPECT_EQ(h.model.settings().data().libraryDirectoryPath, std::nullopt);
    const QString fallback = h.model.settings().libraryDirectoryPath();
    EXPECT_NE(fallback, chosen);
    EXPECT_EQ(h.model.projectStore().projectsDirectory(), QDir(fallback).filePath(QStringLiteral("Projects")));
    EXPECT_EQ(h.model.assets().directory(), QDir(fallback).filePath(QStringLiteral("Assets")));
    EXPECT_FALSE(h.page.useDefaultButton()->isEnabled());
}

TEST(StorageSettingsTab, CancelledDialogChangesNothing) {
    StorageHarness h;
    const AppSettingsData before = h.model.settings().data();
    // `answer` was never set, so the chooser returns `nullopt` as a cancelled dialog would.
    h.page.chooseButton()->click();
    EXPECT_EQ(h.model.settings().data(), before);
}

struct TakeStateCase {
    std::string_view name;
    RecordingState state;
};

// Each name becomes the suffix of its test instance through the name generator below.
const TakeStateCase kTakeStates[] = {
    {"Preparing", RecordingState::preparing()}, {"Countdown", RecordingState::countdown(3)},
    {"Recording", RecordingState::recording()}, {"Paused", RecordingState::paused()},
    {"Stopping", RecordingState::stopping()},
};

class StorageDuringATakeTest : public ::testing::TestWithParam<TakeStateCase> {};

// The folder stays put while a take is under way, so the take is saved into
// the library it is listed in.
TEST_P(StorageDuringATakeTest, FolderCannotChange) {
    StorageHarness h;
    const AppSettingsData before = h.model.settings().data();
    // A folder is ready to be returned, so an unchanged result shows the recording guard held, not
    // an empty answer.
    h.answer = h.fixture.dir.filePath(QStringLiteral("Elsewhere"));
    h.model.recorder().setState(GetParam().state);
    EXPECT_FALSE(h.page.chooseButton()->isEnabled());
    EXPECT_FALSE(h.page.useDefaultButton()->isEnabled());
    // Called directly, past the disabled buttons, so the guard inside these methods is what is
    // checked.
    h.page.chooseLibraryFolder();
    h.page.useDefaultLibraryFolder();
    EXPECT_EQ(h.model.settings().data(), before);

    h.model.recorder().setState(RecordingState::idle());
    EXPECT_TRUE(h.page.chooseButton()->isEnabled());
    EXPECT_TRUE(h.page.useDefaultButton()->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(States, StorageDuringATakeTest, ::testing::ValuesIn(kTakeStates),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StorageSettingsTab, RevealShowsTheLibraryFolderItself) {
    StorageHarness h;
    // The button is found by object name, and the desktop double logs each call as a text line.
    h.page.findChild<QPushButton*>(QStringLiteral("reveal"))->click();
    EXPECT_EQ(h.fixture.desktop.calls(),
              QStringList{QStringLiteral("showInFolder ") + h.model.settings().libraryDirectoryPath()});
    EXPECT_FALSE(h.page.findChild<QMessageBox*>(QStringLiteral("showInFolderAlert")));

    // Where nothing on the desktop can show it, an alert names it.
    h.fixture.desktop.setShowInFolderAnswer(false);
    h.page.findChild<QPushButton*>(QStringLiteral("reveal"))->click();
    auto* alert = h.page.findChild<QMessageBox*>(QStringLiteral("showInFolderAlert"));
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->informativeText().contains(QDir::toNativeSeparators(h.model.settings().libraryDirectoryPath())));
}

TEST(StorageSettingsTab, CopiedShowsForTwoSecondsFromTheFirstClick) {
    StorageHarness h;
    QPushButton* copy = h.page.copyButton();
    copy->click();
    ASSERT_EQ(h.fixture.desktop.calls().size(), 1);
    EXPECT_TRUE(h.fixture.desktop.calls().constFirst().startsWith(QStringLiteral("copyText Rendivo diagnostics — ")));
    EXPECT_EQ(copy->text(), QStringLiteral("Copied"));

    // The clock counts nanoseconds, so this is one second. Trace: first click at 0 s, second click
    // at 1 s, still Copied at 1.999 s, and back to Copy Diagnostics at 2.000 s, so the second
    // click does not restart the two-second window.
    h.fixture.parts.time.advance(1'000'000'000);
    EXPECT_EQ(copy->text(), QStringLiteral("Copied"));
    copy->click();
    h.fixture.parts.time.advance(999'000'000);
    EXPECT_EQ(copy->text(), QStringLiteral("Copied"));
    h.fixture.parts.time.advance(1'000'000);
    EXPECT_EQ(copy->text(), QStringLiteral("Copy Diagnostics"));
    h.fixture.parts.time.advance(1'000'000'000);
    EXPECT_EQ(copy->text(), QStringLiteral("Copy Diagnostics"));
}

}  // namespace
}  // namespace rendivo::test
