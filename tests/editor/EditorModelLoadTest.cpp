/*
 * Tests how the editor model loads a recording project: how it repairs the stored duration, places
 * the playhead and composes the preview. It also covers failure on unplayable media and unreadable
 * side files, how editor preferences are read and written, and what closing does to saves,
 * observers, a running load and a running export. Most tests write a take to disk with writeTake,
 * open it and run the load to its end with openAndLoad. They then read the model, the fake player
 * and the fixture's write counter. Fixture time moves only through advanceMs, so debounced
 * rebuilds and autosaves happen only when a test advances it.
 */
#include "EditorFixture.h"
#include "GatedProbe.h"

#include "model/RendivoError.h"
#include "platform/FfmpegTrackProbe.h"
#include "storage/EditorPreferences.h"
#include "support/LogCapture.h"

#include <QFile>
#include <QSignalSpy>

#include <cmath>
#include <condition_variable>
#include <mutex>

namespace rendivo::test {
namespace {

using EditorModelLoadTest = EditorFixture;

TEST_F(EditorModelLoadTest, ZeroDurationTakesTheCompositionLengthThenSavesAndRebuildsWithItsCuts) {
    TakeLayout layout;
    layout.duration = 2;
    // A stored duration of 0 makes the model take the length of the composed media instead.
    layout.storedDuration = 0;
    RecordingProject project = writeTake(layout);
    project.edit.cuts = {cut(0.5, 1.0)};
    ASSERT_TRUE(openAndLoad(project));

    ASSERT_TRUE(model->built());
    // The first build drops the cut, since a cut cannot be placed against a zero duration.
    EXPECT_TRUE(model->built()->timeline.cuts().empty()) << "no cut survives a zero duration";
    EXPECT_DOUBLE_EQ(model->project().duration, model->built()->duration);
    EXPECT_NEAR(model->project().duration, 2.0, 0.05);

    // The rebuild with the cut comes 80 ms after the load: at 79 ms the player item has been
    // replaced once, and one more millisecond brings the second build and replacement.
    advanceMs(79);
    EXPECT_EQ(player->itemReplacements(), 1);
    advanceMs(1);
    ASSERT_TRUE(eventually([&] { return model->built()->timeline.cuts().size() == 1; }));
    ASSERT_TRUE(eventually([&] { return player->itemReplacements() == 2; }));
    EXPECT_EQ(writes(), 0);
    // The repaired duration is saved 400 ms after the load in total (79 + 1 + 319 + 1), not
    // before.
    advanceMs(319);
    EXPECT_EQ(writes(), 0);
    advanceMs(1);
    EXPECT_EQ(writes(), 1);
}

TEST_F(EditorModelLoadTest, StoredDurationIsRepairedOnlyWithoutCutsAndWhenFarOff) {
    struct Case {
        const char* name;
        double shorterBy;
        bool withCut;
        bool repaired;
    };
    // The cases put the repair threshold between 0.4 s and 0.6 s off, and any cut prevents the
    // repair.
    const Case cases[] = {
        {"0.4 s short, no cuts", 0.4, false, false},
        {"0.6 s short, no cuts", 0.6, false, true},
        {"0.6 s short, with a cut", 0.6, true, false},
    };
    TakeLayout layout;
    layout.duration = 2;
    const RecordingProject written = writeTake(layout);
    for (const Case& c : cases) {
        RecordingProject project = written;
        project.duration = 2 - c.shorterBy;
        if (c.withCut)
            project.edit.cuts = {cut(0.2, 0.4)};
        ASSERT_TRUE(openAndLoad(project)) << c.name;
        // The cut removes 0.2 s from the built duration, so adding it back recovers the 2 s of
        // media.
        const double composed = model->built()->duration + (c.withCut ? 0.2 : 0.0);
        EXPECT_NEAR(composed, 2.0, 0.05) << c.name;
        if (c.repaired)
            EXPECT_DOUBLE_EQ(model->project().duration, model->built()->duration) << c.name;
        else
            EXPECT_DOUBLE_EQ(model->project().duration, 2 - c.shorterBy) << c.name;
    }
}

TEST_F(EditorModelLoadTest, PlayheadStartsAtTheClampedTrimStartSoughtThroughTheCuts) {
    struct Case {
        const char* name;
        double trimStart;
        double playhead;
        double playerTime;
    };
    // The cut [0.2, 0.6] removes 0.4 s before the trim start, so a playhead of 1.0 maps to player
    // time 0.6; a start of 5 clamps to the 2 s duration, giving 1.6; a negative start clamps to 0.
    const Case cases[] = {
        {"inside", 1.0, 1.0, 0.6},
        {"past the end", 5.0, 2.0, 1.6},
        {"negative", -1.0, 0.0, 0.0},
    };
    TakeLayout layout;
    layout.duration = 2;
    const RecordingProject written = writeTake(layout);
    for (const Case& c : cases) {
        RecordingProject project = written;
        project.duration = 2;
        project.edit.cuts = {cut(0.2, 0.6)};
        project.edit.trimStart = c.trimStart;
        ASSERT_TRUE(openAndLoad(project)) << c.name;
        EXPECT_DOUBLE_EQ(model->currentTime(), c.playhead) << c.name;
        ASSERT_FALSE(player->seeks().empty()) << c.name;
        EXPECT_NEAR(player->seeks().back().time, c.playerTime, 1e-9) << c.name;
        // The initial seek is exact, with zero tolerance before the target.
        EXPECT_EQ(player->seeks().back().toleranceBefore, 0) << c.name;
        EXPECT_TRUE(model->timeObserver() && model->endObserver() && model->terminateObserver()) << c.name;
    }
}

TEST_F(EditorModelLoadTest, PreviewIsComposedAtTheClampedRateAndTheFullHdSize) {
    struct Case {
        const char* name;
        int frameRate;
        QSize source;
        ExportResolution exportResolution;
        int previewRate;
        QSizeF renderSize;
    };
    // The preview rate is clamped to 24 through 60 fps (15 rises to 24, 120 falls to 60), and the
    // render size stays 1920x1080 even for a 4K source exported at source size.
    const Case cases[] = {
        {"15 fps", 15, {1920, 1080}, ExportResolution::p1080, 24, {1920, 1080}},
        {"30 fps", 30, {1920, 1080}, ExportResolution::p1080, 30, {1920, 1080}},
        {"120 fps", 120, {1920, 1080}, ExportResolution::p1080, 60, {1920, 1080}},
        {"4K exported at source size", 30, {3840, 2160}, ExportResolution::source, 30, {1920, 1080}},
    };
    const RecordingProject written = writeTake();
    for (const Case& c : cases) {
        RecordingProject project = written;
        project.source.frameRate = c.frameRate;
        project.source.pixelWidth = c.source.width();
        project.source.pixelHeight = c.source.height();
        project.edit.exportSettings.resolution = c.exportResolution;
        ASSERT_TRUE(openAndLoad(project)) << c.name;
        ASSERT_TRUE(player->item() && player->item()->videoComposition) << c.name;
        const VideoComposition& video = *player->item()->videoComposition;
        EXPECT_EQ(video.frameDuration, frameDurationFor(c.previewRate)) << c.name;
        EXPECT_EQ(video.renderSize, c.renderSize) << c.name;
        EXPECT_TRUE(video.plan() && video.plan()->renderCaptions == project.edit.captions.enabled) << c.name;
        // The model's item and the player's item share one composition object.
        EXPECT_EQ(model->playerItem()->videoComposition, player->item()->videoComposition) << c.name;
    }
}

TEST_F(EditorModelLoadTest, UnplayableScreenFailsTheLoadAndWritesNothing) {
    const RecordingProject project = writeTake();
    QFile written(folder + "/screen.mov");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    written.close();
    struct Case {
        const char* name;
        std::optional<QByteArray> content;  // none removes the file
    };
    // Three ways the screen media can be unplayable: absent, random bytes, or cut off just before
    // its moof box so that no frame remains.
    const Case cases[] = {
        {"missing", std::nullopt},
        {"random bytes", randomBytes(50'000)},
        {"no frame", bytes.left(bytes.indexOf("moof") - 4)},
    };
    for (const Case& c : cases) {
        QFile::remove(folder + "/screen.mov");
        if (c.content)
            dir.write("Projects/Take/screen.mov", *c.content);
        // Captures the playback log category so the test can require exactly one line about the
        // failure.
        LogCapture log("playback");
        open(project);
        // Runs the load to its end; the failure is read from loadError afterwards.
        QCoro::waitFor(model->load());
        ASSERT_TRUE(model->loadError()) << c.name;
        const auto* error = dynamic_cast<const RendivoError*>(model->loadError().get());
        ASSERT_TRUE(error) << c.name;
        // All three cases are reported as the same mediaMissing error.
        EXPECT_EQ(error->errorCase(), RendivoError::Case::mediaMissing) << c.name;
        EXPECT_EQ(error->errorDescription(),
                  "The media file screen.mov is missing from this project, so it cannot be played or exported.")
            << c.name;
        EXPECT_FALSE(model->isReady()) << c.name;
        EXPECT_FALSE(model->playerItem()) << c.name;
        EXPECT_FALSE(player->hasCurrentItem()) << c.name;
        EXPECT_EQ(log.count("Editor failed to load: The media file screen.mov is missing"), 1) << c.name;
        EXPECT_EQ(log.lines().size(), 1) << c.name;
        model->close();
        // Time moves a full second after closing so that any pending save would have run.
        advanceMs(1000);
        EXPECT_EQ(writes(), 0) << c.name;
    }
}

TEST_F(EditorModelLoadTest, UnreadableSidecarsOpenWithEmptyEventsAndNoAnnotations) {
    TakeLayout layout;
    layout.events.keyboardCaptureEnabled = true;
    const RecordingProject project = writeTake(layout);
    // Overwrites both side files with random bytes after the take is written; the load still
    // succeeds.
    dir.write("Projects/Take/events.json", randomBytes(4096));
    dir.write("Projects/Take/annotations.json", randomBytes(4096));
    ASSERT_TRUE(openAndLoad(project));
    EXPECT_EQ(model->events(), RecordingEvents{});
    EXPECT_FALSE(model->annotations());
}

TEST_F(EditorModelLoadTest, PreferencesAreReadAtConstructionAndWrittenOnEveryAssignment) {
    struct Case {
        const char* name;
        std::optional<QVariant> automation;
        bool shows;
    };
    // Only a stored false hides the automation; nothing stored or a text value leaves it shown.
    const Case cases[] = {
        {"nothing stored", std::nullopt, true},
        {"false stored", QVariant(false), false},
        {"a text stored", QVariant(QStringLiteral("hidden")), true},
    };
    const RecordingProject project = memoryProject(10);
    for (const Case& c : cases) {
        settings->clear();
        if (c.automation)
            settings->setValue(EditorPreferences::kShowAudioAutomationKey, *c.automation);
        EXPECT_EQ(open(project).showAudioAutomation(), c.shows) << c.name;
    }

    // The stored list holds systemAudio and camera, but only systemAudio ends up in the collapsed
    // set.
    settings->setValue(EditorPreferences::kCollapsedAudioLanesKey,
                       QStringList{QStringLiteral("systemAudio"), QStringLiteral("camera")});
    open(project);
    EXPECT_EQ(model->collapsedAudioLanes(), EditorModel::AudioTrackSet{AudioTrack::systemAudio});

    QSignalSpy changed(model.get(), &EditorModel::collapsedAudioLanesChanged);
    settings->remove(EditorPreferences::kCollapsedAudioLanesKey);
    // Setting the same set emits no change signal yet writes the key again, which removing the key
    // first makes visible.
    model->setCollapsedAudioLanes({AudioTrack::systemAudio});
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(settings->value(EditorPreferences::kCollapsedAudioLanesKey).toStringList(),
              QStringList{QStringLiteral("systemAudio")})
        << "an equal set is written again";

    settings->remove(EditorPreferences::kShowAudioAutomationKey);
    // Assigning the current value still stores the key.
    model->setShowAudioAutomation(model->showAudioAutomation());
    EXPECT_TRUE(settings->contains(EditorPreferences::kShowAudioAutomationKey));
}

TEST_F(EditorModelLoadTest, CloseWritesOnlyWhenAnAutosaveWasScheduled) {
    TakeLayout layout;
    layout.duration = 1;
    RecordingProject project = writeTake(layout);
    // Analysed before, so that the analysis at opening changes nothing.
    project.analysis.pausesAnalyzedAt = QDateTime::currentDateTimeUtc();
    saveProject(folder, project);

    ASSERT_TRUE(openAndLoad(project));
    model->close();
    EXPECT_EQ(writes(), 0) << "loaded, unrepaired and unedited";

    ASSERT_TRUE(openAndLoad(project));
    model->modifyProject([](RecordingProject& p) { p.name = QStringLiteral("Renamed"); });
    // The rename schedules an autosave that runs after 400 ms.
    advanceMs(400);
    EXPECT_EQ(writes(), 1);
    // Closing after that autosave ran writes once more, for two writes in total.
    model->close();
    EXPECT_EQ(writes(), 2) << "the autosave that ran still counts";

    *projectWrites = 0;
    // Opened as the library lists it now: the record the last session saved
    // (a save based on an older one would be refused).
    ASSERT_TRUE(openAndLoad(ProjectPackage(folder).loadProject()));
    model->modifyProject([](RecordingProject& p) { p.name = QStringLiteral("Again"); });
    // Only 100 ms pass, so the autosave is still waiting when close runs.
    advanceMs(100);
    model->close();
    EXPECT_EQ(writes(), 1) << "closing saves at once";
    EXPECT_FALSE(model->saveTask());
    advanceMs(1000);
    EXPECT_EQ(writes(), 1) << "the waiting autosave never writes";
    // The store holds the name set just before close, so close saved the latest edit.
    EXPECT_EQ(store->entry(project.id)->project.name, "Again");
}

TEST_F(EditorModelLoadTest, CloseTearsDownTheObserversAndTheItem) {
    ASSERT_TRUE(openAndLoad(writeTake()));
    model->close();
    // Close removes all three observers from the model and the player.
    EXPECT_FALSE(model->timeObserver());
    EXPECT_FALSE(model->endObserver());
    EXPECT_FALSE(model->terminateObserver());
    EXPECT_EQ(player->timeObserverCount(), 0u);
    EXPECT_EQ(player->endObserverCount(), 0u);
    EXPECT_FALSE(player->hasCurrentItem());
    EXPECT_TRUE(model->playerItem()) << "the model keeps its item";
}

TEST_F(EditorModelLoadTest, LoadResumingAfterCloseOrDeletionTouchesNothing) {
    const RecordingProject project = writeTake();
    GatedProbe gate;
    // The gated probe holds the load's build until gate.open(), so close and deletion happen while
    // the load is suspended.
    probe = &gate;
    // Runs once closing only, and once closing and destroying the model.
    for (const bool deleteModel : {false, true}) {
        gate.close();
        open(project);
        QPointer<EditorModel> watched(model.get());
        bool finished = false;
        auto loading = [](EditorModel& m, bool& done) -> QCoro::Task<> {
            QCoro::Task<> running = m.load();
            co_await running;
            done = true;
        };
        // Starts the load inside a coroutine that records when it returns.
        QCoro::Task<> running = loading(*model, finished);
        EXPECT_FALSE(finished) << "the load awaits the build";
        model->close();
        if (deleteModel)
            model.reset();
        gate.open();
        ASSERT_TRUE(eventually([&] { return finished; }));
        if (deleteModel) {
            // The QPointer shows the model is gone, so nothing else is left to check.
            EXPECT_FALSE(watched);
            continue;
        }
        // Resuming after close sets nothing: no build, item, ready flag, error or observer.
        EXPECT_FALSE(model->built());
        EXPECT_FALSE(model->playerItem());
        EXPECT_FALSE(model->isReady());
        EXPECT_FALSE(model->loadError());
        EXPECT_FALSE(model->timeObserver());
        EXPECT_FALSE(player->hasCurrentItem());
        EXPECT_EQ(player->timeObserverCount(), 0u);
    }
    model.reset();
    // Clears the fixture's probe before the local gate goes out of scope.
    probe = nullptr;
}

TEST_F(EditorModelLoadTest, AnExportRunningAtCloseGoesOn) {
    TakeLayout layout;
    layout.duration = 1;
    const RecordingProject project = writeTake(layout);
    ASSERT_TRUE(openAndLoad(project));
    // Holds the last progress the export reported through its callback.
    std::atomic<double> progress{0};
    bool finished = false;
    std::optional<QString> failure;
    // Calls the export service directly, not through the model's export command, and turns any
    // exception into failure text.
    auto exporting = [&](EditorModel& m) -> QCoro::Task<> {
        try {
            QCoro::Task<> running = m.exporter().exportProject(m.project(), m.events(), m.package(),
                                                               dir.filePath("out.mp4"),
                                                               [&](double p) { progress = p; });
            co_await running;
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        finished = true;
    };
    QCoro::Task<> running = exporting(*model);
    // Closes the model right after starting; the export must still finish and write out.mp4.
    model->close();
    ASSERT_TRUE(eventually([&] { return finished; }));
    EXPECT_FALSE(failure) << failure->toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("out.mp4")));
}

}  // namespace
}  // namespace rendivo::test
