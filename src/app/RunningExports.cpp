/*
 * Tracks running exports in a vector in start order, each under an id from a counter that starts
 * at 1. Each entry holds the name shown, its progress and a cancel callback. Every change emits
 * changed, and an unknown id is ignored.
 */
#include "app/RunningExports.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace rendivo {

std::uint64_t RunningExports::add(const QString& destination, std::function<void()> cancel) {
    const std::uint64_t id = m_nextID++;
    m_entries.push_back(Entry{id, Export{QFileInfo(destination).fileName(), 0}, std::move(cancel)});
    emit changed();
    return id;
}

void RunningExports::setProgress(std::uint64_t id, double fraction) {
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.id == id; });
    if (found == m_entries.end())
        return;
    // NaN or infinity counts as 0 and the rest is clamped to 0…1, so 1.2 gives 1. An unchanged
    // value emits nothing, sparing repeated repaints.
    const double clamped = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
    if (clamped == found->shown.progress)
        return;
    found->shown.progress = clamped;
    emit changed();
}

void RunningExports::remove(std::uint64_t id) {
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.id == id; });
    if (found == m_entries.end())
        return;
    m_entries.erase(found);
    emit changed();
}

QList<RunningExports::Export> RunningExports::exports() const {
    QList<Export> shown;
    for (const Entry& entry : m_entries)
        shown.append(entry.shown);
    return shown;
}

void RunningExports::cancelAll() {
    // A cancel may report at once; it works on a copy.
    std::vector<std::function<void()>> cancels;
    for (const Entry& entry : m_entries)
        cancels.push_back(entry.cancel);
    for (const auto& cancel : cancels)
        if (cancel)
            cancel();
}

}  // namespace rendivo

#include "moc_RunningExports.cpp"
