#pragma once

// The annotation state of one take. The coordinator makes it while it
// prepares the take (through the take's presentation), owns it until the
// take is released, and asks it for the finished document once at stop.
// Mouse input reaches it from the overlay, hand input through
// HandSessionBridge; the overlay, the palette and the recording bar read it.
// GUI thread only, no locks.
//
// Invariants: `document` holds only finished marks (the one being drawn is
// `inProgress`); `undoStack` holds at most 100 earlier documents; the trail
// at most 24 positions; moving pointer samples are at least 1/30 s of media
// time apart. Every time is the take's media time, read through `now`.
// `onChange` is called after every assignment of document, pointer,
// inProgress, editingTextID, handControls, undoHoldProgress, mode or tool,
// even of the value held, and never for the other fields; the changed
// signals fire only on a real change.

#include "annotation/AnnotationInputSink.h"
#include "model/AnnotationEnumerations.h"
#include "model/LiveAnnotationDocument.h"
#include "model/NormalizedPoint.h"
#include "model/PointerSample.h"
#include "model/WhiteboardColor.h"
#include "recording/AnnotationSession.h"

#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace rendivo {

// One recent position of the live pointer.
struct PointerTrailPoint {
    double t = 0;
    NormalizedPoint point;

    bool operator==(const PointerTrailPoint&) const = default;
};

class LiveAnnotationSession : public QObject, public AnnotationSession, public AnnotationInputSink {
    Q_OBJECT
    Q_PROPERTY(rendivo::LiveAnnotationDocument document READ document NOTIFY documentChanged)
    Q_PROPERTY(rendivo::AnnotationMode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(rendivo::AnnotationTool tool READ tool WRITE setTool NOTIFY toolChanged)
    Q_PROPERTY(rendivo::WhiteboardColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY lineWidthChanged)
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity NOTIFY opacityChanged)
    Q_PROPERTY(double fontScale READ fontScale WRITE setFontScale NOTIFY fontScaleChanged)
    Q_PROPERTY(rendivo::PointerStyle pointerStyle READ pointerStyle WRITE setPointerStyle NOTIFY pointerStyleChanged)
    Q_PROPERTY(bool clearOnSourceSwitch READ clearOnSourceSwitch WRITE setClearOnSourceSwitch NOTIFY
                   clearOnSourceSwitchChanged)
    Q_PROPERTY(rendivo::HandControlMode handControls READ handControls WRITE setHandControls NOTIFY handControlsChanged)
    Q_PROPERTY(std::optional<rendivo::NormalizedPoint> pointer READ pointer NOTIFY pointerChanged)
    Q_PROPERTY(std::vector<rendivo::PointerTrailPoint> pointerTrail READ pointerTrail NOTIFY pointerTrailChanged)
    Q_PROPERTY(std::optional<rendivo::LiveAnnotationItem> inProgress READ inProgress NOTIFY inProgressChanged)
    Q_PROPERTY(std::vector<rendivo::PointerSample> pointerSamples READ pointerSamples NOTIFY pointerSamplesChanged)
    Q_PROPERTY(std::optional<QUuid> editingTextID READ editingTextID NOTIFY editingTextIDChanged)
    Q_PROPERTY(std::optional<double> undoHoldProgress READ undoHoldProgress NOTIFY undoHoldProgressChanged)
    Q_PROPERTY(std::optional<double> undoFlashUntil READ undoFlashUntil NOTIFY undoFlashUntilChanged)
    Q_PROPERTY(std::optional<QUuid> currentSourceID READ currentSourceID WRITE setCurrentSourceID NOTIFY
                   currentSourceIDChanged)
    Q_PROPERTY(std::vector<rendivo::LiveAnnotationDocument> undoStack READ undoStack NOTIFY undoStackChanged)
    Q_PROPERTY(double lastPointerSampleTime READ lastPointerSampleTime NOTIFY lastPointerSampleTimeChanged)

public:
    static constexpr int kMaxUndoSteps = 100;
    static constexpr int kMaxTrailPoints = 24;

    // Starts from `settings` (colour, width, opacity, font scale, pointer
    // style, clear on switch, `now`); an empty `now` reads 0.
    explicit LiveAnnotationSession(const AnnotationSessionSettings& settings, QObject* parent = nullptr);

    // The take's media time as the session reads it; 0 without a clock.
    double now() const { return m_now ? m_now() : 0.0; }
    const LiveAnnotationDocument& document() const override { return m_document; }
    AnnotationMode mode() const override { return m_mode; }
    // interact also hides the pointer and drops the item in progress.
    void setMode(AnnotationMode mode) override;
    AnnotationTool tool() const override { return m_tool; }
    // Any tool but text ends text editing (an empty text mark is removed).
    void setTool(AnnotationTool tool) override;
    WhiteboardColor color() const { return m_color; }
    void setColor(WhiteboardColor color);
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width);
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    double fontScale() const { return m_fontScale; }
    void setFontScale(double scale);
    PointerStyle pointerStyle() const { return m_pointerStyle; }
    void setPointerStyle(PointerStyle style);
    bool clearOnSourceSwitch() const { return m_clearOnSourceSwitch; }
    void setClearOnSourceSwitch(bool clear);
    HandControlMode handControls() const override { return m_handControls; }
    void setHandControls(HandControlMode mode) override;
    const std::optional<NormalizedPoint>& pointer() const { return m_pointer; }
    const std::vector<PointerTrailPoint>& pointerTrail() const { return m_pointerTrail; }
    const std::optional<LiveAnnotationItem>& inProgress() const { return m_inProgress; }
    const std::vector<PointerSample>& pointerSamples() const { return m_pointerSamples; }
    const std::optional<QUuid>& editingTextID() const { return m_editingTextID; }
    const std::optional<double>& undoHoldProgress() const { return m_undoHoldProgress; }
    const std::optional<double>& undoFlashUntil() const { return m_undoFlashUntil; }
    std::optional<QUuid> currentSourceID() const override { return m_currentSourceID; }
    // Only the owner's bookkeeping; a switch of source goes through switchSource.
    void setCurrentSourceID(const std::optional<QUuid>& sourceID);
    const std::vector<LiveAnnotationDocument>& undoStack() const { return m_undoStack; }
    double lastPointerSampleTime() const { return m_lastPointerSampleTime; }
    void setOnChange(std::function<void()> callback) override { m_onChange = std::move(callback); }

    // Reads `now` once and acts with `tool` (the hand bridge passes its own).
    void handle(const AnnotationInputEvent& event, AnnotationTool tool);
    // As a receiver of input: with the session's own tool.
    void handle(const AnnotationInputEvent& event) override { handle(event, m_tool); }

    void movePointer(NormalizedPoint point, double t);
    void hidePointer() override;
    void beginItem(AnnotationTool tool, NormalizedPoint point, double t);
    void continueItem(AnnotationTool tool, NormalizedPoint point, double t);
    void endItem(double t);
    // Ends every mark visible on the current source under `point` at `t`,
    // with one undo step for all of them.
    void erase(NormalizedPoint point, double t);
    void pushUndo();
    // Restores the document before the last step; nothing on an empty history.
    void undo();
    // Answers whether anything visible on any source was cleared.
    bool clear(LiveAnnotationClear::Reason reason) override;
    void switchSource(const QUuid& sourceID) override;
    FinishedAnnotations finishedDocument() const override;
    void updateText(const QUuid& id, const QString& text);
    // Ends text editing; a mark left without text is removed.
    void commitTextEdit();
    // The trail of the last quarter second, oldest first.
    std::vector<NormalizedPoint> recentTrailPoints() const;

signals:
    void documentChanged();
    void modeChanged();
    void toolChanged();
    void colorChanged();
    void lineWidthChanged();
    void opacityChanged();
    void fontScaleChanged();
    void pointerStyleChanged();
    void clearOnSourceSwitchChanged();
    void handControlsChanged();
    void pointerChanged();
    void pointerTrailChanged();
    void inProgressChanged();
    void pointerSamplesChanged();
    void editingTextIDChanged();
    void undoHoldProgressChanged();
    void undoFlashUntilChanged();
    void currentSourceIDChanged();
    void undoStackChanged();
    void lastPointerSampleTimeChanged();

private:
    using Signal = void (LiveAnnotationSession::*)();

    void notifyChange() const;
    // Stores `value`, emits `changed` when it differs, then calls onChange.
    template <class T>
    void assignRedrawn(T& field, T value, Signal changed);
    // Stores `value` and emits `changed` when it differs; no onChange.
    template <class T>
    void assignQuiet(T& field, T value, Signal changed);
    void assignDocument(LiveAnnotationDocument document) {
        assignRedrawn(m_document, std::move(document), &LiveAnnotationSession::documentChanged);
    }
    void assignInProgress(std::optional<LiveAnnotationItem> item) {
        assignRedrawn(m_inProgress, std::move(item), &LiveAnnotationSession::inProgressChanged);
    }
    void hidePointerAt(double t);
    // A new mark of `kind` with the session's pen, on the current source.
    LiveAnnotationItem newItem(LiveAnnotationItem::Kind kind, std::vector<NormalizedPoint> points, double t) const;
    // Removes the edited text mark when it holds no text; no undo step.
    void dropEmptyEditedText();
    // Ends text editing when a text mark is being edited.
    void endTextEditing();

    std::function<double()> m_now;
    LiveAnnotationDocument m_document;
    AnnotationMode m_mode = AnnotationMode::interact;
    AnnotationTool m_tool = AnnotationTool::pen;
    WhiteboardColor m_color;
    double m_lineWidth;
    double m_opacity;
    double m_fontScale;
    PointerStyle m_pointerStyle;
    bool m_clearOnSourceSwitch;
    HandControlMode m_handControls = HandControlMode::off;
    std::optional<NormalizedPoint> m_pointer;
    std::vector<PointerTrailPoint> m_pointerTrail;
    std::optional<LiveAnnotationItem> m_inProgress;
    std::vector<PointerSample> m_pointerSamples;
    std::optional<QUuid> m_editingTextID;
    std::optional<double> m_undoHoldProgress;
    std::optional<double> m_undoFlashUntil;
    std::optional<QUuid> m_currentSourceID;
    std::vector<LiveAnnotationDocument> m_undoStack;
    double m_lastPointerSampleTime = -1;
    std::function<void()> m_onChange;
};

}  // namespace rendivo
