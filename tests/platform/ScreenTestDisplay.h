#pragma once

// Test helper for the screen capture code (also used by tests/capture): a
// private X server with Composite and RandR, and plain XCB clients that put
// coloured windows on it. Each window's background pixel is its colour, so
// the server repaints it by itself whenever it is exposed or redirected.
//
// A private server keeps these tests apart from others that run at the same
// time on the shared display (their windows and pointer moves would show up
// in the captured pictures). Without DISPLAY the tests skip, as every X11
// test does; without the Xvfb binary they use DISPLAY, and a private server
// that does not start fails the test.

#include "PrivateXServer.h"

#include <QByteArray>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QString>

#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace rendivo::test {

class ScreenTestDisplay {
public:
    ScreenTestDisplay() = default;
    ScreenTestDisplay(const ScreenTestDisplay&) = delete;
    ScreenTestDisplay& operator=(const ScreenTestDisplay&) = delete;


    // An empty text when the tests can run, else why they are skipped.
    QString open() {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return QStringLiteral("no X display (DISPLAY is not set)");
        m_name = m_server.start({QStringLiteral("-noreset"), QStringLiteral("+extension"), QStringLiteral("Composite")});
        m_private = !m_name.isEmpty();
        if (!m_private) {
            if (PrivateXServer::isInstalled())
                return QStringLiteral("the private X server did not start");
            m_name = qEnvironmentVariable("DISPLAY");
        }
        xcb_connection_t* probe = xcb_connect(m_name.toLocal8Bit().constData(), nullptr);
        const bool ok = !xcb_connection_has_error(probe);
        xcb_disconnect(probe);
        return ok ? QString() : QStringLiteral("cannot connect to X display ") + m_name;
    }

    const QString& name() const { return m_name; }
    // True when the server is this test's own (root properties may be changed).
    bool isPrivate() const { return m_private; }

private:
    PrivateXServer m_server;
    QString m_name;
    bool m_private = false;
};

// One X client: its own connection, as another program would have.
class TestClient {
public:
    struct WindowSpec {
        QRect rect;
        uint32_t rgb = 0xffffff;
        QByteArray title;                  // _NET_WM_NAME (UTF-8) and WM_NAME
        QByteArray instance, className;    // WM_CLASS; nothing when both empty
        std::optional<uint32_t> pid;       // _NET_WM_PID
        QByteArray windowType;             // e.g. "_NET_WM_WINDOW_TYPE_DOCK"; empty: none
        bool map = true;
        xcb_window_t parent = XCB_NONE;    // none: a top-level window
    };

    explicit TestClient(const QString& display) {
        m_connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    }
    ~TestClient() { xcb_disconnect(m_connection); }
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    bool ok() const { return !xcb_connection_has_error(m_connection); }
    xcb_connection_t* connection() const { return m_connection; }
    xcb_window_t root() const { return m_screen->root; }

    xcb_window_t createWindow(const WindowSpec& wanted) {
        const xcb_window_t window = xcb_generate_id(m_connection);
        const uint32_t values[] = {wanted.rgb};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, wanted.parent ? wanted.parent : root(), int16_t(wanted.rect.x()),
                          int16_t(wanted.rect.y()), uint16_t(wanted.rect.width()), uint16_t(wanted.rect.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, XCB_CW_BACK_PIXEL, values);
        if (!wanted.title.isEmpty()) {
            setProperty(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, wanted.title.size(), wanted.title.data());
            setProperty(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, wanted.title.size(), wanted.title.data());
        }
        if (!wanted.instance.isEmpty() || !wanted.className.isEmpty()) {
            const QByteArray wmClass = wanted.instance + '\0' + wanted.className + '\0';
            setProperty(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, wmClass.size(), wmClass.data());
        }
        if (wanted.pid) {
            const uint32_t pid = *wanted.pid;
            setProperty(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        }
        if (!wanted.windowType.isEmpty()) {
            const xcb_atom_t type = atom(wanted.windowType.constData());
            setProperty(window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
        }
        if (wanted.map)
            xcb_map_window(m_connection, window);
        sync();
        return window;
    }

    void map(xcb_window_t w) { xcb_map_window(m_connection, w), sync(); }
    void unmap(xcb_window_t w) { xcb_unmap_window(m_connection, w), sync(); }
    void destroy(xcb_window_t w) { xcb_destroy_window(m_connection, w), sync(); }
    void raise(xcb_window_t w) {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(m_connection, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        sync();
    }
    void movePointer(int x, int y) {
        xcb_warp_pointer(m_connection, XCB_NONE, root(), 0, 0, 0, 0, int16_t(x), int16_t(y));
        sync();
    }

    // Acts as the window manager's client list.
    void setClientList(const std::vector<xcb_window_t>& windows) {
        setProperty(root(), atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32, int(windows.size()), windows.data());
    }
    void removeClientList() {
        xcb_delete_property(m_connection, root(), atom("_NET_CLIENT_LIST"));
        sync();
    }
    // The window's _NET_WM_ICON, written as CARDINALs (any values, well-formed or not).
    void setIconProperty(xcb_window_t w, const std::vector<uint32_t>& values) {
        setProperty(w, atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, 32, int(values.size()), values.data());
    }
    void setRootResources(const QByteArray& text) {
        setProperty(root(), atom("RESOURCE_MANAGER"), XCB_ATOM_STRING, 8, text.size(), text.data());
    }
    void removeRootResources() {
        xcb_delete_property(m_connection, root(), atom("RESOURCE_MANAGER"));
        sync();
    }

    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

private:
    void setProperty(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, uint8_t format, int count,
                     const void* data) {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, w, property, type, format, uint32_t(count), data);
        sync();
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_screen_t* m_screen = nullptr;
};

}  // namespace rendivo::test
