/*
 * Tests how the editor model maps playhead time through cuts to the fake player's time, and how
 * seeking, scrubbing, playing, range previews, trim setters and frame steps behave. A cut removes
 * its span from the player's timeline, so with the cut [10, 20] a playhead of 25 is player time
 * 15, and a tick from the player maps back the other way. Tests open either an in-memory project
 * that is not loaded or a loaded take on disk. They then read the model's state and the seeks the
 * fake player recorded.
 */
#include "EditorFixture.h"

#include <QSignalSpy>

namespace rendivo::test {
namespace {

// Length of one frame at 30 fps, used for frame-step targets.
constexpr double kFrame30 = 1.0 / 30;

class EditorModelPlaybackTest : public EditorFixture {
protected:
    // 60 s in memory with the cut [10, 20]; not loaded.
    EditorModel& openWithCut() {
        RecordingProject project = memoryProject(60);
        project.edit.cuts = {cut(10, 20)};
        return open(project);
    }

    // A loaded 3 s take whose trim ends at 2 s.
    void openLoadedTrimmed() {
        TakeLayout layout;
        layout.duration = 3;
        ASSERT_TRUE(openAndLoad(writeTake(layout)));
        model->setTrimEnd(2);
        ASSERT_EQ(model->trimRange().end, 2);
    }

    // Waits for the seek to complete before returning.
    void seekTo(double time) { QCoro::waitFor(model->seek(time)); }
};

TEST_F(EditorModelPlaybackTest, SeeksAndTicksMapThroughTheCuts) {
    struct Case {
        const char* name;
        double seekTo;
        double playhead;
        double playerTime;
        double tickGives;  // playhead after a tick at playerTime
    };
    // With the cut [10, 20]: 25 maps to player time 15; 15 lies inside the cut, seeks the player
    // to 10, and a tick there reads back as 20, the cut's end; -3 clamps to 0, and 999 clamps to
    // 60, player time 50.
    const Case cases[] = {
        {"after the cut", 25, 25, 15, 25},
        {"inside the cut", 15, 15, 10, 20},
        {"negative", -3, 0, 0, 0},
        {"past the end", 999, 60, 50, 60},
    };
    for (const Case& c : cases) {
        openWithCut();
        seekTo(c.seekTo);
        EXPECT_DOUBLE_EQ(model->currentTime(), c.playhead) << c.name;
        ASSERT_EQ(player->seeks().size(), 1u) << c.name;
        // Each seek is exact, with zero tolerance on both sides.
        EXPECT_EQ(player->seeks().back(), (FakeMediaPlayer::Seek{c.playerTime, 0, 0})) << c.name;
        model->handleTimeTick(c.playerTime);
        EXPECT_DOUBLE_EQ(model->currentTime(), c.tickGives) << c.name;
    }
}

TEST_F(EditorModelPlaybackTest, SeekReturnsOnlyWhenThePlayerHasSought) {
    openWithCut();
    // Seeks stay pending until completeSeeks, so the test can see that seek does not return before
    // the player has sought.
    player->setCompletesSeeksAtOnce(false);
    bool returned = false;
    auto seeking = [](EditorModel& m, bool& done) -> QCoro::Task<> {
        QCoro::Task<> running = m.seek(30);
        co_await running;
        done = true;
    };
    QCoro::Task<> running = seeking(*model, returned);
    QCoreApplication::processEvents();
    EXPECT_FALSE(returned);
    player->completeSeeks();
    EXPECT_TRUE(eventually([&] { return returned; }));
}

TEST_F(EditorModelPlaybackTest, ScrubToleratesASixtiethEitherWayAndDoesNotWait) {
    openWithCut();
    player->setCompletesSeeksAtOnce(false);
    model->scrub(25);
    // The playhead moves at once although the player's seek is still pending.
    EXPECT_DOUBLE_EQ(model->currentTime(), 25);
    EXPECT_EQ(player->seeks().back(), (FakeMediaPlayer::Seek{15, 1.0 / 60, 1.0 / 60}));
    model->scrub(-1);
    EXPECT_DOUBLE_EQ(model->currentTime(), 0);
}

TEST_F(EditorModelPlaybackTest, PlayRestartsFromTheTrimStartNearTheTrimEnd) {
    struct Case {
        const char* name;
        double beforeEnd;
        bool restarts;
    };
    // 0.03 s before the trim end of 2 counts as at the end and restarts from trim start 0; 0.06 s
    // before plays on from where it is.
    const Case cases[] = {{"0.03 s before", 0.03, true}, {"0.06 s before", 0.06, false}};
    for (const Case& c : cases) {
        openLoadedTrimmed();
        seekTo(2 - c.beforeEnd);
        const std::size_t seeks = player->seeks().size();
        model->play();
        EXPECT_TRUE(model->isPlaying()) << c.name;
        EXPECT_TRUE(player->isPlaying()) << c.name;
        if (c.restarts) {
            ASSERT_EQ(player->seeks().size(), seeks + 1) << c.name;
            EXPECT_EQ(player->seeks().back().time, 0) << c.name;
            EXPECT_DOUBLE_EQ(model->currentTime(), 0) << c.name;
        } else {
            EXPECT_EQ(player->seeks().size(), seeks) << c.name;
        }
    }
}

TEST_F(EditorModelPlaybackTest, APlayRequestWhilePlayingNearTheEndLeavesPlaybackAlone) {
    openLoadedTrimmed();
    seekTo(1);
    model->play();
    player->emitTick(1.96);  // within 0.05 s of the trim end, not yet stopped
    ASSERT_TRUE(model->isPlaying());
    const std::size_t seeks = player->seeks().size();
    model->play();
    EXPECT_TRUE(model->isPlaying());
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->seeks().size(), seeks) << "no restart from the trim start";
    // The playhead stays at the last tick.
    EXPECT_DOUBLE_EQ(model->currentTime(), 1.96);
}

TEST_F(EditorModelPlaybackTest, PlayBeforeTheLoadDoesNothing) {
    openWithCut();
    model->play();
    EXPECT_FALSE(model->isPlaying());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(player->seeks().empty());
}

TEST_F(EditorModelPlaybackTest, TickNearTheTrimEndPausesAndParksOnIt) {
    openLoadedTrimmed();
    seekTo(1);
    model->play();
    player->emitTick(1.97);
    EXPECT_TRUE(model->isPlaying()) << "0.03 s before the end plays on";
    // At 1.99 the model pauses and seeks the player to the trim end, 2.
    player->emitTick(1.99);
    EXPECT_FALSE(model->isPlaying());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->seeks().back().time, 2);
    EXPECT_DOUBLE_EQ(model->currentTime(), 2);
}

TEST_F(EditorModelPlaybackTest, RangePreviewStartsBeforeAndStopsAtTheTrimEnd) {
    open(memoryProject(60));
    model->setTrimEnd(31.5);
    // Starts one second before the range, at 29; the stop would be 32 + 1 = 33 but is held at the
    // trim end, 31.5.
    model->previewRange(30, 32, 1);
    EXPECT_EQ(player->seeks().back().time, 29);
    EXPECT_TRUE(model->isPlaying());
    EXPECT_EQ(model->previewStopAt(), 31.5);
    model->handleTimeTick(31.4);
    EXPECT_TRUE(model->isPlaying());
    // A tick at the stop pauses and clears it, while 31.4 did not.
    model->handleTimeTick(31.5);
    EXPECT_FALSE(model->isPlaying());
    EXPECT_FALSE(model->previewStopAt());
}

TEST_F(EditorModelPlaybackTest, PauseDuringARangePreviewForgetsItsStop) {
    open(memoryProject(60));
    model->previewRange(10, 12, 1);
    // With no trim end in the way, the stop is 12 + 1 = 13.
    ASSERT_EQ(model->previewStopAt(), 13);
    model->pause();
    EXPECT_FALSE(model->previewStopAt());
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(EditorModelPlaybackTest, EndOfTheItemOnlyStopsPlaying) {
    openLoadedTrimmed();
    seekTo(0.5);
    model->play();
    model->previewRange(0.5, 1, 0.2);
    const RecordingProject before = model->project();
    const double playhead = model->currentTime();
    QSignalSpy changed(model.get(), &EditorModel::previewStopAtChanged);
    // The item's end notification only stops playing: project, playhead and the preview stop stay,
    // and no stop-change signal fires.
    player->emitEnd();
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(model->project(), before);
    EXPECT_EQ(model->currentTime(), playhead);
    EXPECT_TRUE(model->previewStopAt());
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(EditorModelPlaybackTest, TrimSettersKeepHalfASecondWithinTheRecording) {
    struct Case {
        const char* name;
        double duration;
        double trimStart;
        std::optional<double> trimEnd;
        bool setsStart;  // else sets the end
        double value;
        double start;
        std::optional<double> end;
    };
    // Trim start and end are kept at least 0.5 s apart: a start of 50 against end 40 becomes 39.5,
    // and an end of 5 after start 4.8 becomes 5.3. An end at 59.995 of 60 clears the trim end, and
    // a 0.3 s take is too short to trim, so neither setter changes it.
    const Case cases[] = {
        {"start past the end", 60, 0, 40, true, 50, 39.5, 40},
        {"negative start", 60, 0, std::nullopt, true, -2, 0, std::nullopt},
        {"end before the start", 60, 4.8, std::nullopt, false, 5, 4.8, 5.3},
        {"end at the last hundredth", 60, 0, 30, false, 59.995, 0, std::nullopt},
        {"0.3 s take, start", 0.3, 0, std::nullopt, true, 0.2, 0, std::nullopt},
        {"0.3 s take, end", 0.3, 0, std::nullopt, false, 0.1, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        RecordingProject project = memoryProject(c.duration);
        project.edit.trimStart = c.trimStart;
        project.edit.trimEnd = c.trimEnd;
        open(project);
        if (c.setsStart)
            model->setTrimStart(c.value);
        else
            model->setTrimEnd(c.value);
        EXPECT_DOUBLE_EQ(model->project().edit.trimStart, c.start) << c.name;
        EXPECT_EQ(model->project().edit.trimEnd.has_value(), c.end.has_value()) << c.name;
        if (c.end && model->project().edit.trimEnd) {
            EXPECT_NEAR(*model->project().edit.trimEnd, *c.end, 1e-9) << c.name;
        }
    }
    // Checks the last case, the untrimmed 0.3 s take.
    EXPECT_EQ(model->trimRange(), (TrimRange{0, 0.3, 0.3}));
}

TEST_F(EditorModelPlaybackTest, ResetTrimIsTwoChanges) {
    RecordingProject project = memoryProject(60);
    project.edit.trimStart = 5;
    project.edit.trimEnd = 50;
    open(project);
    QSignalSpy changed(model.get(), &EditorModel::projectChanged);
    // Resetting sets start and end as separate changes, so projectChanged fires twice.
    model->resetTrim();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(model->trimRange(), (TrimRange{0, 60, 60}));
}

TEST_F(EditorModelPlaybackTest, FrameStepsUseTheRecordedRate) {
    struct Case {
        const char* name;
        int storedRate;
        double target;
    };
    // 30 fps steps one frame; a stored rate of 0 or 1 steps a whole second, from 10 to 11.
    const Case cases[] = {{"30 fps", 30, 10 + kFrame30}, {"rate 0", 0, 11}, {"rate 1", 1, 11}};
    for (const Case& c : cases) {
        RecordingProject project = memoryProject(60);
        project.source.frameRate = c.storedRate;
        open(project);
        seekTo(10);
        QCoro::waitFor(model->stepFrameTask(1, TrimRules::stepRate(model->project())));
        EXPECT_NEAR(model->currentTime(), c.target, 1e-9) << c.name;
    }
}

TEST_F(EditorModelPlaybackTest, BackwardStepOverACutLandsBeforeItAndForwardStepCrossesIt) {
    openWithCut();
    seekTo(20);
    // Stepping back from 20, the cut's end, lands one frame before the cut, and the player is
    // sought to the same time since no cut lies before it.
    QCoro::waitFor(model->stepFrameTask(-1, 30));
    EXPECT_NEAR(model->currentTime(), 10 - kFrame30, 1e-9);
    EXPECT_NEAR(player->seeks().back().time, 10 - kFrame30, 1e-9);

    // The forward step reaches player time 10, the cut's start, and the tick there reads as 20,
    // past the cut.
    QCoro::waitFor(model->stepFrameTask(1, 30));
    EXPECT_NEAR(player->seeks().back().time, 10, 1e-9);
    model->handleTimeTick(player->seeks().back().time);
    EXPECT_NEAR(model->currentTime(), 20, 1e-9);

    QCoro::waitFor(model->stepFrameTask(-1, 30));
    EXPECT_NEAR(model->currentTime(), 10 - kFrame30, 1e-9) << "the previous frame never sticks at the cut";
}

}  // namespace
}  // namespace rendivo::test
