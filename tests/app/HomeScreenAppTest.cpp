// The built application's home screen on a private X server, over a library
// of fixture projects: a ready take with its thumbnail, a failed one, and one
// left "recording" that the scan recovers; one folder holds the ready take.
#include "RunningApp.h"

#include "projectfixture/ProjectFixture.h"
#include "storage/LibraryIndex.h"

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

namespace rendivo::test {
namespace {

constexpr int kWorkRowY = 332;

QImage thumbnailPicture() {
    QImage image(640, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 640, 400);
    gradient.setColorAt(0, QColor(40, 127, 117));
    gradient.setColorAt(1, QColor(20, 40, 70));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("Sans"), 36, QFont::Bold));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Product tour"));
    return image;
}

class HomeScreenAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString why = app.open(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        app.presetSettings([](AppSettingsData& d) { d.hasCompletedOnboarding = true; });
        const QDir projects(app.libraryPath() + QStringLiteral("/Projects"));

        TakeLayout layout;
        layout.duration = 2;
        RecordingProject ready = writeProject(projects.filePath(QStringLiteral("Product tour")), layout);
        ready.name = QStringLiteral("Product tour");
        ready.media.thumbnail = QStringLiteral("thumbnail.jpg");
        ASSERT_TRUE(thumbnailPicture().save(projects.filePath(QStringLiteral("Product tour/thumbnail.jpg")), "JPEG"));
        saveProject(projects.filePath(QStringLiteral("Product tour")), ready);

        RecordingProject failed = ready;
        failed.id = QUuid::createUuid();
        failed.name = QStringLiteral("Broken take");
        failed.status = RecordingProject::Status::failed;
        failed.media = {};
        failed.duration = 0;
        failed.createdAt = ready.createdAt.addSecs(-600);
        QDir().mkpath(projects.filePath(failed.name));
        saveProject(projects.filePath(failed.name), failed);

        RecordingProject interrupted = writeProject(projects.filePath(QStringLiteral("Interrupted lesson")), layout);
        interrupted.name = QStringLiteral("Interrupted lesson");
        interrupted.status = RecordingProject::Status::recording;
        interrupted.createdAt = ready.createdAt.addSecs(-300);
        saveProject(projects.filePath(interrupted.name), interrupted);

        LibraryIndex index;
        const ProjectCollection work = index.createFolder(QStringLiteral("Work"));
        index.setFolder(ready.id, work.id);
        index.save(app.libraryPath() + QStringLiteral("/library.json"));
    }

    RunningApp app;
};

TEST_F(HomeScreenAppTest, ShowsTheCardsTheRecoveryBannerAndAFolder) {
    QProcess& run = app.launch();
    const xcb_window_t window = app.waitForWindow(run);
    ASSERT_NE(window, 0u) << app.output(run).toStdString();
    RunningApp::settle(2500);  // the scan, the recovery and the thumbnail load
    const QString home = app.saveScreenshot(QStringLiteral("home-library"));
    ASSERT_FALSE(home.isEmpty());
    EXPECT_TRUE(app.output(run).contains("Loaded 3 projects")) << app.output(run).toStdString();

    // The "Work" row of the sidebar, below "All Projects", "Recent" and the Folders
    // header (where it lies with one banner and the default fonts).
    app.clickAt(window, QPoint(70, kWorkRowY));
    EXPECT_NE(app.waitForChange(QImage(home)), QImage(home)) << "the folder's projects are shown";
    EXPECT_FALSE(app.saveScreenshot(QStringLiteral("home-folder-selected")).isEmpty());
    EXPECT_EQ(run.state(), QProcess::Running);
}

}  // namespace
}  // namespace rendivo::test
