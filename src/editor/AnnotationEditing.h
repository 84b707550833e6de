#pragma once

// The edits of the take's live-annotation document: delete, restore, move,
// scale and update an item, add and remove a clear. The document is not part
// of "project.json": each edit that changes it asks the host to write
// "annotations.json" and to refresh the preview. A failed write is logged
// and recorded in the error log, and the host tells the author; the
// document in memory keeps the change and the next edit writes the whole
// document again. GUI thread.

#include "model/LiveAnnotationDocument.h"

#include <QUuid>

#include <functional>
#include <optional>

namespace rendivo {

// What the edits read and change on the editor model.
class AnnotationHost {
public:
    virtual ~AnnotationHost() = default;
    // None while no document is loaded or the take has none.
    virtual const std::optional<LiveAnnotationDocument>& annotations() const = 0;
    // Changes the document in place; observers are told once `change` returns.
    virtual void modifyAnnotations(const std::function<void(LiveAnnotationDocument&)>& change) = 0;
    // Replaces the first item with the same id; no effect without one.
    virtual void replaceAnnotationItem(const LiveAnnotationItem& item) {
        modifyAnnotations([&](LiveAnnotationDocument& document) { document.updateItem(item); });
    }
    virtual std::optional<QUuid> selectedAnnotationID() const = 0;
    virtual void setSelectedAnnotationID(const std::optional<QUuid>& id) = 0;
    virtual double currentTime() const = 0;
    virtual void scheduleRender() = 0;
    // Writes the document to "annotations.json", now or soon; the outcome is
    // the host's to show.
    virtual void saveAnnotations(const LiveAnnotationDocument& document) = 0;
};

class AnnotationEditing {
public:
    explicit AnnotationEditing(AnnotationHost& host);

    // Removes every item with the id and the selection that pointed at it;
    // refreshes even when nothing matched or no document is loaded.
    void deleteAnnotation(QUuid id);
    // The item no longer disappears.
    void restoreAnnotation(QUuid id);
    // Offsets in normalised units.
    void moveAnnotation(QUuid id, double dx, double dy);
    void scaleAnnotation(QUuid id, double factor);
    // Replaces the item with the same id; without a document it only refreshes.
    void updateAnnotationItem(const LiveAnnotationItem& item);
    // A manual clear at the playhead; items and clears then sorted by time.
    void addAnnotationClear();
    // The drawings the clear hid come back.
    void removeAnnotationClear(QUuid id);

private:
    // Changes the item when the document holds it; false when it does not.
    bool changeItem(QUuid id, const std::function<LiveAnnotationItem(const LiveAnnotationItem&)>& change);
    void saveAndRefresh();

    AnnotationHost& m_host;
};

}  // namespace rendivo
