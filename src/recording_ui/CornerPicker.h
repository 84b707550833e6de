#pragma once

#include "model/EditEnumerations.h"

#include <QAbstractButton>
#include <QWidget>

#include <array>

namespace rendivo {

// The webcam corner control: four small rounded buttons in a 2 × 2 grid on
// a rounded plate; the bound corner's button is filled with the accent
// colour. Pressing a button selects its corner; `cornerChanged` is emitted
// only when the corner really changes.
class CornerPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kButtonWidth = 28;
    static constexpr int kButtonHeight = 18;
    static constexpr int kSpacing = 4;
    static constexpr int kPadding = 4;

    explicit CornerPicker(Corner corner = Corner::bottomRight, QWidget* parent = nullptr);

    Corner corner() const { return m_corner; }
    void setCorner(Corner corner);
    // The button of one corner; its tooltip is the corner's title.
    QAbstractButton* button(Corner corner) const;
    static QString title(Corner corner);

signals:
    void cornerChanged(Corner corner);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Corner m_corner;
    std::array<QAbstractButton*, 4> m_buttons{};
};

}  // namespace rendivo
