#pragma once

#include "editor_ui/SourceMarkerCluster.h"

#include <QAbstractButton>
#include <QPointer>

namespace rendivo {

class EditorModel;
class RendivoStateAnimation;
class SourceChangeDetails;

// One or more capture-source switches that lie close on the timeline: a
// small capsule button above the band with a thin line down through it.
// Pressing it opens or closes a popover with the details of each change.
// The line is a sibling widget that lets presses through to the band.
// Hover and popover state stay with the widget while its cluster keeps its
// first change; the timeline hands it the cluster anew after every change.
class SourceChangeMarker : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kMinimumSide = 14;

    SourceChangeMarker(EditorModel& editor, const SourceMarkerCluster& cluster, int trackHeight,
                       QWidget* parent = nullptr);
    ~SourceChangeMarker() override;

    const SourceMarkerCluster& cluster() const { return m_cluster; }
    void setCluster(const SourceMarkerCluster& cluster);
    // Moves the button's top-left corner there, and its line below it.
    void place(QPoint topLeft);

    bool showDetails() const { return m_popover != nullptr; }
    bool isHovering() const { return underMouse(); }
    bool isActive() const;
    // The count beside the icon; empty for a single change.
    QString countText() const;
    // The open popover's content, none while closed.
    SourceChangeDetails* details() const;
    QWidget* line() const;

    void setShowDetails(bool show);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void updateActive();
    QFont iconFont() const;
    QFont countFont() const;

    EditorModel& m_editor;
    SourceMarkerCluster m_cluster;
    int m_trackHeight;
    RendivoStateAnimation* m_active;
    QPointer<QWidget> m_line;
    // A SourceChangePopover while open.
    QPointer<QWidget> m_popover;
};

}  // namespace rendivo
