/*
 * Checks ExportProgressSheet against the model's export state. percentText is tested alone for
 * truncating and clamping. One sheet is then driven through the exporting, finished and failed
 * states, checking its labels, which buttons are visible, and that neither reject nor a close
 * event ends the state. FakeDesktopServices records each reveal or open call as a string, and its
 * show-in-folder answer can be made to fail, which is expected to bring up a single warning alert.
 */
#include "editor/EditorFixture.h"

#include "editor_ui/ExportProgressSheet.h"
#include "model/RendivoError.h"
#include "platform/FakeDesktopServices.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <stdexcept>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace rendivo::test {
namespace {

class ExportProgressSheetTest : public EditorFixture {
protected:
    FakeDesktopServices desktop;
};

TEST(ExportProgressPercentTest, TruncatesAndClamps) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "0%"}, {0.426, "42%"}, {0.999, "99%"}, {1.0, "100%"}, {-0.5, "0%"}, {7.0, "100%"}, {NAN, "0%"}};
    for (const auto& [fraction, text] : cases)
        EXPECT_EQ(ExportProgressSheet::percentText(fraction), QString::fromUtf8(text)) << fraction;
}

// One row per export state; an empty `done` marks the exporting row in the loop below.
struct ProgressSheetCase {
    const char* name;
    ExportState state;
    QString title;
    QString message;
    QString symbol;  // empty while exporting
    QString done;    // the closing button, empty while exporting
};

TEST_F(ExportProgressSheetTest, ShowsEachStateWithItsOwnButtons) {
    const RendivoError error = RendivoError::exportFailed(std::runtime_error("No space left on device"));
    const QString failure = EditorModel::exportFailureMessage(error);
    ASSERT_TRUE(error.recoverySuggestion());
    // The failed row's message must carry both the error's description and its recovery
    // suggestion.
    ASSERT_TRUE(failure.contains(error.errorDescription()) && failure.contains(*error.recoverySuggestion()));
    open(memoryProject(60));
    ExportProgressSheet sheet(*model, desktop);
    sheet.show();
    for (const ProgressSheetCase& c :
         {ProgressSheetCase{"Exporting", ExportState::exporting(0.999), QStringLiteral("Exporting…"),
                            QStringLiteral("99%"), {}, {}},
          ProgressSheetCase{"Finished", ExportState::finished(QStringLiteral("/videos/Exports/Lesson.mp4")),
                            QStringLiteral("Export complete"), QStringLiteral("Lesson.mp4"),
                            QStringLiteral("checkmark.circle.fill"), QStringLiteral("Done")},
          ProgressSheetCase{"Failed", ExportState::failed(failure), QStringLiteral("Export failed"), failure,
                            QStringLiteral("xmark.octagon.fill"), QStringLiteral("OK")}}) {
        // The same sheet is reused across rows, so each state change must update it in place.
        model->setExportState(c.state);
        const bool exporting = c.done.isEmpty();
        const bool finished = c.done == QStringLiteral("Done");
        EXPECT_EQ(sheet.titleLabel()->text(), c.title) << c.name;
        EXPECT_EQ(sheet.messageLabel()->text(), c.message) << c.name;
        // Plain text keeps file names and failure text from being read as markup.
        EXPECT_EQ(sheet.messageLabel()->textFormat(), Qt::PlainText) << c.name;
        EXPECT_EQ(sheet.progressBar()->isVisible(), exporting) << c.name;
        EXPECT_EQ(sheet.cancelButton()->isVisible(), exporting) << c.name;
        EXPECT_EQ(sheet.showInFolderButton()->isVisible(), finished) << c.name;
        EXPECT_EQ(sheet.openButton()->isVisible(), finished) << c.name;
        EXPECT_EQ(sheet.doneButton()->isVisible(), !exporting) << c.name;
        EXPECT_EQ(sheet.symbolLabel()->isVisible(), !exporting) << c.name;
        if (!exporting) {
            EXPECT_EQ(sheet.doneButton()->text(), c.done) << c.name;
            EXPECT_TRUE(sheet.doneButton()->isDefault()) << c.name;
            EXPECT_EQ(sheet.symbolLabel()->property("systemImage").toString(), c.symbol) << c.name;
        }
        EXPECT_GE(sheet.width(), ExportProgressSheet::kMinimumWidth) << c.name;
        // Escape or the window's close button do not end the state.
        sheet.reject();
        QCloseEvent close;
        QApplication::sendEvent(&sheet, &close);
        EXPECT_FALSE(close.isAccepted()) << c.name;
        EXPECT_TRUE(sheet.isVisible()) << c.name;
        EXPECT_EQ(model->exportState(), c.state) << c.name;
    }
    EXPECT_TRUE(sheet.messageLabel()->wordWrap());
    EXPECT_EQ(sheet.messageLabel()->width(), ExportProgressSheet::kMessageWidth);
    // The loop ends on the failed row, so this is its OK button, which returns the model to idle.
    sheet.doneButton()->click();
    EXPECT_TRUE(model->exportState().isIdle());
}

TEST_F(ExportProgressSheetTest, FinishedSheetRevealsAndOpensTheMovieAndStaysUp) {
    open(memoryProject(60));
    ExportProgressSheet sheet(*model, desktop);
    sheet.show();
    const QString movie = QStringLiteral("/videos/Exports/Lesson 1.mp4");
    model->setExportState(ExportState::finished(movie));
    sheet.showInFolderButton()->click();
    sheet.openButton()->click();
    // Each button passes the full movie path, and neither call changes the state or hides the
    // sheet.
    EXPECT_EQ(desktop.calls(), (QStringList{QStringLiteral("showInFolder ") + movie, QStringLiteral("openFile ") + movie}));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(model->exportState(), ExportState::finished(movie));
    // Return reaches the default Done button, which clears the state.
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_TRUE(model->exportState().isIdle());
}

// Where no file manager answers, an alert names the folder and the finished
// sheet stays as it was; the alert's OK leaves the sheet up.
TEST_F(ExportProgressSheetTest, FolderThatCannotBeShownIsNamedInAnAlert) {
    open(memoryProject(60));
    ExportProgressSheet sheet(*model, desktop);
    sheet.show();
    const QString movie = QStringLiteral("/videos/Exports/Lesson 1.mp4");
    model->setExportState(ExportState::finished(movie));
    // Makes the next showInFolder call report that no file manager answered.
    desktop.setShowInFolderAnswer(false);
    sheet.showInFolderButton()->click();
    EXPECT_EQ(desktop.calls(), QStringList{QStringLiteral("showInFolder ") + movie});
    QMessageBox* alert = sheet.showInFolderAlert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->icon(), QMessageBox::Warning);
    EXPECT_EQ(alert->text(), QStringLiteral("The folder could not be shown."));
    // The alert names the quoted folder that holds the movie, which is the path without its file
    // name.
    EXPECT_TRUE(alert->informativeText().contains(QStringLiteral("“/videos/Exports”"))) << alert->informativeText().toStdString();
    // A second click while the alert is up asks again but shows one alert.
    sheet.showInFolderButton()->click();
    // The second click asks the desktop again but must return the same alert pointer.
    EXPECT_EQ(sheet.showInFolderAlert(), alert);

    const QPointer<QMessageBox> shown = alert;
    alert->button(QMessageBox::Ok)->click();
    // The alert goes away later, not during the click, so the test polls the QPointer for up to 10
    // s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.isNull(); }, 10000));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(model->exportState(), ExportState::finished(movie));
    EXPECT_EQ(sheet.titleLabel()->text(), QStringLiteral("Export complete"));
    EXPECT_EQ(sheet.messageLabel()->text(), QStringLiteral("Lesson 1.mp4"));

    // Once the file manager answers, no alert.
    desktop.setShowInFolderAnswer(true);
    sheet.showInFolderButton()->click();
    // After a successful reveal, the sheet is expected to hold no alert.
    EXPECT_FALSE(sheet.showInFolderAlert());
}

}  // namespace
}  // namespace rendivo::test
