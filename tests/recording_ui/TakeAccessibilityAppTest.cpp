// The built application with the desktop's accessibility bridge on, as a
// screen reader's user runs it: a private session bus, served by a screen
// reader stand-in (the AccessibilityClient program) that walks the whole
// accessibility tree again and again and looks at the object of every
// event. Through it the user prepares and records take after take: New
// Recording, the Hand Settings popover opened and closed, Start Recording,
// and Stop Recording on the bar. The application must live through it.
//
// Freed memory is handed out again at once, as the release build's
// allocator does: an interface the toolkit kept for a destroyed window then
// meets the next window of its kind at the same address.

#include "app/RunningApp.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <functional>
#include <map>

#include <gtest/gtest.h>

#ifndef RENDIVO_ACCESSIBILITY_CLIENT
#error "RENDIVO_ACCESSIBILITY_CLIENT names the screen reader stand-in (tests/recording_ui/CMakeLists.txt)"
#endif

namespace rendivo::test {
namespace {

constexpr int kTakes = 5;
// How often the New Recording screen is made before each take.
constexpr int kVisitsPerTake = 2;

// Ends a helper program the test started, if it still runs.
void end(QProcess& run) {
    if (run.state() != QProcess::NotRunning) {
        run.kill();
        run.waitForFinished(10000);
    }
}

// A session bus of the test's own, without services to start on demand:
// the desktop's accessibility services are the stand-in's.
class PrivateSessionBus {
public:
    ~PrivateSessionBus() { end(m_daemon); }

    // Answers the bus's address; empty when the daemon did not start.
    QString start(const QString& program) {
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return {};
        config.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                    "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                    "<busconfig><type>session</type><listen>unix:path=%1</listen>"
                                    "<auth>EXTERNAL</auth><policy context=\"default\">"
                                    "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                    "<allow own=\"*\"/></policy></busconfig>\n")
                         .arg(m_dir.filePath(QStringLiteral("bus")))
                         .toUtf8());
        config.close();
        m_daemon.start(program, {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                                 QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(10000))
            return {};
        RunningApp::waitFor([this] { return m_daemon.canReadLine() || m_daemon.state() == QProcess::NotRunning; },
                            10000);
        return QString::fromUtf8(m_daemon.readLine()).trimmed();
    }

private:
    TempDir m_dir;
    QProcess m_daemon;
};

// The screen reader stand-in: its lines, and the presses it is asked for.
class ScreenReader {
public:
    ~ScreenReader() { end(m_run); }

    bool start(const QString& busAddress) {
        m_run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_run.start(QStringLiteral(RENDIVO_ACCESSIBILITY_CLIENT), {busAddress});
        return m_run.waitForStarted(10000) && waitForLine([](const QString& line) { return line == "ready"; });
    }

    // Whether a line that `matches` came within the time; lines before it
    // are read and set aside.
    bool waitForLine(const std::function<bool(const QString&)>& matches, int timeoutMs = 60000) {
        bool found = false;
        RunningApp::waitFor(
            [&] {
                while (!found && m_run.canReadLine()) {
                    const QString line = QString::fromUtf8(m_run.readLine()).trimmed();
                    found = matches(line);
                }
                return found || m_run.state() == QProcess::NotRunning;
            },
            timeoutMs);
        return found;
    }

    // Presses the object called `name` as the tool's user does, once it is
    // there (a window may take a moment to come).
    bool pressOnceThere(const QString& name, int timeoutMs = 60000) {
        return RunningApp::waitFor([&] { return press(name) || m_run.state() == QProcess::NotRunning; }, timeoutMs) &&
               m_run.state() == QProcess::Running;
    }

    bool press(const QString& name) {
        m_run.write(QStringLiteral("press %1\n").arg(name).toUtf8());
        QString answer;
        waitForLine([&](const QString& line) {
            if (line.endsWith(QLatin1Char(' ') + name))
                answer = line;
            return !answer.isEmpty();
        });
        return answer.startsWith(QLatin1String("pressed "));
    }

    // Whether the reader completes a walk of the tree that met at least one
    // object from now on: what it said before is read and set aside first.
    // A walk's length depends on the machine, so the test waits for one
    // rather than counting how many fit into a take.
    bool waitForAWalkFromNow(int timeoutMs = 120000) {
        m_run.waitForReadyRead(0);
        while (m_run.canReadLine())
            m_run.readLine();
        return waitForLine(
            [](const QString& line) { return line.startsWith(QLatin1String("walked ")) && line.mid(7).toInt() > 0; },
            timeoutMs);
    }

private:
    QProcess m_run;
};

// How many of the library's projects have each status.
std::map<QString, int> projectStatuses(const RunningApp& app) {
    std::map<QString, int> statuses;
    QDirIterator found(app.libraryPath() + QStringLiteral("/Projects"), {QStringLiteral("project.json")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (found.hasNext()) {
        QFile file(found.next());
        if (file.open(QIODevice::ReadOnly))
            ++statuses[QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("status")).toString()];
    }
    return statuses;
}

TEST(TakeAccessibilityAppTest, TakesStartAndStopWhileAScreenReaderReadsEveryWindow) {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        GTEST_SKIP() << "no dbus-daemon for a private session bus";
    RunningApp app;
    if (const QString why = app.open(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    app.presetSettings([](AppSettingsData& d) {
        d.hasCompletedOnboarding = true;
        d.cameraEnabledByDefault = false;
    });
    PrivateSessionBus bus;
    const QString address = bus.start(daemon);
    ASSERT_FALSE(address.isEmpty());
    ScreenReader reader;
    ASSERT_TRUE(reader.start(address));

    app.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    app.setEnvironment(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    app.setEnvironment(QStringLiteral("ASAN_OPTIONS"),
                       app.environment().value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":quarantine_size_mb=0:thread_local_quarantine_size_kb=0"));
    QProcess& run = app.launch();
    ASSERT_NE(app.waitForWindow(run), 0u) << app.output(run).toStdString();
    ASSERT_TRUE(reader.waitForLine([](const QString& line) { return line.startsWith(QLatin1String("walked ")); }));

    const auto press = [&](const char* name) {
        const QString text = QString::fromUtf8(name);
        return reader.pressOnceThere(text) ? ::testing::AssertionSuccess()
                                           : ::testing::AssertionFailure() << "no " << name << " to press\n"
                                                                           << app.output(run).toStdString();
    };
    for (int take = 1; take <= kTakes; ++take) {
        SCOPED_TRACE(take);
        // The screen made afresh, its popover opened and closed from its button.
        for (int visit = 0; visit < kVisitsPerTake; ++visit) {
            ASSERT_TRUE(press("New Recording"));
            ASSERT_TRUE(press("Hand Settings"));
            ASSERT_TRUE(press("Hand Settings"));
            if (visit + 1 < kVisitsPerTake)
                ASSERT_TRUE(press("Back"));
        }
        ASSERT_TRUE(press("Start Recording"));
        ASSERT_TRUE(RunningApp::waitFor([&] { return projectStatuses(app)[QStringLiteral("recording")] == 1; }, 120000))
            << app.output(run).toStdString();
        // The reader is at work while the take records.
        ASSERT_TRUE(reader.waitForAWalkFromNow()) << app.output(run).toStdString();
        ASSERT_TRUE(press("Stop Recording"));
        ASSERT_TRUE(RunningApp::waitFor([&] { return projectStatuses(app)[QStringLiteral("ready")] == take; }, 120000))
            << app.output(run).toStdString();
        ASSERT_EQ(run.state(), QProcess::Running) << app.output(run).toStdString();
    }
}

}  // namespace
}  // namespace rendivo::test
