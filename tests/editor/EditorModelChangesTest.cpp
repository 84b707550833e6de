/*
 * Checks how EditorModel reacts to project edits, on the fixture's fake clock: which deferred jobs
 * an edit starts (save, rebuild, render, mix) and when each fires, how playback and the playhead
 * survive a rebuild or a failed one, which repeated calls emit nothing, and how saving behaves on
 * quit, after another program wrote the record, and after the model is destroyed. Delays are
 * stepped with advanceMs, so a timer is checked one millisecond before and at its deadline.
 */
#include "EditorFixture.h"

#include "model/Json.h"
#include "support/LogCapture.h"

#include <QFile>
#include <QMetaMethod>
#include <QSignalSpy>

namespace rendivo::test {
namespace {

class EditorModelChangesTest : public EditorFixture {
protected:
    // A loaded take of `seconds` at 10 fps.
    void openLoaded(double seconds = 2) {
        TakeLayout layout;
        layout.duration = seconds;
        // At 10 fps, a 2 s take has 20 frames.
        layout.frameRate = 10;
        ASSERT_TRUE(openAndLoad(writeTake(layout)));
    }

    // A cut from 0.5 to 1.0 s; a change to the cuts is the case that triggers a rebuild.
    static void addCut(RecordingProject& project) { project.edit.cuts.push_back(cut(0.5, 1.0)); }
};

TEST_F(EditorModelChangesTest, EachEditStartsTheJobsItNeeds) {
    struct Case {
        const char* name;
        std::function<void(RecordingProject&)> edit;
        bool save, rebuild, render, mix;
    };
    // Per case: an equal project starts nothing; a rename starts only the save; master gain adds
    // the mix; the webcam corner adds the render; a new cut adds the rebuild.
    const Case cases[] = {
        {"equal project", [](RecordingProject&) {}, false, false, false, false},
        {"chapter renamed", [](RecordingProject& p) { p.chapters[0].title = "Start"; }, true, false, false, false},
        {"master gain", [](RecordingProject& p) { p.edit.audio.masterGainDB = -3; }, true, false, false, true},
        {"webcam corner", [](RecordingProject& p) { p.edit.webcam.corner = Corner::topLeft; }, true, false, true,
         false},
        {"new cut", addCut, true, true, false, false},
    };
    for (const Case& c : cases) {
        RecordingProject project = memoryProject(60);
        // Gives every project a first chapter, so the rename case can write chapters[0] without
        // indexing an empty list.
        project.chapters = {Chapter{QUuid::createUuid(), 5, QStringLiteral("Intro")}};
        open(project);
        model->modifyProject(c.edit);
        EXPECT_EQ(model->saveTask().has_value(), c.save) << c.name;
        EXPECT_EQ(model->rebuildTask().has_value(), c.rebuild) << c.name;
        EXPECT_EQ(model->renderTask().has_value(), c.render) << c.name;
        EXPECT_EQ(model->mixTask().has_value(), c.mix) << c.name;
    }
}

TEST_F(EditorModelChangesTest, AudioEditWaitsFiftyMillisecondsForItsMixJob) {
    open(memoryProject(60));
    model->modifyProject([](RecordingProject& p) { p.edit.audio.masterGainDB = -3; });
    EXPECT_EQ(time.pendingTimers(), 2) << "the save and the mix job";
    advanceMs(30);
    model->modifyProject([](RecordingProject& p) { p.edit.audio.masterGainDB = -4; });
    // Edits at 0 and 30 ms: the mix is still pending at 79 ms and fires at 80 ms, 50 ms after the
    // second edit, while the 400 ms save keeps waiting.
    EXPECT_EQ(time.pendingTimers(), 2) << "each request replaces the waiting job";
    advanceMs(49);
    EXPECT_EQ(time.pendingTimers(), 2);
    advanceMs(1);
    EXPECT_EQ(time.pendingTimers(), 1) << "only the save still waits";
    EXPECT_FALSE(model->renderTask());
}

TEST_F(EditorModelChangesTest, AssigningAnEqualProjectNotifiesNothing) {
    open(memoryProject(60));
    QSignalSpy changed(model.get(), &EditorModel::projectChanged);
    // Assigning a project equal to the current one emits no signal and schedules no save.
    model->setProject(model->project());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(model->saveTask());
}

TEST_F(EditorModelChangesTest, SaveRunsOnceFourTenthsAfterTheLastOfABurst) {
    openLoaded();
    // Edits land at 0, 30, 60, 90 and 120 ms and the clock ends at 150 ms; the 369 ms below brings
    // it to 519 ms, 399 ms after the last edit.
    for (int i = 0; i < 5; ++i) {
        model->modifyProject([i](RecordingProject& p) { p.name = QStringLiteral("Name %1").arg(i); });
        advanceMs(30);
    }
    advanceMs(369);  // 399 ms after the last edit
    EXPECT_EQ(writes(), 0);
    advanceMs(1);
    EXPECT_EQ(writes(), 1);
    // Only the last name is stored, since the single write follows the final edit.
    EXPECT_EQ(store->entry(model->project().id)->project.name, "Name 4");
    advanceMs(1000);
    EXPECT_EQ(writes(), 1);
    EXPECT_TRUE(model->saveTask()) << "the finished job stays in its field";
}

TEST_F(EditorModelChangesTest, WebcamCornerRedrawsThePausedFrameSixtyMillisecondsLater) {
    openLoaded();
    QCoro::waitFor(model->seek(1.0));
    // Records the composition and seek count before the edit, to detect the redraw.
    const auto before = player->item()->videoComposition;
    const std::size_t seeks = player->seeks().size();
    model->modifyProject([](RecordingProject& p) { p.edit.webcam.corner = Corner::topLeft; });
    advanceMs(59);
    EXPECT_EQ(player->seeks().size(), seeks);
    advanceMs(1);
    ASSERT_EQ(player->seeks().size(), seeks + 1);
    // The redraw seeks the paused player back to the same time, 1.0.
    EXPECT_EQ(player->seeks().back(), (FakeMediaPlayer::Seek{1.0, 0, 0}));
    EXPECT_NE(player->item()->videoComposition, before);
    EXPECT_EQ(player->item()->videoComposition->plan()->webcam.corner, Corner::topLeft);
    // One replacement is the item loaded on open; a refresh changes only its composition.
    EXPECT_EQ(player->itemReplacements(), 1) << "a refresh keeps the item";
}

TEST_F(EditorModelChangesTest, NewCutRebuildsEightyMillisecondsLaterKeepingThePlayhead) {
    openLoaded();
    QCoro::waitFor(model->seek(1.5));
    model->modifyProject(addCut);
    advanceMs(79);
    EXPECT_EQ(player->itemReplacements(), 1);
    advanceMs(1);
    ASSERT_TRUE(eventually([&] { return player->itemReplacements() == 2; }));
    // Playhead 1.5 s lies after the 0.5–1.0 s cut, so the player seeks to 1.0 in the rebuilt item
    // while the model's time stays 1.5.
    ASSERT_TRUE(eventually([&] { return player->seeks().back().time == 1.0; }));
    EXPECT_EQ(model->built()->timeline.cuts().size(), 1u);
    EXPECT_DOUBLE_EQ(model->currentTime(), 1.5);
    EXPECT_FALSE(model->renderTask());
    EXPECT_FALSE(model->mixTask());
    // The rebuilt item keeps a single end observer.
    EXPECT_EQ(player->endObserverCount(), 1u);
}

TEST_F(EditorModelChangesTest, RebuildWhilePlayingResumesAtTheSameTime) {
    openLoaded(13);
    QCoro::waitFor(model->seek(12.0));
    model->play();
    ASSERT_TRUE(model->isPlaying());
    QSignalSpy playing(model.get(), &EditorModel::isPlayingChanged);
    model->modifyProject(addCut);
    advanceMs(80);
    // The count of two is the pause for the build and the resume afterwards.
    ASSERT_TRUE(eventually([&] { return playing.count() == 2; })) << "paused for the build, then playing again";
    EXPECT_TRUE(model->isPlaying());
    EXPECT_EQ(player->itemReplacements(), 2);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_DOUBLE_EQ(model->currentTime(), 12.0);
    // The player resumes at 12.0 − 0.5 = 11.5 s, the model time with the cut removed.
    EXPECT_NEAR(player->seeks().back().time, 11.5, 1e-9);
}

TEST_F(EditorModelChangesTest, FailedRebuildLeavesTheModelPausedOnItsOldItem) {
    openLoaded();
    model->play();
    const auto item = model->playerItem();
    // Overwriting screen.mov with random bytes makes the rebuild fail to read it.
    dir.write("Projects/Take/screen.mov", randomBytes(40'000));
    LogCapture log("playback");
    model->modifyProject(addCut);
    advanceMs(80);
    ASSERT_TRUE(eventually([&] { return log.count("Composition rebuild failed: ") == 1; }));
    EXPECT_TRUE(log.lines().front().startsWith("error: "));
    EXPECT_FALSE(model->isPlaying());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(model->playerItem(), item);
    EXPECT_EQ(player->itemReplacements(), 1);
    // The built timeline still has no cuts, since the failed build replaced nothing.
    EXPECT_TRUE(model->built()->timeline.cuts().empty());
}

TEST_F(EditorModelChangesTest, SelectingTheSameAnnotationTwiceRefreshesTwice) {
    openLoaded();
    const QUuid id = QUuid::createUuid();
    QSignalSpy selected(model.get(), &EditorModel::selectedAnnotationIDChanged);
    for (int round = 1; round <= 2; ++round) {
        const std::size_t seeks = player->seeks().size();
        model->setSelectedAnnotationID(id);
        // Each selection, even a repeated one, schedules a redraw 60 ms later, while the change
        // signal fires only for the first.
        advanceMs(60);
        EXPECT_EQ(player->seeks().size(), seeks + 1) << "round " << round;
    }
    EXPECT_EQ(selected.count(), 1);
}

TEST_F(EditorModelChangesTest, SoloingTheSoloedTrackChangesNothing) {
    open(memoryProject(60));
    QSignalSpy solo(model.get(), &EditorModel::soloTrackChanged);
    model->setSoloTrack(AudioTrack::microphone);
    model->setSoloTrack(AudioTrack::microphone);
    // The second call with the track already soloed emits nothing.
    EXPECT_EQ(solo.count(), 1);
}

TEST_F(EditorModelChangesTest, TerminationSavesAPendingChangeAtOnce) {
    openLoaded();
    model->modifyProject([](RecordingProject& p) { p.name = QStringLiteral("Quit"); });
    // At 100 ms the 400 ms save is not yet due, so any write must come from the quit signal.
    advanceMs(100);
    const QMetaMethod aboutToQuit = QMetaMethod::fromSignal(&QCoreApplication::aboutToQuit);
    // Invoking aboutToQuit directly runs the connected save at once, without a real quit.
    ASSERT_TRUE(aboutToQuit.invoke(QCoreApplication::instance(), Qt::DirectConnection));
    EXPECT_EQ(writes(), 1);
    EXPECT_TRUE(model->saveTask());
    advanceMs(1000);
    // The pending timer no longer writes, leaving a single write.
    EXPECT_EQ(writes(), 1);
}

// The editor's saves are based on the record it opened and then on each
// record it wrote; once another program has written the project, they
// leave that record alone, however many edits follow.
TEST_F(EditorModelChangesTest, SavesStopReplacingTheRecordOnceAnotherProgramWroteIt) {
    openLoaded();
    const ProjectPackage package(folder);
    for (int i = 1; i <= 2; ++i) {
        model->modifyProject([i](RecordingProject& p) { p.name = QStringLiteral("Mine %1").arg(i); });
        advanceMs(400);
        EXPECT_EQ(writes(), i);
        EXPECT_EQ(package.loadProject().name, QStringLiteral("Mine %1").arg(i)) << "its own writes go on";
    }
    EXPECT_FALSE(store->lastError());

    RecordingProject theirs = package.loadProject();
    theirs.name = QStringLiteral("Theirs");
    theirs.modifiedAt = theirs.modifiedAt.addSecs(5);
    // Writes the record as another program would, with a modifiedAt 5 s later than the editor's
    // own record.
    defaultProjectFileWriter()(package.projectFilePath(), json::encodeDocument(theirs));
    const auto fileBytes = [&package] {
        QFile file(package.projectFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray written = fileBytes();
    for (int i = 3; i <= 4; ++i) {
        model->modifyProject([i](RecordingProject& p) { p.name = QStringLiteral("Mine %1").arg(i); });
        advanceMs(400);
    }
    EXPECT_EQ(writes(), 2);
    // The two edits after the outside write produce no write, leaving the file unchanged and an
    // error in the store.
    EXPECT_EQ(fileBytes(), written) << "the other program's record stays to the byte";
    ASSERT_TRUE(store->lastError());
    EXPECT_EQ(store->entry(theirs.id)->project.name, "Theirs") << "the library shows the newer record";
    model->close();
    // Closing does not write over the other record either.
    EXPECT_EQ(package.loadProject().name, "Theirs");
}

TEST_F(EditorModelChangesTest, JobsOfADestroyedModelDoNothing) {
    open(memoryProject(60));
    model->modifyProject(addCut);
    model->modifyProject([](RecordingProject& p) { p.edit.webcam.corner = Corner::topLeft; });
    model->setSelectedAnnotationID(QUuid::createUuid());
    // Destroying the model cancels every queued timer, so the save, rebuild, render and selection
    // redraw never run.
    model.reset();
    EXPECT_EQ(time.pendingTimers(), 0);
    advanceMs(1000);
    EXPECT_EQ(writes(), 0);
}

}  // namespace
}  // namespace rendivo::test
