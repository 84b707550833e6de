// The built application on a private X server: the Chapters tab of a take
// with chapters, a script and a retake marker, its script group opened; then
// the Captions tab, whose "Generate Captions" runs the on-device speech
// model over the take's microphone, a human-read clip, until the tab lists
// the captions.
#include "EditorAppSupport.h"

#include "analysis/SpeechMovie.h"
#include "platform/PocketsphinxSpeechRecognizer.h"
#include "projectfixture/ProjectFixture.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace rendivo::test {
namespace {

// Places in the inspector of the default window with the default fonts.
// The Script and Retakes groups start collapsed, the Script group above.
constexpr QPoint kScriptGroupHeader{900, 290};
constexpr QPoint kRetakesGroupHeader{900, 332};
constexpr QPoint kGenerateCaptions{936, 173};
constexpr double kSpeechLead = 1.0;

QString speechClip() {
    return QDir(PocketsphinxSpeechRecognizer::packagedModelDirectory())
        .absoluteFilePath(QStringLiteral("../test/data/librivox/sense_and_sensibility_01_austen_64kb-0870.wav"));
}

TEST(ChaptersCaptionsAppTest, ShowsChaptersThenGeneratesCaptionsFromTheNarration) {
    RunningApp app;
    if (const QString why = app.open(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    if (!QFile::exists(speechClip()))
        GTEST_SKIP() << "no speech clip at " << speechClip().toStdString();
    app.presetSettings([](AppSettingsData& d) { d.hasCompletedOnboarding = true; });

    int rate = 0;
    std::vector<float> narration(std::size_t(kSpeechLead * 16000), 0.0f);
    const std::vector<float> clip = readMonoSamples(speechClip(), rate);
    ASSERT_EQ(rate, 16000);
    narration.insert(narration.end(), clip.begin(), clip.end());
    narration.resize(narration.size() + std::size_t(rate), 0.0f);
    const double duration = double(narration.size()) / rate;

    const QString folder = app.libraryPath() + QStringLiteral("/Projects/Narrated");
    TakeLayout layout;
    layout.size = QSize(640, 360);
    layout.duration = duration;
    layout.codec = VideoCodec::H264;
    layout.microphone = ToneLayout{};
    RecordingProject project = writeProject(folder, layout);
    writeAudioMovie(folder + QStringLiteral("/microphone.mov"), narration, rate);
    project.name = QStringLiteral("Narrated");
    project.chapters = {Chapter{QUuid::createUuid(), 0, QStringLiteral("Welcome")},
                        Chapter{QUuid::createUuid(), 4.5, QStringLiteral("The inheritance")}};
    TeleprompterScript script;
    script.text = QStringLiteral("Welcome to the reading.\n[CAMERA]\nAnd mister John Dashwood had then leisure "
                                 "to consider.\n[CHAPTER: The inheritance]\n[PAUSE]\n");
    project.teleprompter = script;
    RetakeMarker retake;
    retake.kind = RetakeMarker::Kind::retake;
    retake.time = 6;
    retake.sectionStart = 4.5;
    RetakeMarker mistake;
    mistake.kind = RetakeMarker::Kind::mistake;
    mistake.time = 2.5;
    mistake.sectionStart = 0;
    project.retakes = {mistake, retake};
    saveProject(folder, project);

    QProcess& run = app.launch();
    const xcb_window_t window = openFirstTake(app, run, project.name);
    ASSERT_NE(window, 0u);

    app.clickAt(window, QPoint(kChaptersTabX, kInspectorTabsY));
    RunningApp::settle(800);
    const QImage chapters = app.screenshot();
    const QSize windowSize = app.geometry(window).size();
    app.clickAt(window, kRetakesGroupHeader);
    RunningApp::settle(300);
    app.clickAt(window, kScriptGroupHeader);
    RunningApp::settle(800);
    EXPECT_NE(app.waitForChange(chapters), chapters) << "the script and retakes groups opened";
    EXPECT_FALSE(app.saveScreenshot(QStringLiteral("chapters-tab")).isEmpty());
    // The window keeps its size: the script editor's cue buttons wrap.
    EXPECT_EQ(app.geometry(window).size(), windowSize);

    app.clickAt(window, QPoint(kCaptionsTabX, kInspectorTabsY));
    RunningApp::settle(800);
    app.saveScreenshot(QStringLiteral("captions-tab-empty"));
    app.clickAt(window, kGenerateCaptions);
    RunningApp::settle(300);
    app.saveScreenshot(QStringLiteral("captions-tab-transcribing"));
    ASSERT_TRUE(app.waitForOutput(run, "Transcribed ", 180000))
        << app.output(run).toStdString();
    RunningApp::settle(1500);
    EXPECT_FALSE(app.saveScreenshot(QStringLiteral("captions-tab")).isEmpty());
    EXPECT_FALSE(app.output(run).contains("Transcription failed")) << app.output(run).toStdString();

    // The captions reach the project file with the narration's words.
    QJsonObject saved;
    ASSERT_TRUE(RunningApp::waitFor(
        [&] {
            QFile file(folder + QStringLiteral("/project.json"));
            if (!file.open(QIODevice::ReadOnly))
                return false;
            saved = QJsonDocument::fromJson(file.readAll()).object();
            return saved.value(QStringLiteral("captions")).isObject();
        },
        20000));
    const QJsonArray segments =
        saved.value(QStringLiteral("captions")).toObject().value(QStringLiteral("segments")).toArray();
    ASSERT_FALSE(segments.isEmpty());
    EXPECT_GE(segments.first().toObject().value(QStringLiteral("start")).toDouble(), kSpeechLead - 0.3);
    EXPECT_EQ(run.state(), QProcess::Running);
}

}  // namespace
}  // namespace rendivo::test
