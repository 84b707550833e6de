#include "app/AssetThumbnail.h"

#include "app/RendivoPalette.h"
#include "app/RendivoTextStyle.h"
#include "app/ThumbnailLoader.h"

#include <QPainter>
#include <QPainterPath>

namespace rendivo {

AssetThumbnail::AssetThumbnail(AssetItem item, ThumbnailLoader& loader, SelectAction onSelect, QWidget* parent)
    : QAbstractButton(parent), m_item(std::move(item)), m_loader(loader), m_onSelect(std::move(onSelect)) {
    setObjectName(QStringLiteral("assetThumbnail"));
    setToolTip(m_item.name);
    setAccessibleName(m_item.name);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(&m_loader, &ThumbnailLoader::loaded, this, [this](const QString& path) {
        if (path == m_item.path())
            update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        const QImage loaded = image();
        if (!loaded.isNull() && m_onSelect)
            m_onSelect(loaded);
    });
    m_loader.image(m_item.path());  // starts the load as the thumbnail appears
}

QImage AssetThumbnail::image() const { return m_loader.image(m_item.path()); }

void AssetThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath clip;
    clip.addRoundedRect(box, 8, 8);
    painter.setClipPath(clip);
    painter.fillRect(box, RendivoPalette::surface(this));
    const QImage loaded = image();
    if (!loaded.isNull()) {
        // The whole image, fitted and centred.
        const QSizeF fitted = QSizeF(loaded.size()).scaled(box.size() - QSizeF(8, 8), Qt::KeepAspectRatio);
        const QRectF target(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2,
                            fitted.width(), fitted.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, loaded);
    }
    painter.setClipping(false);
    painter.setPen(QPen(RendivoPalette::hairline(this), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, 8, 8);
}

}  // namespace rendivo

#include "moc_AssetThumbnail.cpp"
