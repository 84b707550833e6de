/*
 * Serves a fixed list of displays and screens that tests set, under one mutex. current counts each
 * request and, while a failure is set, throws it instead of answering. Window icons are the same
 * generated square for every window asked for, except for windows marked iconless, which are left
 * out.
 */
#include "platform/FakeShareableContent.h"

#include <QColor>

namespace rendivo {

FakeShareableContent::FakeShareableContent(ShareableContentSnapshot snapshot, std::vector<ShareableScreen> screens)
    : m_snapshot(std::move(snapshot)), m_screens(std::move(screens)) {}

void FakeShareableContent::offerTwoDisplays(const QSizeF& size) {
    // The second display starts where the first one ends. For example, a size of 1440×900 puts
    // display 2 at (1440, 0).
    const QRectF first(QPointF(0, 0), size);
    const QRectF second(QPointF(size.width(), 0), size);
    std::lock_guard lock(m_mutex);
    // The snapshot lists the two displays and leaves its two other lists empty.
    m_snapshot = ShareableContentSnapshot{{ShareableDisplay{1, first}, ShareableDisplay{2, second}}, {}, {}};
    m_screens = {ShareableScreen{1, QStringLiteral("Main"), first, 1.0},
                 ShareableScreen{2, QStringLiteral("Second"), second, 1.0}};
}

void FakeShareableContent::setSnapshot(ShareableContentSnapshot snapshot) {
    std::lock_guard lock(m_mutex);
    m_snapshot = std::move(snapshot);
}

void FakeShareableContent::setScreens(std::vector<ShareableScreen> screens) {
    std::lock_guard lock(m_mutex);
    m_screens = std::move(screens);
}

void FakeShareableContent::failWith(std::optional<Error> error) {
    std::lock_guard lock(m_mutex);
    m_failure = std::move(error);
}

int FakeShareableContent::requestCount() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

ShareableContentSnapshot FakeShareableContent::current() {
    std::lock_guard lock(m_mutex);
    // The request is counted even when it fails. The failure repeats on every call until failWith
    // is given none.
    ++m_requests;
    if (m_failure)
        throw *m_failure;
    return m_snapshot;
}

std::vector<ShareableScreen> FakeShareableContent::screens() {
    // Screens are not counted and never fail.
    std::lock_guard lock(m_mutex);
    return m_screens;
}

QImage FakeShareableContent::fixedIcon() {
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(QColor(0x33, 0x99, 0xff));
    return icon;
}

void FakeShareableContent::setIconlessWindows(std::set<uint32_t> windowIDs) {
    std::lock_guard lock(m_mutex);
    m_iconless = std::move(windowIDs);
}

// The requested side is ignored, so every icon is 16 × 16.
std::map<uint32_t, QImage> FakeShareableContent::windowIcons(const std::vector<uint32_t>& windowIDs, int) {
    std::lock_guard lock(m_mutex);
    std::map<uint32_t, QImage> icons;
    // Iconless windows are left out of the map rather than given an empty image. A repeated id
    // gets one entry.
    for (uint32_t id : windowIDs)
        if (m_iconless.count(id) == 0)
            icons.emplace(id, fixedIcon());
    return icons;
}

}  // namespace rendivo
