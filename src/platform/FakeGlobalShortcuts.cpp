/*
 * Stands in for system hot-key registration. registerShortcut hands out references counting up
 * from 1 and remembers each id and hot key until unregistered. A hot key scripted by refuse or
 * succeedWithoutReference instead gets its stored answer back, and nothing is held for it. A press
 * is forwarded to the installed handler under a mutex, so removing or replacing the handler waits
 * until a running press finishes.
 */
#include "platform/FakeGlobalShortcuts.h"

#include <algorithm>

namespace rendivo {

// Scripting the same hot key again overwrites the earlier answer. The status is returned as given,
// with no reference, so nothing is held and there is nothing to unregister.
void FakeGlobalShortcuts::refuse(const HotKey& hotKey, std::int32_t status) {
    m_scripted[hotKey] = Registration{status, std::nullopt};
}

void FakeGlobalShortcuts::succeedWithoutReference(const HotKey& hotKey) {
    m_scripted[hotKey] = Registration{0, std::nullopt};
}

void FakeGlobalShortcuts::press(std::uint32_t id) {
    std::lock_guard lock(m_handlerMutex);
    if (m_handler)
        m_handler(id);
}

bool FakeGlobalShortcuts::hasPressHandler() const {
    std::lock_guard lock(m_handlerMutex);
    return bool(m_handler);
}

// Ids are read from the held map, which is ordered by reference, so they need sorting. An id
// registered under two hot keys appears twice.
std::vector<std::uint32_t> FakeGlobalShortcuts::registeredIDs() const {
    std::vector<std::uint32_t> ids;
    for (const auto& [reference, held] : m_held)
        ids.push_back(held.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::optional<HotKey> FakeGlobalShortcuts::shortcutOf(std::uint32_t id) const {
    for (const auto& [reference, held] : m_held) {
        if (held.id == id)
            return held.hotKey;
    }
    return std::nullopt;
}

std::optional<QString> FakeGlobalShortcuts::installPressHandler(PressHandler handler) {
    m_calls << QStringLiteral("install");
    // A scripted install failure leaves any earlier handler in place, and the attempt is still
    // logged.
    if (m_installFailure)
        return m_installFailure;
    std::lock_guard lock(m_handlerMutex);
    m_handler = std::move(handler);
    return std::nullopt;
}

void FakeGlobalShortcuts::removePressHandler() {
    m_calls << QStringLiteral("remove");
    std::lock_guard lock(m_handlerMutex);
    m_handler = nullptr;
}

GlobalShortcuts::Registration FakeGlobalShortcuts::registerShortcut(std::uint32_t keyCode,
                                                                    std::uint32_t carbonModifiers, std::uint32_t id) {
    const HotKey hotKey{keyCode, carbonModifiers};
    m_calls << QStringLiteral("register %1 %2/%3").arg(id).arg(keyCode).arg(carbonModifiers);
    if (const auto scripted = m_scripted.find(hotKey); scripted != m_scripted.end())
        return scripted->second;
    // References start at 1 and are never reused. Scripted hot keys return above this line, so
    // they use up no reference.
    const Reference reference = m_nextReference++;
    m_held[reference] = Held{id, hotKey};
    return Registration{0, reference};
}

void FakeGlobalShortcuts::unregisterShortcut(Reference reference) {
    const auto held = m_held.find(reference);
    // An unknown or already released reference returns without logging, so the log shows only real
    // unregistrations.
    if (held == m_held.end())
        return;
    m_calls << QStringLiteral("unregister %1").arg(held->second.id);
    m_held.erase(held);
}

}  // namespace rendivo
