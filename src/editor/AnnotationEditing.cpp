/*
 * Each edit reads the host's document, changes it through the host's modify or replace calls, then
 * saveAndRefresh writes the whole document and schedules a render. changeItem is the shared path
 * for single-item edits: restore, move and scale save only when the item was found. Delete, update
 * and the clear edits save and refresh even when nothing changed.
 */
#include "editor/AnnotationEditing.h"

#include "editor/ProjectListEdits.h"

namespace rendivo {

using listedits::removeWithId;
using listedits::sortStablyBy;

AnnotationEditing::AnnotationEditing(AnnotationHost& host) : m_host(host) {}

// Writes only when a document is loaded, but schedules a render in every case.
void AnnotationEditing::saveAndRefresh() {
    if (const auto& document = m_host.annotations())
        m_host.saveAnnotations(*document);
    m_host.scheduleRender();
}

bool AnnotationEditing::changeItem(QUuid id,
                                   const std::function<LiveAnnotationItem(const LiveAnnotationItem&)>& change) {
    const auto& document = m_host.annotations();
    if (!document)
        return false;
    // A missing document or id returns false without touching anything, so the caller skips the
    // save.
    const auto item = document->item(id);
    if (!item)
        return false;
    m_host.replaceAnnotationItem(change(*item));
    return true;
}

void AnnotationEditing::deleteAnnotation(QUuid id) {
    if (m_host.annotations()) {
        m_host.modifyAnnotations([&](LiveAnnotationDocument& doc) { removeWithId(doc.items, id); });
        // The selection is cleared only after the removal, and only when it pointed at the deleted
        // id.
        if (m_host.selectedAnnotationID() == id)
            m_host.setSelectedAnnotationID(std::nullopt);
    }
    saveAndRefresh();
}

void AnnotationEditing::restoreAnnotation(QUuid id) {
    const bool changed = changeItem(id, [](const LiveAnnotationItem& item) {
        LiveAnnotationItem restored = item;
        // Clearing `end` is the whole restore; every other field of the item is kept.
        restored.end.reset();
        return restored;
    });
    if (changed)
        saveAndRefresh();
}

void AnnotationEditing::moveAnnotation(QUuid id, double dx, double dy) {
    if (changeItem(id, [&](const LiveAnnotationItem& item) { return item.offsetBy(dx, dy); }))
        saveAndRefresh();
}

void AnnotationEditing::scaleAnnotation(QUuid id, double factor) {
    if (changeItem(id, [&](const LiveAnnotationItem& item) { return item.scaledBy(factor); }))
        saveAndRefresh();
}

void AnnotationEditing::updateAnnotationItem(const LiveAnnotationItem& item) {
    if (m_host.annotations())
        m_host.replaceAnnotationItem(item);
    saveAndRefresh();
}

void AnnotationEditing::addAnnotationClear() {
    if (!m_host.annotations())
        return;
    LiveAnnotationClear clear;
    // Stamped at the playhead; for example, currentTime 12.5 gives a clear at t = 12.5 s.
    clear.t = m_host.currentTime();
    clear.reason = LiveAnnotationClear::Reason::manual;
    m_host.modifyAnnotations([&](LiveAnnotationDocument& doc) {
        doc.clears.push_back(clear);
        // Both lists are re-sorted stably, so items or clears with equal times keep their previous
        // order.
        sortStablyBy(doc.items, &LiveAnnotationItem::t);
        sortStablyBy(doc.clears, &LiveAnnotationClear::t);
    });
    saveAndRefresh();
}

void AnnotationEditing::removeAnnotationClear(QUuid id) {
    if (m_host.annotations())
        m_host.modifyAnnotations([&](LiveAnnotationDocument& doc) { removeWithId(doc.clears, id); });
    saveAndRefresh();
}

}  // namespace rendivo
