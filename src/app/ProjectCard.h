#pragma once

#include "storage/ProjectCollection.h"
#include "storage/ProjectStore.h"

#include <QPoint>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QMenu;
class QMimeData;
class QToolButton;
class QVariantAnimation;

namespace rendivo {

class ThumbnailLoader;

// The tile of one project in the home screen's grid: the 16:10 thumbnail
// with its duration and status badges, the name and creation time, and the
// "…" menu that shows while the pointer is over the card. The card changes
// nothing itself: every choice calls one of the actions the screen gives.
//
// Only an openable project opens (a click, or "Open" of the context menu);
// the "…" menu is disabled with it, while the context menu keeps renaming,
// showing the folder, filing and deleting. Dragging the card carries the
// project id as upper-case UUID text. GUI thread; the thumbnail comes from
// the screen's loader and is never read while painting.
class ProjectCard : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onOpen;
        std::function<void()> onRename;
        std::function<void()> onReveal;
        std::function<void(const std::optional<QUuid>& folderID)> onMove;
        std::function<void()> onDelete;
    };

    static constexpr double kAspectRatio = 1.6;
    static constexpr int kPadding = 8;
    static constexpr double kHoverScale = 1.01;
    static constexpr int kHoverMs = 120;

    ProjectCard(ProjectStore::Entry entry, std::vector<ProjectCollection> folders, std::optional<QUuid> currentFolderID,
                Actions actions, ThumbnailLoader& thumbnails, QWidget* parent = nullptr);

    const ProjectStore::Entry& entry() const { return m_entry; }
    bool isOpenable() const { return m_entry.project.isOpenable(); }
    bool isHovering() const { return m_hovering; }

    // The texts painted on the card.
    QString durationText() const;
    // "Recovered" or "Failed", or nothing for a ready project; "Recording"
    // for a take being recorded (here or by another process), which a take
    // left "recording" by a process that is gone is not.
    std::optional<QString> statusBadgeText() const;
    QString createdText() const;
    // The file the picture comes from, resolved through the safe-name rule;
    // empty when the project names none.
    QString thumbnailPath() const;
    // Whether the picture is drawn now (otherwise the placeholder is).
    bool showsThumbnail() const;

    // What a click, Return, Space or an assistive tool's press does: opens
    // an openable project.
    void open();

    // The project of a running take, here or in another process (the store
    // knows which): its menus grey renaming and deleting.
    void setBeingRecorded(bool beingRecorded);
    bool isBeingRecorded() const { return m_beingRecorded; }

    // The menus, made afresh; the caller owns them.
    QMenu* makeContextMenu(QWidget* parent = nullptr);
    QMenu* makeMoreMenu(QWidget* parent = nullptr);
    QToolButton* moreButton() const { return m_more; }
    // What a drag of the card carries: the project id as upper-case UUID text.
    QMimeData* makeDragData() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void addCommonItems(QMenu* menu);
    // What assistive tools read besides the name: length, state, creation.
    void updateAccessibleDescription();
    void setHovering(bool hovering);
    QRectF thumbnailRect() const;
    int textRowHeight() const;
    void paintThumbnail(QPainter& painter, const QRectF& box);
    void paintBadge(QPainter& painter, const QString& text, const QColor& fill, const QRectF& box, Qt::Alignment corner);

    ProjectStore::Entry m_entry;
    std::vector<ProjectCollection> m_folders;
    std::optional<QUuid> m_currentFolderID;
    Actions m_actions;
    bool m_beingRecorded = false;
    ThumbnailLoader& m_thumbnails;
    QString m_thumbnailPath;
    QToolButton* m_more = nullptr;
    QVariantAnimation* m_hoverAnimation = nullptr;
    double m_hoverProgress = 0;
    bool m_hovering = false;
    std::optional<QPoint> m_pressPosition;
};

}  // namespace rendivo
