/*
 * Decides, tick by tick, whether a screen stream must read a picture. watch() runs once. Then each
 * tick feeds its events to takeEvent, calls catchUp and isIdleTick, and on an idle tick calls
 * isCheckTick. Every picture read goes to pictureRead. m_changed, the last pointer position, the
 * last picture's time and the stored checksum carry the state between these calls.
 */
#include "platform/XcbDamageWatch.h"

#include "model/LogCategories.h"

#include <xcb/damage.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstring>

namespace rendivo::xcb {

namespace {

// Idle ticks read a picture to compare about this often a second.
constexpr int kDamageChecksPerSecond = 5;

}  // namespace

uint64_t pictureChecksum(const uint8_t* data, std::size_t bytes) {
    uint64_t hash = 14695981039346656037ull;
    std::size_t i = 0;
    // Hashes whole 8-byte words, with memcpy avoiding unaligned loads, then the leftover bytes one
    // at a time. For 13 bytes that is one word and five bytes.
    for (; i + 8 <= bytes; i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, 8);
        hash = (hash ^ word) * 1099511628211ull;
    }
    for (; i < bytes; ++i)
        hash = (hash ^ data[i]) * 1099511628211ull;
    return hash;
}

void DamageWatch::watch(Connection& c, xcb_window_t watched, bool cursor, bool hasXfixes, int frameRate) {
    m_connection = &c;
    m_cursor = cursor;
    m_frameRate = frameRate;
    xcb_connection_t* x = c.get();
    const xcb_query_extension_reply_t* damageData = xcb_get_extension_data(x, &xcb_damage_id);
    // Version 1.1 must answer. Otherwise m_hasDamage stays false, and every method below treats
    // each tick as needing a picture.
    if (damageData && damageData->present) {
        Reply<xcb_damage_query_version_reply_t> v(
            xcb_damage_query_version_reply(x, xcb_damage_query_version(x, 1, 1), nullptr));
        m_hasDamage = v != nullptr;
    }
    if (!m_hasDamage) {
        qCInfo(rendivo::log::capture, "X server lacks DAMAGE: every tick reads a complete frame");
        return;
    }
    m_damageEventBase = damageData->first_event;
    m_damage = xcb_generate_id(x);
    xcb_damage_create(x, m_damage, watched, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    // Without this, m_xfixesEventBase stays 0, and takeEvent never matches cursor events.
    if (hasXfixes && cursor) {
        m_xfixesEventBase = xcb_get_extension_data(x, &xcb_xfixes_id)->first_event;
        xcb_xfixes_select_cursor_input(x, c.root(), XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
    }
}

bool DamageWatch::takeEvent(uint8_t type) {
    const bool damaged = m_hasDamage && type == m_damageEventBase + XCB_DAMAGE_NOTIFY;
    // Dropped notifications are still consumed, so the caller does not handle them as other
    // events, but they mark nothing changed.
    if (damaged && m_dropDamageEvents.load())
        return true;
    if (damaged || (m_xfixesEventBase && type == m_xfixesEventBase + XCB_XFIXES_CURSOR_NOTIFY)) {
        m_changed = true;
        return true;
    }
    return false;
}

void DamageWatch::catchUp() {
    if (!m_hasDamage)
        return;
    xcb_connection_t* x = m_connection->get();
    // Cleared first so that a failed query yields no position. That differs from any known last
    // position, so it counts as a pointer move.
    m_pointer.reset();
    if (m_cursor) {
        Reply<xcb_query_pointer_reply_t> p(
            xcb_query_pointer_reply(x, xcb_query_pointer(x, m_connection->root()), nullptr));
        if (p)
            m_pointer = std::make_pair(int(p->root_x), int(p->root_y));
    } else {
        Reply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    }
}

bool DamageWatch::isIdleTick(HostTimeNs now, bool targetGone) {
    if (!m_hasDamage)
        return false;
    xcb_connection_t* x = m_connection->get();
    const std::optional<std::pair<int, int>> pointer = m_pointer;
    const bool pointerMoved = pointer != m_lastPointer;
    if (!m_changed && !pointerMoved && now - m_lastPictureNs < kNanosecondsPerSecond && !targetGone)
        return true;
    // Emptied even when no notification came: one that was lost leaves the
    // damage non-empty, and the server reports nothing more until it is empty.
    xcb_damage_subtract(x, m_damage, XCB_NONE, XCB_NONE);
    // A picture taken only because a second passed is a keepalive. Any other picture clears the
    // checksum, since the screen changed.
    m_keepalivePicture = !m_changed && !pointerMoved && !targetGone;
    m_changed = false;
    m_lastPointer = pointer;
    m_lastPictureNs = now;
    m_idleTicksSinceCheck = 0;
    if (!m_keepalivePicture)
        m_checkedChecksum.reset();
    return false;
}

bool DamageWatch::isCheckTick() {
    // At 30 fps, a check comes every 6 idle ticks. Below 5 fps the division gives 0, so every idle
    // tick checks.
    const int every = std::max(1, m_frameRate / kDamageChecksPerSecond);
    if (++m_idleTicksSinceCheck < every)
        return false;
    m_idleTicksSinceCheck = 0;
    // Drawing from now on marks a later tick, even after a lost notification.
    xcb_damage_subtract(m_connection->get(), m_damage, XCB_NONE, XCB_NONE);
    return true;
}

DamageWatch::Verdict DamageWatch::pictureRead(bool checking, const uint8_t* data, std::size_t bytes,
                                              HostTimeNs now) {
    Verdict verdict;
    if (!checking) {
        // Stores the still screen's checksum, so the next check compares against it.
        if (m_keepalivePicture)
            m_checkedChecksum = pictureChecksum(data, bytes);  // the next check compares with it
        return verdict;
    }
    const uint64_t sum = pictureChecksum(data, bytes);
    const bool same = m_checkedChecksum == sum;
    // Missed only when an earlier checksum existed. The first check after a changed picture just
    // records its sum and is delivered.
    verdict.missed = m_checkedChecksum && !same;
    m_checkedChecksum = sum;
    if (same) {
        verdict.idle = true;
        return verdict;
    }
    // A change no notification told of, or the first check since the last
    // picture (whose checksum is not known): delivered.
    m_lastPictureNs = now;
    return verdict;
}

}  // namespace rendivo::xcb
