#pragma once

// Everything a presenter drew over the screen during a take, stored as
// "annotations.json": the marks with their media times and the clears that
// wiped them. The editor and the renderer replay it with `visibleItems`.

#include "model/LiveAnnotationClear.h"
#include "model/LiveAnnotationItem.h"

#include <QJsonValue>
#include <QUuid>

#include <optional>
#include <vector>

namespace rendivo {

namespace json {
class StreamedValue;
}

struct LiveAnnotationDocument {
    int formatVersion = 1;  // any integer is accepted and kept
    std::vector<LiveAnnotationItem> items;
    std::vector<LiveAnnotationClear> clears;

    bool operator==(const LiveAnnotationDocument&) const = default;

    // The first item with this id.
    std::optional<LiveAnnotationItem> item(const QUuid& id) const;
    // Replaces the first item with the same id in place; no effect without one.
    void updateItem(const LiveAnnotationItem& item);

    // The items shown at `time`, in document order: started at or before it,
    // not yet erased, drawn on `sourceID` or on no particular source (any
    // source when none is given), and not wiped by a clear after the item's
    // start and not after `time`.
    std::vector<LiveAnnotationItem> visibleItems(double time, const std::optional<QUuid>& sourceID = std::nullopt) const;

    // Both lists are lossy; fails only when the value is not an object.
    static LiveAnnotationDocument fromJson(const QJsonValue& value);
    // The same rules over a document read in place, for long files.
    static LiveAnnotationDocument fromJson(const json::StreamedValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo
