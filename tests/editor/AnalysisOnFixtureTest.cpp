#include "EditorFixture.h"

#include "support/LogCapture.h"

#include <QThreadPool>

namespace rendivo::test {
namespace {

class AnalysisOnFixture : public EditorFixture {};

// A take whose microphone pauses for 3 s: opening it finds that pause, and
// only it, padded by the speech padding on both sides.
TEST_F(AnalysisOnFixture, OpeningATakeWithAPauseSuggestsCuttingIt) {
    TakeLayout layout;
    layout.duration = 8;
    layout.frameRate = 10;
    ToneLayout tone;
    tone.silences = {TimeRange{3, 6}};
    layout.microphone = tone;
    const RecordingProject project = writeTake(layout);

    LogCapture log("playback");
    ASSERT_TRUE(openAndLoad(project));
    ASSERT_TRUE(eventually([&] { return !model->isAnalyzing() && log.count(QStringLiteral("Suggestions: ")) > 0; }));
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(50);

    const auto pauses = model->pendingSuggestionsOfKind(EditSuggestion::Kind::longPause);
    ASSERT_EQ(pauses.size(), 1u);
    const double padding = project.edit.pauseDetection.speechPadding;
    EXPECT_NEAR(pauses[0].start, 3 + padding, 0.05);
    EXPECT_NEAR(pauses[0].end, 6 - padding, 0.05);
    ASSERT_EQ(model->silences().size(), 1u);
    EXPECT_EQ(model->silences()[0].start, pauses[0].start);
    EXPECT_EQ(log.count(QStringLiteral("Suggestions: ")), 1);
    EXPECT_TRUE(model->project().analysis.pausesAnalyzedAt);
    model->close();
}

}  // namespace
}  // namespace rendivo::test
