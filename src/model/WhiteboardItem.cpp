/*
 * Encodes a whiteboard item, a variant of image, text, arrow or rectangle, as an object with
 * exactly one key naming the case. That key's value wraps the payload under "_0". Decoding counts
 * which case names are present and then dispatches on the one found. Encoding visits the variant
 * with one encoder per case. The lookup helpers search an item list by id, in list order.
 */
#include "model/WhiteboardItem.h"

#include "model/Json.h"

#include <array>

namespace rendivo {

namespace {

// fromJson and toJson's encoder both pick these names by index, so reordering them means changing
// those indexes too.
const std::array<QLatin1StringView, 4> kCaseNames{QLatin1StringView("image"), QLatin1StringView("text"),
                                                  QLatin1StringView("arrow"), QLatin1StringView("rectangle")};

template <class T>
T decodePayload(const QJsonValue& caseValue) {
    const QJsonObject wrapper = json::requireObject(caseValue, "WhiteboardItem case");
    return json::decodeRequired<T>(wrapper, QStringLiteral("_0"));
}

template <class T>
QJsonObject encodeCase(QLatin1StringView name, const T& payload) {
    QJsonObject wrapper;
    json::put(wrapper, QStringLiteral("_0"), payload);
    QJsonObject o;
    o.insert(name, wrapper);
    return o;
}

}  // namespace

QUuid WhiteboardItem::id() const {
    return std::visit([](const auto& payload) { return payload.id; }, m_payload);
}

WhiteboardItem WhiteboardItem::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "WhiteboardItem");
    // Only the four case names are counted and other keys are ignored. An object holding both
    // "image" and "text" fails, and so does one holding neither.
    int considered = 0;
    QLatin1StringView found;
    for (QLatin1StringView name : kCaseNames)
        if (o.contains(name)) {
            ++considered;
            found = name;
        }
    if (considered != 1)
        return WhiteboardItem(
            json::decodingFailure<WhiteboardText>([] { return QStringLiteral("Invalid number of keys found, expected one."); }));
    const QJsonValue caseValue = o.value(found);
    if (found == kCaseNames[0])
        return WhiteboardItem(decodePayload<WhiteboardImage>(caseValue));
    if (found == kCaseNames[1])
        return WhiteboardItem(decodePayload<WhiteboardText>(caseValue));
    if (found == kCaseNames[2])
        return WhiteboardItem(decodePayload<WhiteboardArrow>(caseValue));
    // Reaching this line, found can only be the fourth name, since exactly one of the four
    // matched.
    return WhiteboardItem(decodePayload<WhiteboardRectangle>(caseValue));
}

QJsonValue WhiteboardItem::toJson() const {
    struct Encoder {
        QJsonObject operator()(const WhiteboardImage& p) const { return encodeCase(kCaseNames[0], p); }
        QJsonObject operator()(const WhiteboardText& p) const { return encodeCase(kCaseNames[1], p); }
        QJsonObject operator()(const WhiteboardArrow& p) const { return encodeCase(kCaseNames[2], p); }
        QJsonObject operator()(const WhiteboardRectangle& p) const { return encodeCase(kCaseNames[3], p); }
    };
    return std::visit(Encoder{}, m_payload);
}

// Returns a copy of the first item with this id; a later item with the same id is never reached.
std::optional<WhiteboardItem> firstItem(const QUuid& id, const QList<WhiteboardItem>& items) {
    for (const WhiteboardItem& item : items)
        if (item.id() == id)
            return item;
    return std::nullopt;
}

std::optional<size_t> itemIndex(const QUuid& id, const QList<WhiteboardItem>& items) {
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i].id() == id)
            return size_t(i);
    return std::nullopt;
}

// Copies out the image payloads in list order and skips every other case.
std::vector<WhiteboardImage> imageItems(const QList<WhiteboardItem>& items) {
    std::vector<WhiteboardImage> out;
    for (const WhiteboardItem& item : items)
        if (const WhiteboardImage* image = item.image())
            out.push_back(*image);
    return out;
}

}  // namespace rendivo
