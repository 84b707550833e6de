#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPalette>

#include <optional>

namespace rendivo {

// The one look of the application's buttons: a role (what the button does)
// and a size. The look of a state is a pure function of the state and the
// palette; RendivoButton draws it and eases between looks.
struct RendivoButtonStyle {
    enum class Role { primary, secondary, tertiary, destructive, recording };
    enum class Size { regular, large };

    Role role = Role::primary;
    Size size = Size::regular;

    struct State {
        bool hovered = false;
        bool pressed = false;
        bool enabled = true;
        bool increasedContrast = false;
    };

    struct Look {
        QColor label;
        QColor fill;                  // transparent for no fill
        std::optional<QColor> border;  // a 1 px stroke inside the shape
        qreal opacity = 1.0;          // of the whole button
        qreal scale = 1.0;            // about its centre
    };

    static constexpr qreal kCornerRadius = 9.0;
    static constexpr qreal kDisabledOpacity = 0.45;
    static constexpr qreal kPressedScale = 0.985;
    static constexpr int kHoverMs = 120;
    static constexpr int kPressMs = 80;

    Look look(const State& state, const QPalette& palette) const;
    // The label font made from the widget's font.
    QFont font(const QFont& base) const;
    // Space between the label and the edge of the shape.
    QMargins padding() const;

    bool operator==(const RendivoButtonStyle&) const = default;
};

}  // namespace rendivo
