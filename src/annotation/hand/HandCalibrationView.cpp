/*
 * Builds the modal calibration dialog: a rounded preview that layers the mirrored camera feed
 * under an overlay, then status dots, an error row, a privacy note and buttons. The overlay draws
 * the fingertip marker with its dwell arc, the orange target of the corner asked for, and a hint
 * when no hand is seen. The dialog owns the model; each changed signal repaints the overlay and
 * runs refresh, which copies model state into the prompt, dots, status, error and buttons. The
 * camera starts on first show. Cancel, Skip, Save and reject all go through finish, which stops
 * the camera before it emits calibrationFinished and closes.
 */
#include "annotation/hand/HandCalibrationView.h"

#include "annotation/hand/HandCalibrationModel.h"
#include "app/RendivoPainting.h"
#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"
#include "model/LogCategories.h"
#include "platform/DetachedTask.h"
#include "recording_ui/CameraLayerView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace rendivo {

namespace {

constexpr int kColumnWidth = 520;
constexpr int kRowSpacing = 16;
constexpr int kPadding = 22;
constexpr int kPromptMaxWidth = 380;
constexpr qreal kPreviewRadius = 12;
constexpr qreal kMarkerDiameter = 26;
constexpr qreal kDotDiameter = 7;
// The distance of each corner target's centre from the preview's edges.
constexpr qreal kTargetInset = 22;
constexpr qreal kTargetSide = 22;
constexpr int kCornerDotSide = 9;
const QColor kMarkerGreen(52, 199, 89);
const QColor kTargetOrange(255, 149, 0);

// The target of the corner asked for: a scope, a ring with four ticks
// through it and a centre point, in semibold strokes.
void drawScope(QPainter& painter, QPointF centre) {
    // With a side of 22 the radius is 9; the ticks run from 4.05 to 11 and so cross the ring.
    const qreal radius = kTargetSide / 2 - 2;
    QPen pen(kTargetOrange, 2.2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
    const qreal inner = radius * 0.45;
    const qreal outer = radius + 2;
    painter.drawLine(centre + QPointF(0, -outer), centre + QPointF(0, -inner));
    painter.drawLine(centre + QPointF(0, outer), centre + QPointF(0, inner));
    painter.drawLine(centre + QPointF(-outer, 0), centre + QPointF(-inner, 0));
    painter.drawLine(centre + QPointF(outer, 0), centre + QPointF(inner, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(kTargetOrange);
    painter.drawEllipse(centre, 1.6, 1.6);
}

// What lies over the picture; paints only, clicks pass through.
class CalibrationOverlay : public QWidget {
public:
    CalibrationOverlay(HandCalibrationModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Lets the camera layer beneath show through everywhere the overlay does not paint.
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QSizeF box(size());
        if (const std::optional<QPointF>& tip = m_model.fingertip()) {
            // The marker is placed through markerCentre, so it follows the mirrored picture.
            const QPointF centre = HandCalibrationPreview::markerCentre(*tip, box);
            const qreal r = kMarkerDiameter / 2;
            const QRectF ring(centre - QPointF(r, r), QSizeF(kMarkerDiameter, kMarkerDiameter));
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(kMarkerGreen, 2));
            painter.drawEllipse(ring);
            const double progress = std::clamp(m_model.dwellProgress(), 0.0, 1.0);
            if (progress > 0) {
                QPen arc(kMarkerGreen, 4);
                arc.setCapStyle(Qt::FlatCap);
                painter.setPen(arc);
                // From twelve o'clock, clockwise (Qt counts angles anticlockwise).
                painter.drawArc(ring, 90 * 16, -int(std::lround(progress * 360 * 16)));
            }
            painter.setPen(Qt::NoPen);
            painter.setBrush(kMarkerGreen);
            painter.drawEllipse(centre, kDotDiameter / 2, kDotDiameter / 2);
        }
        // At done no target is drawn, since targetCentre has no corner for it.
        if (m_model.step() != HandCalibrationModel::Step::done)
            drawScope(painter, HandCalibrationPreview::targetCentre(int(m_model.step()), box));
        if (!m_model.fingertip()) {
            const QString hint = QStringLiteral("Show your hand to the camera");
            QFont font = rendivoFont(RendivoTextStyle::caption, QApplication::font(), QFont::Medium);
            painter.setFont(font);
            const QFontMetricsF metrics(font);
            // Pads the text by 10 px on each side and 5 px above and below; a corner radius of
            // half the height rounds the ends into a capsule.
            const QSizeF capsule(metrics.horizontalAdvance(hint) + 20, metrics.height() + 10);
            const QRectF pill(QPointF((box.width() - capsule.width()) / 2, (box.height() - capsule.height()) / 2),
                              capsule);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(255, 255, 255, 46));
            painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
            painter.setPen(QColor(255, 255, 255, 230));
            painter.drawText(pill, Qt::AlignCenter, hint);
        }
    }

private:
    HandCalibrationModel& m_model;
};

}  // namespace

HandCalibrationPreview::HandCalibrationPreview(HandCalibrationModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("handCalibrationPreview"));
    setAccessibleName(QStringLiteral("Camera preview"));
    setFixedSize(kWidth, kHeight);
    m_layer = new CameraLayerView(this);
    m_layer->setGravity(CameraLayerView::Gravity::fit);
    // The picture is mirrored, and markerCentre reverses the x axis to match it.
    m_layer->setMirrored(true);
    m_layer->setFeed(&model.camera().feed());
    m_overlay = new CalibrationOverlay(model, this);
    // The overlay repaints on every model change, so the marker and arc follow each observation.
    connect(&model, &HandCalibrationModel::changed, m_overlay, qOverload<>(&QWidget::update));
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, kWidth, kHeight), kPreviewRadius, kPreviewRadius);
    // The mask clips the camera layer and overlay children to the rounded corners.
    setMask(QRegion(rounded.toFillPolygon().toPolygon()));
}

QPointF HandCalibrationPreview::markerCentre(QPointF cameraPoint, QSizeF preview) {
    // Reverses both axes. In a 480×360 preview, the camera point (0.25, 0.1) lands at (360, 324).
    return {(1 - cameraPoint.x()) * preview.width(), (1 - cameraPoint.y()) * preview.height()};
}

// Each target sits 22 px in from its corner; in a 480×360 preview, topRight is (458, 22). done
// falls through to (0, 0).
QPointF HandCalibrationPreview::targetCentre(int step, QSizeF preview) {
    const qreal left = kTargetInset;
    const qreal right = preview.width() - kTargetInset;
    const qreal top = kTargetInset;
    const qreal bottom = preview.height() - kTargetInset;
    switch (HandCalibrationModel::Step(step)) {
    case HandCalibrationModel::Step::topLeft: return {left, top};
    case HandCalibrationModel::Step::topRight: return {right, top};
    case HandCalibrationModel::Step::bottomRight: return {right, bottom};
    case HandCalibrationModel::Step::bottomLeft: return {left, bottom};
    case HandCalibrationModel::Step::done: break;
    }
    return {};
}

void HandCalibrationPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_layer->setGeometry(rect());
    m_overlay->setGeometry(rect());
    // The overlay is raised so it stays above the camera layer after every resize.
    m_overlay->raise();
}

void HandCalibrationPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect()), kPreviewRadius, kPreviewRadius);
    // Black fills whatever the fit-gravity picture leaves uncovered.
    painter.fillPath(rounded, Qt::black);
}

HandCalibrationView::HandCalibrationView(std::unique_ptr<HandCalibrationModel> model, QWidget* parent)
    : QDialog(parent), m_model(std::move(model)) {
    setObjectName(QStringLiteral("handCalibrationView"));
    setWindowTitle(QStringLiteral("Calibrate Hand Controls"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(kColumnWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kRowSpacing);
    // Makes the dialog take exactly its contents' size, which is why the prompt needs the explicit
    // height that refresh sets.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* title = new QLabel(QStringLiteral("Calibrate Hand Controls"), this);
    title->setFont(rendivoFont(RendivoTextStyle::title3, QApplication::font(), QFont::DemiBold));
    column->addWidget(title, 0, Qt::AlignHCenter);

    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QStringLiteral("handCalibrationPrompt"));
    m_prompt->setFont(rendivoFont(RendivoTextStyle::headline, QApplication::font()));
    m_prompt->setAlignment(Qt::AlignCenter);
    m_prompt->setWordWrap(true);
    // A wrapped label in a fixed-size column takes no height for its
    // second line unless told its width; refresh sets the height that fits.
    m_prompt->setFixedWidth(kPromptMaxWidth);
    column->addWidget(m_prompt, 0, Qt::AlignHCenter);

    m_preview = new HandCalibrationPreview(*m_model, this);
    column->addWidget(m_preview, 0, Qt::AlignHCenter);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(6);
    // One dot per corner, coloured in refresh by how many corners have been captured.
    for (int i = 0; i < 4; ++i) {
        auto* dot = new QLabel(this);
        dot->setFixedSize(kCornerDotSide, kCornerDotSide);
        statusRow->addWidget(dot, 0, Qt::AlignVCenter);
        m_dots << dot;
    }
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("handCalibrationStatus"));
    m_status->setFont(rendivoFont(RendivoTextStyle::caption, QApplication::font()));
    RendivoPalette::setTextColor(m_status, RendivoPalette::secondaryText(this));
    statusRow->addWidget(m_status, 0, Qt::AlignVCenter);
    statusRow->addStretch(1);
    column->addLayout(statusRow);

    m_errorRow = new QWidget(this);
    auto* errorLayout = new QHBoxLayout(m_errorRow);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->setSpacing(6);
    auto* warning = new QLabel(m_errorRow);
    warning->setPixmap(RendivoSymbols::pixmap(QStringLiteral("exclamationmark.triangle"), 12, kTargetOrange,
                                              devicePixelRatioF()));
    errorLayout->addWidget(warning, 0, Qt::AlignTop);
    m_error = new QLabel(m_errorRow);
    m_error->setObjectName(QStringLiteral("handCalibrationError"));
    m_error->setWordWrap(true);
    m_error->setFont(rendivoFont(RendivoTextStyle::caption, QApplication::font()));
    RendivoPalette::setTextColor(m_error, kTargetOrange);
    errorLayout->addWidget(m_error, 1);
    m_errorRow->setAccessibleName(QStringLiteral("Warning"));
    column->addWidget(m_errorRow);

    auto* privacy = new QLabel(QStringLiteral("Hand tracking is processed on-device. Camera frames are not uploaded."),
                               this);
    privacy->setFont(rendivoFont(RendivoTextStyle::caption2, QApplication::font()));
    RendivoPalette::setTextColor(privacy, RendivoPalette::tertiaryText(this));
    privacy->setWordWrap(true);
    column->addWidget(privacy);

    auto* buttons = new QHBoxLayout;
    const auto makeButton = [this, buttons](const QString& text) {
        auto* button = new QPushButton(text, this);
        button->setAccessibleName(text);
        // Auto-default is off for every button; refresh makes Save the default only at done, so
        // Enter saves only then.
        button->setAutoDefault(false);
        buttons->addWidget(button);
        return button;
    };
    m_cancel = makeButton(QStringLiteral("Cancel"));
    m_redo = makeButton(QStringLiteral("Redo Last"));
    buttons->addStretch(1);
    m_skip = makeButton(QStringLiteral("Skip Calibration"));
    m_save = makeButton(QStringLiteral("Save"));
    m_captureNow = makeButton(QStringLiteral("Capture Now"));
    m_captureNow->setToolTip(QStringLiteral("Space"));
    column->addLayout(buttons);

    // Cancel and Skip both end with no calibration.
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    connect(m_skip, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    connect(m_redo, &QPushButton::clicked, m_model.get(), &HandCalibrationModel::redoLast);
    // canSave is checked again, since result() can be empty while the step is done.
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (m_model->canSave())
            finish(m_model->result());
    });
    connect(m_captureNow, &QPushButton::clicked, m_model.get(), &HandCalibrationModel::captureNow);
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), this);
    // Space acts only while Capture Now is shown and enabled, so it does nothing at done or with
    // no fingertip.
    connect(space, &QShortcut::activated, this, [this] {
        if (m_captureNow->isVisible() && m_captureNow->isEnabled())
            m_captureNow->click();
    });
    connect(m_model.get(), &HandCalibrationModel::changed, this, &HandCalibrationView::refresh);
    // Fills every widget once before the first change arrives.
    refresh();
}

HandCalibrationView::~HandCalibrationView() = default;

HandCalibrationSheetFactory HandCalibrationView::factory(HandCalibrationSession::Services services,
                                                         DesktopServices& desktop) {
    // services is copied into each sheet's own new session, but desktop is held by reference and
    // must outlive every sheet made.
    return [services, &desktop](const QString& deviceID, HandCalibrationFinish onFinish, QWidget* parent) {
        auto model = std::make_unique<HandCalibrationModel>(
            deviceID, std::make_unique<HandCalibrationSession>(services), desktop);
        auto* view = new HandCalibrationView(std::move(model), parent);
        // With the view as the connection context, onFinish is dropped when the view is destroyed.
        if (onFinish)
            connect(view, &HandCalibrationView::calibrationFinished, view, std::move(onFinish));
        return static_cast<QDialog*>(view);
    };
}

void HandCalibrationView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The dialog can be shown again after hiding; the camera is started only once.
    if (m_started)
        return;
    m_started = true;
    // Not awaited here; start itself turns camera failures into the model's error.
    runDetached(m_model->start(), log::hand(), "Starting the calibration camera");
}

void HandCalibrationView::refresh() {
    const HandCalibrationModel& model = *m_model;
    const bool done = model.step() == HandCalibrationModel::Step::done;
    m_prompt->setText(model.prompt());
    // Sets the height that the wrapped text needs at the fixed 380 px width.
    m_prompt->setFixedHeight(m_prompt->heightForWidth(kPromptMaxWidth));
    const int captured = static_cast<int>(model.captured().size());
    for (int i = 0; i < m_dots.size(); ++i) {
        QColor color = i < captured ? kMarkerGreen : RendivoPalette::secondaryText(this);
        // Uncaptured dots use the secondary text colour at 30% opacity.
        if (i >= captured)
            color.setAlphaF(0.3);
        m_dots[i]->setPixmap(rendivoDotPixmap(color, kCornerDotSide, devicePixelRatioF()));
    }
    m_status->setText(done ? QStringLiteral("All four corners captured")
                           : QStringLiteral("Hold still for a moment to capture"));
    m_errorRow->setVisible(model.error().has_value());
    m_error->setText(model.error().value_or(QString()));
    m_redo->setEnabled(model.canRedo());
    // At done, Save replaces Capture Now.
    m_save->setVisible(done);
    m_save->setEnabled(model.canSave());
    m_save->setDefault(done);
    m_captureNow->setVisible(!done);
    m_captureNow->setEnabled(model.canCaptureNow());
    m_preview->update();
}

// Routes Escape and closing the window through finish, so the camera always stops first.
void HandCalibrationView::reject() { finish(std::nullopt); }

void HandCalibrationView::finish(std::optional<HandCalibration> calibration) {
    // Later calls are ignored, for example Save followed by Escape while the camera is still
    // stopping.
    if (m_finishing)
        return;
    m_finishing = true;
    // The camera stops before the sheet reports its end.
    auto finishing = [](QPointer<HandCalibrationView> self, QCoro::Task<> stopping,
                        std::optional<HandCalibration> result) -> QCoro::Task<> {
        co_await std::move(stopping);
        if (!self)
            co_return;
        emit self->calibrationFinished(result);
        // Checked again because a slot connected to calibrationFinished may delete the view.
        if (self)
            self->QDialog::done(result ? QDialog::Accepted : QDialog::Rejected);
    };
    runDetached(finishing(QPointer<HandCalibrationView>(this), m_model->stop(), std::move(calibration)), log::hand(),
                "Closing the hand calibration");
}

}  // namespace rendivo

#include "moc_HandCalibrationView.cpp"
