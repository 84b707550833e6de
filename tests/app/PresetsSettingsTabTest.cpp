/*
 * Tests the presets page of the settings window. Each test builds the page over a fixture whose
 * stored settings start with the Tutorial preset as both default and active, then reads what each
 * row shows and drives each row's menu and the name sheet. The helpers turn the widget tree into
 * plain Row values by object name, so tests compare labels and flags rather than pixels. Every
 * test must call build before any helper, because page stays null until then. Changes go through
 * the AppSettings model, and rows() is read again after each change so it sees the page as it
 * stands at that moment.
 */
#include "app/PresetsSettingsTab.h"
#include "app/RenameSheet.h"

#include "AppFixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace rendivo::test {
namespace {

// What one row shows.
struct Row {
    QString name;
    // Set from whether the row has a child label named "badge"; the tests expect it on built-in
    // rows and not on a duplicate.
    bool builtIn = false;
    // Set from whether a "star" label exists; the tests expect it only on the default preset's
    // row, and on none once the default is deleted.
    bool star = false;
    bool active = false;
    QString summary;
};

// The page after a first launch: Tutorial is the default and the active preset.
class PresetsSettingsTabTest : public ::testing::Test {
protected:
    // The stored callback runs after the Tutorial IDs are set, so a test can override either ID or
    // add custom presets before the page exists.
    void build(const std::function<void(AppSettingsData&)>& stored = {}) {
        fixture.presetSettings([&](AppSettingsData& d) {
            d.defaultPresetID = RecordingPreset::tutorialID();
            d.activePresetID = RecordingPreset::tutorialID();
            if (stored)
                stored(d);
        });
        // fixture.build() runs only after presetSettings has recorded the seeded data, so the page
        // starts from it.
        page = std::make_unique<PresetsSettingsTab>(fixture.build());
        page->show();
    }
    AppSettings& settings() { return fixture.model->settings(); }

    // Each "presetRow" must have "name" and "summary" labels, since their text is read unguarded.
    // For the other three labels, their presence alone is the flag. Row order follows
    // findChildren, which the tests take as the on-screen order: built-ins first, then custom
    // presets.
    std::vector<Row> rows() const {
        std::vector<Row> shown;
        for (QWidget* row : page->findChildren<QWidget*>(QStringLiteral("presetRow"))) {
            shown.push_back({row->findChild<QLabel*>(QStringLiteral("name"))->text(),
                             row->findChild<QLabel*>(QStringLiteral("badge")) != nullptr,
                             row->findChild<QLabel*>(QStringLiteral("star")) != nullptr,
                             row->findChild<QLabel*>(QStringLiteral("active")) != nullptr,
                             row->findChild<QLabel*>(QStringLiteral("summary"))->text()});
        }
        return shown;
    }
    QStringList names() const {
        QStringList list;
        for (const Row& row : rows())
            list << row.name;
        return list;
    }
    // The match is exact, including the ellipsis in "Rename…". ASSERT_NE and FAIL only return from
    // this helper, so the calling test carries on after a failure here.
    void choose(int row, const QString& item) {
        QMenu* menu = page->rowMenu(row);
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            if (action->text() == item) {
                action->trigger();
                return;
            }
        FAIL() << "no item " << item.toStdString();
    }
    // Separators are skipped so the result compares directly against a list of item texts.
    QStringList items(int row) const {
        QStringList list;
        for (QAction* action : page->rowMenu(row)->actions())
            if (!action->isSeparator())
                list << action->text();
        return list;
    }
    // selectAll before insert replaces the whole field, as typing over a preselected name would;
    // otherwise "My Preset" in a new sheet would be kept in front of the text.
    void type(const QString& text) {
        ASSERT_NE(page->sheet(), nullptr);
        page->sheet()->field()->selectAll();
        page->sheet()->field()->insert(text);
    }

    AppFixture fixture;
    std::unique_ptr<PresetsSettingsTab> page;
};

TEST_F(PresetsSettingsTabTest, FirstLaunchListsTheBuiltInPresets) {
    build();
    const std::vector<Row> shown = rows();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].name, "Tutorial");
    EXPECT_TRUE(shown[0].builtIn);
    EXPECT_TRUE(shown[0].star);
    EXPECT_TRUE(shown[0].active);
    EXPECT_EQ(shown[0].summary,
              QStringLiteral("Native · 30 FPS · webcam circle bottom right · auto zoom · mic protection · H.264"));
    EXPECT_EQ(shown[1].name, "Trading");
    EXPECT_TRUE(shown[1].builtIn);
    EXPECT_FALSE(shown[1].star);
    EXPECT_FALSE(shown[1].active);
    // A built-in preset's menu has no Rename, Update or Delete; compare the custom row's menu
    // checked in DuplicateAddsAPlainCopyLast.
    EXPECT_EQ(items(0), QStringList({"Use Now", "Set as Default", "Duplicate"}));
}

TEST_F(PresetsSettingsTabTest, DuplicateAddsAPlainCopyLast) {
    build();
    choose(0, QStringLiteral("Duplicate"));
    const std::vector<Row> shown = rows();
    ASSERT_EQ(shown.size(), 3u);
    // The copy takes the source name plus " Copy", comes after both built-ins, and is neither
    // default nor active.
    EXPECT_EQ(shown[2].name, "Tutorial Copy");
    EXPECT_FALSE(shown[2].builtIn || shown[2].star || shown[2].active);
    // customPresets holds only custom presets, so the copy is index 0 there while its row is index
    // 2; it must get a fresh ID rather than Tutorial's.
    EXPECT_NE(settings().data().customPresets[0].id, RecordingPreset::tutorialID());
    EXPECT_EQ(items(2), QStringList({"Use Now", "Set as Default", "Duplicate", "Rename…",
                                     "Update from Current Defaults", "Delete"}));
}

TEST_F(PresetsSettingsTabTest, CreationCapturesTheSettingsWhenSaved) {
    build();
    page->findChild<QPushButton*>(QStringLiteral("createPreset"))->click();
    ASSERT_NE(page->sheet(), nullptr);
    EXPECT_EQ(page->sheet()->name(), QStringLiteral("My Preset"));
    // Cancel closes the sheet and stores nothing, so the second click below starts a fresh sheet.
    page->sheet()->cancelButton()->click();
    EXPECT_EQ(page->sheet(), nullptr);
    EXPECT_TRUE(settings().data().customPresets.empty());

    page->findChild<QPushButton*>(QStringLiteral("createPreset"))->click();
    type(QStringLiteral("Demo"));
    // Quality changes while the sheet is open, and the saved preset holds hd1080, so settings are
    // captured at save time rather than when the sheet opened.
    settings().update([](AppSettingsData& d) { d.quality = RecordingQuality::hd1080; });
    page->sheet()->saveButton()->click();
    ASSERT_EQ(settings().data().customPresets.size(), 1u);
    const RecordingPreset& demo = settings().data().customPresets[0];
    EXPECT_EQ(demo.name, "Demo");
    EXPECT_EQ(demo.quality, RecordingQuality::hd1080);
    EXPECT_EQ(names().last(), "Demo");
}

TEST_F(PresetsSettingsTabTest, ReturnWithABlankNameCreatesNothing) {
    build();
    page->findChild<QPushButton*>(QStringLiteral("createPreset"))->click();
    // Spaces and a tab trim to empty, so Return neither saves nor adds a row.
    type(QStringLiteral(" \t "));
    QTest::keyClick(page->sheet()->field(), Qt::Key_Return);
    EXPECT_TRUE(settings().data().customPresets.empty());
    EXPECT_EQ(names(), QStringList({"Tutorial", "Trading"}));
}

TEST_F(PresetsSettingsTabTest, RenameStoresTheNameTrimmed) {
    RecordingPreset mine = RecordingPreset::capture(QStringLiteral("Mine"), AppSettingsData{});
    build([&](AppSettingsData& d) { d.customPresets = {mine}; });
    // Row 2 is the first custom preset, after the two built-ins.
    choose(2, QStringLiteral("Rename…"));
    EXPECT_EQ(page->sheet()->name(), QStringLiteral("Mine"));
    type(QStringLiteral("  Lecture  "));
    page->sheet()->saveButton()->click();
    EXPECT_EQ(names(), QStringList({"Tutorial", "Trading", "Lecture"}));
}

// Even an empty stored name opens Rename; saving replaces the name in place under the same ID
// instead of adding a second preset.
TEST_F(PresetsSettingsTabTest, StoredPresetWithAnEmptyNameIsRenamedNotDuplicated) {
    RecordingPreset unnamed = RecordingPreset::capture(QString(), AppSettingsData{});
    build([&](AppSettingsData& d) { d.customPresets = {unnamed}; });
    choose(2, QStringLiteral("Rename…"));
    type(QStringLiteral("Named"));
    page->sheet()->saveButton()->click();
    ASSERT_EQ(settings().data().customPresets.size(), 1u);
    EXPECT_EQ(settings().data().customPresets[0].id, unnamed.id);
    EXPECT_EQ(settings().data().customPresets[0].name, "Named");
}

TEST_F(PresetsSettingsTabTest, DeletingTheDefaultLeavesNoStar) {
    RecordingPreset mine = RecordingPreset::capture(QStringLiteral("Mine"), AppSettingsData{});
    build([&](AppSettingsData& d) { d.customPresets = {mine}; });
    choose(2, QStringLiteral("Set as Default"));
    EXPECT_TRUE(rows()[2].star);
    EXPECT_FALSE(rows()[0].star);
    choose(2, QStringLiteral("Delete"));
    // Deleting the default leaves defaultPresetID empty rather than falling back to Tutorial.
    EXPECT_EQ(settings().data().defaultPresetID, std::nullopt);
    for (const Row& row : rows())
        EXPECT_FALSE(row.star) << row.name.toStdString();
    EXPECT_EQ(names(), QStringList({"Tutorial", "Trading"}));
}

TEST_F(PresetsSettingsTabTest, UseNowAndUpdateFromCurrentDefaults) {
    RecordingPreset mine = RecordingPreset::capture(QStringLiteral("Mine"), AppSettingsData{});
    build([&](AppSettingsData& d) { d.customPresets = {mine}; });
    // Row 1 is the built-in Trading preset, which becomes the active one.
    choose(1, QStringLiteral("Use Now"));
    EXPECT_EQ(settings().data().activePresetID, RecordingPreset::tradingID());
    EXPECT_TRUE(rows()[1].active);

    // The codec changes after the page is built; Update then stores it into the preset while
    // keeping its ID and name, and the summary's last field switches to HEVC, as Tutorial's ends
    // in H.264.
    settings().update([](AppSettingsData& d) { d.exportCodec = ExportCodec::hevc; });
    choose(2, QStringLiteral("Update from Current Defaults"));
    ASSERT_EQ(settings().data().customPresets.size(), 1u);
    EXPECT_EQ(settings().data().customPresets[0].id, mine.id);
    EXPECT_EQ(settings().data().customPresets[0].name, "Mine");
    EXPECT_EQ(settings().data().customPresets[0].exportCodec, ExportCodec::hevc);
    EXPECT_TRUE(rows()[2].summary.endsWith(QStringLiteral("HEVC")));
}

}  // namespace
}  // namespace rendivo::test
