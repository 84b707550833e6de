#pragma once

#include "model/WhiteboardColor.h"
#include "model/WhiteboardDocument.h"
#include "model/WhiteboardTool.h"
#include "platform/CancelToken.h"
#include "whiteboard/WhiteboardPointer.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace rendivo {

class TimeSource;
class WhiteboardImageCache;

// Which end of an arrow `moveArrowEndpoint` moves.
enum class ArrowEnd { start, end };

// The whiteboard of one take: its document, the toolbar's drawing settings,
// the stroke or shape being drawn, the selection and the text being edited,
// the presenter's pointer, the undo history and the undo confirmation.
//
// Owned by the board's window, one per take; lives on the GUI thread, as do
// its callbacks and its flash task. The view reads the properties and calls
// the operations; the recorder follows the board through the two callbacks,
// which are called synchronously once the new state is stored.
//
// Invariants:
// - `undoStack` holds at most kUndoLimit documents, oldest first; each is a
//   copy sharing storage with the board (see WhiteboardDocument), so a push
//   costs little and the recorder's copies copy no points.
// - `activeStroke` and `draftItem` are never part of `document`.
// - Every change of `document`, `activeStroke` or `draftItem`, also an
//   assignment of an equal value, reaches `onContentChange`; a pointer reaches
//   `onPointerChange` only when it differs. Properties notify only on a real
//   change.
// - An operation that refuses (an unknown id, a state where it does not
//   apply, a number that is not finite or a result that would not be) changes
//   nothing and calls nothing, so the board only ever holds numbers that
//   "whiteboard.json" can store.
class WhiteboardModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(rendivo::WhiteboardDocument document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(rendivo::WhiteboardTool tool READ tool WRITE setTool NOTIFY toolChanged)
    Q_PROPERTY(rendivo::WhiteboardColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY lineWidthChanged)
    Q_PROPERTY(double fontSize READ fontSize WRITE setFontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(std::optional<QUuid> selectedItemID READ selectedItemID WRITE setSelectedItemID NOTIFY
                   selectedItemIDChanged)
    Q_PROPERTY(std::optional<QUuid> editingTextID READ editingTextID WRITE setEditingTextID NOTIFY
                   editingTextIDChanged)
    Q_PROPERTY(bool showsAssetTray READ showsAssetTray WRITE setShowsAssetTray NOTIFY showsAssetTrayChanged)
    Q_PROPERTY(std::optional<rendivo::WhiteboardStroke> activeStroke READ activeStroke WRITE setActiveStroke NOTIFY
                   activeStrokeChanged)
    Q_PROPERTY(std::optional<rendivo::WhiteboardItem> draftItem READ draftItem WRITE setDraftItem NOTIFY
                   draftItemChanged)
    Q_PROPERTY(QList<rendivo::WhiteboardDocument> undoStack READ undoStack NOTIFY undoStackChanged)
    Q_PROPERTY(QPointF draftAnchor READ draftAnchor WRITE setDraftAnchor NOTIFY draftAnchorChanged)
    Q_PROPERTY(std::optional<rendivo::WhiteboardPointer> pointer READ pointer WRITE setPointer NOTIFY pointerChanged)
    Q_PROPERTY(std::optional<double> undoHoldProgress READ undoHoldProgress WRITE setUndoHoldProgress NOTIFY
                   undoHoldProgressChanged)
    Q_PROPERTY(bool isUndoFlashVisible READ isUndoFlashVisible NOTIFY isUndoFlashVisibleChanged)
public:
    using ContentCallback = std::function<void(const WhiteboardDocument& document,
                                               const std::optional<WhiteboardStroke>& activeStroke,
                                               const std::optional<WhiteboardItem>& draftItem)>;
    using PointerCallback = std::function<void(const std::optional<WhiteboardPointer>& pointer)>;

    static constexpr int kUndoLimit = 100;
    static constexpr std::int64_t kUndoFlashNs = 900'000'000;
    static inline const WhiteboardColor kInitialColor{0.12, 0.12, 0.14};
    static constexpr double kInitialLineWidth = 4;
    static constexpr double kInitialFontSize = 40;

    // Strokes: a point closer than this to the last one is dropped; the
    // eraser's reach beyond half a stroke's width.
    static constexpr double kStrokePointSpacing = 1.5;
    static constexpr double kEraserRadius = 10;

    // Placing: images between these widths (the largest a share of the
    // canvas), no taller than a share of the canvas, each further image
    // shifted by one cascade step (repeating every kCascadeLength images).
    static constexpr double kSmallestImageWidth = 48;
    static constexpr double kLargestImageWidthShare = 0.38;
    static constexpr double kLargestImageHeightShare = 0.6;
    static constexpr double kCascadeStep = 24;
    static constexpr int kCascadeLength = 5;
    // Shapes: drawn at least this wide, kept only from this size on.
    static constexpr double kThinnestShape = 2;
    static constexpr double kSmallestShape = 12;

    // Selecting and changing.
    static constexpr double kSelectionTolerance = 8;
    static constexpr double kSmallestRectangleSide = 12;
    static constexpr double kSmallestResizedFontSize = 12;
    static constexpr double kLargestResizedFontSize = 240;

    // `timeSource` times the undo confirmation; `imageCache` receives the
    // images placed on the board ahead of drawing. Both must outlive the model.
    WhiteboardModel(TimeSource& timeSource, WhiteboardImageCache& imageCache, QObject* parent = nullptr);
    ~WhiteboardModel() override;

    // ---- state ----
    const WhiteboardDocument& document() const { return m_document; }
    WhiteboardTool tool() const { return m_tool; }
    WhiteboardColor color() const { return m_color; }
    double lineWidth() const { return m_lineWidth; }
    double fontSize() const { return m_fontSize; }
    std::optional<QUuid> selectedItemID() const { return m_selectedItemID; }
    std::optional<QUuid> editingTextID() const { return m_editingTextID; }
    bool showsAssetTray() const { return m_showsAssetTray; }
    const std::optional<WhiteboardStroke>& activeStroke() const { return m_activeStroke; }
    const std::optional<WhiteboardItem>& draftItem() const { return m_draftItem; }
    const QList<WhiteboardDocument>& undoStack() const { return m_undoStack; }
    QPointF draftAnchor() const { return m_draftAnchor; }
    const std::optional<WhiteboardPointer>& pointer() const { return m_pointer; }
    std::optional<double> undoHoldProgress() const { return m_undoHoldProgress; }
    bool isUndoFlashVisible() const { return m_isUndoFlashVisible; }

    // The first item with `selectedItemID`; none when nothing is selected or
    // the board has no such item.
    std::optional<WhiteboardItem> selectedItem() const;

    // ---- assignments ----
    // The document, the active stroke and the draft reach the content
    // callback on every assignment, equal or not.
    void setDocument(const WhiteboardDocument& document);
    void setActiveStroke(const std::optional<WhiteboardStroke>& stroke);
    void setDraftItem(const std::optional<WhiteboardItem>& item);
    // Any tool but `select`, also the current one, ends text editing through
    // `endTextEditing`: the editing field goes away with `select`, so an
    // empty text left behind would stay on the board as a placeholder.
    void setTool(WhiteboardTool tool);
    // Refused when not finite (or a component is not): a new stroke, text
    // or shape takes these values into the document.
    void setColor(const WhiteboardColor& color);
    void setLineWidth(double width);
    void setFontSize(double size);
    void setSelectedItemID(const std::optional<QUuid>& id);
    void setEditingTextID(const std::optional<QUuid>& id);
    void setShowsAssetTray(bool shows);
    void setDraftAnchor(QPointF anchor);
    // Calls the pointer callback when the pointer differs (exactly: point,
    // every trail point, style).
    void setPointer(const std::optional<WhiteboardPointer>& pointer);
    void clearPointer() { setPointer(std::nullopt); }
    void setUndoHoldProgress(std::optional<double> progress);

    void setOnContentChange(ContentCallback callback) { m_onContentChange = std::move(callback); }
    void setOnPointerChange(PointerCallback callback) { m_onPointerChange = std::move(callback); }

    // ---- undo ----
    // Saves the document as an undo entry; the oldest goes beyond kUndoLimit.
    // The view calls it once before a move, resize or endpoint drag.
    void pushUndo();
    // Restores the last entry; ends text editing, and clears the selection
    // when the restored document lacks the item. Leaves the stroke and the
    // draft in progress alone.
    void undo();
    // Empties the board as one undo step (strokes, then items).
    void clear();
    // Shows the undo confirmation until kUndoFlashNs after the latest flash.
    void flashUndo();

    // ---- strokes ----
    void beginStroke(QPointF point);
    void continueStroke(QPointF point);
    void endStroke();
    // Removes every stroke within kEraserRadius (plus half its width) of
    // the point, as one undo step; items are never erased.
    void erase(QPointF point);

    // ---- placing ----
    // `naturalSize` is the image's size in pixels; a height of 0 places it
    // square. Refused for a side that is negative or not finite.
    void addImage(const QUrl& url, QSizeF naturalSize);
    void addText(QPointF point);
    // Stored as given, untrimmed; no undo entry.
    void updateText(const QUuid& id, const QString& text);
    void beginTextEditing(const QUuid& id);
    // Removes the edited text, without an undo entry, when it is empty once
    // white space is trimmed at both ends.
    void endTextEditing();
    void beginDraft(QPointF point);
    void updateDraft(QPointF point);
    // Commits an arrow or rectangle of at least kSmallestShape; discards any
    // other draft without trace.
    void endDraft();

    // ---- selecting and changing ----
    // Selects the topmost item near the point (or nothing), ends the editing
    // of any other text, and answers the item hit.
    std::optional<WhiteboardItem> selectItem(QPointF point);
    // Each sets the model's setting and the selected item's where it has
    // that property, as one undo step even for the same value.
    void applyColor(const WhiteboardColor& color);
    void applyLineWidth(double width);
    void applyFontSize(double size);
    // These four push no undo entry (see `pushUndo`).
    void moveItem(const QUuid& id, QPointF delta);
    // A text scales its font to about `width`; a rectangle takes both sides
    // (a missing height keeps the current one); an image keeps its aspect
    // ratio; an arrow does not change.
    void resizeItem(const QUuid& id, double width, std::optional<double> height = std::nullopt);
    void moveArrowEndpoint(const QUuid& id, ArrowEnd end, QPointF point);
    void bringToFront(const QUuid& id);
    void deleteItem(const QUuid& id);
    // Nothing while a text is edited: the delete key belongs to the text.
    void deleteSelection();

signals:
    void documentChanged();
    void toolChanged();
    void colorChanged();
    void lineWidthChanged();
    void fontSizeChanged();
    void selectedItemIDChanged();
    void editingTextIDChanged();
    void showsAssetTrayChanged();
    void activeStrokeChanged();
    void draftItemChanged();
    void undoStackChanged();
    void draftAnchorChanged();
    void pointerChanged();
    void undoHoldProgressChanged();
    void isUndoFlashVisibleChanged();

private:
    void notifyContentChange();
    // After an in-place change of the document: its signal when it really
    // changed, and the content change in any case.
    void documentEdited(bool changedDocument = true);
    // Each a content change.
    void appendItem(const WhiteboardItem& item);
    void replaceItem(qsizetype index, const WhiteboardItem& item);
    void removeItems(const QUuid& id);
    void setIsUndoFlashVisible(bool visible);
    static QCoro::Task<> hideUndoFlashLater(QPointer<WhiteboardModel> model, TimeSource& timeSource,
                                            CancelToken token);

    TimeSource& m_timeSource;
    WhiteboardImageCache& m_imageCache;

    WhiteboardDocument m_document;
    WhiteboardTool m_tool = WhiteboardTool::pen;
    WhiteboardColor m_color = kInitialColor;
    double m_lineWidth = kInitialLineWidth;
    double m_fontSize = kInitialFontSize;
    std::optional<QUuid> m_selectedItemID;
    std::optional<QUuid> m_editingTextID;
    bool m_showsAssetTray = true;
    std::optional<WhiteboardStroke> m_activeStroke;
    std::optional<WhiteboardItem> m_draftItem;
    QList<WhiteboardDocument> m_undoStack;
    QPointF m_draftAnchor;
    ContentCallback m_onContentChange;
    std::optional<WhiteboardPointer> m_pointer;
    PointerCallback m_onPointerChange;
    std::optional<double> m_undoHoldProgress;
    bool m_isUndoFlashVisible = false;
    std::optional<CancelToken> m_undoFlashToken;
};

}  // namespace rendivo
