// Writes a heavy user's library into a home folder, for trying the home
// screen by hand: a few projects and hundreds of folders with long names in
// Latin, Chinese, Cyrillic and Arabic script, through the program's own
// library index and project coder, and settings past onboarding.
//   HeavyLibraryProgram <home> [folders (300)] [projects (24)]

#include "model/RecordingProject.h"
#include "projectfixture/ProjectFixture.h"
#include "storage/AppSettings.h"
#include "storage/LibraryIndex.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

#include <cstdio>

using namespace rendivo;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: HeavyLibraryProgram <home> [folders] [projects]\n");
        return 2;
    }
    const QDir home(arguments[1]);
    const int folders = arguments.size() > 2 ? arguments[2].toInt() : 300;
    const int projects = arguments.size() > 3 ? arguments[3].toInt() : 24;
    const QString library = home.filePath(QStringLiteral("Videos/Rendivo"));
    const QDir projectsFolder(library + QStringLiteral("/Projects"));
    QDir().mkpath(projectsFolder.path());
    {
        QSettings store(home.filePath(QStringLiteral(".config/Rendivo/Rendivo.conf")), QSettings::IniFormat);
        AppSettings settings(store);
        settings.update([](AppSettingsData& d) { d.hasCompletedOnboarding = true; });
    }

    const QString stems[] = {
        QStringLiteral("Quarterly onboarding walkthrough for the finance team, part"),
        QStringLiteral("季度财务团队入职培训演示录像，包括报销流程与审批系统的完整操作说明，第"),
        QStringLiteral("Ежеквартальное вводное занятие для финансового отдела, часть"),
        QStringLiteral("جولة تعريفية فصلية لفريق المالية حول نظام الموافقات، الجزء"),
    };
    LibraryIndex index;
    std::vector<ProjectCollection> made;
    for (int i = 0; i < folders; ++i)
        made.push_back(index.createFolder(QStringLiteral("%1 %2").arg(stems[i % 4]).arg(i + 1)));

    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < projects; ++i) {
        RecordingProject project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("%1 %2").arg(stems[i % 4]).arg(i + 1);
        project.createdAt = project.modifiedAt = now.addSecs(-3600 * i);
        project.duration = 60 + i;
        project.media.screen = QStringLiteral("screen.mov");
        const QString folder = projectsFolder.filePath(QStringLiteral("Take %1").arg(i + 1));
        QDir().mkpath(folder);
        test::saveProject(folder, project);
        // Every other project is filed, the first in the first folder.
        if (i % 2 == 0 && !made.empty())
            index.setFolder(project.id, made[size_t(i / 2) % made.size()].id);
    }
    index.save(library + QStringLiteral("/library.json"));
    std::printf("%d folders, %d projects in %s\n", folders, projects, qPrintable(library));
    return 0;
}
