#include "recording_ui/CameraPreviewView.h"

#include "app/AppModel.h"
#include "platform/CameraPreviewScaler.h"
#include "platform/QueuedFuture.h"
#include "platform/SerialQueue.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <mutex>

namespace rendivo {

// What a capture's camera thread shares with the view: the size to make
// pictures at, the newest picture, and whether the view still wants them.
struct CameraPreviewView::Delivery {
    std::mutex lock;
    QSize target;
    std::optional<QImage> newest;
    bool notificationPending = false;
    bool closed = false;
    CameraPreviewScaler scaler;  // camera thread only
    // Read and written on the GUI thread only.
    QPointer<CameraPreviewView> owner;
};

struct CameraPreviewView::Capture {
    QString deviceID;
    std::shared_ptr<CameraSource> camera;
    std::shared_ptr<Delivery> delivery;
};

CameraPreviewView::CameraPreviewView(Services services, QWidget* parent)
    : QWidget(parent),
      m_services(std::move(services)),
      m_queue(std::make_unique<SerialQueue>(QStringLiteral("com.rendivo.camera.preview"))) {
    setObjectName(QStringLiteral("cameraPreview"));
    setAccessibleName(QStringLiteral("Camera preview"));
}

CameraPreviewView::~CameraPreviewView() {
    teardown();
    // The queue runs the stop before it joins.
    m_queue.reset();
}

CameraPreviewView::Services CameraPreviewView::servicesOf(AppModel& app) {
    return Services{
        .makeCamera = app.platform().recording.makeCameraSource,
        .accessRefused =
            [&app] { return app.permissions().status(PermissionKind::camera) == PermissionStatus::denied; },
    };
}

void CameraPreviewView::setDeviceID(const std::optional<QString>& deviceID) {
    m_wanted = deviceID;
    apply();
}

void CameraPreviewView::apply() {
    // A hidden view holds no camera; it configures again when shown.
    const std::optional<QString> target = m_suspended || !isVisible() ? std::nullopt : m_wanted;
    if (!target) {
        teardown();
        m_deviceID.reset();
        return;
    }
    if (m_deviceID != target)
        configure(*target);
}

void CameraPreviewView::configure(const QString& deviceID) {
    teardown();
    m_deviceID = deviceID;
    if (m_services.accessRefused && m_services.accessRefused())
        return;
    std::shared_ptr<CameraSource> camera = m_services.makeCamera ? m_services.makeCamera(deviceID) : nullptr;
    if (!camera)
        return;
    camera->setRequestedSize(QSize(kRequestedWidth, kRequestedHeight));

    auto delivery = std::make_shared<Delivery>();
    delivery->owner = this;
    delivery->target = targetPixels();
    m_capture = std::make_unique<Capture>(Capture{deviceID, camera, delivery});

    const std::weak_ptr<Delivery> weak = delivery;
    CameraSourceHandlers handlers;
    handlers.onFrame = [weak](VideoFrame frame) {
        const std::shared_ptr<Delivery> d = weak.lock();
        if (!d)
            return;
        QSize target;
        {
            std::lock_guard hold(d->lock);
            if (d->closed)
                return;
            target = d->target;
        }
        std::optional<QImage> picture;
        try {
            picture = d->scaler.scale(frame, target, CameraPreviewScaler::Mirroring::horizontal);
        } catch (...) {
            return;  // a frame the scaler refuses is skipped
        }
        if (!picture)
            return;
        {
            std::lock_guard hold(d->lock);
            d->newest = std::move(*picture);
            if (d->notificationPending)
                return;
            d->notificationPending = true;
        }
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application,
                [weak] {
                    if (const std::shared_ptr<Delivery> alive = weak.lock(); alive && alive->owner)
                        alive->owner->takePicture(alive);
                },
                Qt::QueuedConnection);
    };
    // A lost camera leaves the last picture; the screen shows the camera list's own state.
    handlers.onLost = [](const ErrorInfo&) {};

    m_queue->async([camera, handlers = std::move(handlers)]() mutable {
        try {
            if (camera->configure())
                camera->start(std::move(handlers));
        } catch (...) {
            // A camera that cannot be opened leaves the view black, unreported.
        }
    });
}

void CameraPreviewView::teardown() {
    if (m_capture) {
        {
            std::lock_guard hold(m_capture->delivery->lock);
            m_capture->delivery->closed = true;
        }
        std::shared_ptr<CameraSource> camera = std::move(m_capture->camera);
        m_capture.reset();
        ++m_stopsQueued;
        m_queue->async([this, camera] {
            camera->stop();
            --m_stopsQueued;
        });
    }
    if (!m_picture.isNull()) {
        m_picture = QImage();
        update();
    }
}

QCoro::Task<> CameraPreviewView::suspend() {
    m_suspended = true;
    apply();
    // With no stop still to run the camera is free now, and the caller goes on at once.
    if (m_stopsQueued.load() == 0)
        co_return;
    // Behind every stop queued so far.
    QFuture<void> stopped = submitTo(*m_queue, [] {});
    co_await stopped;
}

void CameraPreviewView::resume() {
    if (!m_suspended)
        return;
    m_suspended = false;
    apply();
}

void CameraPreviewView::takePicture(const std::shared_ptr<Delivery>& delivery) {
    if (!m_capture || m_capture->delivery != delivery)
        return;
    std::optional<QImage> picture;
    {
        std::lock_guard hold(delivery->lock);
        delivery->notificationPending = false;
        picture = std::move(delivery->newest);
        delivery->newest.reset();
    }
    if (!picture)
        return;
    m_picture = std::move(*picture);
    m_picture.setDevicePixelRatio(devicePixelRatioF());
    update();
    emit pictureChanged();
}

QSize CameraPreviewView::targetPixels() const {
    return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

void CameraPreviewView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(kOpacity);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.setClipPath(clip);
    // A picture made for another size (the view was resized) is drawn filling until the next one.
    if (m_picture.isNull())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawImage(QRectF(rect()), m_picture);
}

void CameraPreviewView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_capture) {
        std::lock_guard hold(m_capture->delivery->lock);
        m_capture->delivery->target = targetPixels();
    }
}

void CameraPreviewView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    apply();
}

}  // namespace rendivo

#include "moc_CameraPreviewView.cpp"
