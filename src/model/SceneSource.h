#pragma once

// What a scene captures: a display remembered by id and name, an application
// window remembered by application and title, or the source the take was
// started with.

#include "model/Json.h"

#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace rendivo {

struct SavedDisplaySource {
    std::uint32_t displayID = 0;
    QString name;

    bool operator==(const SavedDisplaySource&) const = default;

    // Both keys required and strictly typed.
    static SavedDisplaySource fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

struct SavedWindowSource {
    std::optional<QString> bundleIdentifier;
    QString applicationName;
    QString titleHint;  // may be empty
    std::optional<std::uint32_t> lastWindowID;

    bool operator==(const SavedWindowSource&) const = default;

    // Strict: "applicationName" and "titleHint" required; the optional keys
    // read as absent when missing or null and fail on a wrong type.
    static SavedWindowSource fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

class SceneSource {
public:
    enum class Kind { display, window, recording };

    SceneSource() = default;  // the take's own source
    static SceneSource recording() { return {}; }
    static SceneSource display(SavedDisplaySource source) { return SceneSource(std::move(source)); }
    static SceneSource window(SavedWindowSource source) { return SceneSource(std::move(source)); }

    Kind kind() const;
    // The payload of the case, or nullptr for another case.
    const SavedDisplaySource* displaySource() const { return std::get_if<SavedDisplaySource>(&m_value); }
    const SavedWindowSource* windowSource() const { return std::get_if<SavedWindowSource>(&m_value); }

    bool operator==(const SceneSource&) const = default;

    // {"kind": "display", "display": {...}}, {"kind": "window", "window": {...}}
    // or {"kind": "recording"}. Reading fails only for a non-object; a kind
    // that names no case, or a payload that is missing or breaks its strict
    // rules, gives the recording source.
    static SceneSource fromJson(const QJsonValue& value);
    QJsonValue toJson() const;

private:
    explicit SceneSource(SavedDisplaySource source) : m_value(std::move(source)) {}
    explicit SceneSource(SavedWindowSource source) : m_value(std::move(source)) {}

    std::variant<std::monostate, SavedDisplaySource, SavedWindowSource> m_value;
};

}  // namespace rendivo
