#pragma once

#include "model/WhiteboardArrow.h"
#include "model/WhiteboardImage.h"
#include "model/WhiteboardRectangle.h"
#include "model/WhiteboardText.h"

#include <QJsonValue>
#include <QList>
#include <QUuid>

#include <optional>
#include <variant>
#include <vector>

namespace rendivo {

// One placed item of the whiteboard: exactly one payload. In JSON an object
// with one member named after the case whose value holds the payload under
// "_0": {"rectangle":{"_0":{…}}}.
class WhiteboardItem {
public:
    using Payload = std::variant<WhiteboardImage, WhiteboardText, WhiteboardArrow, WhiteboardRectangle>;

    WhiteboardItem(WhiteboardImage image) : m_payload(std::move(image)) {}
    WhiteboardItem(WhiteboardText text) : m_payload(std::move(text)) {}
    WhiteboardItem(WhiteboardArrow arrow) : m_payload(std::move(arrow)) {}
    WhiteboardItem(WhiteboardRectangle rectangle) : m_payload(std::move(rectangle)) {}

    const Payload& payload() const { return m_payload; }
    const WhiteboardImage* image() const { return std::get_if<WhiteboardImage>(&m_payload); }
    const WhiteboardText* text() const { return std::get_if<WhiteboardText>(&m_payload); }
    const WhiteboardArrow* arrow() const { return std::get_if<WhiteboardArrow>(&m_payload); }
    const WhiteboardRectangle* rectangle() const { return std::get_if<WhiteboardRectangle>(&m_payload); }

    // The id of the payload.
    QUuid id() const;

    // Same case and equal payloads.
    bool operator==(const WhiteboardItem&) const = default;

    // Strict. Only the members "image", "text", "arrow" and "rectangle"
    // count; any number of them but one fails the item.
    static WhiteboardItem fromJson(const QJsonValue& value);
    QJsonValue toJson() const;

private:
    Payload m_payload;
};

// The first item with `id`, and its position.
std::optional<WhiteboardItem> firstItem(const QUuid& id, const QList<WhiteboardItem>& items);
std::optional<size_t> itemIndex(const QUuid& id, const QList<WhiteboardItem>& items);
// The image payloads, in list order.
std::vector<WhiteboardImage> imageItems(const QList<WhiteboardItem>& items);

}  // namespace rendivo
