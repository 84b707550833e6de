/*
 * Exercises the editor model's suggestion, marker, annotation and analysis paths through
 * EditorFixture. Each test opens a project, either in memory or on disk, and drives the model
 * through its public calls. It then checks the project, the signals, the written files, the log
 * lines and the player seeks that follow. Annotation edits are checked for their asynchronous
 * write of annotations.json, for the failure path through the log and ErrorLog, and for the single
 * player refresh 60 ms after each edit. Analysis tests start or rerun detection and wait for
 * isAnalyzing to turn false. They use drain() so that pool work has resumed on this thread before
 * anything is counted.
 */
#include "EditorFixture.h"

#include "model/ErrorLog.h"
#include "support/LogCapture.h"
#include "support/SuggestionNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimeZone>

#include <functional>
#include <string_view>

namespace rendivo::test {
namespace {

// kAnalysed lies a day before kCaptionsMade, and the analysis tests rely on that order to make a
// transcript version older than the captions it describes.
const QDateTime kAnalysed = QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc());
const QDateTime kCaptionsMade = QDateTime(QDate(2026, 3, 2), QTime(10, 0), QTimeZone::utc());

// Holds the shared helpers for the suggestion and analysis tests; EditorModelAnnotationsTest adds
// the annotation helpers on top of these.
class EditorModelSuggestionsTest : public EditorFixture {
protected:
    // A project in memory whose microphone file holds a tone with a pause
    // from 4 to 7 s.
    RecordingProject projectWithMicrophone(double seconds = 10) {
        RecordingProject project = memoryProject(seconds);
        project.media.microphone = QStringLiteral("microphone.m4a");
        QDir().mkpath(folder);
        ToneLayout tone;
        // The tone spans the whole take, so the 3 s pause from 4 to 7 s is its only silence; the
        // tests that expect one silence and one longPause suggestion depend on this.
        tone.silences = {TimeRange{4, 7}};
        writeTone(QDir(folder).filePath(*project.media.microphone), tone, 0, seconds);
        return project;
    }

    bool analysisEnds() {
        // Returns eventually()'s result, so callers can ASSERT that the analysis really ended
        // rather than go on while it still runs.
        return eventually([&] { return !model->isAnalyzing(); });
    }

    // Lets a detection still running on the pool end and its resumption run.
    static void drain() {
        // waitForDone only covers the pool work itself; the resumption it queues back onto this
        // thread runs when events are processed, which the twenty 5 ms waits (about 100 ms) allow.
        QThreadPool::globalInstance()->waitForDone();
        for (int i = 0; i < 20; ++i)
            QTest::qWait(5);
    }

    // Every suggestion built here names "pauses" as its source; the kind and the span come from
    // the caller.
    static EditSuggestion suggestion(SuggestionKind kind, double start, double end) {
        EditSuggestion s;
        s.kind = kind;
        s.start = start;
        s.end = end;
        s.source = QStringLiteral("pauses");
        return s;
    }
};

TEST_F(EditorModelSuggestionsTest, AnAppliedPauseIsACutTheModelRebuildsWithAndRevertTakesItBack) {
    RecordingProject project = memoryProject(60);
    // The span is given backwards (start 12.0, end 9.5); the checks below expect the cut from 9.5
    // to 12.0, so applying must order the two ends.
    const EditSuggestion pause = suggestion(SuggestionKind::longPause, 12.0, 9.5);
    project.suggestions = {pause};
    open(project);
    QSignalSpy changed(model.get(), &EditorModel::projectChanged);

    // Applying must turn the suggestion into a cut, schedule both a rebuild and a save, and remove
    // it from the pending list.
    model->applySuggestion(pause.id);
    EXPECT_EQ(changed.count(), 2);  // the cut, then the status
    ASSERT_EQ(model->project().edit.cuts.size(), 1u);
    EXPECT_EQ(model->project().edit.cuts[0].start, 9.5);
    EXPECT_EQ(model->project().edit.cuts[0].end, 12.0);
    EXPECT_TRUE(model->rebuildTask());
    EXPECT_TRUE(model->saveTask());
    EXPECT_TRUE(model->pendingSuggestions().empty());

    // Reverting takes the applied suggestion as the project now stores it and removes its cut,
    // which puts the suggestion back among the pending ones.
    model->revertSuggestion(model->project().suggestions[0]);
    EXPECT_TRUE(model->project().edit.cuts.empty());
    EXPECT_EQ(model->pendingSuggestions().size(), 1u);

    // Called twice on purpose: the second call must add no duplicate, leaving one ignored
    // suggestion and one dismissed banner stored under the kind's raw name.
    model->ignoreSuggestionsOfKind(SuggestionKind::longPause);
    model->ignoreSuggestionsOfKind(SuggestionKind::longPause);
    EXPECT_EQ(model->ignoredSuggestions().size(), 1u);
    EXPECT_TRUE(model->isBannerDismissed(SuggestionKind::longPause));
    EXPECT_EQ(model->project().analysis.dismissedBanners, std::vector<QString>{QStringLiteral("longPause")});
}

TEST_F(EditorModelSuggestionsTest, MarkersAndNamesAreAddedAtThePlayheadAndSaved) {
    RecordingProject project = memoryProject(60);
    project.chapters = {Chapter{QUuid::createUuid(), 5, QStringLiteral("Intro")}};
    open(project);
    QSignalSpy changed(model.get(), &EditorModel::projectChanged);

    // The playhead sits at 0 after opening, so the new chapter, titled from the count it makes
    // (2), is sorted ahead of the one at 5 s.
    model->addChapterAtPlayhead();
    EXPECT_EQ(changed.count(), 2);  // appended, then sorted
    ASSERT_EQ(model->project().chapters.size(), 2u);
    EXPECT_EQ(model->project().chapters[0].title, QStringLiteral("Chapter 2"));
    EXPECT_EQ(model->project().chapters[0].time, 0);

    // With no zoom position given, the marker is expected to be centred at (0.5, 0.5).
    model->addZoomMarkerAtPlayhead();
    ASSERT_EQ(model->project().zoomMarkers.size(), 1u);
    EXPECT_EQ(model->project().zoomMarkers[0].center, (NormalizedPoint{0.5, 0.5}));

    // A name that trims to nothing is refused and the old name stays; any other name has its
    // surrounding whitespace trimmed off.
    model->renameProject(QStringLiteral("  \n"));
    EXPECT_EQ(model->project().name, QStringLiteral("Memory"));
    model->renameProject(QStringLiteral(" Tutorial\n"));
    EXPECT_EQ(model->project().name, QStringLiteral("Tutorial"));
    EXPECT_TRUE(model->saveTask());
    // The chapter, the zoom marker and the rename are expected to reach disk as one write once 400
    // ms of fixture time pass.
    advanceMs(400);
    EXPECT_EQ(writes(), 1);
}

// --- Annotations ---

class EditorModelAnnotationsTest : public EditorModelSuggestionsTest {
protected:
    // Writes a 2 s take at 10 fps, stores the document beside it and opens the take; on a mismatch
    // both documents are printed as JSON so the differing field can be seen.
    void openWithAnnotations() {
        TakeLayout layout;
        layout.duration = 2;
        layout.frameRate = 10;
        const RecordingProject project = writeTake(layout);
        ProjectPackage(folder).saveAnnotations(document);
        ASSERT_TRUE(openAndLoad(project));
        ASSERT_TRUE(model->annotations());
        ASSERT_EQ(*model->annotations(), document)
            << QJsonDocument(model->annotations()->toJson().toObject()).toJson().toStdString()
            << QJsonDocument(document.toJson().toObject()).toJson().toStdString();
    }

    // Reads annotations.json as the disk holds it now, and gives nullopt when the file cannot be
    // opened, such as after removal or while a folder occupies its path.
    std::optional<LiveAnnotationDocument> savedDocument() const {
        QFile file(QDir(folder).filePath(QStringLiteral("annotations.json")));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return LiveAnnotationDocument::fromJson(QJsonDocument::fromJson(file.readAll()).object());
    }

    // Builds a two-point arrow at time t; end may be nullopt, which gives an item with no end
    // time.
    static LiveAnnotationItem item(double t, std::optional<double> end) {
        LiveAnnotationItem mark;
        mark.kind = LiveAnnotationItem::Kind::arrow;
        mark.points = {{0.1, 0.1}, {0.3, 0.2}};
        mark.t = t;
        mark.end = end;
        return mark;
    }

    LiveAnnotationItem first = item(1.5, 1.8);
    LiveAnnotationItem second = item(0.5, std::nullopt);
    LiveAnnotationClear clear{QUuid::createUuid(), 1.0, LiveAnnotationClear::Reason::sourceSwitch};
    // second (t 0.5) sorts before first (t 1.5), so items[0] is second and items[1] is first in
    // every case below.
    LiveAnnotationDocument document{1, {second, first}, {clear}};  // stored in time order
};

// One named edit run against the open model; the document passed is the one the model opened with,
// and it serves only to pick ids.
struct AnnotationCase {
    std::string_view name;
    std::function<void(EditorModel&, const LiveAnnotationDocument&)> run;
};

// DeleteUnknown deletes an id that no item has, and it is still held to the same write and refresh
// as every other case.
const AnnotationCase kAnnotationCases[] = {
    {"Delete", [](EditorModel& m, const LiveAnnotationDocument& d) { m.deleteAnnotation(d.items[0].id); }},
    {"DeleteUnknown", [](EditorModel& m, const LiveAnnotationDocument&) { m.deleteAnnotation(QUuid::createUuid()); }},
    {"Restore", [](EditorModel& m, const LiveAnnotationDocument& d) { m.restoreAnnotation(d.items[0].id); }},
    {"Move", [](EditorModel& m, const LiveAnnotationDocument& d) { m.moveAnnotation(d.items[1].id, 0.2, 0.1); }},
    {"Scale", [](EditorModel& m, const LiveAnnotationDocument& d) { m.scaleAnnotation(d.items[1].id, 1.5); }},
    {"AddClear", [](EditorModel& m, const LiveAnnotationDocument&) { m.addAnnotationClear(); }},
    {"RemoveClear", [](EditorModel& m, const LiveAnnotationDocument& d) { m.removeAnnotationClear(d.clears[0].id); }},
    {"Update",
     [](EditorModel& m, const LiveAnnotationDocument& d) {
         // Update replaces the item in place, so the changed copy must sit at the same index
         // afterwards.
         LiveAnnotationItem changed = d.items[1];
         changed.opacity = 0.5;
         m.updateAnnotationItem(changed);
         EXPECT_EQ(m.annotations()->items[1], changed);
     }},
};

TEST_F(EditorModelAnnotationsTest, EachOperationWritesTheDocumentAndRefreshesOnce60msLater) {
    for (const AnnotationCase& c : kAnnotationCases) {
        SCOPED_TRACE(std::string(c.name));
        // Each case opens a fresh model so that no write or timer left by the previous case
        // carries over.
        openWithAnnotations();
        model->setSelectedAnnotationID(first.id);
        // Lets 60 ms pass after the selection before the seek count is read, so that count is the
        // baseline for this edit.
        advanceMs(60);
        // Removing the file makes the wait below succeed only on a write made by this edit.
        QFile::remove(QDir(folder).filePath(QStringLiteral("annotations.json")));
        const std::size_t seeks = player->seeks().size();

        c.run(*model, document);
        EXPECT_NE(model->annotations(), std::nullopt);
        // savedDocument() is nullopt until the write lands, so the comparison keeps failing while
        // the file is absent.
        ASSERT_TRUE(QTest::qWaitFor([&] { return savedDocument() == model->annotations(); }, 10000));
        // In fixture time, 59 ms brings no seek, the 60th ms brings exactly one, and 200 ms more
        // add none, so each edit refreshes the player exactly once.
        advanceMs(59);
        EXPECT_EQ(player->seeks().size(), seeks);
        advanceMs(1);
        EXPECT_EQ(player->seeks().size(), seeks + 1);
        advanceMs(200);
        EXPECT_EQ(player->seeks().size(), seeks + 1);
        model->close();
        model.reset();
    }
}

TEST_F(EditorModelAnnotationsTest, DeletingTheSelectedItemClearsTheSelectionAndAClearGoesInTimeOrder) {
    openWithAnnotations();
    model->setSelectedAnnotationID(first.id);
    // Deleting the selected item must also drop the selection, leaving only second in the
    // document.
    model->deleteAnnotation(first.id);
    EXPECT_FALSE(model->selectedAnnotationID());
    EXPECT_EQ(model->annotations()->items, std::vector<LiveAnnotationItem>{second});

    // The playhead is at the trim start (0): the clear goes before the one at 1 s.
    model->addAnnotationClear();
    ASSERT_EQ(model->annotations()->clears.size(), 2u);
    EXPECT_EQ(model->annotations()->clears[0].t, 0);
    // A clear added by hand carries the manual reason; the loaded sourceSwitch clear keeps its
    // place after it.
    EXPECT_EQ(model->annotations()->clears[0].reason, LiveAnnotationClear::Reason::manual);
    EXPECT_EQ(model->annotations()->clears[1], clear);
}

TEST_F(EditorModelAnnotationsTest, WithoutADocumentAClearChangesNothingAndWritesNoFile) {
    TakeLayout layout;
    layout.duration = 2;
    ASSERT_TRUE(openAndLoad(writeTake(layout)));
    // Time passes before the spy is made, so only what the clear itself causes is counted.
    advanceMs(1000);
    QSignalSpy changed(model.get(), &EditorModel::annotationsChanged);
    model->addAnnotationClear();
    // No document is made up on demand: annotations stay empty and no render is scheduled.
    EXPECT_FALSE(model->annotations());
    EXPECT_FALSE(model->renderTask());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("annotations.json"))));
}

// A folder where the file belongs makes the write fail even for root.
TEST_F(EditorModelAnnotationsTest, AFailedWriteIsLoggedAndRecordedAndTheNextEditWritesEverything) {
    openWithAnnotations();
    ErrorLog::shared().clear();
    const QString path = QDir(folder).filePath(QStringLiteral("annotations.json"));
    ASSERT_TRUE(QFile::remove(path));
    // The folder at annotations.json has a child, so it is not empty and blocks the file write.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/in the way")));
    {
        // The capture is scoped to this block so that only the failed write's lines are counted.
        LogCapture log("annotation");
        model->moveAnnotation(second.id, 0.05, 0.05);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->annotationSaveError().has_value(); }, 10000));
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("error: ")));
    }
    const auto entries = ErrorLog::shared().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].context, QStringLiteral("save annotations"));
    // The edit stays in memory even though its write failed.
    EXPECT_EQ(model->annotations()->items[0], second.offsetBy(0.05, 0.05));
    EXPECT_FALSE(model->annotationSaveError()->isEmpty());

    QSignalSpy errorChanges(model.get(), &EditorModel::annotationSaveErrorChanged);
    // Removing the folder lets the next write succeed; the restore edit must then write the whole
    // document, including the move whose own write had failed.
    ASSERT_TRUE(QDir(path).removeRecursively());
    model->restoreAnnotation(first.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->annotationSaveError(); }, 10000));
    EXPECT_EQ(savedDocument(), model->annotations());
    EXPECT_EQ(savedDocument()->items[0], second.offsetBy(0.05, 0.05));
    // Exactly one signal is expected, for the error going back to unset.
    EXPECT_EQ(errorChanges.count(), 1);
}

// The author saw that the file lacks an edit: closing tries the write once more.
TEST_F(EditorModelAnnotationsTest, ClosingAfterAFailedWriteWritesTheDocument) {
    openWithAnnotations();
    const QString path = QDir(folder).filePath(QStringLiteral("annotations.json"));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/in the way")));
    LiveAnnotationItem changed = first;
    changed.color = WhiteboardColor{0.9, 0.22, 0.21};
    model->updateAnnotationItem(changed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->annotationSaveError().has_value(); }, 10000));

    // The obstacle is removed before close(), so the write that close() retries can land.
    ASSERT_TRUE(QDir(path).removeRecursively());
    model->close();
    EXPECT_EQ(savedDocument(), model->annotations());
    // items[1] is first, changed only in colour by the update that failed to write.
    EXPECT_EQ(savedDocument()->items[1], changed);
    EXPECT_FALSE(model->annotationSaveError());
}

TEST_F(EditorModelAnnotationsTest, ClosingAfterASuccessfulWriteWritesNothingMore) {
    openWithAnnotations();
    model->moveAnnotation(first.id, 0.1, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return savedDocument() == model->annotations(); }, 10000));
    const QString path = QDir(folder).filePath(QStringLiteral("annotations.json"));
    // Removing the file that was already written shows whether close() writes again; it must not.
    ASSERT_TRUE(QFile::remove(path));
    model->close();
    EXPECT_FALSE(QFile::exists(path));
}

// An edit leaves the write to the store's queue: the file is written (or
// fails to be) on another thread, and the GUI thread goes on at once.
TEST_F(EditorModelAnnotationsTest, EditsAreWrittenOffTheGuiThread) {
    openWithAnnotations();
    const QString path = QDir(folder).filePath(QStringLiteral("annotations.json"));
    ASSERT_TRUE(QFile::remove(path));
    // A failing write yields a log line, and the capture records which thread that line came from.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/in the way")));
    LogCapture log("annotation");
    model->moveAnnotation(first.id, 0.1, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->annotationSaveError().has_value(); }, 10000));
    EXPECT_EQ(log.count(QStringLiteral("Could not save annotations")), 1);
    // The single failure line must come from a thread other than the test's own, which shows the
    // write ran off the GUI thread.
    EXPECT_EQ(log.linesFromOtherThreads().size(), 1) << log.lines().join('\n').toStdString();
}

// Many quick edits (a slider dragged) are written together, and the last
// one reaches the disk: once the writes asked for answer while the editor
// stays open, and when the editor closes or the application quits right
// after.
TEST_F(EditorModelAnnotationsTest, TheLastOfManyQuickEditsIsWrittenOpenOnCloseAndOnQuit) {
    enum class Then { stayOpen, close, quit };
    // Each mode opens its own model, and that model is reset at the end of each pass.
    for (const Then then : {Then::stayOpen, Then::close, Then::quit}) {
        SCOPED_TRACE(then == Then::stayOpen ? "open" : then == Then::close ? "close" : "quit");
        openWithAnnotations();
        LiveAnnotationItem changed = first;
        for (int step = 1; step <= 40; ++step) {
            // Widths rise from 0.001 to 0.040 across forty updates; only the last of them must be
            // on disk.
            changed.width = 0.001 * step;
            model->updateAnnotationItem(changed);
        }
        if (then == Then::stayOpen) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return savedDocument() == model->annotations(); }, 10000));
        } else if (then == Then::quit) {
            const QMetaMethod aboutToQuit = QMetaMethod::fromSignal(&QCoreApplication::aboutToQuit);
            // Emits aboutToQuit directly on the application, so the slots connected to it run now,
            // as they would when the application quits.
            ASSERT_TRUE(aboutToQuit.invoke(QCoreApplication::instance(), Qt::DirectConnection));
        } else {
            model->close();
        }
        // In the close and quit modes the file is read at once with no wait, so the last edit must
        // already be written.
        ASSERT_TRUE(savedDocument());
        EXPECT_EQ(savedDocument()->items[1], changed);
        EXPECT_FALSE(model->annotationSaveError());
        // The open and quit modes still need close() before reset; the close mode has already
        // called it.
        if (then != Then::close)
            model->close();
        model.reset();
    }
}

// --- Analysis ---

TEST_F(EditorModelSuggestionsTest, OpeningWithEveryDateSetStillRunsOneAnalysisAndKeepsTheDates) {
    TakeLayout layout;
    layout.duration = 2;
    layout.microphone = ToneLayout{};
    RecordingProject project = writeTake(layout);
    project.analysis.pausesAnalyzedAt = kAnalysed;
    project.analysis.transcriptAnalyzedAt = kAnalysed;
    project.analysis.transcriptVersion = kCaptionsMade;
    // The captions generated at kCaptionsMade match transcriptVersion and both analysis dates are
    // set, so no part of the analysis is stale.
    project.captions = CaptionTrack{};
    project.captions->generatedAt = kCaptionsMade;
    saveProject(folder, project);

    LogCapture log("playback");
    ASSERT_TRUE(openAndLoad(project));
    ASSERT_TRUE(analysisEnds());
    // analysisEnds() can return before a pool task's result is handled on this thread; drain()
    // lets that happen so the log count below is final.
    drain();
    // A single summary line shows that one analysis ran even with every date already set.
    EXPECT_EQ(log.count(QStringLiteral("Suggestions: ")), 1);
    EXPECT_TRUE(model->analysisTask());
    EXPECT_EQ(model->project().analysis, project.analysis);
}

TEST_F(EditorModelSuggestionsTest, RerunWithPauseDetectionOffOnlyForgetsThePauseDate) {
    open(projectWithMicrophone());
    model->startAnalysisIfNeeded();
    ASSERT_TRUE(analysisEnds());
    ASSERT_FALSE(model->silences().empty());
    ASSERT_TRUE(model->project().analysis.pausesAnalyzedAt);
    // Detection is turned off after a completed run, so the rerun has no pauses to look for.
    model->modifyProject([](RecordingProject& p) { p.edit.pauseDetection.enabled = false; });
    const RecordingProject before = model->project();
    const auto task = model->analysisTask();

    LogCapture log("playback");
    QSignalSpy changed(model.get(), &EditorModel::projectChanged);
    // The rerun must change only pausesAnalyzedAt, in a single projectChanged, and must start no
    // new task or summary.
    model->rerunAnalysis();
    drain();
    EXPECT_EQ(changed.count(), 1);
    RecordingProject expected = before;
    expected.analysis.pausesAnalyzedAt.reset();
    EXPECT_EQ(model->project(), expected);
    EXPECT_EQ(model->analysisTask(), task);
    EXPECT_FALSE(model->isAnalyzing());
    EXPECT_EQ(log.count(QStringLiteral("Suggestions: ")), 0);
}

TEST_F(EditorModelSuggestionsTest, RerunWithPauseDetectionOnRunsThePausesAgain) {
    open(projectWithMicrophone());
    model->startAnalysisIfNeeded();
    ASSERT_TRUE(analysisEnds());
    ASSERT_EQ(model->pendingSuggestionsOfKind(SuggestionKind::longPause).size(), 1u);
    const QDateTime first = *model->project().analysis.pausesAnalyzedAt;
    // Clearing the suggestions means the longPause found below must come from the rerun.
    model->modifyProject([](RecordingProject& p) { p.suggestions.clear(); });

    model->rerunAnalysis();
    EXPECT_TRUE(model->isAnalyzing());
    ASSERT_TRUE(analysisEnds());
    EXPECT_EQ(model->pendingSuggestionsOfKind(SuggestionKind::longPause).size(), 1u);
    ASSERT_TRUE(model->project().analysis.pausesAnalyzedAt);
    EXPECT_GE(*model->project().analysis.pausesAnalyzedAt, first);
}

TEST_F(EditorModelSuggestionsTest, ChangedCaptionsMakeTheTranscriptDue) {
    RecordingProject project = memoryProject(10);
    // Pauses are marked done, but transcriptVersion (kAnalysed) is older than the captions'
    // generatedAt (kCaptionsMade), so only the transcript is due.
    project.analysis.pausesAnalyzedAt = kAnalysed;
    project.analysis.transcriptVersion = kAnalysed;
    project.captions = CaptionTrack{};
    project.captions->generatedAt = kCaptionsMade;
    open(project);
    model->startAnalysisIfNeeded();
    ASSERT_TRUE(analysisEnds());
    // After the run the version equals the captions' date, the transcript date is set and the
    // pause date is untouched.
    EXPECT_EQ(model->project().analysis.transcriptVersion, kCaptionsMade);
    EXPECT_TRUE(model->project().analysis.transcriptAnalyzedAt);
    EXPECT_EQ(model->project().analysis.pausesAnalyzedAt, kAnalysed);
}

TEST_F(EditorModelSuggestionsTest, TwoQuickStartsLeaveOneFinishedAnalysis) {
    open(projectWithMicrophone());
    LogCapture log("playback");
    model->startAnalysisIfNeeded();
    const auto first = model->analysisTask();
    // A second start before the first ends replaces the task; only one run may finish and report
    // its summary.
    model->startAnalysisIfNeeded();
    EXPECT_NE(model->analysisTask(), first);
    ASSERT_TRUE(analysisEnds());
    drain();
    EXPECT_FALSE(model->isAnalyzing());
    EXPECT_EQ(log.count(QStringLiteral("Suggestions: ")), 1);
    EXPECT_EQ(model->silences().size(), 1u);
}

TEST_F(EditorModelSuggestionsTest, TheDetectionUsesTheStartsSettingsAndTheEngineTheProjectOfItsRun) {
    open(projectWithMicrophone());
    model->startAnalysisIfNeeded();
    // Changed before the silences arrive: the 3 s pause would no longer be
    // detected, and a retake marker appears.
    RetakeMarker marker;
    marker.kind = RetakeMarker::Kind::retake;
    marker.time = 9;
    marker.sectionStart = 8;
    model->modifyProject([&](RecordingProject& p) {
        p.edit.pauseDetection.minimumSilenceDuration = 5;
        p.retakes.push_back(marker);
    });
    // One silence is found despite the 5 s minimum because detection keeps the settings it started
    // with; the retake suggestion shows the marker added mid-run still reaches the suggestions.
    ASSERT_TRUE(analysisEnds());
    EXPECT_EQ(model->silences().size(), 1u);
    const auto retakes = model->pendingSuggestionsOfKind(SuggestionKind::retakeAvailable);
    ASSERT_EQ(retakes.size(), 1u);
    EXPECT_EQ(retakes[0].id, marker.id);
}

TEST_F(EditorModelSuggestionsTest, WithoutAMicrophoneFileTheSilencesAreEmpty) {
    RecordingProject project = memoryProject(10);
    project.media.microphone = QStringLiteral("microphone.m4a");  // never written
    open(project);
    LogCapture log("playback");
    model->startAnalysisIfNeeded();
    ASSERT_TRUE(analysisEnds());
    EXPECT_TRUE(model->silences().empty());
    // The whole summary line is matched, so zero pending suggestions and zero silences must both
    // be reported.
    EXPECT_EQ(log.count(QStringLiteral("default: Suggestions: 0 pending (0 silences)")), 1);
}

// The detection runs on after close(); its result must reach no one (ASan).
TEST_F(EditorModelSuggestionsTest, CloseDuringTheDetectionStoresNothing) {
    open(projectWithMicrophone(30));
    const RecordingProject before = model->project();
    LogCapture log("playback");
    model->startAnalysisIfNeeded();
    // The 30 s take keeps the detection running at the moment close() is called.
    ASSERT_TRUE(model->isAnalyzing());
    model->close();
    drain();
    EXPECT_TRUE(model->silences().empty());
    EXPECT_EQ(model->project(), before);
    EXPECT_EQ(log.count(QStringLiteral("Suggestions: ")), 0);

    // And once more with the model deleted right after close().
    model->startAnalysisIfNeeded();  // a closed model starts nothing
    model.reset();
    // A second model is closed and destroyed while its detection runs, and drain() then lets that
    // detection end with no model left.
    open(projectWithMicrophone(30));
    model->startAnalysisIfNeeded();
    model->close();
    model.reset();
    drain();
    EXPECT_EQ(log.count(QStringLiteral("Suggestions: ")), 0);
    // Neither model may have written its project.
    EXPECT_EQ(writes(), 0);
}

}  // namespace
}  // namespace rendivo::test
