/*
 * Paints the layout sketch for one RecordingScene. setScene copies the scene in, rebuilds the
 * accessible name from its summary and schedules a repaint. paintEvent and shownLabel each ask
 * scenePreviewLayout for the label, whiteboard and webcam geometry at the widget's current size,
 * so the drawing follows every resize.
 */
#include "scenes_ui/ScenePreview.h"

#include "app/RendivoPalette.h"
#include "scenes/ScenePreviewLayout.h"
#include "scenes/SceneListRules.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace rendivo {

ScenePreview::ScenePreview(const RecordingScene& scene, QWidget* parent) : QWidget(parent) {
    setScene(scene);
}

void ScenePreview::setScene(const RecordingScene& scene) {
    m_scene = scene;
    setAccessibleName(QStringLiteral("Layout preview: ") + sceneSummary(m_scene));
    update();
}

QString ScenePreview::sourceLabel() const {
    if (m_scene.source.kind() == SceneSource::Kind::recording)
        return QStringLiteral("Screen");
    // Every source kind other than a recording is named by unavailableLabel.
    return unavailableLabel(m_scene.source);
}

QFont ScenePreview::labelFont() const {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(int(kLabelPixelSize));
    return font;
}

QString ScenePreview::shownLabel() const {
    // The layout is recomputed at the current size, so the cut follows resizes; paintEvent draws
    // exactly this text into a frame of the same width.
    const ScenePreviewLayout layout = scenePreviewLayout(width(), height(), m_scene);
    return QFontMetricsF(labelFont()).elidedText(sourceLabel(), Qt::ElideRight, layout.labelWidth);
}

void ScenePreview::paintEvent(QPaintEvent*) {
    const ScenePreviewLayout layout = scenePreviewLayout(width(), height(), m_scene);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QPainterPath screen;
    screen.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(screen, RendivoPalette::previewInk());

    painter.setFont(labelFont());
    painter.setPen(RendivoPalette::withOpacity(RendivoPalette::previewPaper(), kLabelOpacity));
    const qreal lineHeight = QFontMetricsF(painter.font()).height();
    // The frame is centred on labelCentre, labelWidth wide and one line tall; for example, a
    // centre of (60, 40), a width of 50 and a line height of 10 give the rect (35, 35, 50, 10).
    const QRectF labelFrame(layout.labelCentre.x() - layout.labelWidth / 2, layout.labelCentre.y() - lineHeight / 2,
                            layout.labelWidth, lineHeight);
    painter.drawText(labelFrame, Qt::AlignCenter | Qt::TextSingleLine, shownLabel());

    // The panel and the circle are painted after the label, so they cover it where they overlap.
    if (layout.whiteboard) {
        QPainterPath panel;
        panel.addRoundedRect(*layout.whiteboard, kWhiteboardRadius, kWhiteboardRadius);
        painter.fillPath(panel, RendivoPalette::previewPaper());
    }
    if (layout.webcam) {
        QPainterPath circle;
        circle.addEllipse(*layout.webcam);
        painter.fillPath(circle, RendivoPalette::accent(this));
    }
}

}  // namespace rendivo

#include "moc_ScenePreview.cpp"
