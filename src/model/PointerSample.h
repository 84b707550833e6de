#pragma once

// One position of the presenter's live-annotation pointer during a take,
// stored in the input-event sidecar and replayed by the frame renderer.

#include <QJsonValue>

namespace rendivo {

struct PointerSample {
    double t = 0;  // seconds of recording time
    double x = 0;  // fraction of the captured area, from the left
    double y = 0;  // fraction of the captured area, from the top
    // false marks the moment the pointer was hidden; x and y then hold its last position.
    bool visible = true;

    bool operator==(const PointerSample&) const = default;

    // Every key is required.
    static PointerSample fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo
