#pragma once

#include <QAbstractButton>

namespace rendivo {

// An icon-only button: the symbol at half the side, in the secondary-text
// colour, centred on a `side` × `side` rounded square (radius 6) filled
// with the control fill; the rounded square is what a click hits. The
// title, when set as tooltip or accessible name by the screen, is what a
// screen reader says.
class RendivoIconButtonLabel : public QAbstractButton {
    Q_OBJECT
public:
    RendivoIconButtonLabel(const QString& systemImage, qreal side, QWidget* parent = nullptr);

    const QString& systemImage() const { return m_systemImage; }
    void setSystemImage(const QString& systemImage);
    qreal side() const { return m_side; }

    static constexpr qreal kCornerRadius = 6.0;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString m_systemImage;
    qreal m_side;
};

}  // namespace rendivo
