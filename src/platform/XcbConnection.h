#pragma once

// Internal to src/platform: a thin RAII layer over one XCB connection. Only
// platform .cpp files include this header (it pulls in the XCB C headers).

#include "model/Error.h"

#include <QString>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rendivo::xcb {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// A reply or error block that XCB allocated with malloc.
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// The error raised by the X11 layer; domain "X11", the X error code (or 0).
Error x11Error(int code, const QString& description);

class Connection {
public:
    // Opens `displayName`, or $DISPLAY when empty. Throws x11Error when no
    // X server answers (for example a Wayland session without Xwayland).
    explicit Connection(const QString& displayName = {});
    ~Connection();

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_connection_t* get() const { return m_connection; }
    xcb_screen_t* screen() const { return m_screen; }
    xcb_window_t root() const { return m_screen->root; }
    bool hasFailed() const { return xcb_connection_has_error(m_connection) != 0; }

    // Interned atom, cached per connection; XCB_ATOM_NONE when the server refuses.
    xcb_atom_t atom(const char* name);
    // Interns several atoms with one round trip.
    void prefetchAtoms(const std::vector<const char*>& names);

    // The visual type of `visual` on the default screen, or nullptr.
    xcb_visualtype_t* visualType(xcb_visualid_t visual) const;

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_screen_t* m_screen = nullptr;
    std::map<std::string, xcb_atom_t> m_atoms;
};

// Reads a property as raw bytes; nullopt when absent or of another type
// (type XCB_ATOM_ANY accepts every type).
std::optional<std::vector<uint8_t>> readProperty(Connection& c, xcb_window_t window, xcb_atom_t property,
                                                 xcb_atom_t type, uint32_t maxLongs = 4096);

// Values of a 32-bit property (CARDINAL, WINDOW, ATOM lists).
std::vector<uint32_t> property32(const xcb_get_property_reply_t* reply);
// Text of a property reply (UTF8_STRING or latin-1 STRING).
QString propertyText(const xcb_get_property_reply_t* reply);

}  // namespace rendivo::xcb
