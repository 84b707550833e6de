#pragma once

// A window manager (openbox) of the test's own on a private X display, for
// tests of what a window does when a real window manager frames and places
// it, and what a user does through one: move, resize, maximize. Never on
// the shared test display, where other suites run at the same time.
//
//     PrivateWindowManager manager;
//     if (const QString why = manager.start(display.name()); !why.isEmpty())
//         GTEST_SKIP() << why.toStdString();   // openbox is not installed
//
// start() returns once openbox manages the display (it has set
// _NET_SUPPORTING_WM_CHECK on the root window); it is ended with the object.
// Its configuration has one desktop, no key bindings and Smart placement,
// which centres a window on an empty screen and otherwise puts it beside
// those there. It keeps its files in a temporary folder of its own.

#include "support/TempDir.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace rendivo::test {

// "x,y widthxheight", for a failure's message.
inline std::string describe(const QRect& rect) {
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()).toStdString();
}

// What a test asks of a window manager and reads back from the server, on
// a connection of its own.
class WindowManagerClient {
public:
    explicit WindowManagerClient(const QString& display)
        : m_connection(xcb_connect(display.toLocal8Bit().constData(), nullptr)) {
        if (!xcb_connection_has_error(m_connection))
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~WindowManagerClient() { xcb_disconnect(m_connection); }
    WindowManagerClient(const WindowManagerClient&) = delete;
    WindowManagerClient& operator=(const WindowManagerClient&) = delete;

    bool ok() const { return m_root != XCB_NONE; }
    xcb_connection_t* connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }

    xcb_atom_t atom(const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(m_connection,
                                  xcb_intern_atom(m_connection, 0, std::uint16_t(strlen(name)), name), nullptr),
            &free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // Waits until the server has handled everything sent so far.
    void sync() { free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    // The window whose property `name` holds, 0 when none.
    xcb_window_t windowProperty(xcb_window_t window, const char* name) {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, 0, window, atom(name), XCB_ATOM_WINDOW, 0, 1),
                                   nullptr),
            &free);
        if (!reply || xcb_get_property_value_length(reply.get()) != 4)
            return 0;
        return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    }

    // Whether a window manager manages the display: the root's
    // _NET_SUPPORTING_WM_CHECK names a window that names itself.
    bool hasWindowManager() {
        const xcb_window_t check = windowProperty(m_root, "_NET_SUPPORTING_WM_CHECK");
        return check != 0 && windowProperty(check, "_NET_SUPPORTING_WM_CHECK") == check;
    }

    // The window's top-level ancestor: the window manager's frame round
    // it, or the window itself when it has none.
    xcb_window_t topLevelOf(xcb_window_t window) {
        for (;;) {
            std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
                xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr), &free);
            if (!tree || tree->parent == m_root || tree->parent == XCB_NONE)
                return window;
            window = tree->parent;
        }
    }
    bool isFramed(xcb_window_t window) { return topLevelOf(window) != window; }

    // The window's place on the screen (root coordinates); empty when it
    // is gone.
    QRect geometry(xcb_window_t window) {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> size(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr), &free);
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> origin(
            xcb_translate_coordinates_reply(m_connection,
                                            xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr),
            &free);
        if (!size || !origin)
            return {};
        return QRect(origin->dst_x, origin->dst_y, size->width, size->height);
    }
    // Where the user sees the window: with its frame.
    QRect frameGeometry(xcb_window_t window) { return geometry(topLevelOf(window)); }

    bool isViewable(xcb_window_t window) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr),
            &free);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // The atoms of the window's _NET_WM_STATE.
    std::vector<xcb_atom_t> states(xcb_window_t window) {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, 0, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0,
                                                    32),
                                   nullptr),
            &free);
        if (!reply)
            return {};
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        return std::vector<xcb_atom_t>(atoms, atoms + xcb_get_property_value_length(reply.get()) / 4);
    }
    bool hasState(xcb_window_t window, const char* state) {
        const std::vector<xcb_atom_t> all = states(window);
        return std::find(all.begin(), all.end(), atom(state)) != all.end();
    }

    // Moves and sizes the window as a user does through the window manager
    // (a pager's request): its frame to `frame`'s top left, its content to
    // `contentSize`.
    void moveResize(xcb_window_t window, QPoint frame, QSize contentSize) {
        constexpr std::uint32_t kNorthWestGravity = 1;
        constexpr std::uint32_t kAllFields = 0xf00;
        constexpr std::uint32_t kFromUser = 2u << 12;
        sendToRoot(window, "_NET_MOVERESIZE_WINDOW",
                   {kNorthWestGravity | kAllFields | kFromUser, std::uint32_t(frame.x()), std::uint32_t(frame.y()),
                    std::uint32_t(contentSize.width()), std::uint32_t(contentSize.height())});
    }

    // Puts the window's frame at `frame` keeping its size: through the
    // window manager when one runs, else directly, as nothing else would.
    void move(xcb_window_t window, QPoint frame) {
        if (hasWindowManager()) {
            moveResize(window, frame, geometry(window).size());
            return;
        }
        const std::uint32_t values[] = {std::uint32_t(frame.x()), std::uint32_t(frame.y())};
        xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        sync();
    }

    // Minimizes the window as its minimize button does: the window manager
    // is asked (ICCCM's WM_CHANGE_STATE); without one, this client does what
    // one would, unmapping the window and marking it iconic in WM_STATE.
    void iconify(xcb_window_t window) {
        constexpr std::uint32_t kIconicState = 3;
        if (hasWindowManager()) {
            sendToRoot(window, "WM_CHANGE_STATE", {kIconicState});
            return;
        }
        xcb_unmap_window(m_connection, window);
        setWmState(window, kIconicState);
    }

    // Without a window manager, does what one does when a minimized window
    // is mapped again: marks it normal in WM_STATE. The toolkit takes a
    // window for minimized until told otherwise.
    void markMappedAgain(xcb_window_t window) {
        constexpr std::uint32_t kNormalState = 1;
        if (!hasWindowManager())
            setWmState(window, kNormalState);
    }

    // The window that has the keyboard focus.
    xcb_window_t inputFocus() {
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&free)> reply(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr), &free);
        return reply ? reply->focus : xcb_window_t(XCB_NONE);
    }

    // Gives the window the keyboard focus, as a click into it does.
    void focus(xcb_window_t window) {
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        sync();
    }

    // Whether `upper` (with its frame) stacks above `lower` (with its frame).
    bool isAbove(xcb_window_t upper, xcb_window_t lower) {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr), &free);
        if (!tree)
            return false;
        const xcb_window_t* first = xcb_query_tree_children(tree.get());
        const std::vector<xcb_window_t> bottomUp(first, first + xcb_query_tree_children_length(tree.get()));
        const auto upperAt = std::find(bottomUp.begin(), bottomUp.end(), topLevelOf(upper));
        const auto lowerAt = std::find(bottomUp.begin(), bottomUp.end(), topLevelOf(lower));
        return upperAt != bottomUp.end() && lowerAt != bottomUp.end() && upperAt > lowerAt;
    }

    // Adds (or removes) window manager states of the window, as its
    // maximize button or a full-screen key does.
    void changeStates(xcb_window_t window, bool add, const char* first, const char* second = nullptr) {
        constexpr std::uint32_t kFromUser = 2;
        sendToRoot(window, "_NET_WM_STATE",
                   {add ? 1u : 0u, atom(first), second ? atom(second) : 0u, kFromUser, 0});
    }

    // A plain top-level window of another program, which the window
    // manager frames and places.
    xcb_window_t createWindow(QSize size, const QByteArray& title) {
        const xcb_window_t window = xcb_generate_id(m_connection);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const std::uint32_t values[] = {screen->black_pixel};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, std::uint16_t(size.width()),
                          std::uint16_t(size.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL, values);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            std::uint32_t(title.size()), title.constData());
        xcb_map_window(m_connection, window);
        sync();
        return window;
    }

private:
    void setWmState(xcb_window_t window, std::uint32_t state) {
        const std::uint32_t value[] = {state, XCB_WINDOW_NONE};
        const xcb_atom_t wmState = atom("WM_STATE");
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, wmState, wmState, 32, 2, value);
        sync();
    }

    void sendToRoot(xcb_window_t window, const char* type, const std::vector<std::uint32_t>& data) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom(type);
        for (std::size_t i = 0; i < data.size() && i < 5; ++i)
            event.data.data32[i] = data[i];
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        sync();
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_NONE;
};

class PrivateWindowManager {
public:
    // A busy machine can take many seconds to start a program.
    static constexpr int kReadyTimeoutMs = 60000;

    PrivateWindowManager() = default;
    PrivateWindowManager(const PrivateWindowManager&) = delete;
    PrivateWindowManager& operator=(const PrivateWindowManager&) = delete;
    ~PrivateWindowManager() { stop(); }

    // Starts openbox on `display` (a private one: never the shared DISPLAY)
    // and waits until it manages it. Answers an empty text once it does;
    // else why the test is skipped (no openbox, or no private display). One
    // that does not come up fails the test.
    QString start(const QString& display) {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (program.isEmpty())
            return QStringLiteral("openbox is not installed (scripts/setup installs it)");
        if (display.isEmpty() || display == qEnvironmentVariable("DISPLAY"))
            return QStringLiteral("no private X display for a window manager");
        const QString config = m_dir.write(
            QStringLiteral("rc.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
            "  <placement><policy>Smart</policy><center>yes</center><monitor>Primary</monitor></placement>\n"
            "  <desktops><number>1</number></desktops>\n"
            "  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>\n"
            "  <keyboard></keyboard>\n"
            "  <mouse></mouse>\n"
            "</openbox_config>\n");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            environment.insert(QString::fromLatin1(variable), m_dir.path());
        m_process = std::make_unique<QProcess>();
        m_process->setProcessEnvironment(environment);
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->start(program, {QStringLiteral("--sm-disable"), QStringLiteral("--config-file"), config});
        if (!m_process->waitForStarted(kReadyTimeoutMs)) {
            ADD_FAILURE() << "openbox could not be started: " << m_process->errorString().toStdString();
            m_process.reset();
            return {};
        }
        WindowManagerClient client(display);
        const QDeadlineTimer deadline(kReadyTimeoutMs);
        while (client.ok() && !client.hasWindowManager() && m_process->state() == QProcess::Running &&
               !deadline.hasExpired())
            QThread::msleep(20);
        if (!client.ok() || !client.hasWindowManager())
            ADD_FAILURE() << "openbox did not take the display " << display.toStdString() << ": "
                          << m_process->readAll().toStdString();
        return {};
    }

    // What openbox wrote so far.
    QByteArray output() { return m_process ? m_process->readAll() : QByteArray(); }

    void stop() {
        if (!m_process)
            return;
        m_process->terminate();
        if (!m_process->waitForFinished(10000))
            m_process->kill();
        m_process->waitForFinished(10000);
        m_process.reset();
    }

private:
    TempDir m_dir;
    std::unique_ptr<QProcess> m_process;
};

}  // namespace rendivo::test
