#pragma once

#include "model/HotKey.h"
#include "platform/GlobalShortcuts.h"

#include <QStringList>

#include <map>
#include <mutex>
#include <vector>

namespace rendivo {

// Registers every shortcut unless told otherwise and fires presses on
// request. Refusals are scripted per shortcut; the call log reads
// "install", "remove", "register <id> <keyCode>/<modifiers>" and
// "unregister <id>".
class FakeGlobalShortcuts : public GlobalShortcuts {
public:
    // Registering `hotKey` answers `status` without a reference.
    void refuse(const HotKey& hotKey, std::int32_t status);
    // Registering `hotKey` answers success without a reference.
    void succeedWithoutReference(const HotKey& hotKey);
    // installPressHandler answers `reason`.
    void failInstall(const QString& reason) { m_installFailure = reason; }

    // Calls the installed handler with `id` on the calling thread, as the
    // platform does from its own thread; nothing without a handler.
    void press(std::uint32_t id);

    bool hasPressHandler() const;
    // The ids registered now, in increasing order.
    std::vector<std::uint32_t> registeredIDs() const;
    // The shortcut registered now under `id`, if any.
    std::optional<HotKey> shortcutOf(std::uint32_t id) const;
    QStringList calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

    std::optional<QString> installPressHandler(PressHandler handler) override;
    void removePressHandler() override;
    Registration registerShortcut(std::uint32_t keyCode, std::uint32_t carbonModifiers, std::uint32_t id) override;
    void unregisterShortcut(Reference reference) override;

private:
    struct Held {
        std::uint32_t id;
        HotKey hotKey;
    };

    mutable std::mutex m_handlerMutex;  // held while the handler runs
    PressHandler m_handler;
    std::optional<QString> m_installFailure;
    std::map<HotKey, Registration> m_scripted;
    std::map<Reference, Held> m_held;
    Reference m_nextReference = 1;
    QStringList m_calls;
};

}  // namespace rendivo
