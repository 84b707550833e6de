#pragma once

// Internal to src/platform: which ticks of a screen stream need a picture.
//
// With the DAMAGE extension, a tick on which nothing was drawn in the
// watched area and the pointer neither moved nor changed its shape is idle:
// no picture is read. A complete picture still comes at least every second.
// A notification that the server or the connection lost would leave the
// damage non-empty and silent, and the picture frozen; so the damage is
// emptied at every picture, and every few idle ticks a picture is read
// anyway and its checksum compared with the one read at the check before:
// a difference is delivered as a change (and counted as missed).
//
// Lives on the stream's thread, apart from loseNotifications (any thread).
// Without DAMAGE every tick needs a picture; nothing here fails.

#include "platform/MediaSample.h"
#include "platform/XcbConnection.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace rendivo::xcb {

// FNV-1a over 64-bit words: cheap, and any changed pixel changes it.
uint64_t pictureChecksum(const uint8_t* data, std::size_t bytes);

class DamageWatch {
public:
    // Starts watching `watched` (its contents and, for the root, every
    // window drawn on it); with `cursor`, the pointer's position and, when
    // the server has XFixes, its shape too. Logs when the server has no DAMAGE.
    void watch(Connection& c, xcb_window_t watched, bool cursor, bool hasXfixes, int frameRate);

    // Takes a damage or cursor notification; false for any other event.
    bool takeEvent(uint8_t type);
    // Something needs a picture whatever DAMAGE says (a frame not delivered).
    void markChanged() { m_changed = true; }
    // From now on damage notifications are dropped as they arrive.
    void loseNotifications() { m_dropDamageEvents.store(true); }

    // A round trip to the server (reading the pointer's place when it is
    // watched): once it returns, every notification of drawing the server
    // did before has arrived, so the events read next tell all of it. A
    // tick that judged the events before that round trip delivered a change
    // still in flight as idle: a frame time showing a stale picture.
    void catchUp();
    // Called after catchUp and the events were read. True when this tick needs no
    // picture; otherwise the damage so far is cleared, so that drawing from
    // now on (during the read included) marks the next tick. `targetGone`:
    // a captured window went away, found out only by reading it.
    bool isIdleTick(HostTimeNs now, bool targetGone);
    // Called on an idle tick: true when this one reads a picture to compare.
    bool isCheckTick();

    struct Verdict {
        bool idle = false;    // the picture equals the one checked before: deliver an idle tick
        bool missed = false;  // it changed though no notification said so
    };
    // Judges the picture read on a tick that needed one (`checking`: an idle
    // tick's check) at `now`.
    Verdict pictureRead(bool checking, const uint8_t* data, std::size_t bytes, HostTimeNs now);

private:
    Connection* m_connection = nullptr;
    bool m_cursor = false;
    int m_frameRate = 1;
    bool m_hasDamage = false;
    uint32_t m_damage = 0;
    uint8_t m_damageEventBase = 0;
    uint8_t m_xfixesEventBase = 0;
    bool m_changed = true;  // drawn into, or the cursor's shape changed, since the last picture
    std::optional<std::pair<int, int>> m_lastPointer;
    std::optional<std::pair<int, int>> m_pointer;  // read by catchUp
    HostTimeNs m_lastPictureNs = 0;
    int m_idleTicksSinceCheck = 0;
    std::optional<uint64_t> m_checkedChecksum;  // none after a picture taken for a change
    bool m_keepalivePicture = false;  // this tick's picture is the once-a-second one of a still screen
    std::atomic<bool> m_dropDamageEvents{false};
};

}  // namespace rendivo::xcb
