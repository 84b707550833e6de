/*
 * Drives ExportOptionsSheet over the editor model that EditorFixture opens. Picking an entry in
 * its codec, resolution or frame-rate combo box is expected to write the project's export settings
 * at once. The summary label is expected to follow those choices and also project edits made
 * elsewhere. A SaveDialogDouble records each request that Return makes, and the `closes` counter
 * counts the sheet's close action, so Escape and Return can be told apart by their effects.
 */
#include "editor/EditorFixture.h"
#include "editor_ui/EditorScreenFixture.h"
#include "editor_ui/ExportOptionsSheet.h"
#include "render/ExportSummary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace rendivo::test {
namespace {

class ExportOptionsSheetTest : public EditorFixture {
protected:
    // The sheet over the open model; `closes` counts the close action.
    std::unique_ptr<ExportOptionsSheet> makeSheet() {
        // Reuses the app fixture's model if one was built and builds it otherwise. The close
        // callback only increments `closes`, so the tests read the close action from that count.
        auto sheet = std::make_unique<ExportOptionsSheet>(*model, appFixture.model ? *appFixture.model : appFixture.build(),
                                                          dialog, [this] { ++closes; });
        sheet->show();
        return sheet;
    }

    static RecordingProject summaryProject() {
        // A 245-second take gives the "4:05" in the expected summary, and fps30 makes the
        // frame-rate choice start at "30 fps".
        RecordingProject project = memoryProject(245);
        project.edit.exportSettings.frameRate = ExportFrameRate::fps30;
        return project;
    }

    AppFixture appFixture;
    SaveDialogDouble dialog;
    int closes = 0;
};

TEST_F(ExportOptionsSheetTest, ChoicesWriteTheProjectAndTheSummaryFollows) {
    open(summaryProject());
    auto sheet = makeSheet();
    EXPECT_EQ(sheet->width(), ExportOptionsSheet::kWidth);
    EXPECT_EQ(sheet->summaryLabel()->text(), QStringLiteral("1920 × 1080 · 30 fps · 4:05"));
    EXPECT_EQ(sheet->codecChoice()->currentText(), QStringLiteral("H.264 (most compatible)"));
    EXPECT_EQ(sheet->resolutionChoice()->currentText(), QStringLiteral("1080p"));
    EXPECT_EQ(sheet->frameRateChoice()->currentText(), QStringLiteral("30 fps"));

    // Index 1 of the codec box is expected to be HEVC, and exportSummary of the model's project is
    // expected to see the change with no other step.
    sheet->codecChoice()->setCurrentIndex(1);
    EXPECT_EQ(model->project().edit.exportSettings.codec, ExportCodec::hevc);
    EXPECT_EQ(exportSummary(model->project()).codec, ExportCodec::hevc);
    // Index 2 of the frame-rate box is fps60, so only the summary's rate part changes.
    sheet->frameRateChoice()->setCurrentIndex(2);
    EXPECT_EQ(model->project().edit.exportSettings.frameRate, ExportFrameRate::fps60);
    EXPECT_EQ(sheet->summaryLabel()->text(), QStringLiteral("1920 × 1080 · 60 fps · 4:05"));
    sheet->resolutionChoice()->setCurrentIndex(1);
    EXPECT_EQ(model->project().edit.exportSettings.resolution, ExportResolution::source);

    // A cut made elsewhere while the sheet is up shows at once.
    model->modifyProject([](RecordingProject& p) { p.edit.cuts = {cut(100, 102)}; });
    // cut(100, 102) removes two seconds, so 245 − 2 = 243 s reads as 4:03, and the cut count is
    // appended.
    EXPECT_EQ(sheet->summaryLabel()->text(), QStringLiteral("1920 × 1080 · 60 fps · 4:03 · 1 cuts removed"));
    EXPECT_EQ(closes, 0);
}

TEST_F(ExportOptionsSheetTest, BurnInSwitchOnlyWithCaptionsAndDisabledWhileHidden) {
    open(summaryProject());
    auto plain = makeSheet();
    EXPECT_FALSE(plain->burnInSwitch()->isVisible());
    // Destroys the first sheet before a different project is opened over the same model.
    plain.reset();

    RecordingProject captioned = summaryProject();
    captioned.captions = CaptionTrack{};
    captioned.edit.captions.enabled = false;
    captioned.edit.captions.burnIn = true;
    open(captioned);
    auto sheet = makeSheet();
    QCheckBox* burnIn = sheet->burnInSwitch();
    EXPECT_TRUE(burnIn->isVisible());
    EXPECT_FALSE(burnIn->isEnabled());
    EXPECT_TRUE(burnIn->isChecked()) << "the stored value is kept while disabled";

    // Enabling captions through the model, not the sheet, must enable the switch; the click then
    // turns the stored true into false.
    model->modifyProject([](RecordingProject& p) { p.edit.captions.enabled = true; });
    EXPECT_TRUE(burnIn->isEnabled());
    burnIn->click();
    EXPECT_FALSE(model->project().edit.captions.burnIn);
}

TEST_F(ExportOptionsSheetTest, EscapeClosesAndReturnAsksWhereToExport) {
    RecordingProject project = summaryProject();
    project.name = QStringLiteral("Lesson: 1/2");
    open(project);
    auto sheet = makeSheet();
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(dialog.requests.empty());

    sheet->codecChoice()->setFocus();
    // Return with a combo box focused must still reach the sheet's default action. The project
    // name has a colon and a slash, so the file name is compared with defaultExportFileName rather
    // than a fixed string.
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    EXPECT_EQ(closes, 2);
    ASSERT_EQ(dialog.requests.size(), 1u);
    const SaveDialogRequest& request = dialog.requests[0];
    EXPECT_EQ(request.title, QStringLiteral("Export Tutorial"));
    EXPECT_EQ(request.acceptLabel, QStringLiteral("Export"));
    EXPECT_EQ(request.folder, QDir(appFixture.model->settings().libraryDirectoryPath()).filePath("Exports"));
    EXPECT_EQ(request.fileName, defaultExportFileName(model->project()));
    EXPECT_TRUE(model->exportState().isIdle()) << "a dismissed dialog exports nothing";
}

}  // namespace
}  // namespace rendivo::test
