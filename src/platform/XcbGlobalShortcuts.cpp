#include "platform/XcbGlobalShortcuts.h"

#include "model/HotKey.h"
#include "model/LogCategories.h"
#include "platform/KeyPositionTable.h"
#include "platform/OwnShortcutGrabs.h"
#include "platform/XcbConnection.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
// xkb.h names a struct member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-keysyms.h>

#include <QSocketNotifier>

#include <initializer_list>
#include <map>
#include <set>
#include <vector>

namespace rendivo {

namespace {

using xcb::Reply;

struct KeySymbolsDeleter {
    void operator()(xcb_key_symbols_t* s) const { xcb_key_symbols_free(s); }
};

// The core modifier bits that the keys of `keysyms` are mapped to.
std::uint16_t modifierMaskOf(xcb_key_symbols_t* symbols, const xcb_get_modifier_mapping_reply_t* map,
                             std::initializer_list<xcb_keysym_t> keysyms) {
    const xcb_keycode_t* mapped = xcb_get_modifier_mapping_keycodes(map);
    const int perModifier = map->keycodes_per_modifier;
    std::uint16_t mask = 0;
    for (const xcb_keysym_t keysym : keysyms) {
        std::unique_ptr<xcb_keycode_t, xcb::FreeDeleter> keycodes(xcb_key_symbols_get_keycode(symbols, keysym));
        for (const xcb_keycode_t* k = keycodes.get(); k && *k != XCB_NO_SYMBOL; ++k) {
            for (int modifier = 0; modifier < 8; ++modifier) {
                for (int i = 0; i < perModifier; ++i) {
                    if (mapped[modifier * perModifier + i] == *k)
                        mask |= std::uint16_t(1u << modifier);
                }
            }
        }
    }
    return mask;
}

}  // namespace

struct XcbGlobalShortcuts::Impl {
    struct Grab {
        std::uint32_t id = 0;
        xcb_keycode_t key = 0;
        std::uint16_t modifiers = 0;
    };

    std::unique_ptr<xcb::Connection> connection;
    QString unavailableReason;
    std::unique_ptr<QSocketNotifier> notifier;
    PressHandler handler;
    // Usual assignments until the server's modifier map says otherwise.
    std::uint16_t superMask = XCB_MOD_MASK_4;
    std::uint16_t altMask = XCB_MOD_MASK_1;
    std::uint16_t numLockMask = XCB_MOD_MASK_2;
    bool detectableRepeat = false;
    std::map<Reference, Grab> grabs;
    Reference nextReference = 1;
    std::set<xcb_keycode_t> down;
    std::map<xcb_keycode_t, xcb_timestamp_t> lastRelease;
    bool lossLogged = false;

    bool connected() const { return connection && !connection->hasFailed(); }

    std::uint16_t ignoredModifiers() const { return std::uint16_t(XCB_MOD_MASK_LOCK | numLockMask); }

    // The lock states a grab must cover: none, Caps Lock, Num Lock, both.
    std::vector<std::uint16_t> lockVariants() const {
        std::set<std::uint16_t> variants{0, XCB_MOD_MASK_LOCK, numLockMask,
                                         std::uint16_t(XCB_MOD_MASK_LOCK | numLockMask)};
        return {variants.begin(), variants.end()};
    }

    void readModifierMap() {
        xcb_connection_t* c = connection->get();
        Reply<xcb_get_modifier_mapping_reply_t> map(
            xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
        std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter> symbols(xcb_key_symbols_alloc(c));
        if (!map || !symbols)
            return;
        constexpr std::uint16_t fixed = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_CONTROL;
        if (const std::uint16_t super = modifierMaskOf(symbols.get(), map.get(), {XKB_KEY_Super_L, XKB_KEY_Super_R}) & ~fixed)
            superMask = super;
        if (const std::uint16_t alt = modifierMaskOf(symbols.get(), map.get(), {XKB_KEY_Alt_L, XKB_KEY_Alt_R}) & ~fixed)
            altMask = alt;
        numLockMask = modifierMaskOf(symbols.get(), map.get(), {XKB_KEY_Num_Lock}) & ~fixed;
    }

    // With XKB's detectable auto-repeat a held key sends presses only, so a
    // press of a key that is down is a repeat.
    void enableDetectableRepeat() {
        xcb_connection_t* c = connection->get();
        const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c, &xcb_xkb_id);
        if (!xkb || !xkb->present)
            return;
        Reply<xcb_xkb_use_extension_reply_t> use(xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr));
        if (!use || !use->supported)
            return;
        constexpr std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
        Reply<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(
            c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr));
        detectableRepeat = flags && (flags->value & flag);
    }

    // Requests that wait for a reply may have read events into XCB's queue,
    // where the socket notifier does not see them.
    void scheduleDrain() {
        if (notifier)
            QMetaObject::invokeMethod(notifier.get(), [this] { drain(); }, Qt::QueuedConnection);
    }

    void drain() {
        if (!connection)
            return;
        xcb_connection_t* c = connection->get();
        while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
            Reply<xcb_generic_event_t> event(raw);
            handle(event.get());
        }
        if (xcb_connection_has_error(c) && !lossLogged) {
            lossLogged = true;
            notifier->setEnabled(false);
            qCCritical(log::events, "Global shortcuts ended: the X connection was lost");
        }
    }

    void handle(const xcb_generic_event_t* event) {
        switch (event->response_type & 0x7f) {
        case XCB_KEY_PRESS: {
            const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
            if (!down.insert(press->detail).second)
                return;  // the key is held
            // Without detectable auto-repeat a repeat is a release and a
            // press with the same time stamp.
            if (const auto released = lastRelease.find(press->detail);
                !detectableRepeat && released != lastRelease.end() && released->second == press->time)
                return;
            const std::uint16_t modifiers = press->state & 0xFF & ~ignoredModifiers();
            for (const auto& [reference, grab] : grabs) {
                if (grab.key == press->detail && grab.modifiers == modifiers) {
                    if (handler) {
                        const PressHandler call = handler;
                        call(grab.id);
                    }
                    return;
                }
            }
            return;
        }
        case XCB_KEY_RELEASE: {
            const auto* release = reinterpret_cast<const xcb_key_release_event_t*>(event);
            down.erase(release->detail);
            lastRelease[release->detail] = release->time;
            return;
        }
        default:
            return;
        }
    }

    // Releases the grabs and waits until the server has taken the release:
    // a flush alone leaves the grab held for a while, and a program that
    // grabs the combination as soon as we have let go of it would be
    // refused.
    void releaseVariants(xcb_keycode_t key, std::uint16_t modifiers, const std::vector<std::uint16_t>& variants) {
        if (variants.empty())
            return;
        xcb_connection_t* c = connection->get();
        for (size_t i = 0; i + 1 < variants.size(); ++i)
            xcb_ungrab_key(c, key, connection->root(), std::uint16_t(modifiers | variants[i]));
        Reply<xcb_generic_error_t> error(xcb_request_check(
            c, xcb_ungrab_key_checked(c, key, connection->root(), std::uint16_t(modifiers | variants.back()))));
        scheduleDrain();
    }

    void ungrab(const Grab& grab) {
        releaseVariants(grab.key, grab.modifiers, lockVariants());
        xcb::OwnShortcutGrabs::release(grab.key, grab.modifiers, ignoredModifiers());
    }
};

XcbGlobalShortcuts::XcbGlobalShortcuts(const QString& displayName) : d(std::make_unique<Impl>()) {
    try {
        d->connection = std::make_unique<xcb::Connection>(displayName);
    } catch (const Error& error) {
        d->unavailableReason = error.errorDescription();
        return;
    }
    d->readModifierMap();
    d->enableDetectableRepeat();
    d->notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(d->connection->get()),
                                                    QSocketNotifier::Read);
    QObject::connect(d->notifier.get(), &QSocketNotifier::activated, d->notifier.get(), [this] { d->drain(); });
    d->scheduleDrain();
}

XcbGlobalShortcuts::~XcbGlobalShortcuts() {
    d->notifier.reset();
    if (d->connected()) {
        for (const auto& [reference, grab] : d->grabs)
            d->ungrab(grab);
    } else {
        for (const auto& [reference, grab] : d->grabs)
            xcb::OwnShortcutGrabs::release(grab.key, grab.modifiers, d->ignoredModifiers());
    }
}

bool XcbGlobalShortcuts::isAvailable() const {
    return d->connected();
}

std::optional<QString> XcbGlobalShortcuts::installPressHandler(PressHandler handler) {
    if (!d->connection)
        return QStringLiteral("global shortcuts need an X11 display: %1").arg(d->unavailableReason);
    if (d->connection->hasFailed())
        return QStringLiteral("the connection to the X11 display was lost");
    d->handler = std::move(handler);
    return std::nullopt;
}

void XcbGlobalShortcuts::removePressHandler() {
    d->handler = nullptr;
}

GlobalShortcuts::Registration XcbGlobalShortcuts::registerShortcut(std::uint32_t keyCode,
                                                                   std::uint32_t carbonModifiers, std::uint32_t id) {
    if (!d->connected())
        return {unavailableStatus, std::nullopt};
    const std::optional<std::uint32_t> found = xkbKeyCodeForMacKeyCode(keyCode);
    if (!found || *found > 255)
        return {XCB_VALUE, std::nullopt};
    const auto key = xcb_keycode_t(*found);

    std::uint16_t modifiers = 0;
    if (carbonModifiers & HotKey::commandMask)
        modifiers |= XCB_MOD_MASK_CONTROL;
    if (carbonModifiers & HotKey::controlMask)
        modifiers |= d->superMask;
    if (carbonModifiers & HotKey::optionMask)
        modifiers |= d->altMask;
    if (carbonModifiers & HotKey::shiftMask)
        modifiers |= XCB_MOD_MASK_SHIFT;
    modifiers &= ~d->ignoredModifiers();

    // A second grab of one combination by the same client would replace the
    // first, and releasing either would release both.
    for (const auto& [reference, grab] : d->grabs) {
        if (grab.key == key && grab.modifiers == modifiers)
            return {XCB_ACCESS, std::nullopt};
    }

    xcb_connection_t* c = d->connection->get();
    const std::vector<std::uint16_t> variants = d->lockVariants();
    std::vector<xcb_void_cookie_t> cookies;
    for (const std::uint16_t variant : variants)
        cookies.push_back(xcb_grab_key_checked(c, 1, d->connection->root(), std::uint16_t(modifiers | variant), key,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    int errorCode = 0;
    std::vector<std::uint16_t> grabbed;
    for (size_t i = 0; i < cookies.size(); ++i) {
        Reply<xcb_generic_error_t> error(xcb_request_check(c, cookies[i]));
        if (!error)
            grabbed.push_back(variants[i]);
        else if (errorCode == 0)
            errorCode = error->error_code;
    }
    d->scheduleDrain();
    if (errorCode != 0) {
        d->releaseVariants(key, modifiers, grabbed);
        return {errorCode, std::nullopt};
    }
    const Reference reference = d->nextReference++;
    d->grabs[reference] = Impl::Grab{id, key, modifiers};
    xcb::OwnShortcutGrabs::hold(key, modifiers, d->ignoredModifiers());
    return {0, reference};
}

void XcbGlobalShortcuts::unregisterShortcut(Reference reference) {
    const auto found = d->grabs.find(reference);
    if (found == d->grabs.end())
        return;
    if (d->connected())
        d->ungrab(found->second);
    else
        xcb::OwnShortcutGrabs::release(found->second.key, found->second.modifiers, d->ignoredModifiers());
    d->grabs.erase(found);
}

}  // namespace rendivo
