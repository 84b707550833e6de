#pragma once

#include "recording/CountdownDisplay.h"
#include "recording/CountdownModel.h"

#include <QRect>

#include <memory>

class QWidget;

namespace rendivo {

class CountdownView;

// The application's countdown window: frameless, translucent, above every
// other window on every desktop, never active and never in the way of a
// click, over the whole capture screen. Our process's windows are left out
// of display captures, so the countdown is never recorded. Made for one
// countdown; GUI thread.
class CountdownWindow : public CountdownDisplay {
public:
    CountdownWindow();
    ~CountdownWindow() override;

    void show(QScreen* screen) override;
    void showNumber(int number) override { m_model.setNumber(number); }
    void close() override;

    // The screen's full geometry; the primary screen's without one; 800 ×
    // 600 at the origin without any screen.
    static QRect coveredArea(QScreen* screen);

    const CountdownModel& model() const { return m_model; }
    QWidget* window() const;

private:
    CountdownModel m_model;
    std::unique_ptr<CountdownView> m_view;
};

}  // namespace rendivo
