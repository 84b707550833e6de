/*
 * Shows a cluster of capture-source changes as a small capsule button holding a swap icon and,
 * when there is more than one change, a count. A separate one-pixel line widget, a sibling in the
 * marker's parent, hangs below it. Clicking toggles a Qt::Popup popover holding
 * SourceChangeDetails. The popover reports its closing through a callback that clears m_popover,
 * and the details' dismiss closes it through setShowDetails. One animation, aimed at "details
 * shown or hovering", drives the strength of both the capsule and the line. Placing the marker
 * through place() moves the line along with it.
 */
#include "editor_ui/SourceChangeMarker.h"

#include "app/PopupAnchor.h"
#include "app/RendivoPalette.h"
#include "app/RendivoStateAnimation.h"
#include "app/RendivoSymbols.h"
#include "editor_ui/SourceChangeDetails.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <functional>

namespace rendivo {

namespace {

constexpr int kActiveAnimationMs = 120;
constexpr double kIconPixels = 7;
constexpr double kIconToCount = 1;
constexpr double kCountPadding = 3;
constexpr double kBorderWidth = 0.5;
constexpr int kLineShorterThanTrack = 8;
constexpr int kPopoverGap = 2;

// Linear mix by progress: blend(0.18, 0.45, 0.5) = 0.315.
double blend(double off, double on, double progress) { return off + (on - off) * progress; }

}  // namespace

// The line below the button: drawn at the marker's active strength and
// transparent to presses, which reach the band under it.
class SourceChangeLine : public QWidget {
public:
    SourceChangeLine(const RendivoStateAnimation& active, QWidget* parent) : QWidget(parent), m_active(active) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), RendivoPalette::withOpacity(RendivoPalette::secondaryText(this),
                                                             blend(0.18, 0.45, m_active.progress())));
    }

private:
    // A reference to the marker's own animation, read at each paint.
    const RendivoStateAnimation& m_active;
};

// The popup that holds the details below the button; a press elsewhere
// closes it, and closing tells the marker.
class SourceChangePopover : public QFrame {
public:
    SourceChangePopover(QWidget* anchor, std::function<void()> closed)
        : QFrame(anchor, Qt::Popup), m_anchor(anchor), m_closed(std::move(closed)) {
        setObjectName(QStringLiteral("sourceChangePopover"));
        // Closing deletes the popover together with the details inside it.
        setAttribute(Qt::WA_DeleteOnClose);
        setFrameShape(QFrame::StyledPanel);
        setAutoFillBackground(true);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        // A fixed-size constraint makes adjustSize fit the popover to its fixed-width content.
        column->setSizeConstraint(QLayout::SetFixedSize);
    }

    void open() {
        adjustSize();
        // The popover is centred under the anchor, 2 pixels below its bottom: with a 250-pixel
        // popover its left edge is 125 pixels left of the anchor's centre.
        const QPoint below = m_anchor->mapToGlobal(QPoint(m_anchor->width() / 2, m_anchor->height() + kPopoverGap));
        move(below.x() - width() / 2, below.y());
        show();
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        keepPressFromReopening(*this, m_anchor, *event);
        QFrame::mousePressEvent(event);
    }
    void hideEvent(QHideEvent* event) override {
        QFrame::hideEvent(event);
        // The callback is cleared before it is called, so it runs at most once even if the popover
        // is hidden again.
        if (m_closed)
            std::exchange(m_closed, nullptr)();
    }

private:
    QWidget* m_anchor;
    std::function<void()> m_closed;
};

SourceChangeMarker::SourceChangeMarker(EditorModel& editor, const SourceMarkerCluster& cluster, int trackHeight,
                                       QWidget* parent)
    : QAbstractButton(parent),
      m_editor(editor),
      m_trackHeight(trackHeight),
      m_active(new RendivoStateAnimation(this, kActiveAnimationMs)) {
    setObjectName(QStringLiteral("sourceChangeMarker"));
    m_active->setEasingCurve(QEasingCurve::InOutQuad);
    // Reached by Tab; a click leaves the keys where they were.
    setFocusPolicy(Qt::TabFocus);
    // The line is parented to the marker's parent so it can extend below the marker's own
    // rectangle; because it is not a child of the marker, it is shown explicitly.
    m_line = new SourceChangeLine(*m_active, parent);
    m_line->show();
    // A click toggles the popover.
    connect(this, &QAbstractButton::clicked, this, [this] { setShowDetails(!showDetails()); });
    setCluster(cluster);
}

// The line is not the marker's child, so the marker deletes it here.
SourceChangeMarker::~SourceChangeMarker() { delete m_line; }

void SourceChangeMarker::setCluster(const SourceMarkerCluster& cluster) {
    m_cluster = cluster;
    setToolTip(cluster.tooltip());
    setAccessibleName(cluster.changes.size() == 1
                          ? QStringLiteral("Source changed to ") + cluster.changes.front().label()
                          : QStringLiteral("%1 source changes").arg(cluster.changes.size()));
    resize(sizeHint());
    // An open popover's details get the new cluster as well.
    if (SourceChangeDetails* open = details())
        open->setCluster(cluster);
    // Re-placing at the same position recentres the line, since its x depends on the possibly
    // changed width.
    place(pos());
    update();
}

void SourceChangeMarker::place(QPoint topLeft) {
    move(topLeft);
    if (m_line)
        m_line->setGeometry(topLeft.x() + width() / 2, topLeft.y() + height(), 1,
                            std::max(0, m_trackHeight - kLineShorterThanTrack));
}

bool SourceChangeMarker::isActive() const { return showDetails() || isHovering(); }

QString SourceChangeMarker::countText() const {
    // The count appears only for two or more changes.
    return m_cluster.changes.size() > 1 ? QString::number(m_cluster.changes.size()) : QString();
}

SourceChangeDetails* SourceChangeMarker::details() const {
    return m_popover ? m_popover->findChild<SourceChangeDetails*>() : nullptr;
}

QWidget* SourceChangeMarker::line() const { return m_line; }

void SourceChangeMarker::setShowDetails(bool show) {
    if (show == showDetails())
        return;
    if (!show) {
        // m_popover is not cleared here; the popover's closed callback clears it.
        m_popover->close();
        return;
    }
    // The guarded pointer lets both callbacks do nothing if the marker is destroyed before the
    // popover.
    const QPointer<SourceChangeMarker> self(this);
    auto* popover = new SourceChangePopover(this, [self] {
        if (!self)
            return;
        self->m_popover = nullptr;
        self->updateActive();
    });
    auto* content = new SourceChangeDetails(m_editor, m_cluster, [self] {
        if (self)
            self->setShowDetails(false);
    }, popover);
    // The details go into the column layout made in the popover's constructor.
    popover->layout()->addWidget(content);
    m_popover = popover;
    popover->open();
    // Opening changes isActive, so the animation is retargeted.
    updateActive();
}

QFont SourceChangeMarker::iconFont() const {
    QFont font = this->font();
    font.setPixelSize(int(kIconPixels));
    font.setBold(true);
    return font;
}

QFont SourceChangeMarker::countFont() const {
    QFont font = iconFont();
    font.setWeight(QFont::DemiBold);
    return font;
}

QSize SourceChangeMarker::sizeHint() const {
    double width = kIconPixels;
    const QString count = countText();
    if (!count.isEmpty())
        width += kIconToCount + QFontMetricsF(countFont()).horizontalAdvance(count) + 2 * kCountPadding;
    // Width is the 7-pixel icon plus, for a count, a 1-pixel gap, the count's advance and 6 pixels
    // of padding, rounded up and never below kMinimumSide; the height is always kMinimumSide.
    return QSize(std::max(kMinimumSide, int(std::ceil(width))), kMinimumSide);
}

void SourceChangeMarker::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    updateActive();
}

void SourceChangeMarker::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    updateActive();
}

void SourceChangeMarker::updateActive() {
    m_active->setTarget(isActive());
    if (m_line)
        m_line->update();
}

void SourceChangeMarker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal active = m_active->progress();
    // The rectangle is inset by half the border so the stroke stays inside the widget.
    const QRectF capsule = QRectF(rect()).adjusted(kBorderWidth / 2, kBorderWidth / 2, -kBorderWidth / 2,
                                                   -kBorderWidth / 2);
    const double radius = capsule.height() / 2;
    // Background opacity rises from 0.85 at rest to 1.0 when active.
    painter.setBrush(RendivoPalette::withOpacity(RendivoPalette::background(this), blend(0.85, 1.0, active)));
    // The keyboard's focus rings the capsule in the accent.
    painter.setPen(hasFocus() ? QPen(RendivoPalette::accent(this), 1)
                              : QPen(RendivoPalette::withOpacity(RendivoPalette::secondaryText(this),
                                                                 blend(0.25, 0.5, active)),
                                     kBorderWidth));
    painter.drawRoundedRect(capsule, radius, radius);

    // The icon and count switch to primary text at half progress rather than fading.
    const QColor label = active >= 0.5 ? RendivoPalette::primaryText(this) : RendivoPalette::tertiaryText(this);
    const QString count = countText();
    const QFontMetricsF metrics(countFont());
    // The content width leaves out the count padding and is centred within the widget.
    const double contentWidth =
        kIconPixels + (count.isEmpty() ? 0 : kIconToCount + metrics.horizontalAdvance(count));
    double x = (width() - contentWidth) / 2;
    const double middle = height() / 2.0;
    painter.drawPixmap(QPointF(x, middle - kIconPixels / 2),
                       RendivoSymbols::pixmap(QStringLiteral("arrow.left.arrow.right"), int(kIconPixels), label,
                                              devicePixelRatioF()));
    if (!count.isEmpty()) {
        x += kIconPixels + kIconToCount;
        painter.setFont(countFont());
        painter.setPen(label);
        // The baseline is set so the digits' ascent-to-descent span centres on the middle line.
        painter.drawText(QPointF(x, middle + (metrics.ascent() - metrics.descent()) / 2), count);
    }
    // The line is repainted with each marker paint, so it follows the same progress as the
    // capsule.
    if (m_line)
        m_line->update();
}

}  // namespace rendivo

#include "moc_SourceChangeMarker.cpp"
