#pragma once

#include <QWidget>

namespace rendivo {

// The product's mark: the logo "RendivoLogo" of the resources, fitted
// without distortion into a `side` × `side` square, smoothly scaled. It is
// decoration: screen readers hear the wordmark or the screen, not it.
class RendivoMark : public QWidget {
    Q_OBJECT
public:
    explicit RendivoMark(qreal side, QWidget* parent = nullptr);

    qreal side() const { return m_side; }
    // The resource the logo is read from.
    static QString logoPath();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_side;
};

}  // namespace rendivo
