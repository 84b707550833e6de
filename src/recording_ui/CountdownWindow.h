#pragma once

#include "recording/CountdownDisplay.h"
#include "recording/CountdownModel.h"
#include "platform/FloatingPanelHints.h"
#include "recording_ui/CountdownView.h"

#include <QRect>

#include <memory>
#include <optional>

class QWidget;

namespace rendivo {

// The application's countdown window: frameless, above every other window
// on every desktop, never active and never in the way of a click. Where
// translucent windows show what lies below, it is translucent over the
// whole capture screen; elsewhere (X11 without a compositing manager) it is
// the opaque plate alone, centred on the capture screen and shaped round by
// a window mask. Our process's windows are left out of display captures,
// so the countdown is never recorded. Made for one countdown; GUI thread.
class CountdownWindow : public CountdownDisplay {
public:
    // With the surface the desktop can show, unless one is given.
    explicit CountdownWindow(std::optional<PanelSurface> surface = std::nullopt);
    ~CountdownWindow() override;

    void show(QScreen* screen) override;
    void showNumber(int number) override { m_model.setNumber(number); }
    void close() override;

    // The screen's full geometry; the primary screen's without one; 800 ×
    // 600 at the origin without any screen.
    static QRect coveredArea(QScreen* screen);
    // Where the window stands for a countdown over `area`.
    static QRect windowGeometry(const QRect& area, CountdownView::Look look);

    const CountdownModel& model() const { return m_model; }
    QWidget* window() const;

private:
    CountdownModel m_model;
    std::unique_ptr<CountdownView> m_view;
};

}  // namespace rendivo
