#include "whiteboard/WhiteboardLayerCache.h"

#include "whiteboard/WhiteboardRenderer.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

// Room beyond an element's ink for the edge the antialiasing blends in.
constexpr int kEdgePixels = 2;
// A change of more elements than this (a clear, an undone clear that went
// out of the picture kept aside) is drawn whole, and so are more areas than
// the second after merging.
constexpr size_t kMostChangedElements = 96;
constexpr qsizetype kMostAreas = 24;

bool sameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Copies of a board share their lists and each stroke's points, so the
// common case is decided by a pointer; the values are compared otherwise.
bool sameStroke(const WhiteboardStroke& a, const WhiteboardStroke& b) {
    if (a.points.constData() == b.points.constData() && a.points.size() == b.points.size())
        return a.id == b.id && a.color == b.color && sameNumber(a.width, b.width);
    return a == b;
}

// Whether two boards are one copy (the common case of a frame in which
// nothing but the pointer or the stroke being drawn moved).
bool sharesLists(const WhiteboardDocument& a, const WhiteboardDocument& b) {
    return a.items.constData() == b.items.constData() && a.items.size() == b.items.size()
        && a.strokes.constData() == b.strokes.constData() && a.strokes.size() == b.strokes.size()
        && a.canvasSize == b.canvasSize;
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

// The pixels of `canvasRect` (canvas units; null for no ink) on a picture
// of `bounds` at `scale`, with the antialiased edge (also around a line of
// no width, which a pen of no width draws a pixel wide).
QRect pixelArea(const QRectF& canvasRect, double scale, const QRect& bounds) {
    if (canvasRect.isNull() || !std::isfinite(canvasRect.x()) || !std::isfinite(canvasRect.y())
        || !std::isfinite(canvasRect.width()) || !std::isfinite(canvasRect.height()))
        return {};
    const QRectF scaled = QRectF(canvasRect.x() * scale, canvasRect.y() * scale, canvasRect.width() * scale,
                                 canvasRect.height() * scale)
                              .adjusted(-kEdgePixels, -kEdgePixels, kEdgePixels, kEdgePixels);
    // Within the picture before turning into integers, which far-off ink would overflow.
    const QRectF inside = scaled.intersected(QRectF(bounds));
    if (inside.isEmpty())
        return {};
    return inside.toAlignedRect() & bounds;
}

// The elements of `after` that are drawn as in `before`, element by element
// and in the same order among themselves, take their areas over; every
// other element of either list (added, removed, changed, or drawn in
// another order) adds its areas, before and after, to `changed`.
// `same(i, j)` tells whether before[i] is drawn as after[j];
// `area(j)` measures after[j].
template <typename IdOf, typename Same, typename Area>
void compareLists(qsizetype beforeCount, const std::vector<QRect>& beforeAreas, qsizetype afterCount, IdOf idOf,
                  Same same, Area area, std::vector<QRect>& afterAreas, std::vector<QRect>& changed) {
    afterAreas.assign(size_t(afterCount), QRect());
    qsizetype head = 0;
    while (head < beforeCount && head < afterCount && same(head, head)) {
        afterAreas[size_t(head)] = beforeAreas[size_t(head)];
        ++head;
    }
    qsizetype tail = 0;
    while (tail < beforeCount - head && tail < afterCount - head
           && same(beforeCount - 1 - tail, afterCount - 1 - tail)) {
        afterAreas[size_t(afterCount - 1 - tail)] = beforeAreas[size_t(beforeCount - 1 - tail)];
        ++tail;
    }

    // In between: the elements found again unchanged, in order of the new
    // list, with their places in the old one.
    QHash<QUuid, qsizetype> beforeByID;
    for (qsizetype i = head; i < beforeCount - tail; ++i)
        beforeByID.insert(idOf(true, i), i);
    std::vector<std::pair<qsizetype, qsizetype>> found;  // (before, after)
    for (qsizetype j = head; j < afterCount - tail; ++j) {
        const auto it = beforeByID.constFind(idOf(false, j));
        if (it != beforeByID.constEnd() && same(*it, j)) {
            found.emplace_back(*it, j);
        } else {
            afterAreas[size_t(j)] = area(j);
            changed.push_back(afterAreas[size_t(j)]);
        }
    }
    // The longest run of them still in their old order keeps its pixels.
    std::vector<qsizetype> tails;     // index into `found` ending the best run of each length
    std::vector<qsizetype> previous(found.size(), -1);
    for (size_t k = 0; k < found.size(); ++k) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), found[k].first,
                                         [&](qsizetype t, qsizetype value) { return found[size_t(t)].first < value; });
        if (at != tails.begin())
            previous[k] = *(at - 1);
        if (at == tails.end())
            tails.push_back(qsizetype(k));
        else
            *at = qsizetype(k);
    }
    std::vector<bool> kept(found.size(), false);
    for (qsizetype k = tails.empty() ? -1 : tails.back(); k >= 0; k = previous[size_t(k)])
        kept[size_t(k)] = true;
    std::vector<bool> stays(size_t(beforeCount), false);
    for (size_t k = 0; k < found.size(); ++k) {
        const QRect& before = beforeAreas[size_t(found[k].first)];
        afterAreas[size_t(found[k].second)] = before;
        if (kept[k])
            stays[size_t(found[k].first)] = true;
        else
            changed.push_back(before);
    }
    for (qsizetype i = head; i < beforeCount - tail; ++i)
        if (!stays[size_t(i)])
            changed.push_back(beforeAreas[size_t(i)]);
}

// Overlapping areas become one, until none overlaps another.
std::vector<QRect> merged(std::vector<QRect> areas) {
    std::erase_if(areas, [](const QRect& area) { return area.isEmpty(); });
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < areas.size() && !joined; ++i)
            for (size_t j = i + 1; j < areas.size(); ++j)
                if (areas[i].intersects(areas[j])) {
                    areas[i] |= areas[j];
                    areas.erase(areas.begin() + qsizetype(j));
                    joined = true;
                    break;
                }
    }
    return areas;
}

std::vector<qsizetype> reaching(const std::vector<QRect>& areas, const QRect& into) {
    std::vector<qsizetype> indices;
    for (size_t i = 0; i < areas.size(); ++i)
        if (areas[i].intersects(into))
            indices.push_back(qsizetype(i));
    return indices;
}

double scaleOf(const WhiteboardLayerCache::Key& key) {
    return key.pixels.width() / std::max(key.canvasSize.width(), 1.0);
}

}  // namespace

bool WhiteboardLayerCache::Key::operator==(const Key& other) const {
    return canvasSize.width() == other.canvasSize.width() && canvasSize.height() == other.canvasSize.height()
        && pixels == other.pixels && format == other.format && dotsPerMeterX == other.dotsPerMeterX
        && dotsPerMeterY == other.dotsPerMeterY && renderHints == other.renderHints;
}

std::optional<QImage> WhiteboardLayerCache::drawWhole(const WhiteboardDocument& document, const Key& key,
                                                      const std::vector<std::int64_t>& imageVersions,
                                                      const Draw& draw) {
    // The picture replaced goes aside, where an undo may find it again; the
    // one aside before is free before the new picture is made.
    m_aside.reset();
    if (m_kept && m_kept->key == key)
        m_aside = std::move(m_kept);
    m_kept.reset();
    QImage made(key.pixels, key.format);
    if (made.isNull())
        return std::nullopt;
    made.setDotsPerMeterX(key.dotsPerMeterX);
    made.setDotsPerMeterY(key.dotsPerMeterY);
    Redraw whole{made.rect(), true, {}, {}};
    for (qsizetype i = 0; i < document.items.size(); ++i)
        whole.items.push_back(i);
    for (qsizetype i = 0; i < document.strokes.size(); ++i)
        whole.strokes.push_back(i);
    draw(made, whole);

    const double scale = scaleOf(key);
    Kept kept{key, document, imageVersions, {}, {}, std::move(made)};
    for (const WhiteboardItem& item : document.items)
        kept.itemAreas.push_back(pixelArea(whiteboardItemInkBounds(item), scale, kept.picture.rect()));
    for (const WhiteboardStroke& stroke : document.strokes)
        kept.strokeAreas.push_back(pixelArea(whiteboardStrokeInkBounds(stroke), scale, kept.picture.rect()));
    m_kept = std::move(kept);
    return m_kept->picture;
}

std::optional<QImage> WhiteboardLayerCache::picture(const WhiteboardDocument& document, const Key& key,
                                                    const std::vector<std::int64_t>& imageVersions,
                                                    const Draw& draw) {
    if (imageVersions.size() != size_t(document.items.size())) {
        std::vector<std::int64_t> oneEach = imageVersions;
        oneEach.resize(size_t(document.items.size()), 0);
        return picture(document, key, oneEach, draw);
    }
    if (m_aside && !(m_kept && sharesLists(m_kept->document, document)) && m_aside->key == key
        && m_aside->imageVersions == imageVersions && m_aside->document == document) {
        std::swap(m_kept, m_aside);
        return m_kept->picture;
    }
    if (!m_kept || !(m_kept->key == key))
        return drawWhole(document, key, imageVersions, draw);
    Kept& kept = *m_kept;
    const QRect bounds = kept.picture.rect();
    const double scale = scaleOf(key);
    const QList<WhiteboardItem>& items = document.items;
    const QList<WhiteboardStroke>& strokes = document.strokes;

    const bool sameItems = kept.imageVersions == imageVersions && kept.document.items.size() == items.size()
        && (kept.document.items.constData() == items.constData()
            || std::equal(items.cbegin(), items.cend(), kept.document.items.cbegin()));
    if (sameItems) {
        if (const std::optional<qsizetype> drawn = keptStrokesOpening(kept.document.strokes, strokes)) {
            // Strokes added at the end go over the picture as it is. The
            // caller's copy of the last picture is gone by now: this draws in
            // place without copying it.
            if (*drawn < strokes.size()) {
                Redraw added{bounds, false, {}, {}};
                for (qsizetype i = *drawn; i < strokes.size(); ++i) {
                    added.strokes.push_back(i);
                    kept.strokeAreas.push_back(pixelArea(whiteboardStrokeInkBounds(strokes[i]), scale, bounds));
                }
                draw(kept.picture, added);
            }
            kept.document = document;
            return kept.picture;
        }
    }

    // A cleared board costs nothing to draw whole, and the picture before it
    // goes aside for the undo.
    if (items.isEmpty() && strokes.isEmpty())
        return drawWhole(document, key, imageVersions, draw);

    std::vector<QRect> changed;
    std::vector<QRect> itemAreas;
    std::vector<QRect> strokeAreas;
    const QList<WhiteboardItem>& keptItems = kept.document.items;
    compareLists(
        keptItems.size(), kept.itemAreas, items.size(),
        [&](bool before, qsizetype i) { return before ? keptItems[i].id() : items[i].id(); },
        [&](qsizetype i, qsizetype j) {
            return kept.imageVersions[size_t(i)] == imageVersions[size_t(j)] && keptItems[i] == items[j];
        },
        [&](qsizetype j) { return pixelArea(whiteboardItemInkBounds(items[j]), scale, bounds); }, itemAreas, changed);
    const QList<WhiteboardStroke>& keptStrokes = kept.document.strokes;
    compareLists(
        keptStrokes.size(), kept.strokeAreas, strokes.size(),
        [&](bool before, qsizetype i) { return before ? keptStrokes[i].id : strokes[i].id; },
        [&](qsizetype i, qsizetype j) { return sameStroke(keptStrokes[i], strokes[j]); },
        [&](qsizetype j) { return pixelArea(whiteboardStrokeInkBounds(strokes[j]), scale, bounds); }, strokeAreas,
        changed);

    if (changed.size() > kMostChangedElements)
        return drawWhole(document, key, imageVersions, draw);
    const std::vector<QRect> areas = merged(std::move(changed));
    double redrawn = 0;
    for (const QRect& area : areas)
        redrawn += double(area.width()) * area.height();
    if (qsizetype(areas.size()) > kMostAreas || redrawn > kLargestRedrawnShare * bounds.width() * bounds.height())
        return drawWhole(document, key, imageVersions, draw);

    for (const QRect& area : areas)
        draw(kept.picture, Redraw{area, true, reaching(itemAreas, area), reaching(strokeAreas, area)});
    kept.document = document;
    kept.imageVersions = imageVersions;
    kept.itemAreas = std::move(itemAreas);
    kept.strokeAreas = std::move(strokeAreas);
    return kept.picture;
}

}  // namespace rendivo
