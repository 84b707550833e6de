/*
 * Tests RenameSheet, the name editor. The save button is enabled only for a name beyond spaces and
 * tabs, both when the sheet opens with the name and when the name is typed. Each keystroke emits
 * nameEdited. A long name opens fully selected with the cursor at its start. Return, keypad Enter,
 * Escape and the two buttons each emit one request signal, and closing the sheet is left to the
 * caller.
 */
#include "app/RenameSheet.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <string_view>

namespace rendivo::test {
namespace {

struct NameCase {
    std::string_view name;
    QString text;
    bool canSave;
};

// Only spaces and tabs count as blank. A lone line break enables save, and a padded name counts as
// given.
const NameCase kNameCases[] = {
    {"Empty", "", false},
    {"Spaces", "   ", false},
    {"SpacesAndTabs", " \t ", false},
    {"LineBreakCounts", "\n", true},
    {"PaddedName", "  Demo  ", true},
};

class RenameSheetNameTest : public ::testing::TestWithParam<NameCase> {};

// The same text is checked twice: passed to the constructor, and typed over a field that already
// held a name.
TEST_P(RenameSheetNameTest, SaveIsOfferedOnlyForANameBeyondSpacesAndTabs) {
    const NameCase& c = GetParam();
    RenameSheet opened(c.text);
    EXPECT_EQ(opened.saveButton()->isEnabled(), c.canSave);

    // "x" is selected before inserting, so the text replaces it instead of being appended.
    RenameSheet typed(QStringLiteral("x"));
    typed.field()->selectAll();
    typed.field()->insert(c.text);
    EXPECT_EQ(typed.saveButton()->isEnabled(), c.canSave);
}

TEST(RenameSheet, EditsReachTheCaller) {
    RenameSheet sheet{QString()};
    sheet.show();
    QSignalSpy edited(&sheet, &RenameSheet::nameEdited);
    QTest::keyClicks(sheet.field(), QStringLiteral("Work"));
    // Four keys give four signals, one per character, and the last one carries the whole name.
    ASSERT_EQ(edited.count(), 4);
    EXPECT_EQ(edited.last().at(0).toString(), QStringLiteral("Work"));
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(RenameSheet, RenameSheetNameTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A long name opens whole selected and shown from its start: typing
// replaces it, and the arrow keys edit it as in any field.
TEST(RenameSheet, ALongNameOpensSelectedFromItsStart) {
    // Twice over: wider than the field even where no font has these
    // glyphs and each is drawn as a narrow placeholder box.
    const QString longName = QStringLiteral("季度财务团队入职培训演示录像，包括报销流程与审批系统的完整操作说明，第十二部分").repeated(2);
    RenameSheet sheet(longName);
    sheet.show();
    // Checks the premise first: the name has to be wider than the field for the start-of-text
    // check to mean anything.
    ASSERT_GT(sheet.field()->fontMetrics().horizontalAdvance(longName), sheet.field()->width());
    EXPECT_EQ(sheet.field()->cursorPosition(), 0);
    EXPECT_EQ(sheet.field()->selectedText(), longName);
    // Setting a new name also puts the cursor back at its start.
    sheet.setName(QStringLiteral("Quarterly onboarding walkthrough for the finance team, part 12"));
    EXPECT_EQ(sheet.field()->cursorPosition(), 0);
    QTest::keyClick(sheet.field(), Qt::Key_End);
    QTest::keyClicks(sheet.field(), QStringLiteral(" and 13"));
    EXPECT_EQ(sheet.name(), QStringLiteral("Quarterly onboarding walkthrough for the finance team, part 12 and 13"));
    // Ctrl+A selects the whole field, so the typed text replaces the name.
    QTest::keyClick(sheet.field(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(sheet.field(), QStringLiteral("Short"));
    EXPECT_EQ(sheet.name(), QStringLiteral("Short"));
}

TEST(RenameSheet, ReturnInTheFieldAsksToSaveOnceWhateverItHolds) {
    // The blank "   " is included because Return asks to save even while the save button is
    // disabled.
    for (const QString& text : {QStringLiteral("   "), QStringLiteral("Demo")}) {
        RenameSheet sheet(text);
        sheet.show();
        sheet.field()->setFocus();
        QSignalSpy saved(&sheet, &RenameSheet::saveRequested);
        QTest::keyClick(sheet.field(), Qt::Key_Return);
        EXPECT_EQ(saved.count(), 1) << text.toStdString();
        // Keypad Enter is a separate key from Return and must also ask to save.
        QTest::keyClick(sheet.field(), Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(saved.count(), 2) << text.toStdString();
    }
}

TEST(RenameSheet, EscapeCancelsAndTheButtonsReport) {
    RenameSheet sheet(QStringLiteral("Demo"));
    sheet.show();
    QSignalSpy cancelled(&sheet, &RenameSheet::cancelRequested);
    QSignalSpy saved(&sheet, &RenameSheet::saveRequested);
    QTest::keyClick(sheet.field(), Qt::Key_Escape);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_TRUE(sheet.isVisible());  // the caller closes it
    sheet.cancelButton()->click();
    sheet.saveButton()->click();
    EXPECT_EQ(cancelled.count(), 2);
    EXPECT_EQ(saved.count(), 1);
    // setName keeps the spaces as given. Save is still disabled, because the name is blank.
    sheet.setName(QStringLiteral(" "));
    EXPECT_EQ(sheet.name(), QStringLiteral(" "));
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
}

}  // namespace
}  // namespace rendivo::test
