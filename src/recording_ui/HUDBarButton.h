#pragma once

#include <QAbstractButton>

namespace rendivo {

// An icon button of the recording bar: the symbol at 13 px in a 30 × 30
// frame on a rounded square of radius 7, filled with the accent at 20 %
// and drawn in the accent while highlighted, clear and in the primary
// colour otherwise; drawn at 35 % while disabled. Its help text is its
// tooltip and its accessible name. GUI thread.
class HUDBarButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSide = 30;
    static constexpr qreal kDisabledOpacity = 0.35;

    HUDBarButton(const QString& symbol, const QString& helpText, QWidget* parent = nullptr);

    // The tooltip and the accessible name, which say what a click does now.
    void setHelpText(const QString& helpText);

    const QString& symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    // The opacity the button is drawn with.
    qreal drawnOpacity() const { return isEnabled() ? 1.0 : kDisabledOpacity; }

    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    bool m_highlighted = false;
};

}  // namespace rendivo
