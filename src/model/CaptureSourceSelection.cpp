/*
 * Converts a capture source selection to and from a one-key JSON object: the key, display or
 * window, carries the case, and the nested object holds id and title. Also hashes a selection for
 * use in Qt hash containers.
 */
#include "model/CaptureSourceSelection.h"

#include <QJsonObject>

namespace rendivo {

namespace {
// Shared by the reader and the writer so the two key spellings cannot diverge.
const QString kDisplay = QStringLiteral("display");
const QString kWindow = QStringLiteral("window");
}  // namespace

CaptureSourceSelection CaptureSourceSelection::fromJson(const QJsonValue& value) {
    const QJsonObject object = json::requireObject(value, "CaptureSourceSelection");
    const bool hasDisplay = object.contains(kDisplay);
    const bool hasWindow = object.contains(kWindow);
    // One comparison covers both failures: both keys present, or neither.
    if (hasDisplay == hasWindow)
        throw DecodingError(QStringLiteral("Invalid number of keys found, expected one."));
    const QString& key = hasDisplay ? kDisplay : kWindow;
    // The payload must itself be an object; a string or number there fails with this label.
    const QJsonObject payload = json::requireObject(object.value(key), "CaptureSourceSelection payload");
    CaptureSourceSelection selection;
    selection.kind = hasDisplay ? Kind::display : Kind::window;
    selection.id = json::decodeRequired<std::uint32_t>(payload, QStringLiteral("id"));
    selection.title = json::decodeRequired<QString>(payload, QStringLiteral("title"));
    return selection;
}

QJsonValue CaptureSourceSelection::toJson() const {
    QJsonObject payload;
    json::put(payload, QStringLiteral("id"), id);
    json::put(payload, QStringLiteral("title"), title);
    QJsonObject object;
    object.insert(kind == Kind::display ? kDisplay : kWindow, payload);
    return object;
}

// The kind is mixed in as an int; since all three fields that operator== compares are hashed,
// equal selections hash equally.
size_t qHash(const CaptureSourceSelection& selection, size_t seed) noexcept {
    return qHashMulti(seed, int(selection.kind), selection.id, selection.title);
}

}  // namespace rendivo
