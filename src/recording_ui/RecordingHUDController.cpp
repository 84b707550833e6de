#include "recording_ui/RecordingHUDController.h"

#include "platform/FloatingPanelHints.h"
#include "recording/RecordingCoordinator.h"
#include "recording_ui/HUDFlashPill.h"
#include "recording_ui/HUDModel.h"
#include "recording_ui/HUDSourceBanner.h"
#include "recording_ui/HUDSurface.h"
#include "recording_ui/RecordingHUDView.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace rendivo {

// The top-level window: the bar in the middle, the flash pill in the room
// above it and the source banner in the room below, dragged by any point
// that no control takes.
class RecordingHUDController::Window : public QWidget {
public:
    Window(RecordingCoordinator& coordinator, RecordingHUDView* view, HUDModel& model, PanelSurface surface)
        : m_model(model), m_surface(surface) {
        // Not managed by the window manager, which stacks the windows it
        // manages (the annotation overlay among them) below the ones it
        // does not: the bar stays above the overlay when that is raised or
        // activated to take the presenter's drawing.
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                       Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        setWindowTitle(QStringLiteral("Recording"));

        m_pill = new HUDFlashPill(this);
        m_pill->setPalette(view->palette());
        m_pill->setFades(surface == PanelSurface::translucent);
        QObject::connect(m_pill, &HUDFlashPill::presenceChanged, this, [this] { updateMask(); });

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, kRoomAbove, 0, kRoomBelow);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        view->setParent(this);
        layout->addWidget(view, 0, Qt::AlignHCenter);
        m_view = view;

        m_banner = new HUDSourceBanner(coordinator, model, this);
        m_banner->setPalette(view->palette());
        QObject::connect(m_banner, &HUDSourceBanner::chooseSourceRequested, view,
                         &RecordingHUDView::sourcePickerRequested);
        QObject::connect(m_banner, &HUDSourceBanner::wantedChanged, this, [this] { placeBanner(); });
        QObject::connect(&m_model, &HUDModel::flashMessageChanged, this, [this] { refreshPill(); });
    }

    // The banner's bottom 36 px below the bar's, centred under it.
    void placeBanner() {
        if (!m_banner)
            return;
        m_banner->adjustSize();
        const QSize size = m_banner->sizeHint();
        const QRect bar = m_view->geometry();
        m_banner->setGeometry(bar.center().x() - size.width() / 2, bar.bottom() + 1 + kRoomBelow - size.height(),
                              size.width(), size.height());
        m_banner->raise();
        updateMask();
    }

    // Without translucency the window is cut to the surfaces it shows, so
    // the room around them never shows black.
    void updateMask() {
        if (m_surface != PanelSurface::masked)
            return;
        QRegion shown = HUDSurface::shape(m_view->geometry(), kBarRadius);
        if (m_banner && m_banner->isVisibleTo(this))
            shown += HUDSurface::shape(m_banner->geometry(), kPartRadius);
        // The pill's rounded box where it is now, as it moves in and out,
        // cut to its own box; nothing once it has left.
        if (const QRect pill = m_pill->paintedRect(); !pill.isEmpty()) {
            const QRect box = m_pill->geometry();
            shown += HUDSurface::shape(QRect(box.topLeft() + pill.topLeft(), box.size()), kPartRadius) & box;
        }
        if (m_mask != shown) {
            m_mask = shown;
            setMask(shown);
        }
    }

    void refreshPill() {
        m_pill->present(m_model.flashMessage());
        if (m_pill->isHidden()) {
            updateMask();
            return;
        }
        m_pill->adjustSize();
        // The pill sits above the bar, centred; its window grows with a long text.
        const QSize size = m_pill->sizeHint();
        const int x = (width() - size.width()) / 2;
        m_pill->setGeometry(x, std::max(0, kRoomAbove - size.height() - 4), size.width(), size.height());
        m_pill->raise();
        updateMask();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The window follows the bar's size (a longer time, collapse and
        // expand) around the same centre and bottom edge; also while it is
        // being shown, when the first layout may still change its size.
        const QSize old = event->oldSize();
        if (old.isValid())
            move(x() + (old.width() - width()) / 2, y() + old.height() - height());
        placeBanner();
        refreshPill();
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (m_dragOffset && (event->buttons() & Qt::LeftButton))
            move(event->globalPosition().toPoint() - *m_dragOffset);
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_dragOffset.reset(); }

private:
    // The corners the view, the pill and the banner are painted with.
    static constexpr qreal kBarRadius = 14;
    static constexpr qreal kPartRadius = 9;

    HUDModel& m_model;
    PanelSurface m_surface;
    RecordingHUDView* m_view = nullptr;
    HUDSourceBanner* m_banner = nullptr;
    HUDFlashPill* m_pill = nullptr;
    std::optional<QPoint> m_dragOffset;
    QRegion m_mask;
};

RecordingHUDController::RecordingHUDController(RecordingCoordinator& coordinator, HotKey::LayoutKeyName keyNamer,
                                               std::optional<PanelSurface> surface, HandControlsSupport hands)
    : m_model(std::make_unique<HUDModel>(coordinator.platform().timeSource)) {
    m_view = new RecordingHUDView(coordinator, *m_model, nullptr, std::move(keyNamer), hands);
    m_window =
        std::make_unique<Window>(coordinator, m_view, *m_model, surface.value_or(FloatingPanelHints::surface()));
}

RecordingHUDController::~RecordingHUDController() {
    // The window (and with it the view) goes before the model the view reads.
    m_window.reset();
}

QPoint RecordingHUDController::placement(const QRect& available, const QSize& size) {
    return {available.x() + (available.width() - size.width()) / 2,
            available.y() + available.height() - kBottomMargin - size.height()};
}

void RecordingHUDController::show(QScreen* screen) {
    if (!m_window)
        return;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    m_window->adjustSize();
    m_window->winId();  // the native window, for the screen and the hints
    if (screen) {
        m_window->move(placement(screen->availableGeometry(), m_window->size()));
        if (m_window->windowHandle())
            m_window->windowHandle()->setScreen(screen);
    }
    FloatingPanelHints::apply(*m_window->windowHandle());
    FloatingPanelHints::setLevel(*m_window->windowHandle(), PanelLevel::recordingBar);
    m_window->show();
    FloatingPanelHints::raise(*m_window->windowHandle());
}

void RecordingHUDController::flash(const QString& text, double seconds) { m_model->flash(text, seconds); }

void RecordingHUDController::raise() {
    if (m_window && m_window->isVisible() && m_window->windowHandle())
        FloatingPanelHints::raise(*m_window->windowHandle());
}

void RecordingHUDController::close() {
    if (!m_window)
        return;
    m_window->hide();
    m_window->close();
    m_window.reset();
    m_view = nullptr;
}

QWidget* RecordingHUDController::window() const { return m_window.get(); }

}  // namespace rendivo
