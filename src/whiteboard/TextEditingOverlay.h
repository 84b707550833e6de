#pragma once

#include "model/WhiteboardText.h"

#include <QRectF>
#include <QUuid>
#include <QWidget>

class QPlainTextEdit;

namespace rendivo {

class WhiteboardModel;

// The field in which the presenter types the whiteboard text being edited,
// laid over the text's place on the canvas in the text's own size and colour.
// Every keystroke goes straight into the board; Return, Escape and the
// focus going to another control of the window end the editing
// (Shift+Return adds a line); the toolbar, which takes no focus on a click,
// acts on the text being typed. The field never holds back or reverts what
// was typed.
//
// GUI thread; made by the canvas's gesture view, which keeps the same
// overlay while the same text is edited, so the board's echo of a keystroke
// leaves the field's string, cursor and focus alone. The model must outlive it.
class TextEditingOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinimumWidth = 80;
    static constexpr int kMaximumVisibleLines = 6;
    static constexpr double kPadding = 1;
    static constexpr double kCornerRadius = 4;
    static constexpr double kBorderWidth = 1.5;
    static constexpr double kBackgroundOpacity = 0.92;

    // `frame` is where the text lies, in the parent's coordinates.
    TextEditingOverlay(WhiteboardModel& model, const WhiteboardText& text, const QRectF& frame, double scale,
                       QWidget* parent = nullptr);

    const QUuid& textID() const { return m_textID; }
    QPlainTextEdit* field() const { return m_field; }

    // The board's latest state of the text: place, size and colour follow;
    // the string in the field stays as typed.
    void follow(const WhiteboardText& text, const QRectF& frame, double scale);
    // The editing ended elsewhere: the field going away ends nothing more.
    void dismiss() { m_finished = true; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Ends the editing once, and only while this text is still the one edited.
    void finish();
    void applyLook(const WhiteboardText& text, double scale);
    void relayout();

    WhiteboardModel& m_model;
    QUuid m_textID;
    QRectF m_frame;
    QPlainTextEdit* m_field = nullptr;
    bool m_finished = false;
};

}  // namespace rendivo
