/*
 * Wraps one XCB connection and its screen, and reads window properties through it. The constructor
 * opens the display and walks to the screen XCB named, throwing x11Error with code 0 on either
 * failure. atom() and prefetchAtoms() share one name cache per connection, so one batch prefetch
 * lets later atom() calls return without a round trip. readProperty copies out a property's bytes,
 * while property32 and propertyText decode a reply the caller already holds, by its format.
 */
#include "platform/XcbConnection.h"

#include <cstring>

namespace rendivo::xcb {

Error x11Error(int code, const QString& description) {
    return Error(QStringLiteral("X11"), code, description);
}

Connection::Connection(const QString& displayName) {
    const QByteArray name = displayName.toLocal8Bit();
    int screenNumber = 0;
    // A null name makes XCB use $DISPLAY. screenNumber receives the screen part of the name, for
    // example 1 for ":0.1".
    m_connection = xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber);
    if (!m_connection || xcb_connection_has_error(m_connection)) {
        if (m_connection)
            xcb_disconnect(m_connection);
        m_connection = nullptr;
        const QString shown = displayName.isEmpty() ? qEnvironmentVariable("DISPLAY") : displayName;
        throw x11Error(0, QStringLiteral("Cannot open the X11 display \"%1\".").arg(shown));
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // Steps through the roots up to screenNumber. Running out first means the server has no such
    // screen.
    for (int i = 0; it.rem && i < screenNumber; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        throw x11Error(0, QStringLiteral("The X11 display has no screen %1.").arg(screenNumber));
    }
    m_screen = it.data;
}

Connection::~Connection() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

xcb_atom_t Connection::atom(const char* name) {
    // Names cached as XCB_ATOM_NONE also hit here, so a name the server refused is never asked for
    // again on this connection.
    auto found = m_atoms.find(name);
    if (found != m_atoms.end())
        return found->second;
    prefetchAtoms({name});
    return m_atoms[name];
}

void Connection::prefetchAtoms(const std::vector<const char*>& names) {
    // Every request is sent before any reply is awaited, so five new names cost one round trip,
    // not five.
    std::vector<std::pair<const char*, xcb_intern_atom_cookie_t>> cookies;
    for (const char* name : names) {
        if (m_atoms.count(name))
            continue;
        cookies.emplace_back(name, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name));
    }
    for (auto& [name, cookie] : cookies) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection, cookie, nullptr));
        m_atoms[name] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
}

xcb_visualtype_t* Connection::visualType(xcb_visualid_t visual) const {
    for (auto depth = xcb_screen_allowed_depths_iterator(m_screen); depth.rem; xcb_depth_next(&depth)) {
        for (auto v = xcb_depth_visuals_iterator(depth.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id == visual)
                return v.data;
        }
    }
    return nullptr;
}

std::optional<std::vector<uint8_t>> readProperty(Connection& c, xcb_window_t window, xcb_atom_t property,
                                                 xcb_atom_t type, uint32_t maxLongs) {
    // An atom that could not be interned counts as an absent property, without asking the server.
    if (property == XCB_ATOM_NONE)
        return std::nullopt;
    // maxLongs counts 32-bit units, so the default of 4096 reads at most 16384 bytes and cuts a
    // longer value. A reply type of NONE means the window has no such property.
    auto cookie = xcb_get_property(c.get(), 0, window, property, type, 0, maxLongs);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c.get(), cookie, nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE)
        return std::nullopt;
    if (type != XCB_ATOM_ANY && reply->type != type)
        return std::nullopt;
    const auto* data = static_cast<const uint8_t*>(xcb_get_property_value(reply.get()));
    return std::vector<uint8_t>(data, data + xcb_get_property_value_length(reply.get()));
}

std::vector<uint32_t> property32(const xcb_get_property_reply_t* reply) {
    std::vector<uint32_t> values;
    if (!reply || reply->format != 32)
        return values;
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    // For format 32, value_len counts 32-bit items, not bytes.
    values.assign(data, data + reply->value_len);
    return values;
}

QString propertyText(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 8)
        return {};
    const char* data = static_cast<const char*>(xcb_get_property_value(reply));
    int length = xcb_get_property_value_length(reply);
    // Some clients include the terminating NUL in the property.
    while (length > 0 && data[length - 1] == '\0')
        --length;
    // STRING is Latin-1. Any other 8-bit type, such as UTF8_STRING, is decoded as UTF-8.
    if (reply->type == XCB_ATOM_STRING)
        return QString::fromLatin1(data, length);
    return QString::fromUtf8(data, length);
}

}  // namespace rendivo::xcb
