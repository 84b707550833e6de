#include "EditorFixture.h"

#include "platform/FakeAudioOutput.h"
#include "platform/FfmpegAudioFileReader.h"
#include "platform/FfmpegVideoTrackDecoder.h"
#include "render/CompositionPlayer.h"

#include <cmath>

namespace rendivo::test {
namespace {

// The editor on the real player, whose mixed sound goes into a recording
// output: a microphone tone and a silent system-audio track.
class PreviewMixOnRealPlayer : public EditorFixture {
protected:
    void openOnRealPlayer() {
        TakeLayout layout;
        layout.duration = 2;
        layout.frameRate = 10;
        layout.microphone = ToneLayout{};
        ToneLayout silent;
        silent.silences = {TimeRange{0, layout.duration}};
        layout.systemAudio = silent;
        const RecordingProject project = writeTake(layout);

        projects = std::make_unique<ProjectStore>(dir.filePath("Projects"));
        auto output = std::make_unique<FakeAudioOutput>();
        sound = output.get();
        CompositionPlayer::Dependencies deps;
        deps.audioOutput = std::move(output);
        deps.audioReader = std::make_shared<FfmpegAudioFileReader>();
        deps.decoders = FfmpegVideoTrackDecoder::factory();
        EditorServices services;
        services.player = std::make_unique<CompositionPlayer>(std::move(deps));
        services.exporter = std::make_shared<ExportService>();
        services.settings = settings.get();
        services.timeSource = &time;
        model = std::make_unique<EditorModel>(ProjectStore::Entry{project, ProjectPackage(folder)}, *projects,
                                              std::move(services));
        QCoro::waitFor(model->load());
        ASSERT_TRUE(model->isReady());
        // The loaded waveforms rebuild the mix; let that happen before the test edits.
        ASSERT_TRUE(eventually([&] { return model->waveforms().size() == 2; }));
    }

    // Plays until a tenth of a second of sound was mixed, pauses, and
    // returns the loudest sample of it.
    float loudestWhilePlaying() {
        // The player flushes the output on its own thread when it starts, so
        // what was written before is only gone once that flush has happened.
        const int flushes = sound->flushCount();
        model->play();
        EXPECT_TRUE(eventually([&] { return sound->flushCount() > flushes && sound->written().size() >= 4800 * 2; }));
        float loudest = 0;
        for (float v : sound->written())
            loudest = std::max(loudest, std::fabs(v));
        model->pause();
        return loudest;
    }

    ~PreviewMixOnRealPlayer() override {
        if (model)
            model->close();
        model.reset();
    }

    std::unique_ptr<ProjectStore> projects;
    FakeAudioOutput* sound = nullptr;
};

TEST_F(PreviewMixOnRealPlayer, MicrophoneAtTheFloorIsSilentAfterTheRebuild) {
    openOnRealPlayer();
    EXPECT_GT(loudestWhilePlaying(), 0.1f) << "the tone at −12 dBFS";

    model->setTrackGain(AudioTrack::microphone, -72);
    time.advance(49 * kMs);
    EXPECT_GT(loudestWhilePlaying(), 0.1f) << "the mix is not rebuilt yet";
    time.advance(1 * kMs);
    EXPECT_EQ(loudestWhilePlaying(), 0.0f);
}

TEST_F(PreviewMixOnRealPlayer, SoloOfTheSystemAudioSilencesTheMicrophoneAtOnce) {
    openOnRealPlayer();
    EXPECT_GT(loudestWhilePlaying(), 0.1f);
    model->setSoloTrack(AudioTrack::systemAudio);
    EXPECT_EQ(loudestWhilePlaying(), 0.0f);
    model->setSoloTrack(std::nullopt);
    EXPECT_GT(loudestWhilePlaying(), 0.1f);
}

}  // namespace
}  // namespace rendivo::test
