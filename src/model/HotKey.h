#pragma once

// A global shortcut binding as stored: the keyboard position as a macOS
// virtual key code and the modifiers as a Carbon mask, so that settings,
// presets and scenes keep one format on every system. The platform layer maps
// them to X11 keys; here they are only compared, coded and named.

#include "model/HotKeyAction.h"
#include "model/Json.h"

#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace rendivo {

struct HotKey;

// The shortcut of each action; an action without an entry has no shortcut.
using HotKeyBindings = std::map<HotKeyAction, HotKey>;

struct HotKey {
    // Carbon modifier bits. Other bits are carried but never shown.
    static constexpr std::uint32_t commandMask = 0x0100;
    static constexpr std::uint32_t shiftMask = 0x0200;
    static constexpr std::uint32_t optionMask = 0x0800;
    static constexpr std::uint32_t controlMask = 0x1000;

    std::uint32_t keyCode = 0;
    std::uint32_t carbonModifiers = 0;

    bool operator==(const HotKey&) const = default;
    auto operator<=>(const HotKey&) const = default;

    // The unshifted character the current keyboard layout gives for a key
    // code, or nothing; supplied by the platform's keyboard layout.
    using LayoutKeyName = std::function<std::optional<QString>(std::uint32_t keyCode)>;

    // The shortcut as shown on this desktop, modifiers in Qt's order: Command
    // is Ctrl, Control is the logo key, always named Super, Option is Alt
    // ("Ctrl+Shift+1", "Super+Shift+R").
    QString displayString(const LayoutKeyName& layoutKeyName = {}) const;

    // The name of one key: a fixed table for digits and named keys, else the
    // layout's character upper-cased, else "Key" and the code ("Key42").
    static QString keyName(std::uint32_t keyCode, const LayoutKeyName& layoutKeyName = {});

    // The factory table of all ten actions; built once and shared.
    static const HotKeyBindings& defaultBindings();

    // {"keyCode": n, "carbonModifiers": n}: both required, each a whole
    // number in 0 … 4294967295.
    static HotKey fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo

namespace rendivo::json {

// The bindings map is stored as one list alternating an action's name and its
// shortcut object. Any bad element (unknown action, bad shortcut, odd length)
// fails the whole map.
template <>
struct Codec<HotKeyBindings> {
    static HotKeyBindings decode(const QJsonValue& value);
    static QJsonValue encode(const HotKeyBindings& bindings);
};

}  // namespace rendivo::json
