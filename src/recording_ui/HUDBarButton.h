#pragma once

#include <QAbstractButton>

namespace rendivo {

// An icon button of the recording bar: by default the symbol at 15 px in a
// 30 × 30 frame on a rounded square of radius 7, filled with the accent at
// 20 % and drawn in the accent while highlighted, clear and in the primary
// colour otherwise; drawn at 35 % while disabled. The annotation palette
// uses the same button at its own sizes. Its help text is its
// tooltip and its accessible name. GUI thread.
class HUDBarButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSide = 30;
    static constexpr qreal kDisabledOpacity = 0.35;

    struct Metrics {
        int side = kSide;
        int symbolSide = 15;
        qreal highlightOpacity = 0.2;
    };

    HUDBarButton(const QString& symbol, const QString& helpText, QWidget* parent = nullptr);
    HUDBarButton(const QString& symbol, const QString& helpText, Metrics metrics, QWidget* parent = nullptr);

    // The tooltip and the accessible name, which say what a click does now.
    void setHelpText(const QString& helpText);

    const QString& symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    // The opacity the button is drawn with.
    qreal drawnOpacity() const { return isEnabled() ? 1.0 : kDisabledOpacity; }

    QSize sizeHint() const override { return {m_metrics.side, m_metrics.side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    Metrics m_metrics;
    bool m_highlighted = false;
};

}  // namespace rendivo
