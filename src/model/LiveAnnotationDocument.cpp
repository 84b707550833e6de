/*
 * Holds what was drawn during a take, finds and replaces marks by id, and works out which marks
 * show at a given media time. Decoding runs one template over either a Qt object or a streamed
 * object, so the Qt tree and the in-place reader apply the same defaults and list rules. Encoding
 * always builds a Qt object.
 */
#include "model/LiveAnnotationDocument.h"

namespace rendivo {

// A linear scan that returns a copy; when ids repeat, the first match wins.
std::optional<LiveAnnotationItem> LiveAnnotationDocument::item(const QUuid& id) const {
    for (const LiveAnnotationItem& candidate : items)
        if (candidate.id == id)
            return candidate;
    return std::nullopt;
}

void LiveAnnotationDocument::updateItem(const LiveAnnotationItem& item) {
    for (LiveAnnotationItem& candidate : items) {
        if (candidate.id == item.id) {
            candidate = item;
            return;
        }
    }
}

std::vector<LiveAnnotationItem> LiveAnnotationDocument::visibleItems(double time,
                                                                     const std::optional<QUuid>& sourceID) const {
    // An item is wiped exactly when some clear c has item.t < c.t ≤ time,
    // that is when item.t lies before the latest clear not after `time`.
    std::optional<double> latestClear;
    // Example: clears at 2 and 5 give latestClear 2 at time 4 and 5 at time 6; no clear at or
    // before `time` leaves it empty.
    for (const LiveAnnotationClear& clear : clears)
        if (clear.t <= time && (!latestClear || clear.t > *latestClear))
            latestClear = clear.t;

    std::vector<LiveAnnotationItem> visible;
    for (const LiveAnnotationItem& item : items) {
        // Written as a negation, so an item whose t is NaN is skipped too.
        if (!(item.t <= time))
            continue;
        // An item erased exactly at `time` is already hidden, and a NaN end hides it as well.
        if (item.end && !(time < *item.end))
            continue;
        // The source only has to match when both the filter and the item name one.
        if (sourceID && item.sourceID && *item.sourceID != *sourceID)
            continue;
        // The strict < lets an item started at the same instant as the clear survive: with a clear
        // at 3, an item at 3 shows and one at 2.9 is wiped.
        if (latestClear && item.t < *latestClear)
            continue;
        visible.push_back(item);
    }
    return visible;
}

namespace {

// Shared by the Qt-tree and the streamed decoders.
template <class Object>
LiveAnnotationDocument decodeLiveAnnotationDocument(const Object& o) {
    LiveAnnotationDocument document;
    document.formatVersion = json::decode(o, QStringLiteral("formatVersion"), 1);
    document.items = json::decodeLossyList<LiveAnnotationItem>(o, QStringLiteral("items"));
    document.clears = json::decodeLossyList<LiveAnnotationClear>(o, QStringLiteral("clears"));
    return document;
}

}  // namespace

LiveAnnotationDocument LiveAnnotationDocument::fromJson(const QJsonValue& value) {
    return decodeLiveAnnotationDocument(json::requireObject(value, "LiveAnnotationDocument"));
}

LiveAnnotationDocument LiveAnnotationDocument::fromJson(const json::StreamedValue& value) {
    // The StreamedObject constructor throws DecodingError naming LiveAnnotationDocument when the
    // value is not an object.
    return decodeLiveAnnotationDocument(json::StreamedObject(value, "LiveAnnotationDocument"));
}

QJsonValue LiveAnnotationDocument::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("formatVersion"), formatVersion);
    json::put(o, QStringLiteral("items"), items);
    json::put(o, QStringLiteral("clears"), clears);
    return o;
}

}  // namespace rendivo
