#include "whiteboard/WhiteboardLayerCache.h"

#include <cmath>

namespace rendivo {

namespace {

bool sameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Copies of a board share their lists and each stroke's points, so the
// common case is decided by a pointer; the values are compared otherwise.
bool sameStroke(const WhiteboardStroke& a, const WhiteboardStroke& b) {
    if (a.points.constData() == b.points.constData() && a.points.size() == b.points.size())
        return a.id == b.id && a.color == b.color && sameNumber(a.width, b.width);
    return a == b;
}

bool sameItems(const QList<WhiteboardItem>& a, const QList<WhiteboardItem>& b) {
    if (a.size() != b.size())
        return false;
    return a.constData() == b.constData() || std::equal(a.cbegin(), a.cend(), b.cbegin());
}

// How many strokes of `kept` open `now`, when all of them do.
std::optional<qsizetype> keptStrokesOpening(const QList<WhiteboardStroke>& kept, const QList<WhiteboardStroke>& now) {
    if (kept.size() > now.size())
        return std::nullopt;
    if (kept.constData() == now.constData())
        return kept.size();
    for (qsizetype i = 0; i < kept.size(); ++i)
        if (!sameStroke(kept[i], now[i]))
            return std::nullopt;
    return kept.size();
}

}  // namespace

bool WhiteboardLayerCache::Key::operator==(const Key& other) const {
    return canvasSize.width() == other.canvasSize.width() && canvasSize.height() == other.canvasSize.height()
        && pixels == other.pixels && format == other.format && dotsPerMeterX == other.dotsPerMeterX
        && dotsPerMeterY == other.dotsPerMeterY && renderHints == other.renderHints;
}

std::optional<QImage> WhiteboardLayerCache::picture(const WhiteboardDocument& document, const Key& key,
                                                    const std::vector<std::int64_t>& imageVersions,
                                                    const Draw& draw) {
    std::optional<qsizetype> drawnStrokes;
    if (m_kept && m_kept->key == key && m_kept->imageVersions == imageVersions
        && sameItems(m_kept->document.items, document.items))
        drawnStrokes = keptStrokesOpening(m_kept->document.strokes, document.strokes);

    if (!drawnStrokes) {
        m_kept.reset();  // its memory is free before the new picture is made
        QImage made(key.pixels, key.format);
        if (made.isNull())
            return std::nullopt;
        made.setDotsPerMeterX(key.dotsPerMeterX);
        made.setDotsPerMeterY(key.dotsPerMeterY);
        draw(made, true, 0);
        m_kept = Kept{key, document, imageVersions, std::move(made)};
    } else if (*drawnStrokes < document.strokes.size()) {
        // The caller's copy of the last picture is gone by now: this draws
        // in place without copying it.
        draw(m_kept->picture, false, *drawnStrokes);
    }
    m_kept->document = document;
    return m_kept->picture;
}

}  // namespace rendivo
