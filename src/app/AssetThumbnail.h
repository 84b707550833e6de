#pragma once

#include "storage/AssetItem.h"

#include <QAbstractButton>
#include <QImage>

#include <functional>

namespace rendivo {

class ThumbnailLoader;

// The thumbnail of one image of the library: a plain button that shows the
// image once the loader has decoded it off the GUI thread (within the
// decoding's limits; the placeholder until then, or for good when the file
// gives none). A click hands the loaded image to the selection action when
// there is both an image and an action, and does nothing otherwise. GUI thread.
class AssetThumbnail : public QAbstractButton {
    Q_OBJECT
public:
    using SelectAction = std::function<void(const QImage& image)>;

    AssetThumbnail(AssetItem item, ThumbnailLoader& loader, SelectAction onSelect = {}, QWidget* parent = nullptr);

    const AssetItem& item() const { return m_item; }
    // The image decoded so far; null while it loads or when it gives none.
    QImage image() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }
    QSize sizeHint() const override { return {120, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AssetItem m_item;
    ThumbnailLoader& m_loader;
    SelectAction m_onSelect;
};

}  // namespace rendivo
