#pragma once

#include <QFrame>
#include <QPainterPath>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace rendivo {

class HandControlsModel;
class RendivoSegmentedControl;

// The hand settings popover: 320 px wide, above the button it hangs from
// with its arrow on its bottom edge pointing at it (below the button, arrow
// on top, when the screen has no room above), tinted with the accent.
// Title "Hand Settings", then the sections "CALIBRATION" (status and the
// calibrate button), "GESTURES" ("Fist to undo", only in Draw), "BEHAVIOR"
// ("Clear annotations on source switch"), "POINTER" (the pointer style and
// its note), and the on-device note. It reads the hand-controls model on
// every change and writes through it. It signals `hidden` however it closes
// (a click outside, Escape). GUI thread.
class HandSettingsPopover : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 320;
    static constexpr int kPadding = 18;
    static constexpr int kSpacing = 16;
    static constexpr int kArrowHeight = 8;

    HandSettingsPopover(HandControlsModel& hands, QWidget* parent = nullptr);

    // Shows the popover above `anchor`, its arrow at the anchor's middle.
    void popUp(const QWidget& anchor);

    // The section header for a section name: the name in capitals.
    static QString sectionHeader(const QString& name) { return name.toUpper(); }

signals:
    void hidden();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* addSection(QVBoxLayout* column, const QString& name);
    QWidget* makeToggleRow(const QString& title, const QString& detail, QCheckBox*& toggle);
    void refresh();
    // The rounded body and its arrow, in the popover's coordinates.
    QPainterPath outline() const;

    HandControlsModel& m_hands;
    QLabel* m_calibrationText = nullptr;
    QPushButton* m_calibrate = nullptr;
    QWidget* m_gestureRow = nullptr;
    QCheckBox* m_gestureUndo = nullptr;
    QCheckBox* m_clearOnSwitch = nullptr;
    RendivoSegmentedControl* m_pointerStyle = nullptr;
    int m_arrowX = kWidth / 2;
    bool m_arrowOnTop = false;
};

}  // namespace rendivo
