#pragma once

#include "storage/AssetItem.h"

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace rendivo {

class ThumbnailLoader;

// The thumbnail cell of one image of the library, shared by the screens that
// list the library: a plain button showing a square as wide as the cell,
// with the image fitted inside once the loader has decoded it off the GUI
// thread (a small busy indicator until then, and for good when the file
// gives none), and the image's name on one line below. A click hands the
// loaded image to the selection action when there is both an image and an
// action, and does nothing otherwise. A cell that goes away, or shows
// another file, gives up the load it no longer needs. GUI thread.
class AssetThumbnail : public QAbstractButton {
    Q_OBJECT
public:
    using SelectAction = std::function<void(const QImage& image)>;

    static constexpr double kCornerRadius = 8;
    static constexpr int kNameSpacing = 4;

    AssetThumbnail(AssetItem item, ThumbnailLoader& loader, SelectAction onSelect = {}, QWidget* parent = nullptr);
    ~AssetThumbnail() override;

    const AssetItem& item() const { return m_item; }
    // Shows another item (or the same file changed) and loads its image.
    void setItem(AssetItem item);
    // The image decoded so far; null while it loads or when it gives none.
    QImage image() const;
    // Whether the busy indicator shows in place of the image.
    bool showsBusyIndicator() const { return image().isNull(); }
    // The square the image is fitted into, at the top of the cell.
    QRect imageSquare() const { return {0, 0, width(), width()}; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QFont nameFont() const;
    void followLoading();

    AssetItem m_item;
    // Siblings may go in any order: the loader can be gone before the cell.
    QPointer<ThumbnailLoader> m_loader;
    SelectAction m_onSelect;
    QTimer m_spin;  // turns the busy indicator while it is on screen
    int m_spinStep = 0;
};

}  // namespace rendivo
