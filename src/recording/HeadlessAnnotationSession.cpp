/*
 * Keeps a take's annotation state in memory. The setters store the mode, tool and hand-control
 * mode, and they call the change callback only on a real change. `clear` appends a timed clear
 * when something is visible on the current source, `draw` appends stamped items and `hidePointer`
 * appends hidden pointer samples. Times come from the settings' clock, or 0 without one, and
 * `finishedDocument` returns a copy sorted by time.
 */
#include "recording/HeadlessAnnotationSession.h"

#include <algorithm>

namespace rendivo {

HeadlessAnnotationSession::HeadlessAnnotationSession(AnnotationSessionSettings settings)
    : m_settings(std::move(settings)) {}

void HeadlessAnnotationSession::changed() const {
    if (m_onChange)
        m_onChange();
}

void HeadlessAnnotationSession::setMode(AnnotationMode mode) {
    if (m_mode == mode)
        return;
    m_mode = mode;
    changed();
}

void HeadlessAnnotationSession::setTool(AnnotationTool tool) {
    if (m_tool == tool)
        return;
    m_tool = tool;
    changed();
}

void HeadlessAnnotationSession::setHandControls(HandControlMode mode) {
    if (m_handControls == mode)
        return;
    m_handControls = mode;
    changed();
}

bool HeadlessAnnotationSession::clear(LiveAnnotationClear::Reason reason) {
    // Nothing is recorded when no item is visible now on the current source, and false tells the
    // caller so.
    const double time = now();
    if (m_document.visibleItems(time, m_currentSourceID).empty())
        return false;
    LiveAnnotationClear wipe;
    wipe.t = time;
    wipe.reason = reason;
    m_document.clears.push_back(wipe);
    changed();
    return true;
}

void HeadlessAnnotationSession::switchSource(const QUuid& sourceID) {
    // The clear is stamped against the outgoing source, since the ID changes only afterwards.
    if (m_settings.clearOnSourceSwitch)
        clear(LiveAnnotationClear::Reason::sourceSwitch);
    m_currentSourceID = sourceID;
}

void HeadlessAnnotationSession::hidePointer() {
    // Keeps the last position and only marks it hidden at the current time.
    PointerSample hidden = m_lastPointer;
    hidden.t = now();
    hidden.visible = false;
    m_pointerSamples.push_back(hidden);
    m_lastPointer = hidden;
    changed();
}

FinishedAnnotations HeadlessAnnotationSession::finishedDocument() const {
    FinishedAnnotations finished{m_document, m_pointerSamples};
    // stable_sort keeps insertion order among equal times; the session's own lists stay unsorted.
    std::stable_sort(finished.document.items.begin(), finished.document.items.end(),
                     [](const LiveAnnotationItem& a, const LiveAnnotationItem& b) { return a.t < b.t; });
    std::stable_sort(finished.document.clears.begin(), finished.document.clears.end(),
                     [](const LiveAnnotationClear& a, const LiveAnnotationClear& b) { return a.t < b.t; });
    return finished;
}

void HeadlessAnnotationSession::draw(LiveAnnotationItem item) {
    item.t = now();
    item.sourceID = m_currentSourceID;
    m_document.items.push_back(std::move(item));
    changed();
}

}  // namespace rendivo
