#include "editor/EditorFixture.h"

#include "editor_ui/ExportProgressSheet.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace rendivo::test {
namespace {

class ExportProgressSheetTest : public EditorFixture {};

struct SheetCase {
    const char* name;
    ExportState state;
    QString title;
    QString message;
    bool exporting;  // progress and Cancel, else Done
};

TEST_F(ExportProgressSheetTest, ShowsEachStateAndOnlyItsOwnButtonEndsIt) {
    const QString failure = QStringLiteral(
        "The export did not complete. Your project is unchanged. Try exporting again. Details: <b>disk</b> full & "
        "more text than fits on one line of the sheet, all of it kept.");
    open(memoryProject(60));
    ExportProgressSheet sheet(*model);
    sheet.show();
    for (const SheetCase& c :
         {SheetCase{"Exporting", ExportState::exporting(0.426), QStringLiteral("Exporting…"), QStringLiteral("42 %"), true},
          SheetCase{"Finished", ExportState::finished(QStringLiteral("/videos/Exports/Lesson.mp4")),
                    QStringLiteral("Export finished"), QStringLiteral("/videos/Exports/Lesson.mp4"), false},
          SheetCase{"Failed", ExportState::failed(failure), QStringLiteral("Export failed"), failure, false}}) {
        model->setExportState(c.state);
        EXPECT_EQ(sheet.titleLabel()->text(), c.title) << c.name;
        EXPECT_EQ(sheet.messageLabel()->text(), c.message) << c.name;
        EXPECT_EQ(sheet.messageLabel()->textFormat(), Qt::PlainText) << c.name;
        EXPECT_EQ(sheet.progressBar()->isVisible(), c.exporting) << c.name;
        EXPECT_EQ(sheet.cancelButton()->isVisible(), c.exporting) << c.name;
        EXPECT_EQ(sheet.doneButton()->isVisible(), !c.exporting) << c.name;
        if (c.exporting) {
            EXPECT_EQ(sheet.progressBar()->value(), 426);
        }
        // Escape or the window's close do not end the state.
        sheet.reject();
        EXPECT_TRUE(sheet.isVisible()) << c.name;
        EXPECT_EQ(model->exportState(), c.state) << c.name;
    }
    sheet.doneButton()->click();
    EXPECT_TRUE(model->exportState().isIdle());
}

}  // namespace
}  // namespace rendivo::test
