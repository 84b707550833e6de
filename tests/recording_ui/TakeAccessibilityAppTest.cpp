// The built application with the desktop's accessibility bridge on, as a
// screen reader's user runs it: a private session bus, served by a screen
// reader stand-in (the AccessibilityClient program) that walks the whole
// accessibility tree again and again, asking for children by index and
// remembering how many it counted, goes back to the scroll areas between
// the objects of its walk, and looks at the object of every event. Through
// it the user prepares and records takes: New Recording, the Hand Settings
// popover opened and closed, Start Recording, and Stop Recording on the
// bar; and takes started with Recording Settings open, so that the form
// scrolls, the first one after the settings were closed and opened again
// under the reader's count of the form's children: the scroll bar hides,
// and the reader asks for an index that went away. The application must
// live through it.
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
// Takes started with the form scrolling.
constexpr int kScrollingTakes = 2;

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

    // Whether a line that `matches` came within the time, unless `givenUp`
    // first; lines before it are read and set aside.
    bool waitForLine(const std::function<bool(const QString&)>& matches, int timeoutMs = 60000,
                     const std::function<bool()>& givenUp = {}) {
        bool found = false;
        RunningApp::waitFor(
            [&] {
                while (!found && m_run.canReadLine()) {
                    const QString line = QString::fromUtf8(m_run.readLine()).trimmed();
                    found = matches(line);
                }
                return found || m_run.state() == QProcess::NotRunning || (givenUp && givenUp());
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

    // Whether an object called `name` is on show (`shown`) or not, within
    // the time. A press acts a moment after the reader's request (a button
    // pressed through its accessible action clicks as it is drawn up), so
    // the test waits for what the press shows or hides before going on.
    bool waitUntil(const QString& name, bool shown, int timeoutMs = 60000) {
        return RunningApp::waitFor(
                   [&] {
                       m_run.write(QStringLiteral("find %1\n").arg(name).toUtf8());
                       QString answer;
                       waitForLine([&](const QString& line) {
                           if (line.endsWith(QLatin1Char(' ') + name) &&
                               (line.startsWith(QLatin1String("shown ")) || line.startsWith(QLatin1String("hidden "))))
                               answer = line;
                           return !answer.isEmpty();
                       });
                       return answer.startsWith(QLatin1String(shown ? "shown " : "hidden ")) ||
                              m_run.state() == QProcess::NotRunning;
                   },
                   timeoutMs) &&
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
    // rather than counting how many fit into a take. It is given up once
    // `app` has ended: the reader then meets no objects.
    bool waitForAWalkFromNow(const QProcess& app, int timeoutMs = 120000) {
        m_run.waitForReadyRead(0);
        while (m_run.canReadLine())
            m_run.readLine();
        return waitForLine(
            [](const QString& line) { return line.startsWith(QLatin1String("walked ")) && line.mid(7).toInt() > 0; },
            timeoutMs, [&app] { return app.state() == QProcess::NotRunning; });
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

// The application launched with the desktop's accessibility bridge on, and
// the screen reader reading it.
class ScreenReaderSession : public ::testing::Test {
protected:
    void SetUp() override {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            GTEST_SKIP() << "no dbus-daemon for a private session bus";
        if (const QString why = m_app.open(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        m_app.presetSettings([](AppSettingsData& d) {
            d.hasCompletedOnboarding = true;
            d.cameraEnabledByDefault = false;
        });
        const QString address = m_bus.start(daemon);
        ASSERT_FALSE(address.isEmpty());
        ASSERT_TRUE(m_reader.start(address));

        m_app.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        m_app.setEnvironment(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        m_app.setEnvironment(QStringLiteral("ASAN_OPTIONS"),
                             m_app.environment().value(QStringLiteral("ASAN_OPTIONS")) +
                                 QStringLiteral(":quarantine_size_mb=0:thread_local_quarantine_size_kb=0"));
        m_run = &m_app.launch();
        ASSERT_NE(m_app.waitForWindow(*m_run), 0u) << output();
        ASSERT_TRUE(
            m_reader.waitForLine([](const QString& line) { return line.startsWith(QLatin1String("walked ")); }));
    }

    std::string output() { return m_app.output(*m_run).toStdString(); }

    ::testing::AssertionResult press(const char* name) {
        return m_reader.pressOnceThere(QString::fromUtf8(name))
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "no " << name << " to press\n" << output();
    }

    // Starts the take from the New Recording screen on show, waits until the
    // reader has walked the whole tree while it records, stops it and waits
    // until it is the library's `take`th ready project.
    void record(int take) {
        ASSERT_TRUE(press("Start Recording"));
        ASSERT_TRUE(
            RunningApp::waitFor([&] { return projectStatuses(m_app)[QStringLiteral("recording")] == 1; }, 120000))
            << output();
        // The reader is at work while the take records.
        ASSERT_TRUE(m_reader.waitForAWalkFromNow(*m_run)) << output();
        ASSERT_TRUE(press("Stop Recording"));
        ASSERT_TRUE(
            RunningApp::waitFor([&] { return projectStatuses(m_app)[QStringLiteral("ready")] == take; }, 120000))
            << output();
        ASSERT_EQ(m_run->state(), QProcess::Running) << output();
    }

    // Opens or closes Recording Settings and waits until its first
    // control is on show or hidden.
    ::testing::AssertionResult unfold(bool open) {
        if (::testing::AssertionResult pressed = press("Recording Settings"); !pressed)
            return pressed;
        return m_reader.waitUntil(QStringLiteral("Cursor highlight"), open)
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "Recording Settings did not " << (open ? "open" : "close") << "\n"
                                                   << output();
    }

    RunningApp m_app;
    PrivateSessionBus m_bus;
    ScreenReader m_reader;
    QProcess* m_run = nullptr;
};

using TakeAccessibilityAppTest = ScreenReaderSession;

TEST_F(TakeAccessibilityAppTest, TakesStartAndStopWhileAScreenReaderReadsEveryWindow) {
    for (int take = 1; take <= kTakes; ++take) {
        SCOPED_TRACE(take);
        // The screen made afresh, its popover opened and closed from its button.
        for (int visit = 0; visit < kVisitsPerTake; ++visit) {
            ASSERT_TRUE(press("New Recording"));
            ASSERT_TRUE(press("Hand Settings"));
            ASSERT_TRUE(press("Hand Settings"));
            if (visit + 1 < kVisitsPerTake) {
                ASSERT_TRUE(press("Back"));
                ASSERT_TRUE(m_reader.waitUntil(QStringLiteral("Recording Settings"), false)) << output();
            }
        }
        ASSERT_NO_FATAL_FAILURE(record(take));
    }
}

// A suite of its own, so that it runs beside the one above.
using TakeAccessibilityScrollingFormAppTest = ScreenReaderSession;

TEST_F(TakeAccessibilityScrollingFormAppTest, TakesStartWhileTheReaderAsksForTheFormsScrollBarByIndex) {
    for (int take = 1; take <= kScrollingTakes; ++take) {
        SCOPED_TRACE(take);
        ASSERT_TRUE(press("New Recording"));
        // The form scrolls, and the reader counts its scroll bar.
        ASSERT_TRUE(unfold(true));
        ASSERT_TRUE(m_reader.waitForAWalkFromNow(*m_run)) << output();
        if (take == 1) {
            // The form folds: its scroll bar hides under the reader's count,
            // and the reader asks for every child it counted.
            ASSERT_TRUE(unfold(false));
            ASSERT_TRUE(m_reader.waitForAWalkFromNow(*m_run)) << output();
            ASSERT_TRUE(unfold(true));
            ASSERT_TRUE(m_reader.waitForAWalkFromNow(*m_run)) << output();
        }
        // The take starts from the scrolling form, and the screen goes.
        ASSERT_NO_FATAL_FAILURE(record(take));
    }
}

}  // namespace
}  // namespace rendivo::test
