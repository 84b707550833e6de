#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QScrollArea;
class QStackedWidget;
class QToolButton;
class QPushButton;

namespace rendivo {

class AssetLibrary;
class AssetThumbnail;
class ThumbnailLoader;
class WhiteboardModel;

// The panel of the whiteboard window that lists the image library as a grid
// of square thumbnails, adds image files to the library, and places the
// clicked image on the board at the size of its thumbnail. With an empty
// library it says how to begin. It keeps nothing of its own: it follows
// every change of the library.
//
// GUI thread; the model and the library must outlive it. The cells exist
// only while the tray is shown: hiding it gives up the loads not begun, and
// showing it again loads what is not decoded yet. Neither waits for a decode.
class AssetTray : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumColumnWidth = 76;
    static constexpr int kMaximumColumnWidth = 100;
    static constexpr int kSpacing = 8;
    static constexpr int kPadding = 12;

    AssetTray(WhiteboardModel& model, AssetLibrary& library, QWidget* parent = nullptr);
    ~AssetTray() override;

    static QString hintText();

    bool showsEmptyState() const;
    QWidget* grid() const { return m_grid; }
    // The cells, in the library's order.
    QList<AssetThumbnail*> thumbnails() const;
    QToolButton* addButton() const { return m_add; }
    QPushButton* emptyAddButton() const { return m_emptyAdd; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    void dropCells();
    void importImages();

    WhiteboardModel& m_model;
    AssetLibrary& m_library;
    QToolButton* m_add = nullptr;
    QStackedWidget* m_content = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_grid = nullptr;
    QWidget* m_empty = nullptr;
    QPushButton* m_emptyAdd = nullptr;
    ThumbnailLoader* m_loader = nullptr;
};

}  // namespace rendivo
