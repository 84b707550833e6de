/*
 * Shows the coordinator's hand-control mode as a rounded accent badge: a hand symbol followed by a
 * short name. refresh runs at construction and on each handControlsChanged. It sets the text,
 * tooltip and accessible name, hides the badge in the off mode and asks for a new layout. sizeHint
 * and paintEvent both use textFont and the same paddings, so the text fits the box the layout
 * gives it.
 */
#include "recording_ui/HUDHandControlsBadge.h"
#include "recording_ui/HUDMetrics.h"

#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "recording/RecordingCoordinator.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace rendivo {

namespace {

constexpr int kSymbolSide = 9;
constexpr int kSpacing = 3;
constexpr int kHorizontalPadding = 7;
constexpr int kVerticalPadding = 4;

}  // namespace

HUDHandControlsBadge::HUDHandControlsBadge(RecordingCoordinator& coordinator, QWidget* parent)
    : QWidget(parent), m_coordinator(coordinator) {
    setObjectName(QStringLiteral("handControlsBadge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&m_coordinator, &CoordinatorProperties::handControlsChanged, this, [this] { refresh(); });
    refresh();
}

void HUDHandControlsBadge::refresh() {
    switch (m_coordinator.handControls()) {
    case HandControlMode::off: m_text.clear(); break;
    case HandControlMode::pointer: m_text = QStringLiteral("Hand Pointer"); break;
    case HandControlMode::pointerDraw: m_text = QStringLiteral("Hand Draw"); break;
    }
    setToolTip(m_text.isEmpty() ? QString() : QStringLiteral("Hand controls: ") + m_text);
    // The accessible name copies the tooltip, so it is empty too while the badge is hidden.
    setAccessibleName(toolTip());
    setVisible(!m_text.isEmpty());
    // The text width changes with the mode and the size policy is fixed, so the layout must ask
    // for the new hint or the badge keeps its old size.
    updateGeometry();
    update();
}

QFont HUDHandControlsBadge::textFont() const {
    return HUDMetrics::font(font(), 10, QFont::DemiBold);
}

QSize HUDHandControlsBadge::sizeHint() const {
    const QFontMetrics metrics(textFont());
    // Example: a text 60 px wide and 13 px high gives 7 + 9 + 3 + 60 + 7 = 86 by 4 + 13 + 4 = 21.
    return {2 * kHorizontalPadding + kSymbolSide + kSpacing + metrics.horizontalAdvance(m_text),
            2 * kVerticalPadding + std::max(kSymbolSide, metrics.height())};
}

void HUDHandControlsBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = RendivoPalette::accent(this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(shape, RendivoPalette::withOpacity(accent, 0.18));
    int x = kHorizontalPadding;
    // The symbol is centred vertically at the left padding; the text starts after it and the
    // spacing, in the same accent colour.
    painter.drawPixmap(x, (height() - kSymbolSide) / 2,
                       RendivoSymbols::pixmap(QStringLiteral("hand.point.up.left.fill"), kSymbolSide, accent,
                                              devicePixelRatioF()));
    x += kSymbolSide + kSpacing;
    painter.setFont(textFont());
    painter.setPen(accent);
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

}  // namespace rendivo

#include "moc_HUDHandControlsBadge.cpp"
