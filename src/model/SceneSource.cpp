/*
 * Serialises what a scene captures. It holds a saved display, a saved window or the take's own
 * source, kept in a variant. kind() reads the active alternative, and toJson switches on it to
 * write a "kind" tag plus a nested payload. fromJson reads the tag and decodes the matching
 * payload strictly. Any failure in that payload collapses to the recording source rather than
 * failing the scene.
 */
#include "model/SceneSource.h"

#include <QJsonObject>

namespace rendivo {

SavedDisplaySource SavedDisplaySource::fromJson(const QJsonValue& value) {
    const QJsonObject object = json::requireObject(value, "SavedDisplaySource");
    SavedDisplaySource source;
    // A missing id or name fails the read. SceneSource::fromJson turns that failure into the
    // recording source.
    source.displayID = json::decodeRequired<std::uint32_t>(object, QStringLiteral("displayID"));
    source.name = json::decodeRequired<QString>(object, QStringLiteral("name"));
    return source;
}

QJsonValue SavedDisplaySource::toJson() const {
    QJsonObject object;
    json::put(object, QStringLiteral("displayID"), displayID);
    json::put(object, QStringLiteral("name"), name);
    return object;
}

SavedWindowSource SavedWindowSource::fromJson(const QJsonValue& value) {
    const QJsonObject object = json::requireObject(value, "SavedWindowSource");
    SavedWindowSource source;
    // Only the name and title are required; a window without bundle id or last window id still
    // decodes.
    source.bundleIdentifier = json::decodeIfPresent<QString>(object, QStringLiteral("bundleIdentifier"));
    source.applicationName = json::decodeRequired<QString>(object, QStringLiteral("applicationName"));
    source.titleHint = json::decodeRequired<QString>(object, QStringLiteral("titleHint"));
    source.lastWindowID = json::decodeIfPresent<std::uint32_t>(object, QStringLiteral("lastWindowID"));
    return source;
}

QJsonValue SavedWindowSource::toJson() const {
    QJsonObject object;
    json::put(object, QStringLiteral("bundleIdentifier"), bundleIdentifier);
    json::put(object, QStringLiteral("applicationName"), applicationName);
    json::put(object, QStringLiteral("titleHint"), titleHint);
    json::put(object, QStringLiteral("lastWindowID"), lastWindowID);
    return object;
}

// The empty alternative, which the default constructor holds, is the recording case.
SceneSource::Kind SceneSource::kind() const {
    if (displaySource())
        return Kind::display;
    if (windowSource())
        return Kind::window;
    return Kind::recording;
}

SceneSource SceneSource::fromJson(const QJsonValue& value) {
    const QJsonObject object = json::requireObject(value, "SceneSource");
    // A missing or unreadable "kind" reads as the recording source.
    const QString kind = json::decode<QString>(object, QStringLiteral("kind"), QStringLiteral("recording"));
    // A broken payload means the take's own source.
    if (kind == QLatin1String("display"))
        return json::decodeOr(recording(), [&object] {
            return display(json::decodeRequired<SavedDisplaySource>(object, QStringLiteral("display")));
        });
    if (kind == QLatin1String("window"))
        return json::decodeOr(recording(), [&object] {
            return window(json::decodeRequired<SavedWindowSource>(object, QStringLiteral("window")));
        });
    // Kind strings other than "display" and "window" land here too.
    return recording();
}

QJsonValue SceneSource::toJson() const {
    QJsonObject object;
    switch (kind()) {
    case Kind::display:
        object.insert(QStringLiteral("kind"), QStringLiteral("display"));
        // The pointer is non-null here, because kind() returned display only when the variant
        // holds a display.
        object.insert(QStringLiteral("display"), displaySource()->toJson());
        break;
    case Kind::window:
        object.insert(QStringLiteral("kind"), QStringLiteral("window"));
        object.insert(QStringLiteral("window"), windowSource()->toJson());
        break;
    case Kind::recording:
        // No payload key is written, matching fromJson, which reads none for this kind.
        object.insert(QStringLiteral("kind"), QStringLiteral("recording"));
        break;
    }
    return object;
}

}  // namespace rendivo
