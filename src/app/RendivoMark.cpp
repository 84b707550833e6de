/*
 * Draws the logo resource centred in a fixed square, scaled to fit with its aspect ratio kept. It
 * takes no focus and has an empty accessible name.
 */
#include "app/RendivoMark.h"

#include <QPainter>
#include <QSvgRenderer>

namespace rendivo {

RendivoMark::RendivoMark(qreal side, QWidget* parent) : QWidget(parent), m_side(side) {
    const int pixels = qRound(side);
    setFixedSize(pixels, pixels);
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
}

QString RendivoMark::logoPath() { return QStringLiteral(":/rendivo/RendivoLogo.svg"); }

void RendivoMark::paintEvent(QPaintEvent*) {
    QSvgRenderer logo(logoPath());
    // An unreadable logo leaves the widget blank.
    if (!logo.isValid())
        return;
    QSizeF fitted = logo.defaultSize();
    // A logo of default size 200 × 100 in a 40 × 40 widget fits as 40 × 20, placed 10 px from the
    // top.
    fitted.scale(size(), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    logo.render(&painter, target);
}

}  // namespace rendivo

#include "moc_RendivoMark.cpp"
