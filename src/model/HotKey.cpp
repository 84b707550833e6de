/*
 * Names stored shortcuts for display and codes them to and from JSON. keyName tries a fixed table,
 * then the platform's layout callback, then a generic "Key" name. displayString puts the modifier
 * names in front in a set order. The default bindings are one shared static table, and the
 * bindings map is written as a flat list alternating action and shortcut.
 */
#include "model/HotKey.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace rendivo {

namespace {

// Keys named independently of the layout: the digit row (whose characters
// some layouts put behind Shift) and the keys that have no character.
QString fixedKeyName(std::uint32_t keyCode) {
    // Digits and named keys are fixed here, so the layout callback can never rename them. A code
    // missing from the table returns empty text, which keyName treats as no match.
    switch (keyCode) {
    case 18: return QStringLiteral("1");
    case 19: return QStringLiteral("2");
    case 20: return QStringLiteral("3");
    case 21: return QStringLiteral("4");
    case 22: return QStringLiteral("6");  // the 6 key comes before the 5 key in the code order
    case 23: return QStringLiteral("5");
    case 25: return QStringLiteral("9");
    case 26: return QStringLiteral("7");
    case 28: return QStringLiteral("8");
    case 29: return QStringLiteral("0");
    case 36: return QStringLiteral("Return");
    case 48: return QStringLiteral("Tab");
    case 49: return QStringLiteral("Space");
    case 51: return QStringLiteral("Backspace");
    case 53: return QStringLiteral("Esc");
    case 96: return QStringLiteral("F5");
    case 97: return QStringLiteral("F6");
    case 98: return QStringLiteral("F7");
    case 99: return QStringLiteral("F3");
    case 100: return QStringLiteral("F8");
    case 101: return QStringLiteral("F9");
    case 103: return QStringLiteral("F11");
    case 109: return QStringLiteral("F10");
    case 111: return QStringLiteral("F12");
    case 115: return QStringLiteral("Home");
    case 116: return QStringLiteral("PgUp");
    case 117: return QStringLiteral("Del");
    case 118: return QStringLiteral("F4");
    case 119: return QStringLiteral("End");
    case 120: return QStringLiteral("F2");
    case 121: return QStringLiteral("PgDn");
    case 122: return QStringLiteral("F1");
    case 123: return QStringLiteral("Left");
    case 124: return QStringLiteral("Right");
    case 125: return QStringLiteral("Down");
    case 126: return QStringLiteral("Up");
    default: return {};
    }
}

}  // namespace

QString HotKey::keyName(std::uint32_t keyCode, const LayoutKeyName& layoutKeyName) {
    if (QString fixed = fixedKeyName(keyCode); !fixed.isEmpty())
        return fixed;
    // Layout lookups take 16-bit key codes; larger codes name no key position.
    if (layoutKeyName && keyCode <= 0xFFFF) {
        // A character such as "r" is shown as "R". An empty or absent one falls through to the
        // generic name.
        if (const std::optional<QString> character = layoutKeyName(keyCode); character && !character->isEmpty())
            return character->toUpper();
    }
    // Also reached when no layout callback is given, so every code gets a name.
    return QStringLiteral("Key%1").arg(keyCode);
}

QString HotKey::displayString(const LayoutKeyName& layoutKeyName) const {
    QStringList parts;
    // Modifiers are checked in a fixed order, whatever the bits' values. For example, 0x1200 with
    // key 15 and no layout callback gives "Super+Shift+Key15". Bits outside the four masks add
    // nothing.
    if (carbonModifiers & controlMask)
        parts << QStringLiteral("Super");
    if (carbonModifiers & commandMask)
        parts << QStringLiteral("Ctrl");
    if (carbonModifiers & optionMask)
        parts << QStringLiteral("Alt");
    if (carbonModifiers & shiftMask)
        parts << QStringLiteral("Shift");
    parts << keyName(keyCode, layoutKeyName);
    return parts.join(QLatin1Char('+'));
}

const HotKeyBindings& HotKey::defaultBindings() {
    // Function-local static: built once, also when first used from two threads.
    static const HotKeyBindings bindings = [] {
        constexpr std::uint32_t shiftCommand = shiftMask | commandMask;    // 0x0300
        constexpr std::uint32_t controlShift = controlMask | shiftMask;    // 0x1200
        // All ten actions are bound, and no two share a shortcut. The first six use Shift+Command
        // on keys the fixed table names 1, 2, 7, 8, 9 and 0. The last four use Control+Shift on
        // keys the table does not cover, so their names depend on the layout.
        return HotKeyBindings{
            {HotKeyAction::toggleRecording, {18, shiftCommand}},
            {HotKeyAction::togglePause, {19, shiftCommand}},
            {HotKeyAction::addChapter, {26, shiftCommand}},
            {HotKeyAction::addZoomMarker, {28, shiftCommand}},
            {HotKeyAction::toggleCamera, {25, shiftCommand}},
            {HotKeyAction::toggleWhiteboard, {29, shiftCommand}},
            {HotKeyAction::retakeLastSection, {15, controlShift}},
            {HotKeyAction::markMistake, {46, controlShift}},
            {HotKeyAction::toggleTeleprompter, {17, controlShift}},
            {HotKeyAction::toggleAnnotate, {0, controlShift}},
        };
    }();
    return bindings;
}

HotKey HotKey::fromJson(const QJsonValue& value) {
    const QJsonObject object = json::requireObject(value, "HotKey");
    HotKey hotKey;
    // Each key goes through decodeRequired, so a missing key, null, fraction or out-of-range
    // number fails the shortcut. Outside a quiet attempt the message names the key.
    hotKey.keyCode = json::decodeRequired<std::uint32_t>(object, QStringLiteral("keyCode"));
    hotKey.carbonModifiers = json::decodeRequired<std::uint32_t>(object, QStringLiteral("carbonModifiers"));
    return hotKey;
}

QJsonValue HotKey::toJson() const {
    QJsonObject object;
    json::put(object, QStringLiteral("keyCode"), keyCode);
    json::put(object, QStringLiteral("carbonModifiers"), carbonModifiers);
    return object;
}

}  // namespace rendivo

namespace rendivo::json {

HotKeyBindings Codec<HotKeyBindings>::decode(const QJsonValue& value) {
    if (!value.isArray())
        throw DecodingError(QStringLiteral("Expected a list of actions and shortcuts"));
    const QJsonArray array = value.toArray();
    // Elements are read two at a time, so an odd count is refused before any is read.
    if (array.size() % 2 != 0)
        throw DecodingError(QStringLiteral("Expected an even number of elements in the shortcut list"));
    HotKeyBindings bindings;
    for (qsizetype i = 0; i < array.size(); i += 2) {
        const HotKeyAction action = json::decode<HotKeyAction>(array.at(i));
        // A repeated action keeps its last shortcut, because assignment overwrites the earlier
        // entry.
        bindings[action] = HotKey::fromJson(array.at(i + 1));
    }
    return bindings;
}

QJsonValue Codec<HotKeyBindings>::encode(const HotKeyBindings& bindings) {
    QJsonArray array;
    // std::map iterates in HotKeyAction's declared order, so the list always comes out in that
    // order, whatever order it was read in.
    for (const auto& [action, hotKey] : bindings) {
        array.append(json::encode(action));
        array.append(hotKey.toJson());
    }
    return array;
}

}  // namespace rendivo::json
