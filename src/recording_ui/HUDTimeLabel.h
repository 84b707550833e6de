#pragma once

#include <QLabel>

namespace rendivo {

// The bar's running time with tabular digits: every digit is drawn
// centred in a cell as wide as the font's widest digit, so the text keeps
// its width and does not jitter as the tenths change. Other characters
// keep their own advance. Left-aligned, at least `minimumTextWidth` wide.
// GUI thread.
class HUDTimeLabel : public QLabel {
    Q_OBJECT
public:
    explicit HUDTimeLabel(int minimumTextWidth, QWidget* parent = nullptr);

    // The width `text` takes with tabular digits in `metrics`' font.
    static int tabularWidth(const QFontMetrics& metrics, const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_minimumTextWidth;
};

}  // namespace rendivo
