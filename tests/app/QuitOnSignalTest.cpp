/*
 * Starts the helper program on a fresh library folder and reads its first output line, "recording
 * " followed by the take's folder. It then sends SIGTERM and requires a normal exit with code 0
 * and a project.json whose status is "ready". A crash, a non-zero code or a status still
 * "recording" all fail the test.
 */
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// The recorder really recording, then stopped and saved: SIGTERM ends the process only after the project's
// "project.json" says "ready".
TEST(QuitOnSignal, TerminationWaitsUntilTheTakeIsSaved) {
    rendivo::test::TempDir library;
    QProcess program;
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/QuitOnSignalProgram"), {library.path()});
    ASSERT_TRUE(program.waitForStarted(10000));
    QByteArray output;
    // Output may arrive in pieces, so this reads until a full line is in. If 30 s pass with
    // nothing new, waitForReadyRead returns false and the loop stops.
    while (!output.contains('\n') && program.waitForReadyRead(30000))
        output += program.readAllStandardOutput();
    ASSERT_TRUE(output.startsWith("recording ")) << output.toStdString();
    // "recording " is 10 characters, so mid(10) leaves the folder path, and trimmed() drops the
    // newline.
    const QString folder = QString::fromLocal8Bit(output.mid(10).trimmed());

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    QFile project(QDir(folder).filePath(QStringLiteral("project.json")));
    ASSERT_TRUE(project.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(project.readAll()).object().value(QStringLiteral("status")).toString(),
              QStringLiteral("ready"));
}

}  // namespace
