#pragma once

#include "model/NormalizedRect.h"

#include <QJsonValue>

#include <optional>

namespace rendivo {

// Where the whiteboard window (`rect`) and its drawing canvas lay over the
// captured area from `t` on. "t" and "rect" required; "canvas" optional
// but strict, and left out when absent.
struct WhiteboardFrameSample {
    double t = 0;
    NormalizedRect rect;
    std::optional<NormalizedRect> canvas;

    bool operator==(const WhiteboardFrameSample&) const = default;

    static WhiteboardFrameSample fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo
