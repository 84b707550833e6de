/*
 * Keeps one process-wide count per (key, modifiers, ignored) grab, all behind one mutex. hold and
 * release raise and lower a combination's count; holds checks a key press against every
 * combination held.
 */
#include "platform/OwnShortcutGrabs.h"

#include <map>
#include <mutex>
#include <tuple>

namespace rendivo::xcb {

namespace {

using Combination = std::tuple<std::uint8_t, std::uint16_t, std::uint16_t>;  // key, modifiers, ignored

struct Registry {
    std::mutex mutex;
    // An entry exists only while its count is positive.
    std::map<Combination, int> counts;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

void OwnShortcutGrabs::hold(std::uint8_t keyCode, std::uint16_t modifiers, std::uint16_t ignoredModifiers) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    ++r.counts[{keyCode, modifiers, ignoredModifiers}];
}

void OwnShortcutGrabs::release(std::uint8_t keyCode, std::uint16_t modifiers, std::uint16_t ignoredModifiers) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto found = r.counts.find({keyCode, modifiers, ignoredModifiers});
    // A release with no matching hold changes nothing; a count that reaches 0 removes its entry.
    if (found != r.counts.end() && --found->second <= 0)
        r.counts.erase(found);
}

bool OwnShortcutGrabs::holds(std::uint8_t keyCode, std::uint16_t state) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (const auto& [combination, count] : r.counts) {
        const auto& [key, modifiers, ignored] = combination;
        // Keeps the low eight bits, clears the ignored bits, then needs an exact match: modifiers
        // 0x4, ignored 0x12, state 0x16 gives 0x16 & ~0x12 = 0x4, which matches.
        if (key == keyCode && (state & 0xFF & ~ignored) == modifiers)
            return true;
    }
    return false;
}

}  // namespace rendivo::xcb
