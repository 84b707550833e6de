/*
 * Widget tests of the audio inspector tab against a live editor model. The fixture writes a
 * recorded take with generated tones for the microphone and system audio, loads it, waits for the
 * waveforms and mix plan, and then shows the inspector. Tests either click and type into the
 * groups or change the project through the model, then check both the stored edit and what the
 * widgets show, so sync is tested in both directions. Timed work such as the 50 ms mix job and the
 * peak hold moves forward with advanceMs. Asynchronous loading is awaited with eventually or
 * QCoro::waitFor.
 */
#include "app/AppFixture.h"
#include "app/RendivoPalette.h"
#include "app/RendivoSegment.h"
#include "app/RendivoSegmentedControl.h"
#include "app/RendivoSymbols.h"
#include "editor/EditorFixture.h"
#include "editor_ui/AudioInspector.h"
#include "editor_ui/AudioInspectorRules.h"
#include "editor_ui/AudioMetersView.h"
#include "editor_ui/AudioTrackGroup.h"
#include "editor_ui/InspectorBlocks.h"
#include "editor_ui/InspectorView.h"
#include "editor_ui/MasterGroup.h"
#include "editor_ui/RangeGroup.h"
#include "model/GainText.h"
#include "platform/WorkPools.h"
#include "support/HeldPool.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace rendivo::test {
namespace {

const AudioTrack kInspectorMic = AudioTrack::microphone;
const AudioTrack kInspectorSystem = AudioTrack::systemAudio;

// Describes the take to write. By default it is 4 s with both tracks and a -12 dB microphone tone
// without silences. The optional hook edits the project after it is written.
struct AudioTake {
    double seconds = 4;
    bool microphone = true;
    bool systemAudio = true;
    std::vector<TimeRange> microphoneSilences{};
    double microphoneLevelDb = -12;
    std::function<void(RecordingProject&)> change{};
};

// The audio tab over a loaded take with tones for its audio tracks.
class AudioInspectorFixture : public EditorFixture {
protected:
    // The inspector is built on the model by reference, so it is destroyed here, before the base
    // fixture's destructor runs.
    ~AudioInspectorFixture() override { inspector.reset(); }

    RecordingProject writeAudioTake(const AudioTake& wanted) {
        TakeLayout layout;
        layout.duration = wanted.seconds;
        layout.frameRate = 10;
        if (wanted.microphone) {
            ToneLayout microphone;
            microphone.silences = wanted.microphoneSilences;
            microphone.levelDb = wanted.microphoneLevelDb;
            layout.microphone = microphone;
        }
        if (wanted.systemAudio) {
            ToneLayout systemAudio;
            systemAudio.frequencyHz = 330;
            systemAudio.levelDb = -18;
            layout.systemAudio = systemAudio;
        }
        RecordingProject project = writeTake(layout);
        // The hook runs after the take is written, so the project is saved again to put the change
        // on disk before it is opened.
        if (wanted.change) {
            wanted.change(project);
            saveProject(folder, project);
        }
        return project;
    }

    // Loads the take, waits for its waveforms and plan, and shows the tab.
    AudioInspector& openAudio(const AudioTake& wanted) {
        const RecordingProject project = writeAudioTake(wanted);
        EXPECT_TRUE(openAndLoad(project));
        // Expects one waveform per requested track, so the wait below knows when every waveform
        // has loaded.
        const size_t tracks = size_t(wanted.microphone) + size_t(wanted.systemAudio);
        EXPECT_TRUE(eventually([&] { return model->waveforms().size() == tracks && model->mixPlan(); }));
        return showInspector();
    }

    AudioInspector& showInspector() {
        inspector = std::make_unique<AudioInspector>(*model);
        // The tall size and show() matter because several tests check isVisible, which stays false
        // for widgets whose window is not shown.
        inspector->resize(360, 1400);
        inspector->show();
        return *inspector;
    }

    // Lets the 50 ms audio-mix job run.
    void settleMix() { advanceMs(60); }

    // Records a test failure when the inspector has no group for the track.
    AudioTrackGroup& group(AudioTrack track) const {
        AudioTrackGroup* found = inspector->trackGroup(track);
        EXPECT_TRUE(found);
        return *found;
    }
    const AudioTrackEdit& edit(AudioTrack track) const { return model->project().edit.audio.track(track); }

    void setKeyframes(AudioTrack track, std::vector<AudioEnvelope::Point> points) {
        // Goes through modifyProject, so the inspector hears about the change as it would for any
        // other edit.
        model->modifyProject([&](RecordingProject& p) { p.edit.audio.track(track).setKeyframes(points); });
    }

    // Flattens keyframes to (time, gain) pairs so they can be compared with expected values.
    static std::vector<std::pair<double, double>> pointsOf(const AudioTrackEdit& edit) {
        std::vector<std::pair<double, double>> points;
        for (const AudioGainKeyframe& k : edit.keyframes)
            points.emplace_back(k.time, k.gainDB);
        return points;
    }

    std::unique_ptr<AudioInspector> inspector;
};

// --- Layout ---

TEST_F(AudioInspectorFixture, TracksInOrderThenRangeMasterAndPausesLast) {
    // The default take gives two groups in fixed order. Range and master start expanded, and
    // pauses start collapsed below master, which sits below range. The range group starts at -3 dB
    // for mic, -12 dB for system and a 1.5 s custom fade.
    openAudio({});
    EXPECT_FALSE(inspector->noTracksLabel());
    ASSERT_EQ(inspector->trackGroups().size(), 2u);
    EXPECT_EQ(inspector->trackGroups()[0]->titleLabel()->text(), QStringLiteral("Microphone"));
    EXPECT_EQ(inspector->trackGroups()[1]->titleLabel()->text(), QStringLiteral("System Audio"));
    EXPECT_TRUE(inspector->trackGroups()[0]->isExpanded());
    ASSERT_TRUE(inspector->rangeGroup() && inspector->masterGroup() && inspector->meters());
    EXPECT_TRUE(inspector->rangeGroup()->isExpanded());
    EXPECT_TRUE(inspector->masterGroup()->isExpanded());
    EXPECT_FALSE(inspector->pauseGroup()->isExpanded());
    const int y = [&](QWidget* w) { return w->mapTo(inspector.get(), QPoint()).y(); }(inspector->pauseGroup());
    EXPECT_GT(y, inspector->masterGroup()->mapTo(inspector.get(), QPoint()).y());
    EXPECT_GT(inspector->masterGroup()->mapTo(inspector.get(), QPoint()).y(),
              inspector->rangeGroup()->mapTo(inspector.get(), QPoint()).y());
    EXPECT_EQ(inspector->rangeGroup()->rangeGain(kInspectorMic), -3);
    EXPECT_EQ(inspector->rangeGroup()->rangeGain(kInspectorSystem), -12);
    EXPECT_EQ(inspector->rangeGroup()->customFade(), 1.5);
}

TEST_F(AudioInspectorFixture, TheInspectorsAudioTabHoldsIt) {
    AppFixture appFixture;
    open(memoryProject(30));
    InspectorView view(*model, appFixture.build());
    model->setSelectedTab(InspectorTab::audio);
    EXPECT_TRUE(qobject_cast<AudioInspector*>(view.tabContent()));
    // Each symbol listed here must resolve to a non-empty fallback path.
    for (const char* symbol : {"waveform.badge.magnifyingglass", "exclamationmark.triangle.fill", "arrow.right.to.line",
                               "arrow.left.to.line", "arrow.up.right", "arrow.down.right", "shield.lefthalf.filled"})
        EXPECT_FALSE(RendivoSymbols::fallbackPath(QString::fromUtf8(symbol)).isEmpty()) << symbol;
}

TEST_F(AudioInspectorFixture, ATakeWithoutAudioShowsOnlyTheHintAndPauses) {
    // A take with neither track gets only the hint and the pause group: no meters and no range
    // group.
    ASSERT_TRUE(openAndLoad(writeAudioTake({.microphone = false, .systemAudio = false})));
    showInspector();
    ASSERT_TRUE(inspector->noTracksLabel());
    EXPECT_EQ(inspector->noTracksLabel()->text(), QStringLiteral("This recording has no audio tracks."));
    EXPECT_TRUE(inspector->trackGroups().empty());
    EXPECT_FALSE(inspector->meters());
    EXPECT_FALSE(inspector->rangeGroup());
    EXPECT_TRUE(inspector->pauseGroup()->isVisible());
}

// --- Track groups ---

TEST_F(AudioInspectorFixture, SubtitleSoloAndResetFollowTheModel) {
    openAudio({});
    AudioTrackGroup& mic = group(kInspectorMic);
    AudioTrackGroup& system = group(kInspectorSystem);
    EXPECT_EQ(mic.subtitleLabel()->text(), QString());
    EXPECT_FALSE(mic.resetButton()->isEnabled());

    // The model holds one optional solo track. Clicking another box moves the solo, and clicking
    // the soloed box clears it.
    QTest::mouseClick(mic.soloBox(), Qt::LeftButton);
    EXPECT_EQ(model->soloTrack(), kInspectorMic);
    EXPECT_TRUE(mic.soloBox()->isChecked());
    EXPECT_EQ(mic.subtitleLabel()->text(), QStringLiteral("solo"));
    EXPECT_TRUE(mic.resetButton()->isEnabled()) << "only soloed";
    EXPECT_FALSE(system.resetButton()->isEnabled()) << "the other track's solo does not count";

    QTest::mouseClick(system.soloBox(), Qt::LeftButton);
    EXPECT_EQ(model->soloTrack(), kInspectorSystem) << "the solo moves";
    EXPECT_FALSE(mic.soloBox()->isChecked());
    EXPECT_TRUE(system.soloBox()->isChecked());
    QTest::mouseClick(system.soloBox(), Qt::LeftButton);
    EXPECT_EQ(model->soloTrack(), std::nullopt) << "a click on the soloed track clears it";
    EXPECT_FALSE(system.soloBox()->isChecked());

    QTest::mouseClick(mic.soloBox(), Qt::LeftButton);
    QTest::mouseClick(mic.muteBox(), Qt::LeftButton);
    EXPECT_TRUE(edit(kInspectorMic).muted);
    // Muted, soloed and with three keyframes, the mic subtitle joins all three with middle dots.
    setKeyframes(kInspectorMic, {{0.5, -6}, {1, 0}, {1.5, -3}});
    EXPECT_EQ(mic.subtitleLabel()->text(), QStringLiteral("solo · muted · 3 keyframes"));
    EXPECT_TRUE(mic.automationRow()->isVisible());
    EXPECT_EQ(mic.automationNote()->text(), QStringLiteral("Volume automation: 3 keyframes on the timeline."));
    setKeyframes(kInspectorSystem, {{1, -6}});
    EXPECT_EQ(system.subtitleLabel()->text(), QStringLiteral("1 keyframes"));

    QTest::mouseClick(system.clearKeyframesButton(), Qt::LeftButton);
    EXPECT_TRUE(edit(kInspectorSystem).keyframes.empty());
    EXPECT_FALSE(system.automationRow()->isVisible());

    // Reset restores a default AudioTrackEdit and also clears the model's solo, which was on the
    // mic.
    QTest::mouseClick(mic.resetButton(), Qt::LeftButton);
    EXPECT_EQ(edit(kInspectorMic), AudioTrackEdit());
    EXPECT_EQ(model->soloTrack(), std::nullopt);
    EXPECT_EQ(mic.subtitleLabel()->text(), QString());
    EXPECT_FALSE(mic.resetButton()->isEnabled());
}

TEST_F(AudioInspectorFixture, VolumeSliderBottomStoresSilenceAndHidesAQuietGain) {
    openAudio({});
    LabeledSlider* volume = group(kInspectorSystem).volume();
    EXPECT_EQ(volume->valueLabel()->text(), QStringLiteral("0 dB"));
    volume->slider()->setFocus();
    // One key step moves 0.5 dB.
    QTest::keyClick(volume->slider(), Qt::Key_Down);
    EXPECT_EQ(edit(kInspectorSystem).gainDB, -0.5);
    // Home sends the slider to its minimum, which stores silence as -72 rather than -40.
    QTest::keyClick(volume->slider(), Qt::Key_Home);
    EXPECT_EQ(edit(kInspectorSystem).gainDB, -72) << "the bottom stores silence";
    EXPECT_EQ(volume->valueLabel()->text(), QStringLiteral("\u2212\u221E"));
    EXPECT_EQ(volume->slider()->value(), volume->slider()->minimum());

    // A gain below the floor, set through the model, shows at the floor without being rewritten.
    // One step up from the floor position of -40 writes -39.5.
    model->setTrackGain(kInspectorSystem, -50);
    EXPECT_EQ(volume->slider()->value(), volume->slider()->minimum());
    EXPECT_EQ(volume->valueLabel()->text(), QStringLiteral("\u2212\u221E"));
    EXPECT_EQ(edit(kInspectorSystem).gainDB, -50) << "showing it writes nothing";
    QTest::keyClick(volume->slider(), Qt::Key_Up);
    EXPECT_EQ(edit(kInspectorSystem).gainDB, -39.5);
    EXPECT_EQ(volume->valueLabel()->text(), QStringLiteral("\u221239.5 dB"));
}

// --- Leveling and clipping ---

TEST_F(AudioInspectorFixture, LevelingRowAndNoteFollowTheMeasurement) {
    openAudio({});
    AudioTrackGroup& mic = group(kInspectorMic);
    const QString explanation = QStringLiteral(
        "Brings your narration to a consistent spoken level with one gain change — no compression, nothing "
        "rewritten.");
    EXPECT_EQ(mic.levelButton()->text(), QStringLiteral("Level Voice"));
    EXPECT_TRUE(mic.levelButton()->isEnabled());
    EXPECT_FALSE(mic.levelingSwitch()->isVisible());
    EXPECT_EQ(mic.levelingNote()->text(), explanation);

    // Level Voice measures the microphone, and the tone counts as speech, so leveling turns on.
    // The button then reads Re-measure, and the switch and reset appear.
    QTest::mouseClick(mic.levelButton(), Qt::LeftButton);
    const VoiceLevelingSettings measured = model->project().edit.audio.voiceLeveling;
    ASSERT_TRUE(measured.enabled) << "the tone is measured as speech";
    EXPECT_EQ(mic.levelButton()->text(), QStringLiteral("Re-measure"));
    EXPECT_TRUE(mic.levelingSwitch()->isVisible());
    EXPECT_TRUE(mic.levelingResetButton()->isVisible());
    EXPECT_EQ(mic.levelingNote()->text(), voiceLevelingNote(measured));

    // Sets a known measurement so the note can be compared word for word.
    model->modifyProject([](RecordingProject& p) {
        p.edit.audio.voiceLeveling.measuredSpeechDB = -23.4;
        p.edit.audio.voiceLeveling.gainDB = 5;
    });
    const QString text = QStringLiteral("Speech measured at -23.4 dBFS → +5.0 dB applied, peaks kept under \u22121 dB.");
    EXPECT_EQ(mic.levelingNote()->text(), text);
    // The switch turns leveling off but keeps the note; the button goes back to Level Voice.
    QTest::mouseClick(mic.levelingSwitch(), Qt::LeftButton);
    EXPECT_FALSE(model->project().edit.audio.voiceLeveling.enabled);
    EXPECT_EQ(mic.levelingNote()->text(), text) << "switching off keeps the measurement";
    EXPECT_EQ(mic.levelButton()->text(), QStringLiteral("Level Voice"));

    model->modifyProject([](RecordingProject& p) { p.edit.audio.voiceLeveling.enabled = true; });
    // The reset brings back the generic explanation, so it drops the measurement too.
    QTest::mouseClick(mic.levelingResetButton(), Qt::LeftButton);
    EXPECT_EQ(mic.levelingNote()->text(), explanation);
}

TEST_F(AudioInspectorFixture, TheTabFollowsTheBuiltComposition) {
    // open() alone builds nothing, so the tab shows the no-tracks hint. After load() it rebuilds
    // with two groups and three meter rows, one per track plus master.
    open(writeAudioTake({}));
    showInspector();
    ASSERT_TRUE(inspector->noTracksLabel()) << "nothing built yet";
    QCoro::waitFor(model->load());
    ASSERT_TRUE(model->isReady());
    EXPECT_FALSE(inspector->noTracksLabel());
    ASSERT_EQ(inspector->trackGroups().size(), 2u);
    EXPECT_EQ(inspector->meters()->rows().size(), 3u);
}

// A microphone waveform with clipped stretches at 0.3–1.0 s and 65.4–66.0 s.
class ClippingNotesFixture : public AudioInspectorFixture {};

TEST_F(ClippingNotesFixture, EachClippedStretchJumpsHalfASecondBeforeIt) {
    // A 2 s take, but a hand-written waveform cache of 7000 bins stands in for its microphone
    // analysis. Bins 30–99 and 6540–6599 map to 0.3–1.0 s and 65.4–66.0 s, i.e. 100 bins per
    // second.
    RecordingProject project = writeAudioTake({.seconds = 2});
    AudioWaveform waveform;
    waveform.peaks.assign(7000, 0.2f);
    waveform.rms.assign(7000, 0.05f);
    for (int i = 30; i < 100; ++i)
        waveform.peaks[size_t(i)] = 1.0f;
    for (int i = 6540; i < 6600; ++i)
        waveform.peaks[size_t(i)] = 1.0f;
    const QString path = QDir(folder).filePath(*project.media.microphone);
    // The cache is written under the existing media file's stamp, so it must come after the take
    // exists and before loading.
    const auto stamp = AudioWaveform::fileStamp(path);
    ASSERT_TRUE(stamp);
    ASSERT_TRUE(AudioWaveform::writeCache(AudioWaveform::cacheURL(*project.media.microphone, folder), *stamp,
                                          waveform));
    ASSERT_TRUE(openAndLoad(project));
    ASSERT_TRUE(eventually([&] { return model->audioIssues().size() >= 2; }));
    showInspector();
    const QList<QPushButton*> notes = group(kInspectorMic).clippingButtons();
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[1]->text(), QStringLiteral("Mic clipped around 1:05"));
    EXPECT_EQ(notes[1]->toolTip(),
              QStringLiteral("The recorded microphone is clipped here (1:05.4 – 1:06.0). Click to jump there."));
    EXPECT_TRUE(notes[1]->isFlat());
    EXPECT_TRUE(group(kInspectorSystem).clippingButtons().isEmpty());

    // Seeking to 1.5 s first makes the jump back to 0 visible.
    QCoro::waitFor(model->seek(1.5));
    QTest::mouseClick(notes[0], Qt::LeftButton);
    EXPECT_EQ(model->currentTime(), 0) << "0.3 s − 0.5 s stops at 0";
}

// --- Ducking ---

TEST_F(AudioInspectorFixture, SystemAudioAloneCannotDuck) {
    // With no microphone, ducking has nothing to follow, so its box is disabled and only the
    // explanation shows. The meters list system audio and master.
    openAudio({.microphone = false});
    ASSERT_EQ(inspector->trackGroups().size(), 1u);
    AudioTrackGroup& system = group(kInspectorSystem);
    EXPECT_EQ(system.titleLabel()->text(), QStringLiteral("System Audio"));
    EXPECT_FALSE(system.duckingBox()->isEnabled());
    EXPECT_FALSE(system.duckingControls()->isVisible());
    EXPECT_EQ(system.duckingNoteLabel()->text(),
              QStringLiteral("Automatically lowers music or app sound whenever you speak. Nothing is applied until "
                             "you turn it on."));
    EXPECT_EQ(inspector->meters()->rows(), (std::vector<MeterRow>{MeterRow::systemAudio, MeterRow::master}));
}

TEST_F(AudioInspectorFixture, DuckingWaitsForTheMicrophoneWaveform) {
    open(writeAudioTake({}));
    // The hold on the waveform pool is made when the composition is built, so no waveform appears
    // until release(). That lets the waiting state be checked.
    std::unique_ptr<HeldPool> held;
    // The waveform loads start right after the composition is built.
    QObject::connect(model.get(), &EditorModel::builtChanged, model.get(), [&] {
        // Only the first builtChanged creates the hold.
        if (!held)
            held = std::make_unique<HeldPool>(workPool(WorkPool::waveform));
    });
    QCoro::waitFor(model->load());
    ASSERT_TRUE(model->isReady());
    ASSERT_TRUE(held);
    showInspector();
    AudioTrackGroup& system = group(kInspectorSystem);
    EXPECT_TRUE(model->waveforms().empty());
    EXPECT_EQ(system.duckingNoteLabel()->text(), QStringLiteral("Analyzing the microphone…"));
    EXPECT_FALSE(system.duckingBox()->isEnabled());
    // The level button waits for the microphone waveform as well.
    EXPECT_FALSE(group(kInspectorMic).levelButton()->isEnabled());

    held->release();
    ASSERT_TRUE(eventually([&] { return model->waveforms().size() == 2; }));
    EXPECT_TRUE(system.duckingBox()->isEnabled());
    EXPECT_TRUE(group(kInspectorMic).levelButton()->isEnabled());
    EXPECT_EQ(system.duckingNoteLabel()->text(), duckingNote(false, model->mixPlan(), false));
    // Lets the released waveform work finish before the fixture tears down.
    waitForWorkPools();
}

TEST_F(AudioInspectorFixture, DuckingSectionsPreviewAndConversion) {
    // Two silences in a 6 s microphone tone leave three bursts, so the plan should find three
    // speech sections.
    openAudio({.seconds = 6, .microphoneSilences = {{1.5, 2.5}, {3.5, 4.5}}});
    AudioTrackGroup& system = group(kInspectorSystem);
    QTest::mouseClick(system.duckingBox(), Qt::LeftButton);
    EXPECT_TRUE(model->project().edit.audio.ducking.enabled);
    EXPECT_TRUE(system.duckingControls()->isVisible());
    settleMix();
    ASSERT_TRUE(model->mixPlan());
    const std::vector<TimeRange> sections = model->mixPlan()->speechRegions;
    ASSERT_EQ(sections.size(), 3u) << "three tone bursts";
    EXPECT_EQ(system.duckingNoteLabel()->text(),
              QStringLiteral("3 spoken sections found. The duck leads each one slightly and recovers smoothly after."));
    EXPECT_TRUE(system.duckButtonRow()->isEnabled());
    // The amount control starts on -12 dB.
    EXPECT_EQ(system.duckAmount()->selection(), QVariant(-12.0));

    // Choices write the settings.
    QTest::mouseClick(system.duckAmount()->segments()[3], Qt::LeftButton);
    EXPECT_EQ(model->project().edit.audio.ducking.amountDB, -18);
    QTest::mouseClick(system.duckAttack()->segments()[0], Qt::LeftButton);
    EXPECT_EQ(model->project().edit.audio.ducking.attack, DuckAttack::fast);
    QTest::mouseClick(system.duckRelease()->segments()[2], Qt::LeftButton);
    EXPECT_EQ(model->project().edit.audio.ducking.release, DuckRelease::slow);
    EXPECT_EQ(system.duckRelease()->segments()[2]->title(), QStringLiteral("Slow"));
    EXPECT_EQ(system.duckAmount()->segments()[0]->title(), QStringLiteral("\u22126 dB"));
    // An amount with no matching segment leaves the control with no selection.
    model->modifyProject([](RecordingProject& p) { p.edit.audio.ducking.amountDB = -10; });
    EXPECT_FALSE(system.duckAmount()->selection().isValid()) << "no segment for another amount";

    // Preview after the last section wraps to the first.
    QCoro::waitFor(model->seek(5.95));
    QTest::mouseClick(system.duckPreviewButton(), Qt::LeftButton);
    ASSERT_TRUE(model->previewStopAt());
    EXPECT_NEAR(*model->previewStopAt(), std::min(sections[0].lower + 6, sections[0].upper) + 1.2, 1e-9);

    settleMix();
    const AudioEnvelope duck = model->mixPlan()->duckingEnvelope;
    ASSERT_FALSE(duck.isEmpty());
    // Convert writes the planned duck as system-audio keyframes equal to the clamped envelope and
    // turns ducking off. So the ducking controls hide and the automation row appears.
    QTest::mouseClick(system.duckConvertButton(), Qt::LeftButton);
    EXPECT_FALSE(model->project().edit.audio.ducking.enabled);
    EXPECT_EQ(AudioEnvelope::fromKeyframes(edit(kInspectorSystem).keyframes), duck.clamped());
    EXPECT_FALSE(system.duckingControls()->isVisible());
    EXPECT_TRUE(system.automationRow()->isVisible());
}

TEST_F(AudioInspectorFixture, DuckingWithoutSpeechDisablesItsButtons) {
    // The microphone is silent for all 3 s, and ducking is already on through the change hook.
    openAudio({.seconds = 3,
               .microphoneSilences = {{0, 3}},
               .change = [](RecordingProject& p) { p.edit.audio.ducking.enabled = true; }});
    AudioTrackGroup& system = group(kInspectorSystem);
    ASSERT_TRUE(model->mixPlan()->speechRegions.empty());
    EXPECT_EQ(system.duckingNoteLabel()->text(), QStringLiteral("No speech found on the microphone yet."));
    EXPECT_FALSE(system.duckButtonRow()->isEnabled());
    const std::optional<double> stop = model->previewStopAt();
    // A button inside the disabled row is disabled as well, so click() does nothing and the
    // preview stop stays unchanged.
    system.duckPreviewButton()->click();
    EXPECT_EQ(model->previewStopAt(), stop) << "nothing to preview";
    QTest::mouseClick(system.duckRemoveButton(), Qt::LeftButton);
    EXPECT_TRUE(model->project().edit.audio.ducking.enabled) << "a disabled row does nothing";
    // Enabling the row by hand shows remove itself works: ducking turns off and the amount stays
    // at -12.
    system.duckButtonRow()->setEnabled(true);
    QTest::mouseClick(system.duckRemoveButton(), Qt::LeftButton);
    EXPECT_FALSE(model->project().edit.audio.ducking.enabled);
    EXPECT_EQ(model->project().edit.audio.ducking.amountDB, -12);
}

// --- Pause detection ---

TEST_F(AudioInspectorFixture, PauseDetectionTextsIgnoreTheLocale) {
    // QLocale::setDefault is process-wide, so the prior default is kept and restored after the
    // loop.
    const QLocale previous;
    for (const QLocale& locale : {QLocale(QLocale::English), QLocale(QLocale::German)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        open(memoryProject(30));
        model->modifyProject([](RecordingProject& p) {
            p.edit.pauseDetection.sensitivity = 0.55;
            p.edit.pauseDetection.minimumSilenceDuration = 1.5;
            p.edit.pauseDetection.speechPadding = 0.3;
        });
        showInspector();
        inspector->pauseGroup()->setExpanded(true);
        // In both locales the texts use a decimal point and the same forms.
        EXPECT_EQ(inspector->sensitivitySlider()->valueLabel()->text(), QStringLiteral("55%"));
        EXPECT_EQ(inspector->minimumSilenceSlider()->valueLabel()->text(), QStringLiteral("1.5 s"));
        EXPECT_EQ(inspector->speechPaddingSlider()->valueLabel()->text(), QStringLiteral("0.30 s"));
        // The inspector goes before the model it was built on, so the next open starts fresh.
        inspector.reset();
        model.reset();
    }
    QLocale::setDefault(previous);
}

TEST_F(AudioInspectorFixture, PauseDetectionControlsOnlyStoreTheSettings) {
    open(memoryProject(30));
    showInspector();
    inspector->pauseGroup()->setExpanded(true);
    // Detection starts enabled, so one click turns it off.
    QTest::mouseClick(inspector->pauseEnabledBox(), Qt::LeftButton);
    EXPECT_FALSE(model->project().edit.pauseDetection.enabled);
    inspector->sensitivitySlider()->slider()->setFocus();
    QTest::keyClick(inspector->sensitivitySlider()->slider(), Qt::Key_Right);
    EXPECT_NEAR(model->project().edit.pauseDetection.sensitivity, 0.55, 1e-9);
    // Changing settings only stores them; no analysis task starts.
    EXPECT_FALSE(model->analysisTask()) << "no analysis started";
}

TEST_F(AudioInspectorFixture, ReanalyzeIsDisabledWhileAnalysing) {
    openAudio({});
    // The analysis that follows the load ends first.
    ASSERT_TRUE(eventually([&] { return model->analysisTask() && !model->isAnalyzing(); }));
    EXPECT_TRUE(inspector->reanalyzeButton()->isEnabled());
    // The inspector connected to isAnalyzingChanged before this lambda, and Qt calls slots in
    // connection order. So each pair shows the button as already updated for that change.
    std::vector<std::pair<bool, bool>> seen;  // (analysing, button enabled)
    QObject::connect(model.get(), &EditorModel::isAnalyzingChanged, model.get(),
                     [&] { seen.emplace_back(model->isAnalyzing(), inspector->reanalyzeButton()->isEnabled()); });
    inspector->pauseGroup()->setExpanded(true);
    QTest::mouseClick(inspector->reanalyzeButton(), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return !seen.empty() && !model->isAnalyzing(); }));
    // The first change must disable the button and the last must enable it again.
    EXPECT_EQ(seen.front(), std::make_pair(true, false));
    EXPECT_EQ(seen.back(), std::make_pair(false, true));
}

// --- Range ---

class RangeGroupFixture : public AudioInspectorFixture {
protected:
    // Each range test opens a 14 s take with both tracks.
    void SetUp() override { openAudio({.seconds = 14}); }
    RangeGroup& range() const { return *inspector->rangeGroup(); }

    // Finds a menu entry by its text; records a failure and returns null when none matches.
    QAction* action(QMenu* menu, const QString& text) const {
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        ADD_FAILURE() << "no entry " << text.toStdString();
        return nullptr;
    }
};

TEST_F(RangeGroupFixture, TextsFollowTheSelection) {
    EXPECT_EQ(range().note()->text(),
              QStringLiteral("Shift-drag the timeline, or press I and O at the playhead, to pick a range to adjust."));
    EXPECT_EQ(range().fadeHeading()->text(), QStringLiteral("Fades at the trimmed start and end"));
    EXPECT_FALSE(range().clearButton()->isVisible());
    EXPECT_FALSE(range().applyButton(kInspectorMic)->isVisible());
    EXPECT_EQ(range().subtitleLabel()->text(), QString());

    // The start and end buttons take the playhead, so seeking first sets the range to 10.0–13.2.
    QCoro::waitFor(model->seek(10.0));
    QTest::mouseClick(range().startButton(), Qt::LeftButton);
    QCoro::waitFor(model->seek(13.2));
    QTest::mouseClick(range().endButton(), Qt::LeftButton);
    ASSERT_TRUE(model->selectedRange());
    EXPECT_EQ(range().subtitleLabel()->text(), QStringLiteral("0:10.0 – 0:13.2"));
    EXPECT_EQ(range().note()->text(),
              QStringLiteral("Adjust the selected 3.2 s. Rendivo creates the boundary keyframes for you."));
    EXPECT_EQ(range().fadeHeading()->text(), QStringLiteral("Fades inside the selected range"));
    EXPECT_TRUE(range().clearButton()->isVisible());
    EXPECT_EQ(range().rangeGainLabel(kInspectorMic)->text(), QStringLiteral("\u22123.0 dB"));

    QTest::mouseClick(range().clearButton(), Qt::LeftButton);
    EXPECT_EQ(model->selectedRange(), std::nullopt);
    EXPECT_EQ(range().subtitleLabel()->text(), QString());
    EXPECT_FALSE(range().clearButton()->isVisible());
}

TEST_F(RangeGroupFixture, ApplyWritesTheRangeWithItsBoundaries) {
    // Stepping the system range gain six times by 1 dB moves it from -12 to -6.
    setKeyframes(kInspectorSystem, {{11, -20}, {20, -20}});
    model->setSelectedRange(TimeRange{10.0, 13.2});
    for (int i = 0; i < 6; ++i)
        range().stepRangeGain(kInspectorSystem, 1);
    EXPECT_EQ(range().rangeGainLabel(kInspectorSystem)->text(), QStringLiteral("\u22126.0 dB"));
    // Only the 11 s keyframe is left before applying. Applying removes that point inside the range
    // and writes the range gain at both edges. It adds boundaries 0.05 s outside at the old gain:
    // 9.95 and 13.25 s at -20.
    setKeyframes(kInspectorSystem, {{11, -20}});
    QTest::mouseClick(range().applyButton(kInspectorSystem), Qt::LeftButton);
    const auto points = pointsOf(edit(kInspectorSystem));
    ASSERT_EQ(points.size(), 4u);
    const std::pair<double, double> expected[] = {{9.95, -20}, {10.0, -6}, {13.2, -6}, {13.25, -20}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(points[i].first, expected[i].first, 1e-9) << i;
        EXPECT_NEAR(points[i].second, expected[i].second, 1e-9) << i;
    }
    EXPECT_EQ(range().rangeGain(kInspectorSystem), -6) << "the chosen gain stays";
    EXPECT_TRUE(edit(kInspectorMic).keyframes.empty());

    struct Case {
        double start;
        size_t points;
        double first;
    };
    // Starting at 0.02 s, the outer boundary would fall at -0.03 and is held at 0, giving four
    // points. Starting at exactly 0 leaves no room before the range, so there are three points and
    // the first already holds the mic range gain of -3.
    for (const Case& c : {Case{0.02, 4, 0.0}, Case{0.0, 3, 0.0}}) {
        model->clearKeyframes(kInspectorMic);
        model->setSelectedRange(TimeRange{c.start, 2});
        QTest::mouseClick(range().applyButton(kInspectorMic), Qt::LeftButton);
        const auto mic = pointsOf(edit(kInspectorMic));
        ASSERT_EQ(mic.size(), c.points) << c.start;
        EXPECT_EQ(mic.front().first, c.first) << c.start;
        EXPECT_EQ(mic[c.points == 4 ? 1 : 0].second, -3) << c.start;
    }
}

TEST_F(RangeGroupFixture, FadesAtTheTrimAndTheCustomLength) {
    setKeyframes(kInspectorMic, {{0.5, -10}, {3, -4}});
    QMenu* fadeIn = range().fadeInMenu(kInspectorMic);
    ASSERT_TRUE(fadeIn);
    QStringList entries;
    for (QAction* a : fadeIn->actions())
        entries << (a->isSeparator() ? QStringLiteral("|") : a->text());
    // Four presets, a separator, then the custom entry named from the field's current 1.5 s.
    EXPECT_EQ(entries, (QStringList{"0.25 s", "0.5 s", "1 s", "2 s", "|", "Custom (1.5 s)"}));

    const double oldGainAtOne = AudioEnvelope::fromKeyframes(edit(kInspectorMic).keyframes).gainAt(1.0);
    // A 1 s fade-in from the trim start writes -72 at 0 and the envelope's old gain at 1 s. It
    // removes the 0.5 s keyframe inside the fade and keeps the 3 s one.
    action(fadeIn, QStringLiteral("1 s"))->trigger();
    auto points = pointsOf(edit(kInspectorMic));
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0], std::make_pair(0.0, -72.0));
    EXPECT_NEAR(points[1].first, 1.0, 1e-9);
    EXPECT_NEAR(points[1].second, oldGainAtOne, 1e-9);
    EXPECT_EQ(points[2], std::make_pair(3.0, -4.0));

    struct Case {
        const char* typed;
        const char* entry;
        double applied;
    };
    // Typing 0 labels the entry "0 s" but applies the 0.05 s minimum. Each fade-out writes two
    // points, the second at -72, spaced by the applied length.
    for (const Case& c : {Case{"2", "Custom (2 s)", 2}, Case{"1.25", "Custom (1.25 s)", 1.25},
                          Case{"0", "Custom (0 s)", 0.05}}) {
        range().customFadeField()->clear();
        QTest::keyClicks(range().customFadeField(), QString::fromUtf8(c.typed));
        // The menu is fetched after typing, so its last entry reflects the field's new text.
        QMenu* fadeOut = range().fadeOutMenu(kInspectorSystem);
        EXPECT_EQ(fadeOut->actions().last()->text(), QString::fromUtf8(c.entry));
        model->clearKeyframes(kInspectorSystem);
        fadeOut->actions().last()->trigger();
        const auto out = pointsOf(edit(kInspectorSystem));
        ASSERT_EQ(out.size(), 2u) << c.typed;
        EXPECT_NEAR(out[1].first - out[0].first, c.applied, 1e-9) << c.typed;
        EXPECT_EQ(out[1].second, -72) << c.typed;
    }
}

TEST_F(RangeGroupFixture, CustomFadeFieldUsesTheUsersLocale) {
    // The inspector is rebuilt under the German default, so the field shows 1.5 with a comma. The
    // parsed value and menu label still use a decimal point.
    inspector.reset();
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German));
    showInspector();
    EXPECT_EQ(range().customFadeField()->text(), QStringLiteral("1,5"));
    range().customFadeField()->clear();
    QTest::keyClicks(range().customFadeField(), QStringLiteral("0,75"));
    EXPECT_EQ(range().customFade(), 0.75);
    EXPECT_EQ(range().fadeInMenu(kInspectorMic)->actions().last()->text(), QStringLiteral("Custom (0.75 s)"));
    QLocale::setDefault(previous);
}

// --- Master ---

TEST_F(AudioInspectorFixture, MasterFollowsThePlanAndWritesItsFields) {
    // The group mirrors masterStatus for the loaded plan, and its icon shows only when the status
    // is a warning.
    openAudio({.microphoneLevelDb = -1});
    MasterGroup& master = *inspector->masterGroup();
    const std::optional<MasterStatus> expected = masterStatus(model->mixPlan());
    ASSERT_TRUE(expected);
    EXPECT_TRUE(master.statusRow()->isVisible());
    EXPECT_EQ(master.statusText()->text(), expected->text);
    EXPECT_EQ(master.statusIcon()->isVisible(), expected->warning);

    // Loud enough together to need the trim: shown in orange with the shield.
    model->setTrackGain(kInspectorMic, 12);
    settleMix();
    ASSERT_LT(model->mixPlan()->safetyTrimDB, 0);
    EXPECT_TRUE(master.statusIcon()->isVisible());
    EXPECT_EQ(master.statusText()->text(), masterStatus(model->mixPlan())->text);
    EXPECT_EQ(master.statusText()->palette().color(QPalette::WindowText), RendivoPalette::warning(&master));

    master.masterGain()->slider()->setFocus();
    // One left-arrow step lowers the master gain by 0.5 dB.
    QTest::keyClick(master.masterGain()->slider(), Qt::Key_Left);
    EXPECT_EQ(model->project().edit.audio.masterGainDB, -0.5);
    EXPECT_EQ(master.masterGain()->valueLabel()->text(), QStringLiteral("\u22120.5 dB"));

    // The automation box follows the model both ways, and the original setting is restored at the
    // end.
    const bool shown = model->showAudioAutomation();
    EXPECT_EQ(master.automationBox()->isChecked(), shown);
    QTest::mouseClick(master.automationBox(), Qt::LeftButton);
    EXPECT_EQ(model->showAudioAutomation(), !shown);
    model->setShowAudioAutomation(shown);
    EXPECT_EQ(master.automationBox()->isChecked(), shown);
}

// --- Meters ---

TEST_F(AudioInspectorFixture, MetersWithoutAPlanReadSilence) {
    // A project without audio has only the master row. It reads as silence with no clipping.
    open(memoryProject(30));
    AudioMetersView meters(*model);
    EXPECT_EQ(meters.rows(), std::vector<MeterRow>{MeterRow::master});
    EXPECT_EQ(meters.row(MeterRow::master)->value->text(), QStringLiteral("\u2212\u221E"));
    EXPECT_EQ(meters.row(MeterRow::master)->dot->toolTip(), QStringLiteral("No clipping"));
}

TEST_F(AudioInspectorFixture, MetersHoldPeaksOnTheModelsClockAndShowMute) {
    openAudio({});
    AudioMetersView& meters = *inspector->meters();
    EXPECT_EQ(meters.rows(), (std::vector<MeterRow>{MeterRow::microphone, MeterRow::systemAudio, MeterRow::master}));
    QCoro::waitFor(model->seek(1.0));
    const AudioMetersView::Row* mic = meters.row(MeterRow::microphone);
    ASSERT_TRUE(mic);
    const double peak = model->meterLevels(1.0).microphone->peakDB;
    // The hold starts at the current peak, and the row text is that peak formatted by
    // formatGainDB.
    EXPECT_EQ(meters.peakHold().held(MeterRow::microphone), peak);
    EXPECT_EQ(mic->value->text(), formatGainDB(0, peak));
    ASSERT_TRUE(mic->bar->geometry().tickX);

    // A quieter moment within 1.2 s keeps the tick; after 1.2 s it follows.
    model->setTrackGain(kInspectorMic, -20);
    settleMix();
    QCoro::waitFor(model->seek(1.5));
    EXPECT_EQ(meters.peakHold().held(MeterRow::microphone), peak);
    // Within 1.2 s the tick stays where the held peak puts it, not at the new reading.
    EXPECT_NEAR(*mic->bar->geometry().tickX, meterBarGeometry(mic->reading, peak, mic->bar->width()).tickX.value(), 1e-9);
    // Moving the clock alone changes nothing, because the hold is only checked when a seek brings
    // new readings.
    advanceMs(1200);
    EXPECT_EQ(meters.peakHold().held(MeterRow::microphone), peak) << "a still playhead changes nothing";
    // A seek past the hold time drops the hold to the current peak.
    QCoro::waitFor(model->seek(1.6));
    EXPECT_NEAR(*meters.peakHold().held(MeterRow::microphone), model->meterLevels(1.6).microphone->peakDB, 1e-9);

    // Once muted, the row shows "muted", with no tick and a zero-width bar.
    model->setTrackMuted(kInspectorMic, true);
    settleMix();
    EXPECT_EQ(mic->value->text(), QStringLiteral("muted"));
    EXPECT_FALSE(mic->bar->geometry().tickX);
    EXPECT_EQ(mic->bar->geometry().rmsWidth, 0);
}

}  // namespace
}  // namespace rendivo::test
