#pragma once

// A window's fit on a small screen, tested on the offscreen platform, whose
// screen size is fixed when the process starts: runTestsOnScreen runs some
// of this program's tests again in a process of their own on a screen of
// the size asked for (the whole screen is available), and askedScreenSize
// tells such a run which size it was given.

#include "support/TempDir.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>

#include <optional>

namespace rendivo::test {

inline constexpr char kScreenSizeVariable[] = "RENDIVO_TEST_SCREEN_SIZE";

// The screen size this process was started with by runTestsOnScreen.
inline std::optional<QSize> askedScreenSize() {
    const QStringList parts = qEnvironmentVariable(kScreenSizeVariable).split(QLatin1Char('x'));
    if (parts.size() != 2)
        return std::nullopt;
    return QSize(parts[0].toInt(), parts[1].toInt());
}

struct ScreenSizedRun {
    int exitCode = -1;
    QString output;
};

// Runs the tests matching `filter` in a new process of this program on an
// offscreen screen of `size`, and waits for it.
inline ScreenSizedRun runTestsOnScreen(const QSize& size, const QString& filter) {
    TempDir dir;
    const QJsonObject screen{{"name", "small"},      {"x", 0},         {"y", 0},
                             {"width", size.width()}, {"height", size.height()}, {"logicalDpi", 96},
                             {"logicalBaseDpi", 96},  {"dpr", 1.0}};
    const QString config =
        dir.write(QStringLiteral("screen.json"), QJsonDocument(QJsonObject{{"screens", QJsonArray{screen}}}).toJson());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    environment.insert(QString::fromLatin1(kScreenSizeVariable),
                       QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    ScreenSizedRun result;
    if (!run.waitForFinished(300'000)) {
        run.kill();
        run.waitForFinished();
    } else if (run.exitStatus() == QProcess::NormalExit) {
        result.exitCode = run.exitCode();
    }
    result.output = QString::fromLocal8Bit(run.readAll());
    return result;
}

}  // namespace rendivo::test
