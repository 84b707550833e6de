#pragma once

#include "app/RendivoButtonStyle.h"

#include <QPushButton>

namespace rendivo {

class RendivoStateAnimation;

// A push button drawn in the application's button style: its role's fill
// and label colour by state (hover eases in over 0.12 s, press over
// 0.08 s, pressing wins over hovering), the border rule, 45 % opacity while
// disabled, scaled to 0.985 while pressed, clickable on its rounded shape
// only. It keeps everything of QPushButton (text, clicked, shortcuts,
// default). An optional symbol (RendivoSymbols) stands before the text.
class RendivoButton : public QPushButton {
    Q_OBJECT
public:
    explicit RendivoButton(QWidget* parent = nullptr);
    RendivoButton(const QString& text, RendivoButtonStyle::Role role,
                  RendivoButtonStyle::Size size = RendivoButtonStyle::Size::regular, QWidget* parent = nullptr);

    const RendivoButtonStyle& buttonStyle() const { return m_style; }
    void setButtonStyle(const RendivoButtonStyle& style);
    void setRole(RendivoButtonStyle::Role role) { setButtonStyle({role, m_style.size}); }

    const QString& symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);

    bool isHovered() const;
    // The look of the present state once its easing has ended.
    RendivoButtonStyle::Look currentLook() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    RendivoButtonStyle::State state(bool hovered, bool pressed) const;
    int textWidth(const QString& label) const;

    RendivoButtonStyle m_style;
    QString m_symbol;
    RendivoStateAnimation* m_hover;
    RendivoStateAnimation* m_press;
    bool m_keyboardFocus = false;
};

}  // namespace rendivo
