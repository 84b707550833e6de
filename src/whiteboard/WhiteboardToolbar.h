#pragma once

#include "model/WhiteboardColor.h"

#include <QList>
#include <QWidget>

#include <array>
#include <functional>

class QAbstractButton;
class QToolButton;

namespace rendivo {

class RendivoSegmentedControl;
class WhiteboardModel;

// The whiteboard window's row of drawing controls: close, the tool picker,
// the palette, the text sizes or line widths, and at the right end undo,
// clear and the image tray's switch. It keeps nothing of its own: every
// control shows the model's current values and calls one of its operations.
//
// GUI thread; the model must outlive it.
class WhiteboardToolbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 10;
    static constexpr int kToolPickerWidth = 230;
    static constexpr int kSeparatorHeight = 22;
    static constexpr std::array<WhiteboardColor, 6> kPalette{{{0.12, 0.12, 0.14},
                                                              {0.9, 0.22, 0.21},
                                                              {0.98, 0.6, 0.11},
                                                              {0.2, 0.66, 0.33},
                                                              {0.16, 0.47, 0.96},
                                                              {0.58, 0.33, 0.86}}};
    static constexpr std::array<double, 4> kLineWidths{2, 4, 8, 14};
    static constexpr std::array<double, 4> kTextSizes{28, 40, 56, 80};

    WhiteboardToolbar(WhiteboardModel& model, std::function<void()> onClose, QWidget* parent = nullptr);

    QAbstractButton* closeButton() const { return m_close; }
    RendivoSegmentedControl* toolPicker() const { return m_toolPicker; }
    // In the palette's order; a swatch is checked when it is the model's colour.
    const QList<QAbstractButton*>& swatches() const { return m_swatches; }
    // The rows of text sizes and line widths, only one of them shown; a
    // button is checked when it is the model's current value.
    QWidget* textSizeRow() const { return m_textSizeRow; }
    QWidget* lineWidthRow() const { return m_lineWidthRow; }
    const QList<QAbstractButton*>& textSizeButtons() const { return m_textSizeButtons; }
    const QList<QAbstractButton*>& lineWidthButtons() const { return m_lineWidthButtons; }
    QToolButton* undoButton() const { return m_undo; }
    QToolButton* clearButton() const { return m_clear; }
    QToolButton* trayButton() const { return m_tray; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void chooseColor(const WhiteboardColor& color);
    void chooseLineWidth(double width);
    void refresh();

    WhiteboardModel& m_model;
    QAbstractButton* m_close = nullptr;
    RendivoSegmentedControl* m_toolPicker = nullptr;
    QList<QAbstractButton*> m_swatches;
    QWidget* m_textSizeRow = nullptr;
    QWidget* m_lineWidthRow = nullptr;
    QList<QAbstractButton*> m_textSizeButtons;
    QList<QAbstractButton*> m_lineWidthButtons;
    QToolButton* m_undo = nullptr;
    QToolButton* m_clear = nullptr;
    QToolButton* m_tray = nullptr;
};

}  // namespace rendivo
