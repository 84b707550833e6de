/*
 * Gives every whiteboard model test the same start: a WhiteboardModel on a manual clock, with an
 * image cache whose decoder counts calls per path and returns a small gray image. The constructor
 * installs both model callbacks, so each call is appended to contentCalls or pointerCalls. Calling
 * forgetCalls after setup lets a test count only what its own step caused. Helpers such as
 * drawStroke, dragShape, placeText and placeImage build boards through the model's public
 * operations and return the new item's id, so tool changes, selection and undo pushes happen as
 * they would for a user. WhiteboardModelState snapshots all a refused operation must leave
 * untouched.
 */
#pragma once

// A whiteboard model on the manual clock with an image cache whose decodes
// are counted, recording every call of its two callbacks; and one-line ways
// to put things on its board through the model's own operations.

#include "platform/ManualTimeSource.h"
#include "whiteboard/WhiteboardImageCache.h"
#include "whiteboard/WhiteboardModel.h"

#include <QHash>
#include <QImage>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <vector>

namespace rendivo::test {

// What the content callback was given.
struct BoardContentCall {
    WhiteboardDocument document;
    std::optional<WhiteboardStroke> activeStroke;
    std::optional<WhiteboardItem> draftItem;
};

// The state an operation that refuses must leave as it was.
struct WhiteboardModelState {
    WhiteboardDocument document;
    WhiteboardTool tool;
    WhiteboardColor color;
    double lineWidth;
    double fontSize;
    std::optional<QUuid> selectedItemID;
    std::optional<QUuid> editingTextID;
    std::optional<WhiteboardStroke> activeStroke;
    std::optional<WhiteboardItem> draftItem;
    qsizetype undoDepth;
    QPointF draftAnchor;

    // The undo stack is reduced to its depth, so equality shows that nothing was pushed or popped,
    // not what the entries hold.
    explicit WhiteboardModelState(const WhiteboardModel& model)
        : document(model.document()), tool(model.tool()), color(model.color()), lineWidth(model.lineWidth()),
          fontSize(model.fontSize()), selectedItemID(model.selectedItemID()), editingTextID(model.editingTextID()),
          activeStroke(model.activeStroke()), draftItem(model.draftItem()), undoDepth(model.undoStack().size()),
          draftAnchor(model.draftAnchor()) {}

    // Every captured field must match; draftAnchor goes through exactlyEqual rather than QPointF's
    // ==, which Qt compares fuzzily.
    bool operator==(const WhiteboardModelState& other) const {
        return document == other.document && tool == other.tool && color == other.color
            && lineWidth == other.lineWidth && fontSize == other.fontSize && selectedItemID == other.selectedItemID
            && editingTextID == other.editingTextID && activeStroke == other.activeStroke
            && draftItem == other.draftItem && undoDepth == other.undoDepth
            && exactlyEqual(draftAnchor, other.draftAnchor);
    }
};

class WhiteboardModelFixture : public ::testing::Test {
protected:
    WhiteboardModelFixture() {
        // Runs in the constructor body, after every member is built, so model and both call
        // vectors already exist; each content call stores copies of the document, stroke and
        // draft.
        model.setOnContentChange([this](const WhiteboardDocument& document,
                                        const std::optional<WhiteboardStroke>& activeStroke,
                                        const std::optional<WhiteboardItem>& draftItem) {
            contentCalls.push_back({document, activeStroke, draftItem});
        });
        model.setOnPointerChange(
            [this](const std::optional<WhiteboardPointer>& pointer) { pointerCalls.push_back(pointer); });
    }
    // Prefetches run on the global pool and use the cache.
    ~WhiteboardModelFixture() override { QThreadPool::globalInstance()->waitForDone(); }

    // How often the cache decoded `path` so far, once every prefetch ended.
    int decodesOf(const QString& path) {
        // Waits first so that prefetches still decoding on the pool are counted; QHash::value
        // gives 0 for a path never decoded.
        QThreadPool::globalInstance()->waitForDone();
        std::lock_guard lock(m_decodeMutex);
        return m_decodes.value(path);
    }

    // The sum of both callbacks' calls since construction or the last forgetCalls.
    int callbackCalls() const { return int(contentCalls.size() + pointerCalls.size()); }
    void forgetCalls() {
        contentCalls.clear();
        pointerCalls.clear();
    }

    // ---- boards made through the operations ----

    QUuid drawStroke(const QList<QPointF>& points) {
        // points must hold at least one point: the first begins the stroke and each later one
        // extends it.
        model.beginStroke(points.first());
        for (qsizetype i = 1; i < points.size(); ++i)
            model.continueStroke(points[i]);
        // The id is read before endStroke, while the stroke is still the model's active one.
        const QUuid id = model.activeStroke()->id;
        model.endStroke();
        return id;
    }

    // The tool is set first because beginDraft only drafts a shape for a drawing tool; the draft's
    // id is read before endDraft, which may commit it or discard it as too small.
    QUuid dragShape(WhiteboardTool tool, QPointF from, QPointF to) {
        model.setTool(tool);
        model.beginDraft(from);
        model.updateDraft(to);
        const QUuid id = model.draftItem()->id();
        model.endDraft();
        return id;
    }
    QUuid placeRectangle(const QRectF& frame) {
        // A rectangle is a drag from its top-left to its bottom-right corner.
        return dragShape(WhiteboardTool::rectangle, frame.topLeft(), frame.bottomRight());
    }
    QUuid placeArrow(QPointF start, QPointF end) { return dragShape(WhiteboardTool::arrow, start, end); }

    // A text holding `text`, no longer edited.
    QUuid placeText(QPointF origin, const QString& text) {
        // addText leaves the new text being edited, so its id comes from editingTextID; ending the
        // edit keeps it only when `text` is not blank.
        model.addText(origin);
        const QUuid id = *model.editingTextID();
        model.updateText(id, text);
        model.endTextEditing();
        return id;
    }

    QUuid placeImage(QSizeF naturalSize, const QString& name = QStringLiteral("/images/photo.png")) {
        // The id is read from the selection because addImage selects what it places.
        model.addImage(QUrl::fromLocalFile(name), naturalSize);
        return *model.selectedItemID();
    }

    // Dereferences firstItem's result, so id must be on the board.
    WhiteboardItem itemWithID(const QUuid& id) const { return *firstItem(id, model.document().items); }

private:
    // Guards m_decodes, which the decoder lambda updates from pool threads.
    std::mutex m_decodeMutex;
    QHash<QString, int> m_decodes;

public:
    ManualTimeSource time;
    // Members are built in declaration order, so the mutex and hash the decoder uses exist before
    // cache, and time and cache exist before model, which is built from them. The decoder returns
    // a 4×4 gray image for any path.
    WhiteboardImageCache cache{[this](const QString& path) -> std::optional<QImage> {
        std::lock_guard lock(m_decodeMutex);
        ++m_decodes[path];
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::gray);
        return image;
    }};
    WhiteboardModel model{time, cache};
    // Filled by the callbacks set in the constructor.
    std::vector<BoardContentCall> contentCalls;
    std::vector<std::optional<WhiteboardPointer>> pointerCalls;
};

}  // namespace rendivo::test
