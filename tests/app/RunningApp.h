#pragma once

// Runs the built application for a test, on the test's own X server and in
// the test's own home:
//
//     RunningApp app;
//     if (const QString why = app.open(); !why.isEmpty())
//         GTEST_SKIP() << why.toStdString();        // no X display
//     app.presetSettings([](AppSettingsData& d) { d.hasCompletedOnboarding = true; });  // optional
//     QProcess& run = app.launch();                 // several runs may be started
//     const xcb_window_t window = app.waitForWindow(run);   // 0 when none came up
//     app.saveScreenshot("home");                   // <test dir>/screenshots/home.png
//     app.pressKeys(window, {XKB_KEY_Control_L, XKB_KEY_q});
//     app.clickAt(window, QPoint(40, 60));          // window coordinates, left button
//     app.closeWindow(window);                      // as a window manager closes it
//     EXPECT_TRUE(app.waitForExit(run));
//
// The server is a private Xvfb (tests/platform/XTestDisplay.h) with no
// window manager unless the test starts one on it
// (tests/platform/PrivateWindowManager.h): windows are found by their
// _NET_WM_PID and title, also inside a window manager's frames, focus
// is given with SetInputFocus and keys and clicks are injected with XTest.
// HOME, the XDG folders and XDG_RUNTIME_DIR lie in a temporary folder, so
// the library, the settings and the single-instance socket are the test's
// own. Screenshots go to $RENDIVO_SCREENSHOTS when set, else to the
// "screenshots" folder beside the test program. Every run still going at
// the end is killed. Without DISPLAY (plain ctest) open() asks to skip;
// scripts/test sets it.
//
// Tests in tests/app get the program's path and the XCB libraries from
// tests/app/CMakeLists.txt; a test folder elsewhere includes "app/RunningApp.h"
// and adds the same two lines: add_compile_definitions(RENDIVO_APP_PROGRAM=
// "$<TARGET_FILE:rendivo>") and PkgConfig::XCB PkgConfig::XKB in its LIBS.

#include "ScreenGrab.h"
#include "platform/XTestDisplay.h"
#include "storage/AppSettings.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QSettings>
#include <QThread>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#ifndef RENDIVO_APP_PROGRAM
#error "RENDIVO_APP_PROGRAM names the application's executable (tests/app/CMakeLists.txt)"
#endif

namespace rendivo::test {

class RunningApp {
public:
    RunningApp() = default;
    RunningApp(const RunningApp&) = delete;
    RunningApp& operator=(const RunningApp&) = delete;

    ~RunningApp() {
        for (QProcess& run : m_runs) {
            if (run.state() != QProcess::NotRunning) {
                run.kill();
                run.waitForFinished(10000);
            }
        }
    }

    // Answers an empty text when the test can run, else why it is skipped.
    QString open() {
        if (QString why = m_display.open(); !why.isEmpty())
            return why;
        for (const char* folder : {"home/.config", "home/.local/share", "home/.local/state", "home/.cache", "runtime"})
            QDir().mkpath(m_dir.filePath(QString::fromLatin1(folder)));
        QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return {};
    }

    XTestDisplay& display() { return m_display; }
    QString homePath() const { return m_dir.filePath(QStringLiteral("home")); }
    // Where the application keeps its settings.
    QString settingsPath() const { return homePath() + QStringLiteral("/.config/Rendivo/Rendivo.conf"); }
    // The default library folder of the application.
    QString libraryPath() const { return homePath() + QStringLiteral("/Videos/Rendivo"); }

    // Settings as an earlier run left them; call before the launch.
    void presetSettings(const std::function<void(AppSettingsData&)>& change) const {
        QSettings store(settingsPath(), QSettings::IniFormat);
        AppSettings settings(store);
        settings.update(change);
        store.sync();
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display.name());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("HOME"), homePath());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), homePath() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), homePath() + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), homePath() + QStringLiteral("/.local/state"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), homePath() + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
        // The sound server stays the one the tests use; without one, a
        // client must not start a daemon in the temporary runtime folder.
        if (!env.contains(QStringLiteral("PULSE_SERVER"))) {
            const QString userSocket = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/pulse/native");
            env.insert(QStringLiteral("PULSE_SERVER"), QFile::exists(userSocket) ? QStringLiteral("unix:") + userSocket
                                                                                 : QStringLiteral("unix:/nonexistent"));
        }
        // Without a session bus address the D-Bus library starts a bus of its
        // own for the private display, and the toolkit's accessibility
        // bridge can wait for its answer for ever; a bus that is not there
        // fails at once.
        if (!env.contains(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")))
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("runtime/no-session-bus")));
        // Toolkit libraries leave allocations behind at exit; the tests look
        // at the exit status.
        QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        if (!asan.contains(QStringLiteral("detect_leaks")))
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       asan.isEmpty() ? QStringLiteral("detect_leaks=0") : asan + QStringLiteral(":detect_leaks=0"));
        for (const auto& [name, value] : m_environment) {
            if (value)
                env.insert(name, *value);
            else
                env.remove(name);
        }
        return env;
    }

    // A variable of the next runs' environment, over what environment()
    // sets (a session bus of the test's own, say).
    void setEnvironment(const QString& name, const QString& value) { m_environment[name] = value; }
    // A variable the next runs go without (XDG_RUNTIME_DIR, as in a session
    // started by su), whatever environment() sets.
    void removeEnvironment(const QString& name) { m_environment[name] = std::nullopt; }

    // Starts a run of the application; its output is kept for output().
    QProcess& launch(const QStringList& arguments = {}) {
        QProcess& run = m_runs.emplace_back();
        run.setProcessEnvironment(environment());
        run.setWorkingDirectory(homePath());
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QStringLiteral(RENDIVO_APP_PROGRAM), arguments);
        run.waitForStarted(30000);
        return run;
    }

    // Everything the run wrote so far (standard output and error).
    QByteArray output(QProcess& run) {
        m_output[&run] += run.readAll();
        return m_output[&run];
    }

    // Waits for the run to end; false when it still runs after the timeout.
    bool waitForExit(QProcess& run, int timeoutMs = 60000) {
        const bool ended = run.state() == QProcess::NotRunning || run.waitForFinished(timeoutMs);
        output(run);
        return ended;
    }

    void terminate(QProcess& run) { ::kill(pid_t(run.processId()), SIGTERM); }

    // The run's viewable top-level window titled `title`; 0 when none is
    // there within the timeout (or the run ended).
    xcb_window_t waitForWindow(QProcess& run, const QString& title = QStringLiteral("Rendivo"),
                               int timeoutMs = 60000) {
        const qint64 pid = run.processId();
        xcb_window_t found = 0;
        waitFor([&] {
            found = findWindow(pid, title);
            return found != 0 || run.state() == QProcess::NotRunning;
        }, timeoutMs);
        // A wait that ran out tells where the run is stuck; a look without
        // a wait (a timeout of 0, polled by callers) must not stop the run.
        if (found == 0 && timeoutMs > 0 && run.state() != QProcess::NotRunning)
            m_output[&run] += stacks(run);
        return found;
    }

    // Where every thread of a run that does not answer is waiting, for the
    // failure's message (empty when no debugger is installed).
    QByteArray stacks(QProcess& run) {
        QProcess gdb;
        gdb.setProcessChannelMode(QProcess::MergedChannels);
        gdb.start(QStringLiteral("gdb"), {QStringLiteral("-p"), QString::number(run.processId()), QStringLiteral("-batch"),
                                          QStringLiteral("-ex"), QStringLiteral("thread apply all bt 30")});
        if (!gdb.waitForStarted(5000))
            return {};
        gdb.waitForFinished(60000);
        return QByteArrayLiteral("\n--- threads of the run ---\n") + gdb.readAll();
    }

    // Whether `window` is on screen (mapped, with mapped ancestors).
    bool isViewable(xcb_window_t window) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
            xcb_get_window_attributes_reply(connection(), xcb_get_window_attributes(connection(), window), nullptr),
            &free);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // Waits until the run has written `text` (a line of its log, say); false
    // when it has not within the timeout or ended without it.
    bool waitForOutput(QProcess& run, const QByteArray& text, int timeoutMs = 60000) {
        return waitFor([&] { return output(run).contains(text) || run.state() == QProcess::NotRunning; },
                       timeoutMs) &&
               output(run).contains(text);
    }

    // Waits until `condition` holds, polling every 50 ms while this
    // program's events are handled; false on timeout.
    static bool waitFor(const std::function<bool()>& condition, int timeoutMs = 60000) {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > timeoutMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(50);
        }
        return true;
    }

    // The window's place on the screen; an empty rectangle when it is gone.
    QRect geometry(xcb_window_t window) {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> reply(
            xcb_get_geometry_reply(connection(), xcb_get_geometry(connection(), window), nullptr), &free);
        if (!reply)
            return {};
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> origin(
            xcb_translate_coordinates_reply(
                connection(), xcb_translate_coordinates(connection(), window, m_display.root(), 0, 0), nullptr),
            &free);
        const QPoint topLeft = origin ? QPoint(origin->dst_x, origin->dst_y) : QPoint(reply->x, reply->y);
        return QRect(topLeft, QSize(reply->width, reply->height));
    }

    // Asks the window to close, as a window manager's close button does.
    void closeWindow(xcb_window_t window) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection(), 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        m_display.sync();
    }

    // Gives `window` the keyboard focus and presses the keys in order, then
    // releases them in reverse order (XKB_KEY_* keysyms).
    // A window that holds the focus already had its moment to take it, and
    // its keys go on without a pause.
    void pressKeys(xcb_window_t window, const std::vector<xcb_keysym_t>& keysyms) {
        if (inputFocus() != window) {
            m_display.focus(window);
            settle();
        }
        m_display.chord(keysyms);
    }

    // A click of `button` at `point` in the window's coordinates.
    void clickAt(xcb_window_t window, QPoint point, std::uint8_t button = 1) {
        const QPoint onScreen = geometry(window).topLeft() + point;
        m_display.movePointer(onScreen.x(), onScreen.y());
        m_display.click(button);
    }

    QImage screenshot() { return grabScreen(connection(), m_display.root()); }

    // Saves the whole screen as "<name>.png"; answers the file's path, or an
    // empty text when it could not be saved.
    QString saveScreenshot(const QString& name) {
        const QString path = screenshotPath(name + QStringLiteral(".png"));
        return screenshot().save(path, "PNG") ? path : QString();
    }

    // The screen once it differs from `before` and has then held still for
    // two polls, so a check that an action changed the picture does not
    // depend on how soon a loaded machine repaints; `before` itself when
    // nothing changed within the time.
    QImage waitForChange(const QImage& before, int timeoutMs = 30000) {
        QImage now = before;
        if (!waitFor([&] { return (now = screenshot()) != before; }, timeoutMs)) {
            // Said, so that a wait that always runs out is seen in the output.
            fprintf(stderr, "The screen did not change within %d ms\n", timeoutMs);
            return before;
        }
        return waitForStill();
    }

    // The screen once it has held still for two polls in a row (at most
    // `timeoutMs`): a moving picture, such as playback, has stopped.
    QImage waitForStill(int timeoutMs = 10000) {
        QImage last = screenshot();
        int stillPolls = 0;
        if (!waitFor(
                [&] {
                    QImage now = screenshot();
                    stillPolls = now == last ? stillPolls + 1 : 0;
                    last = std::move(now);
                    return stillPolls >= 2;
                },
                timeoutMs))
            fprintf(stderr, "The screen did not hold still within %d ms\n", timeoutMs);
        return last;
    }

    // Lets the application handle what it was sent (focus, expose, paint):
    // there is no event to wait for from outside, so a short pause.
    static void settle(int ms = 300) { waitFor([] { return false; }, ms); }

private:
    xcb_connection_t* connection() { return m_display.connection(); }

    xcb_window_t inputFocus() {
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&free)> reply(
            xcb_get_input_focus_reply(connection(), xcb_get_input_focus(connection()), nullptr), &free);
        return reply ? reply->focus : xcb_window_t(XCB_NONE);
    }

    xcb_atom_t atom(const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(connection(), xcb_intern_atom(connection(), 0, std::uint16_t(strlen(name)), name),
                                  nullptr),
            &free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(connection(), xcb_get_property(connection(), 0, window, name, type, 0, 1024),
                                   nullptr),
            &free);
        if (!reply || reply->type == XCB_ATOM_NONE)
            return {};
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }

    std::vector<xcb_window_t> children(xcb_window_t parent) {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
            xcb_query_tree_reply(connection(), xcb_query_tree(connection(), parent), nullptr), &free);
        if (!tree)
            return {};
        const xcb_window_t* first = xcb_query_tree_children(tree.get());
        return std::vector<xcb_window_t>(first, first + xcb_query_tree_children_length(tree.get()));
    }

    // Among the top-level windows, and inside them: a window manager, when
    // a test starts one, puts each window into a frame of its own.
    xcb_window_t findWindow(qint64 pid, const QString& title) {
        const xcb_atom_t pidAtom = atom("_NET_WM_PID");
        const xcb_atom_t nameAtom = atom("_NET_WM_NAME");
        const xcb_atom_t utf8 = atom("UTF8_STRING");
        const auto matches = [&](xcb_window_t window) {
            const QByteArray windowPid = property(window, pidAtom, XCB_ATOM_CARDINAL);
            return windowPid.size() == 4 && *reinterpret_cast<const std::uint32_t*>(windowPid.constData()) == pid &&
                   QString::fromUtf8(property(window, nameAtom, utf8)) == title && isViewable(window);
        };
        for (const xcb_window_t window : children(m_display.root())) {
            if (matches(window))
                return window;
            for (const xcb_window_t framed : children(window))
                if (matches(framed))
                    return framed;
        }
        return 0;
    }

    TempDir m_dir;
    XTestDisplay m_display;
    std::list<QProcess> m_runs;  // stable addresses
    std::map<QProcess*, QByteArray> m_output;
    std::map<QString, std::optional<QString>> m_environment;  // nullopt: removed
};

}  // namespace rendivo::test
