// Writes a library with one take that holds hundreds of pending suggestions
// with long texts into a home folder, for trying the editor's suggestions
// list by hand: the take's media through the test fixture's writer, its
// project through the program's own coder, and settings past onboarding.
//   HeavySuggestionsProgram <home> [suggestions (300)] [seconds (60)]

#include "HeavySuggestions.h"
#include "model/RecordingProject.h"
#include "projectfixture/ProjectFixture.h"
#include "storage/AppSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

#include <cstdio>

using namespace rendivo;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: HeavySuggestionsProgram <home> [suggestions] [seconds]\n");
        return 2;
    }
    const QDir home(arguments[1]);
    const int count = arguments.size() > 2 ? arguments[2].toInt() : 300;
    const double seconds = arguments.size() > 3 ? arguments[3].toDouble() : 60;
    {
        QSettings store(home.filePath(QStringLiteral(".config/Rendivo/Rendivo.conf")), QSettings::IniFormat);
        AppSettings settings(store);
        settings.update([](AppSettingsData& d) { d.hasCompletedOnboarding = true; });
    }
    const QString folder = home.filePath(QStringLiteral("Videos/Rendivo/Projects/Quarterly onboarding walkthrough"));
    test::TakeLayout layout;
    layout.codec = VideoCodec::H264;
    layout.duration = seconds;
    layout.frameRate = 10;
    RecordingProject project = test::writeProject(folder, layout);
    project.name = QStringLiteral("Quarterly onboarding walkthrough");
    project.suggestions = test::heavySuggestions(count, seconds);
    test::saveProject(folder, project);
    std::printf("%d suggestions in %s\n", count, qPrintable(folder));
    return 0;
}
