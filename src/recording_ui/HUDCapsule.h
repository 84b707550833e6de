#pragma once

#include <QAbstractButton>
#include <QColor>

namespace rendivo {

// A small button of the recording bar drawn as a rounded rectangle of
// radius 7 holding a symbol and, in the full form, a text: the mode chip
// and the stop pill. Its owner sets the fill, the ink, the symbol and the
// text; the help text is the tooltip. GUI thread.
class HUDCapsule : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        QString symbol;
        QString text;  // empty in the compact form
        QColor fill;
        QColor ink;
        int symbolSide = 11;
        int horizontalPadding = 9;
        int verticalPadding = 5;
        int spacing = 4;
        QFont::Weight textWeight = QFont::DemiBold;
        double textSize = 11;  // the platform's points (HUDMetrics)
        bool operator==(const Look&) const = default;
    };

    explicit HUDCapsule(QWidget* parent = nullptr);

    const Look& look() const { return m_look; }
    void setLook(const Look& look);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;

    Look m_look;
};

}  // namespace rendivo
