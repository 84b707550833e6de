/*
 * Reads and writes the two presentation settings as a JSON object. Each key is decoded with its
 * own fallback, dark for the background and cut for the transition.
 */
#include "model/SourceSettings.h"

namespace rendivo {

SourceSettings SourceSettings::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "SourceSettings");
    SourceSettings s;
    s.background = json::decode(o, QStringLiteral("background"), SourceFitBackground::dark);
    s.transition = json::decode(o, QStringLiteral("transition"), SourceTransition::cut);
    return s;
}

QJsonValue SourceSettings::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("background"), background);
    json::put(o, QStringLiteral("transition"), transition);
    return o;
}

}  // namespace rendivo
