#include "model/WhiteboardImage.h"

#include "model/Json.h"

namespace rendivo {

namespace {

// A URL text; an empty one, or one the strict parser refuses, fails the
// element.
QUrl urlFromText(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return json::decodingFailure<QUrl>([] { return QStringLiteral("Invalid URL string."); });
    return url;
}

}  // namespace

bool WhiteboardImage::operator==(const WhiteboardImage& other) const {
    return id == other.id && url == other.url && sameArea(frame, other.frame) && aspectRatio == other.aspectRatio;
}

WhiteboardImage WhiteboardImage::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "WhiteboardImage");
    WhiteboardImage r;
    r.id = json::decodeRequired<QUuid>(o, QStringLiteral("id"));
    r.url = urlFromText(json::decodeRequired<QString>(o, QStringLiteral("url")));
    r.frame = json::decodeRequired<QRectF>(o, QStringLiteral("frame"));
    r.aspectRatio = json::decodeRequired<double>(o, QStringLiteral("aspectRatio"));
    return r;
}

QJsonValue WhiteboardImage::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("id"), id);
    // Fully encoded except for delimiters: Qt keeps a "#" or "?" that was
    // read inside a fragment or a query as it was, so re-encoding it would
    // give a different URL on the next read.
    json::put(o, QStringLiteral("url"),
              url.toString(QUrl::EncodeSpaces | QUrl::EncodeUnicode | QUrl::EncodeReserved));
    json::put(o, QStringLiteral("frame"), frame);
    json::put(o, QStringLiteral("aspectRatio"), aspectRatio);
    return o;
}

}  // namespace rendivo
