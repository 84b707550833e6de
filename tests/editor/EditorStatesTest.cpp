/*
 * Checks small editor value types: the inspector tabs' raw names and their reverse lookup, and
 * equality for ExportState and CaptionState, both of which compare by case and payload.
 */
#include "editor/CaptionState.h"
#include "editor/ExportState.h"
#include "editor/InspectorTab.h"

#include <gtest/gtest.h>

namespace rendivo {
namespace {

TEST(InspectorTabTest, RawValuesNameTheTabsInOrderAndNothingElse) {
    // Raw names are lowercase and follow allInspectorTabs order; lookup accepts only exact
    // matches, with no case folding or trimming, and rejects names of no tab.
    const QStringList raw = {"video", "audio", "captions", "suggestions", "chapters"};
    for (std::size_t i = 0; i < allInspectorTabs.size(); ++i) {
        EXPECT_EQ(rawValue(allInspectorTabs[i]), raw[qsizetype(i)]);
        EXPECT_EQ(inspectorTab(raw[qsizetype(i)]), allInspectorTabs[i]);
    }
    for (const char* other : {"Video", "", " audio", "export"})
        EXPECT_FALSE(inspectorTab(QString::fromUtf8(other))) << other;
}

TEST(ExportStateTest, EqualWhenTheCaseAndItsPayloadAreEqual) {
    struct Case {
        const char* name;
        ExportState a;
        ExportState b;
        bool equal;
    };
    const Case cases[] = {
        {"idle", ExportState::idle(), ExportState(), true},
        {"same progress", ExportState::exporting(0.5), ExportState::exporting(0.5), true},
        {"other progress", ExportState::exporting(0.5), ExportState::exporting(0.6), false},
        {"exporting nothing yet is not idle", ExportState::exporting(0), ExportState::idle(), false},
        {"same file", ExportState::finished("/a.mp4"), ExportState::finished("/a.mp4"), true},
        {"finished is not failed", ExportState::finished("x"), ExportState::failed("x"), false},
        {"other message", ExportState::failed("x"), ExportState::failed("y"), false},
    };
    // exporting(0) differs from idle, so zero progress is still exporting; finished and failed
    // differ even when they hold the same text.
    for (const Case& c : cases)
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
    // message() gives a failure's text only; a finished export's path does not come back as a
    // message.
    EXPECT_EQ(ExportState::finished("/a.mp4").message(), "");
    EXPECT_EQ(ExportState::failed("disk full").message(), "disk full");
}

TEST(CaptionStateTest, EqualWhenTheCaseAndAFailureTextAreEqual) {
    EXPECT_EQ(CaptionState(), CaptionState::idle());
    EXPECT_EQ(CaptionState::transcribing(), CaptionState::transcribing());
    // preparingModel and transcribing are distinct cases with no payload, and equal cases compare
    // equal.
    EXPECT_NE(CaptionState::preparingModel(), CaptionState::transcribing());
    EXPECT_EQ(CaptionState::failed("No speech"), CaptionState::failed("No speech"));
    EXPECT_NE(CaptionState::failed("No speech"), CaptionState::failed("Other"));
}

}  // namespace
}  // namespace rendivo
