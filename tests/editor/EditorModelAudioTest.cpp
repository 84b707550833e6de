/*
 * Drives the audio side of EditorModel through the fixture: track gain and keyframe edits,
 * selections and fades, lane collapse kept in settings, voice leveling, background waveform loads
 * and the preview mix. Tests open an in-memory project, or one whose microphone waveform comes
 * from a prewritten cache, or a real take with two tones. Time comes from the fixture's manual
 * clock, so debounced mix rebuilds advance only through advanceMs. Holding the waveform pool
 * orders a load against close or destruction.
 */
#include "AudioTrackNames.h"
#include "EditorFixture.h"

#include "platform/WorkPools.h"
#include "support/HeldPool.h"
#include "support/LogCapture.h"
#include "support/NonFiniteValues.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QThreadPool>

#include <clocale>
#include <limits>

namespace rendivo::test {
namespace {

// Adds ways to reach a loaded take with audio, a project whose microphone waveform is served from
// cache, and the state after pending waveform loads.
class EditorModelAudioTest : public EditorFixture {
protected:
    // A loaded take of `seconds` with a microphone and a system-audio tone.
    void openLoadedWithAudio(double seconds = 2, const std::function<void(RecordingProject&)>& change = {}) {
        // Ten frames per second keeps the take small. The microphone gets the default tone, and
        // system audio gets a 330 Hz tone at -18 dB, the level the solo test reads back.
        TakeLayout layout;
        layout.duration = seconds;
        layout.frameRate = 10;
        layout.microphone = ToneLayout{};
        ToneLayout systemAudio;
        systemAudio.frequencyHz = 330;
        systemAudio.levelDb = -18;
        layout.systemAudio = systemAudio;
        RecordingProject project = writeTake(layout);
        // The altered project is saved to the folder before opening, so the files on disk match
        // the project handed to the model.
        if (change) {
            change(project);
            saveProject(folder, project);
        }
        ASSERT_TRUE(openAndLoad(project));
        // The loaded waveforms rebuild the mix; let that happen before the test edits.
        ASSERT_TRUE(eventually([&] { return !model->waveforms().empty(); }));
    }

    // The waveform loads run on the pool and resume on this thread.
    void finishWaveformLoads() {
        // Draining the pools only finishes the work. The event-loop rounds afterwards let the
        // continuations queued on this thread deliver their results.
        waitForWorkPools();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // A microphone file whose waveform cache holds `waveform`, so that a load
    // takes it as it is.
    RecordingProject projectWithMicrophoneWaveform(const AudioWaveform& waveform) {
        RecordingProject project = memoryProject(60);
        project.media.microphone = QStringLiteral("microphone.m4a");
        // The file holds no audio. Writing the cache under the file's current stamp is what makes
        // the load use `waveform` instead of decoding the file.
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(*project.media.microphone);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not decoded: the cache stands for it");
        file.close();
        const auto stamp = AudioWaveform::fileStamp(path);
        EXPECT_TRUE(stamp);
        EXPECT_TRUE(AudioWaveform::writeCache(AudioWaveform::cacheURL(*project.media.microphone, folder), *stamp,
                                              waveform));
        return project;
    }

    // 3000 equal buckets. An rms of 0.05 reads about -26 dB and a peak of 0.5 about -6 dB.
    static AudioWaveform steadyVoice(float rms, float peak) {
        AudioWaveform w;
        w.rms.assign(3000, rms);
        w.peaks.assign(3000, peak);
        return w;
    }

    // The model's current edit for one track, read again on each call.
    const AudioTrackEdit& track(AudioTrack which) const { return model->project().edit.audio.track(which); }
};

// --- Edits ---

TEST_F(EditorModelAudioTest, TrackGainIsClampedAndSaved) {
    // Pairs of requested and stored gain: +20 clamps to +12, -100 to -72, NaN becomes 0 and -6
    // stays. Storing 0 on a fresh track changes nothing, so no save or mix is scheduled.
    const std::pair<double, double> cases[] = {{20, 12}, {-100, -72}, {kNaN, 0}, {-6, -6}};
    for (const auto& [gain, stored] : cases) {
        // Each pair opens a fresh model, so no task from an earlier pair carries over.
        open(memoryProject(60));
        model->setTrackGain(mic, gain);
        EXPECT_EQ(track(mic).gainDB, stored) << gain;
        EXPECT_EQ(model->saveTask().has_value(), stored != 0) << gain;
        EXPECT_EQ(model->mixTask().has_value(), stored != 0) << gain;
    }
}

TEST_F(EditorModelAudioTest, AddKeyframeStoresAndReturnsIt) {
    open(memoryProject(60));
    QSignalSpy changed(model.get(), &EditorModel::projectChanged);
    // Time -3 clamps to the start. With no keyframes yet, the gain there reads 0 dB.
    const AudioGainKeyframe first = model->addKeyframe(sys, -3);
    EXPECT_EQ(first.time, 0);
    EXPECT_EQ(first.gainDB, 0);
    // Time 99 clamps to the 60 s duration and takes the given -6 dB.
    EXPECT_EQ(model->addKeyframe(sys, 99, -6.0).time, 60);
    // Without a gain, the keyframe takes the envelope's value at 30 s. That is halfway between 0
    // dB at 0 and -6 dB at 60, so -3 dB, and it sorts between the other two.
    const AudioGainKeyframe between = model->addKeyframe(sys, 30);
    EXPECT_EQ(between.gainDB, -3);
    ASSERT_EQ(track(sys).keyframes.size(), 3u);
    EXPECT_EQ(track(sys).keyframes[1], between);
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(EditorModelAudioTest, UpdateOfAnUnknownIdSchedulesNothing) {
    RecordingProject project = memoryProject(60);
    project.edit.audio.microphone.keyframes.resize(2);
    project.edit.audio.microphone.keyframes[1].time = 5;
    open(project);
    QSignalSpy changed(model.get(), &EditorModel::projectChanged);
    // Unknown ids neither change the project nor schedule a save.
    model->updateKeyframe(QUuid::createUuid(), mic, 1.0, -3.0);
    model->deleteKeyframe(QUuid::createUuid(), mic);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(model->saveTask());

    const QUuid first = track(mic).keyframes[0].id;
    // Moving the first keyframe to 8 s re-sorts it after the one at 5 s, with a single change
    // signal.
    model->updateKeyframe(first, mic, 8.0, std::nullopt);
    ASSERT_EQ(track(mic).keyframes.size(), 2u);
    EXPECT_EQ(track(mic).keyframes[1].id, first);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(EditorModelAudioTest, RangeGainNeedsANonEmptySelection) {
    open(memoryProject(60));
    model->applyRangeGain(mic, -10);
    EXPECT_TRUE(track(mic).keyframes.empty()) << "no selection";
    // markIn at the 60 s end gives the zero-length range 60..60, which range gain also refuses.
    model->markIn(60);
    ASSERT_EQ(model->selectedRange(), (TimeRange{60, 60}));
    model->applyRangeGain(mic, -10);
    EXPECT_TRUE(track(mic).keyframes.empty()) << "empty selection";
    EXPECT_FALSE(model->saveTask());

    // The reversed bounds are ordered to 2..4. Range gain writes four keyframes from 1.95 to 4.05,
    // 0.05 s beyond each end, with -10 dB inside.
    model->selectRange(4, 2);
    model->applyRangeGain(mic, -10);
    ASSERT_EQ(track(mic).keyframes.size(), 4u);
    EXPECT_DOUBLE_EQ(track(mic).keyframes[0].time, 1.95);
    EXPECT_EQ(track(mic).keyframes[1].gainDB, -10);
    EXPECT_DOUBLE_EQ(track(mic).keyframes[3].time, 4.05);
}

TEST_F(EditorModelAudioTest, FadesFollowTheSelectionElseTheTrim) {
    RecordingProject project = memoryProject(60);
    project.edit.trimStart = 2;
    project.edit.trimEnd = 50;
    open(project);
    // With no selection the fades use the trim range. fadeIn starts at trimStart 2 at -72 dB and
    // ends a second later. The zero-length fadeOut still spans 0.01 s, ending at trimEnd 50.
    model->fadeIn(mic, 1);
    model->fadeOut(sys, 0);
    ASSERT_EQ(track(mic).keyframes.size(), 2u);
    EXPECT_EQ(track(mic).keyframes[0].time, 2);
    EXPECT_EQ(track(mic).keyframes[0].gainDB, -72);
    EXPECT_EQ(track(mic).keyframes[1].time, 3);
    ASSERT_EQ(track(sys).keyframes.size(), 2u);
    EXPECT_DOUBLE_EQ(track(sys).keyframes[0].time, 49.99);
    EXPECT_EQ(track(sys).keyframes[1].time, 50);

    // A selection takes over from the trim. The zero-length fade-in starts at 10 and again spans
    // 0.01 s.
    model->selectRange(10, 20);
    model->fadeIn(mic, 0);
    ASSERT_EQ(track(mic).keyframes.size(), 2u);
    EXPECT_EQ(track(mic).keyframes[0].time, 10);
    EXPECT_DOUBLE_EQ(track(mic).keyframes[1].time, 10.01);
}

TEST_F(EditorModelAudioTest, SelectionOperationsNotifyOnlyOnChange) {
    open(memoryProject(60));
    QSignalSpy changed(model.get(), &EditorModel::selectedRangeChanged);
    // Reversed bounds are ordered, and selecting the same range again sends no second signal.
    model->selectRange(4, 3);
    EXPECT_EQ(model->selectedRange(), (TimeRange{3, 4}));
    model->selectRange(3, 4);
    EXPECT_EQ(changed.count(), 1);
    // markIn at 10, past the 3..4 range, yields 10..11. markOut at 0.5, before 10, yields 0..0.5.
    // Then a 0.04 s range leaves no selection at all, making four signals in total.
    model->markIn(10);
    EXPECT_EQ(model->selectedRange(), (TimeRange{10, 11}));
    model->markOut(0.5);
    EXPECT_EQ(model->selectedRange(), (TimeRange{0, 0.5}));
    model->selectRange(3, 3.04);
    EXPECT_FALSE(model->selectedRange());
    EXPECT_EQ(changed.count(), 4);
    EXPECT_FALSE(model->saveTask()) << "the selection is not part of the project";
}

TEST_F(EditorModelAudioTest, ResetTrackClearsSoloOnlyOnTheSoloedTrack) {
    RecordingProject project = memoryProject(60);
    project.edit.audio.microphone = AudioTrackEdit(-5, true);
    project.edit.audio.systemAudio = AudioTrackEdit(-7, false);
    open(project);
    // Solo is on system audio, so resetting the microphone must keep it. Resetting system audio
    // clears it.
    model->setSoloTrack(sys);
    model->resetTrack(mic);
    EXPECT_EQ(track(mic), AudioTrackEdit());
    EXPECT_EQ(model->soloTrack(), sys);
    model->resetTrack(sys);
    EXPECT_EQ(track(sys), AudioTrackEdit());
    EXPECT_FALSE(model->soloTrack());
}

TEST_F(EditorModelAudioTest, ToggleLaneCollapsedTwiceRestoresTheSetAndWritesItBothTimes) {
    open(memoryProject(60));
    // Reads the persisted set directly from the settings store, where tracks are listed by name.
    const auto stored = [&] { return settings->value(QStringLiteral("editor.collapsedAudioLanes")); };
    model->toggleLaneCollapsed(sys);
    EXPECT_EQ(model->collapsedAudioLanes(), EditorModel::AudioTrackSet{sys});
    EXPECT_EQ(stored().toStringList(), QStringList{QStringLiteral("systemAudio")});
    model->toggleLaneCollapsed(sys);
    EXPECT_TRUE(model->collapsedAudioLanes().empty());
    EXPECT_TRUE(stored().isValid()) << "written again, as an empty list";
    EXPECT_TRUE(stored().toStringList().isEmpty());
}

TEST_F(EditorModelAudioTest, RemoveAndResetKeepWhatTheySay) {
    RecordingProject project = memoryProject(60);
    project.edit.audio.ducking.enabled = true;
    project.edit.audio.ducking.amountDB = -20;
    project.edit.audio.ducking.release = DuckRelease::slow;
    project.edit.audio.voiceLeveling = VoiceLevelingSettings{true, 4, -24, -5};
    open(project);
    // Removing ducking only switches it off and keeps its amount and release. Voice leveling
    // returns to its defaults.
    model->removeDucking();
    model->resetVoiceLeveling();
    const AudioSettings& audio = model->project().edit.audio;
    EXPECT_FALSE(audio.ducking.enabled);
    EXPECT_EQ(audio.ducking.amountDB, -20);
    EXPECT_EQ(audio.ducking.release, DuckRelease::slow);
    EXPECT_EQ(audio.voiceLeveling, VoiceLevelingSettings());
}

// --- Voice leveling ---

TEST_F(EditorModelAudioTest, LevelVoiceMeasuresTheMicrophoneAndLogsWithAPoint) {
    // The current default is kept so it can be restored before the checks.
    const QLocale previous;
    // A German locale formats numbers with a decimal comma in both Qt and C. The expected log line
    // still uses points.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // when installed
    open(projectWithMicrophoneWaveform(steadyVoice(0.05f, 0.5f)));
    model->loadWaveforms();
    ASSERT_TRUE(eventually([&] { return model->waveforms().count(mic) == 1; }));

    LogCapture log("playback");
    // An rms of 0.05 is -26.02 dBFS and a peak of 0.5 is -6.02 dBFS. The expected gain is +5.0 dB,
    // and the log line prints each value to one decimal.
    model->levelVoice();
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(previous);
    const VoiceLevelingSettings& leveling = model->project().edit.audio.voiceLeveling;
    EXPECT_TRUE(leveling.enabled);
    EXPECT_DOUBLE_EQ(leveling.gainDB, 5.0);
    EXPECT_NEAR(leveling.measuredSpeechDB.value_or(0), -26.02, 0.01);
    EXPECT_NEAR(leveling.measuredPeakDB.value_or(0), -6.02, 0.01);
    EXPECT_EQ(log.count(QString::fromUtf8("default: Level Voice: speech -26.0 dBFS, peak -6.0 dBFS \u2192 +5.0 dB")), 1)
        << log.lines().join('\n').toStdString();
}

TEST_F(EditorModelAudioTest, LevelVoiceWithoutAWaveformOrSpeechChangesNothing) {
    open(memoryProject(60));
    // The project has no microphone file, so there is no waveform and nothing is measured or
    // saved.
    model->levelVoice();
    EXPECT_FALSE(model->saveTask()) << "no waveform";

    model.reset();
    // An all-zero waveform has no speech to measure, so leveling neither changes the project nor
    // logs.
    open(projectWithMicrophoneWaveform(steadyVoice(0, 0)));
    model->loadWaveforms();
    ASSERT_TRUE(eventually([&] { return model->waveforms().count(mic) == 1; }));
    LogCapture log("playback");
    model->levelVoice();
    EXPECT_FALSE(model->saveTask()) << "no speech";
    EXPECT_EQ(log.count(QStringLiteral("Level Voice")), 0);
}

// --- Waveforms ---

TEST_F(EditorModelAudioTest, ClosingWhileTheWaveformsLoadDropsThem) {
    open(projectWithMicrophoneWaveform(steadyVoice(0.05f, 1.0f)));
    QSignalSpy waveforms(model.get(), &EditorModel::waveformsChanged);
    QSignalSpy issues(model.get(), &EditorModel::audioIssuesChanged);
    HeldPool held(workPool(WorkPool::waveform));  // else a cached load may be taken over before close()
    // The load is queued but cannot run until release, so close comes first. The late result must
    // then be dropped without any waveform or issue signal.
    model->loadWaveforms();
    model->close();
    held.release();
    finishWaveformLoads();
    EXPECT_TRUE(model->waveforms().empty());
    EXPECT_TRUE(model->audioIssues().empty());
    EXPECT_EQ(waveforms.count(), 0);
    EXPECT_EQ(issues.count(), 0);
}

TEST_F(EditorModelAudioTest, AModelDestroyedWhileTheWaveformsLoadIsLeftAlone) {
    open(projectWithMicrophoneWaveform(steadyVoice(0.05f, 1.0f)));
    HeldPool held(workPool(WorkPool::waveform));
    model->loadWaveforms();
    // The model is destroyed while its load is held. After release the load finishes with no model
    // to deliver to.
    model.reset();
    held.release();
    finishWaveformLoads();  // under ASan: the load must not touch the model
}

TEST_F(EditorModelAudioTest, ANewerLoadSupersedesTheFirst) {
    // Peaks of 1.0 in every bucket mean a published microphone waveform also yields exactly one
    // microphone issue.
    open(projectWithMicrophoneWaveform(steadyVoice(0.05f, 1.0f)));
    QSignalSpy waveforms(model.get(), &EditorModel::waveformsChanged);
    HeldPool held(workPool(WorkPool::waveform));
    // Two loads are queued while the pool is held. Only one publishes, so waveformsChanged fires
    // once.
    model->loadWaveforms();
    model->loadWaveforms();
    held.release();
    ASSERT_TRUE(eventually([&] { return model->waveforms().count(mic) == 1; }));
    finishWaveformLoads();
    EXPECT_EQ(waveforms.count(), 1);
    ASSERT_EQ(model->audioIssues().size(), 1u) << "a waveform clipped throughout";
    EXPECT_EQ(model->audioIssues()[0].track, mic);
}

TEST_F(EditorModelAudioTest, ABrokenMicrophoneFileLeavesTheSystemAudioAlone) {
    // The microphone file is removed, and in the second pass it is replaced by 20000 fixed random
    // bytes. Either way only the microphone waveform goes missing.
    for (const bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "missing" : "random bytes");
        openLoadedWithAudio(2, [&](RecordingProject& project) {
            const QString path = QDir(folder).filePath(*project.media.microphone);
            QFile::remove(path);
            if (!missing) {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(randomBytes(20000));
            }
        });
        ASSERT_TRUE(eventually([&] { return !model->waveforms().empty(); }));
        EXPECT_EQ(model->waveforms().count(mic), 0u);
        EXPECT_EQ(model->waveforms().count(sys), 1u);
        for (const AudioIssue& issue : model->audioIssues())
            EXPECT_EQ(issue.track, sys);
        const AudioMeterReadings meters = model->meterLevels(1.0);
        EXPECT_FALSE(meters.microphone);
        EXPECT_TRUE(meters.systemAudio);
        // Each pass tears down the model and deletes the take folder, so the next pass writes a
        // fresh take.
        model->close();
        model.reset();
        QDir(folder).removeRecursively();
    }
}

// --- The preview mix ---

TEST_F(EditorModelAudioTest, AudioEditsRebuildTheMixOnceFiftyMillisecondsAfterTheLast) {
    openLoadedWithAudio();
    ASSERT_TRUE(model->mixPlan());
    QSignalSpy plans(model.get(), &EditorModel::mixPlanChanged);
    // The two edits are 30 ms apart, and the rebuild waits for 50 ms after the last one. So 49 ms
    // later nothing has happened, and one more millisecond brings a single plan with the latest
    // -12 dB gain.
    model->setTrackGain(mic, -6);
    advanceMs(30);
    model->setTrackGain(mic, -12);
    advanceMs(49);
    EXPECT_EQ(plans.count(), 0);
    advanceMs(1);
    ASSERT_EQ(plans.count(), 1);
    EXPECT_EQ(model->mixPlan()->tracks.at(mic).sourceEnvelope.gainAt(1), -12);
    // No further rebuild follows once the pending one has run.
    advanceMs(200);
    EXPECT_EQ(plans.count(), 1);
}

TEST_F(EditorModelAudioTest, AnEqualPlanStaysButTheItemGetsANewMix) {
    openLoadedWithAudio();
    ASSERT_TRUE(model->mixPlan());
    ASSERT_TRUE(player->item() && player->item()->audioMix);
    QSignalSpy plans(model.get(), &EditorModel::mixPlanChanged);
    // Both the player's item and the model's item lose their mix. A rebuild that yields an equal
    // plan must not signal a plan change but must still reattach the mix to both.
    player->setAudioMix(std::nullopt);
    model->playerItem()->audioMix.reset();
    model->rebuildAudioMix();
    EXPECT_EQ(plans.count(), 0);
    EXPECT_TRUE(player->item()->audioMix);
    EXPECT_TRUE(model->playerItem()->audioMix);
}

TEST_F(EditorModelAudioTest, SoloMutesTheOtherTrackInThePlanAndTheMeters) {
    openLoadedWithAudio();
    ASSERT_EQ(model->waveforms().size(), 2u);
    EXPECT_EQ(model->availableAudioTracks(), (std::vector<AudioTrack>{mic, sys}));
    // Soloing system audio mutes the microphone in the plan. Its meter then reads the -72 floor,
    // marked muted, while system audio reads near its -18 dB tone.
    model->setSoloTrack(sys);
    // The inputs gather what the plan is built from: the solo track, the audio settings, the built
    // timeline, the available tracks and the loaded waveforms.
    const std::optional<AudioMixInputs> inputs = model->mixInputs();
    ASSERT_TRUE(inputs);
    EXPECT_EQ(inputs->solo, sys);
    EXPECT_EQ(inputs->settings, model->project().edit.audio);
    EXPECT_EQ(inputs->timeline, model->built()->timeline);
    EXPECT_EQ(inputs->available, (std::set<AudioTrack>{mic, sys}));
    EXPECT_EQ(inputs->waveforms, model->waveforms());
    EXPECT_TRUE(model->mixPlan()->tracks.at(mic).muted);
    const AudioMeterReadings meters = model->meterLevels(1.0);
    ASSERT_TRUE(meters.microphone && meters.systemAudio);
    EXPECT_TRUE(meters.microphone->muted);
    EXPECT_EQ(meters.microphone->peakDB, -72);
    EXPECT_FALSE(meters.systemAudio->muted);
    EXPECT_NEAR(meters.systemAudio->peakDB, -18, 1.0);
}

TEST_F(EditorModelAudioTest, DuckingConversionBakesTheDuckAndSwitchesDuckingOff) {
    // A 3 s take with ducking at -10 dB, so the plan carries a duck envelope that conversion
    // writes as system-audio keyframes.
    openLoadedWithAudio(3, [](RecordingProject& project) {
        project.edit.audio.ducking.enabled = true;
        project.edit.audio.ducking.amountDB = -10;
    });
    ASSERT_EQ(model->waveforms().size(), 2u);
    ASSERT_TRUE(model->mixPlan());
    const AudioEnvelope duck = model->mixPlan()->duckingEnvelope;
    ASSERT_FALSE(duck.isEmpty()) << "the tone counts as speech";

    QSignalSpy changed(model.get(), &EditorModel::projectChanged);
    // Conversion writes the clamped duck as system-audio keyframes and switches ducking off while
    // keeping its amount. projectChanged fires twice for it.
    model->convertDuckingToKeyframes();
    EXPECT_EQ(changed.count(), 2);
    const AudioSettings& audio = model->project().edit.audio;
    EXPECT_FALSE(audio.ducking.enabled);
    EXPECT_EQ(audio.ducking.amountDB, -10);
    EXPECT_EQ(AudioEnvelope::fromKeyframes(audio.systemAudio.keyframes), duck.clamped());

    // Once the 50 ms debounce has run, a second conversion finds ducking off and sends nothing.
    advanceMs(50);
    EXPECT_TRUE(model->mixPlan()->duckingEnvelope.isEmpty()) << "the rebuilt plan has no duck any more";
    model->convertDuckingToKeyframes();
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(EditorModelAudioTest, DuckingConversionWithDuckingOffDoesNothing) {
    openLoadedWithAudio();
    ASSERT_EQ(model->waveforms().size(), 2u);
    QSignalSpy changed(model.get(), &EditorModel::projectChanged);
    // Ducking is off in the loaded take, so conversion changes nothing.
    model->convertDuckingToKeyframes();
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(EditorModelAudioTest, NothingBuiltMeansNoPlanAndSilentMeters) {
    open(memoryProject(60));
    // A project that was only opened, never loaded, has nothing built. The rebuild therefore
    // yields no plan, no inputs and no available tracks, and the meters equal default readings.
    model->rebuildAudioMix();
    EXPECT_FALSE(model->mixPlan());
    EXPECT_FALSE(model->mixInputs());
    EXPECT_TRUE(model->availableAudioTracks().empty());
    const AudioMeterReadings meters = model->meterLevels(1);
    EXPECT_EQ(meters, AudioMeterReadings());
}

}  // namespace
}  // namespace rendivo::test
