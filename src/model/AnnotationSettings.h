#pragma once

// How the editor replays a take's live annotations and pointer; held in the
// edit under `annotations`.

#include "model/AnnotationEnumerations.h"

#include <QJsonValue>

namespace rendivo {

struct AnnotationSettings {
    bool enabled = true;
    // The take's choice, shown and editable in the inspector; replay does
    // not use it, since the take's clears are already in the document.
    bool clearOnSourceSwitch = true;
    PointerStyle pointerStyle = PointerStyle::laser;
    bool pointerTrail = true;
    double pointerSize = 0.035;  // fraction of the output frame's height
    bool showPointer = true;

    bool operator==(const AnnotationSettings&) const = default;

    // Fails only when the value is not an object; every key is lenient.
    static AnnotationSettings fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo
