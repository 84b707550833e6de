// A process whose recorder is recording, for the test of a termination
// signal: builds the root model on the doubles, starts a take, prints
// "recording <project folder>" once the take runs and then waits; the
// library is the folder given as the first argument. SIGTERM
// must end it only after the take was stopped and saved. The manual clock
// is moved on by a real timer so that the countdown and the shutdown's polls
// go by, but never while the take is stopping: the shutdown's time limit
// then counts only its own waiting, not how fast this machine saves.

#include "AppFixture.h"
#include "app/DeferredQuit.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    using namespace rendivo;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);

    test::AppFixture app;
    app.parts.content.offerTwoDisplays(QSizeF(320, 240));
    // The library lives in the caller's folder, which outlasts this process.
    if (argc > 1) {
        const QString library = QString::fromLocal8Bit(argv[1]);
        app.presetSettings([&](AppSettingsData& d) { d.libraryDirectoryPath = library; });
    }
    AppModel& model = app.build();
    DeferredQuit quit(model, [] { QCoreApplication::quit(); });
    if (!quit.watchSignals())
        return 2;
    quit.setWindowShown();

    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] {
        if (!model.recorder().state().is(RecordingState::Case::stopping))
            app.parts.time.advance(25'000'000);
    });
    clock.start(5);

    RecordingConfiguration configuration = model.settings().makeRecordingConfiguration(CaptureSourceSelection::display(1, QStringLiteral("Main")));
    configuration.cameraEnabled = false;
    configuration.microphoneEnabled = false;
    configuration.systemAudioEnabled = false;
    QCoro::Task<> starting = model.startRecording(configuration);

    // Announced once the take records and the screen has delivered frames, so
    // that a termination right after it stops a take that has a screen file; on
    // a loaded machine the advancing clock can begin the take before the first
    // frame arrives.
    QTimer announce;
    QObject::connect(&announce, &QTimer::timeout, [&] {
        if (model.recorder().state().is(RecordingState::Case::recording) && model.recorder().package() &&
            app.parts.screen.framesDelivered() >= 3) {
            announce.stop();
            std::printf("recording %s\n", qPrintable(model.recorder().package()->directory()));
            std::fflush(stdout);
        }
    });
    announce.start(10);
    return application.exec();
}
