/*
 * Registers global shortcuts for the app's actions and for recording scenes through
 * GlobalShortcuts. Each registration's reference is kept under the numeric ID it was registered
 * with, and each action or scene that could not be registered gets a failure status. Presses
 * arrive on the service's thread and are queued to this object, where handlePress maps the ID to
 * the action or scene handler. Each register call first undoes the registrations of its own kind.
 */
#include "scenes/HotKeyManager.h"

#include "model/LogCategories.h"
#include "platform/KeyboardLayout.h"
#include "scenes/SceneListRules.h"

#include <QMetaObject>

#include <algorithm>

namespace rendivo {

namespace {

// Scene IDs start here while action IDs are positions from 1, so the two kinds stay apart while
// there are fewer than 1000 actions.
constexpr std::uint32_t firstSceneID = 1000;

// At least one of Command, Control and Option (Shift alone does not count),
// and a key code of the keyboard's own range.
bool isRegistrable(const HotKey& hotKey) {
    constexpr std::uint32_t requiredModifiers = HotKey::commandMask | HotKey::controlMask | HotKey::optionMask;
    return (hotKey.carbonModifiers & requiredModifiers) != 0 && hotKey.keyCode <= 127;
}

QByteArray actionName(HotKeyAction action) {
    return json::enumName(action).toUtf8();
}

}  // namespace

HotKeyManager::HotKeyManager(GlobalShortcuts& shortcuts, const KeyboardLayout& layout, QObject* parent)
    : QObject(parent), m_shortcuts(shortcuts), m_layout(layout) {
    // Runs on the service's thread: it only schedules the lookup here.
    const std::optional<QString> failure = m_shortcuts.installPressHandler([this](std::uint32_t id) {
        // The call is queued to this object's thread; Qt drops it if the object is gone by then.
        QMetaObject::invokeMethod(this, [this, id] { handlePress(id); }, Qt::QueuedConnection);
    });
    if (failure)
        qCCritical(log::events, "Could not install the global shortcut listener: %s", qUtf8Printable(*failure));
    m_pressHandlerInstalled = !failure;
}

HotKeyManager::~HotKeyManager() {
    // Removing the handler first stops new presses from being queued while the registrations are
    // torn down.
    if (m_pressHandlerInstalled)
        m_shortcuts.removePressHandler();
    unregisterScenes();
    unregisterActions();
}

QString HotKeyManager::shortcutText(const HotKey& hotKey) const {
    return hotKey.displayString(m_layout.keyNamer());
}

void HotKeyManager::registerActions(const HotKeyBindings& bindings, const std::set<HotKeyAction>& enabled) {
    unregisterActions();
    m_failedActions.clear();

    // Judged over all bindings, whatever is enabled: the earlier action of
    // two keeps the shortcut.
    std::set<HotKeyAction> duplicates;
    std::set<HotKey> seen;
    for (const HotKeyAction action : allHotKeyActions()) {
        const auto bound = bindings.find(action);
        if (bound != bindings.end() && !seen.insert(bound->second).second)
            duplicates.insert(action);
    }

    const auto& actions = allHotKeyActions();
    for (std::size_t position = 0; position < actions.size(); ++position) {
        const HotKeyAction action = actions[position];
        const auto bound = bindings.find(action);
        // Disabled and unbound actions are skipped without a failure entry.
        if (!enabled.count(action) || bound == bindings.end())
            continue;
        const HotKey& hotKey = bound->second;
        if (duplicates.count(action)) {
            m_failedActions[action] = hotKeyExistsStatus;
            qCCritical(log::events, "Hotkey %s is bound twice; %s skipped", qUtf8Printable(shortcutText(hotKey)),
                       actionName(action).constData());
            continue;
        }
        if (!isRegistrable(hotKey)) {
            m_failedActions[action] = parameterErrorStatus;
            qCCritical(log::events, "Hotkey for %s has no Ctrl/Super/Alt or an invalid key; skipped",
                       actionName(action).constData());
            continue;
        }
        // The ID is the action's position plus one, so an action keeps the same nonzero ID across
        // calls and handlePress can tell it from a scene.
        const auto id = std::uint32_t(position + 1);
        const GlobalShortcuts::Registration result = m_shortcuts.registerShortcut(hotKey.keyCode, hotKey.carbonModifiers, id);
        // Success needs both status 0 and a reference; anything else is stored as a failure with
        // the status that came back.
        if (result.status == 0 && result.reference) {
            m_registrations[id] = ActionRegistration{*result.reference, action};
            continue;
        }
        m_failedActions[action] = result.status;
        qCCritical(log::events, "Could not register hotkey %s for %s: %d", qUtf8Printable(shortcutText(hotKey)),
                   actionName(action).constData(), int(result.status));
    }
}

void HotKeyManager::unregisterActions() {
    for (const auto& [id, registration] : m_registrations)
        m_shortcuts.unregisterShortcut(registration.reference);
    m_registrations.clear();
}

void HotKeyManager::registerScenes(const std::vector<RecordingScene>& scenes, const HotKeyBindings& bindings) {
    unregisterScenes();

    // Scenes named by hotkeyConflicts fail with hotKeyExistsStatus instead of being registered.
    std::set<QUuid> conflicting;
    for (const SceneHotkeyConflict& conflict : hotkeyConflicts(scenes, bindings))
        conflicting.insert(conflict.sceneID);

    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const RecordingScene& scene = scenes[i];
        const long number = long(i) + 1;
        if (!scene.hotkey)
            continue;
        const HotKey& hotKey = *scene.hotkey;
        if (conflicting.count(scene.id)) {
            m_failedScenes[scene.id] = hotKeyExistsStatus;
            qCCritical(log::events, "Scene shortcut %s conflicts; scene %ld skipped",
                       qUtf8Printable(shortcutText(hotKey)), number);
            continue;
        }
        // unregisterScenes emptied the map, so this finds only a scene with the same ID registered
        // earlier in this pass; the repeat fails with parameterErrorStatus.
        const bool idRegistered =
            std::any_of(m_sceneRegistrations.begin(), m_sceneRegistrations.end(),
                        [&](const auto& entry) { return entry.second.sceneID == scene.id; });
        if (!isRegistrable(hotKey) || idRegistered) {
            m_failedScenes[scene.id] = parameterErrorStatus;
            qCCritical(log::events, "Scene %ld shortcut is not registrable; skipped", number);
            continue;
        }
        // The ID is built from the scene's index in the whole list, so scenes without a hotkey
        // still use up an ID.
        const auto id = std::uint32_t(firstSceneID + i);
        const GlobalShortcuts::Registration result = m_shortcuts.registerShortcut(hotKey.keyCode, hotKey.carbonModifiers, id);
        if (result.status == 0 && result.reference) {
            m_sceneRegistrations[id] = SceneRegistration{*result.reference, scene.id};
            continue;
        }
        m_failedScenes[scene.id] = result.status;
        qCCritical(log::events, "Could not register scene shortcut %s: %d", qUtf8Printable(shortcutText(hotKey)),
                   int(result.status));
    }
}

void HotKeyManager::unregisterScenes() {
    for (const auto& [id, registration] : m_sceneRegistrations)
        m_shortcuts.unregisterShortcut(registration.reference);
    m_sceneRegistrations.clear();
    // Scene failures are cleared here, while action failures are cleared by registerActions only.
    m_failedScenes.clear();
}

void HotKeyManager::handlePress(std::uint32_t id) {
    // Action IDs are checked first; an ID no longer registered, such as a press queued before
    // unregistering, does nothing.
    if (const auto action = m_registrations.find(id); action != m_registrations.end()) {
        if (m_handler)
            m_handler(action->second.action);
        return;
    }
    if (const auto scene = m_sceneRegistrations.find(id); scene != m_sceneRegistrations.end()) {
        if (m_sceneHandler)
            m_sceneHandler(scene->second.sceneID);
    }
}

}  // namespace rendivo

#include "moc_HotKeyManager.cpp"
