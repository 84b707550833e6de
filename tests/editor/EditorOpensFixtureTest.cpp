/*
 * Opens a take on disk in an EditorModel backed by the real CompositionPlayer with FFmpeg
 * decoding, and follows it from load through the first frame, playback and close. Frames reach a
 * sink that records their numbers into a SeenFrames held by shared_ptr, so the counts can still be
 * read after the editor and its player are gone. A QPointer shows whether the editor itself was
 * destroyed.
 */
#include "EditorFixture.h"

#include "platform/FfmpegAudioFileReader.h"
#include "platform/FfmpegVideoTrackDecoder.h"
#include "render/CompositionPlayer.h"

#include <QPointer>

namespace rendivo::test {
namespace {

// What reached the real player's frame sink; shared so that it outlives the player.
struct SeenFrames {
    std::vector<int> numbers;
};

using EditorOpensFixture = EditorFixture;

TEST_F(EditorOpensFixture, BecomesReadyShowsTheTrimStartPlaysAndCloses) {
    TakeLayout layout;
    layout.duration = 2;
    layout.microphone = ToneLayout{};
    RecordingProject project = writeTake(layout);
    // Trimming to 0.5 s makes frame 15 the first one shown, since 0.5 × 30 fps = 15.
    project.edit.trimStart = 0.5;

    ProjectStore projects(dir.filePath("Projects"));
    CompositionPlayer::Dependencies deps;
    // No sound output: the player's clock is then the monotonic clock.
    deps.audioOutput = nullptr;
    deps.audioReader = std::make_shared<FfmpegAudioFileReader>();
    deps.decoders = FfmpegVideoTrackDecoder::factory();
    auto real = std::make_unique<CompositionPlayer>(std::move(deps));
    auto seen = std::make_shared<SeenFrames>();
    real->setFrameSink([seen](const QImage& frame, double) { seen->numbers.push_back(frameNumberOf(frame)); });
    // The pointer is taken before the player moves into services, and it is used only while the
    // editor still owns the player.
    MediaPlayer* shown = real.get();

    EditorServices services;
    services.player = std::move(real);
    services.exporter = std::make_shared<ExportService>();
    services.settings = settings.get();
    services.timeSource = &time;
    auto editor = std::make_unique<EditorModel>(ProjectStore::Entry{project, ProjectPackage(folder)}, projects,
                                                std::move(services));
    QPointer<EditorModel> watched(editor.get());

    // Blocks until the load finishes; if the editor is not ready, the assertion prints the load
    // error.
    QCoro::waitFor(editor->load());
    ASSERT_TRUE(editor->isReady()) << (editor->loadError() ? editor->loadError()->errorDescription().toStdString()
                                                            : std::string("no error"));
    ASSERT_FALSE(seen->numbers.empty());
    EXPECT_EQ(seen->numbers.back(), 15) << "the frame at 0.5 s of a 30 fps take";
    EXPECT_DOUBLE_EQ(editor->currentTime(), 0.5);

    editor->play();
    ASSERT_TRUE(editor->isPlaying());
    // Playback must carry the clock past 0.8 s, which is 0.3 s beyond the trim start.
    ASSERT_TRUE(eventually([&] { return editor->currentTime() >= 0.8; }));
    EXPECT_TRUE(shown->isPlaying());

    editor->close();
    EXPECT_FALSE(editor->isPlaying());
    const double closedAt = editor->currentTime();
    const std::size_t framesAtClose = seen->numbers.size();
    // Resetting must destroy the editor and its player; the 200 ms wait gives any late frame time
    // to arrive.
    editor.reset();
    QTest::qWait(200);
    EXPECT_FALSE(watched);
    EXPECT_EQ(seen->numbers.size(), framesAtClose) << "no frame after the player went";
    EXPECT_GE(closedAt, 0.8);
}

}  // namespace
}  // namespace rendivo::test
