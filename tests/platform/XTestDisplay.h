#pragma once

// Test helper for the X11 input code: a private X server for one test, and
// input injected into it with XTest.
//
// Tests that inject input must not share a display with other tests that
// run at the same time (their key presses and pointer moves would mix), so
// each test starts its own Xvfb when the binary is there. Without DISPLAY
// the tests skip, as every X11 test does; without the Xvfb binary they
// fall back to DISPLAY, and a private server that does not start fails the
// test.

#include "PrivateXServer.h"

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace rendivo::test {

class XTestDisplay {
public:
    XTestDisplay() = default;
    XTestDisplay(const XTestDisplay&) = delete;
    XTestDisplay& operator=(const XTestDisplay&) = delete;

    ~XTestDisplay() {
        if (m_symbols)
            xcb_key_symbols_free(m_symbols);
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    // Answers an empty text when the test can run, else why it is skipped.
    QString open() {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return QStringLiteral("no X display (DISPLAY is not set)");
        // -terminate: the server exits with its last client, so a test that dies leaves none behind.
        m_name = m_server.start({QStringLiteral("-terminate")});
        if (m_name.isEmpty()) {
            if (PrivateXServer::isInstalled())
                return QStringLiteral("the private X server did not start");
            m_name = qEnvironmentVariable("DISPLAY");
        }
        m_connection = xcb_connect(m_name.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return QStringLiteral("cannot connect to X display ") + m_name;
        const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(m_connection, &xcb_test_id);
        if (!xtest || !xtest->present)
            return QStringLiteral("the X display has no XTest extension");
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_symbols = xcb_key_symbols_alloc(m_connection);
        return {};
    }

    const QString& name() const { return m_name; }
    xcb_connection_t* connection() const { return m_connection; }
    xcb_window_t root() const { return m_screen->root; }

    // Waits until the server has handled everything sent so far.
    void sync() {
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    xcb_keycode_t keycode(xcb_keysym_t keysym) {
        std::unique_ptr<xcb_keycode_t, decltype(&free)> codes(xcb_key_symbols_get_keycode(m_symbols, keysym), &free);
        return codes ? codes.get()[0] : 0;
    }

    void keyDown(xcb_keysym_t keysym) { fake(XCB_KEY_PRESS, keycode(keysym)); }
    void keyUp(xcb_keysym_t keysym) { fake(XCB_KEY_RELEASE, keycode(keysym)); }

    // Presses the keys in order and releases them in reverse order.
    void chord(const std::vector<xcb_keysym_t>& keysyms) {
        for (xcb_keysym_t k : keysyms)
            keyDown(k);
        for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it)
            keyUp(*it);
        sync();
    }

    void click(std::uint8_t button) {
        fake(XCB_BUTTON_PRESS, button);
        fake(XCB_BUTTON_RELEASE, button);
        sync();
    }

    void movePointer(int x, int y) {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(), std::int16_t(x),
                            std::int16_t(y), 0);
        sync();
    }

    // A mapped top-level window; `pid` becomes its _NET_WM_PID when given.
    xcb_window_t createWindow(int x, int y, int width, int height, std::optional<std::uint32_t> pid = {}) {
        const xcb_window_t window = xcb_generate_id(m_connection);
        const std::uint32_t values[] = {m_screen->white_pixel, 1};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, root(), std::int16_t(x), std::int16_t(y),
                          std::uint16_t(width), std::uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          m_screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        if (pid) {
            const char* name = "_NET_WM_PID";
            std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> atom(
                xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, std::uint16_t(strlen(name)), name),
                                      nullptr),
                &free);
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom->atom, XCB_ATOM_CARDINAL, 32, 1,
                                &*pid);
        }
        xcb_map_window(m_connection, window);
        sync();
        return window;
    }

    void focus(xcb_window_t window) {
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        sync();
    }

    void destroyWindow(xcb_window_t window) {
        xcb_destroy_window(m_connection, window);
        sync();
    }

private:
    void fake(std::uint8_t type, std::uint8_t detail) {
        xcb_test_fake_input(m_connection, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    PrivateXServer m_server;
    QString m_name;
    xcb_connection_t* m_connection = nullptr;
    xcb_screen_t* m_screen = nullptr;
    xcb_key_symbols_t* m_symbols = nullptr;
};

}  // namespace rendivo::test
