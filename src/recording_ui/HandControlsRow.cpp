/*
 * Lays out the "Hand Controls" row: a three-way mode control, a status label, a "Not calibrated"
 * button, and a "…" button with its popover, all driven by a HandControlsModel the row owns. User
 * actions go into the model, and the model's signals come back to refresh, showPopover and
 * showCalibration, so the widgets only mirror it. Calibration opens either the factory's view,
 * once the camera has been released through the hand-over callbacks, or the built-in
 * HandCalibrationSheet. The row cuts those dialogs' connections before deleting them.
 */
#include "recording_ui/HandControlsRow.h"

#include "app/PopupAccessibility.h"
#include "app/RendivoIconButtonLabel.h"
#include "app/RendivoPainting.h"
#include "app/RendivoPalette.h"
#include "app/RendivoSegmentedControl.h"
#include "app/RendivoTextStyle.h"
#include "recording_ui/HandCalibrationSheet.h"
#include "recording_ui/HandControlsModel.h"
#include "recording_ui/HandSettingsPopover.h"
#include "model/LogCategories.h"
#include "platform/DetachedTask.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <utility>

namespace rendivo {

namespace {

constexpr int kDotSide = 6;

}  // namespace

HandStatusLabel::HandStatusLabel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    m_dot = new QLabel(this);
    m_dot->setFixedSize(kDotSide, kDotSide);
    layout->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_text = new QLabel(this);
    m_text->setFont(rendivoFont(RendivoTextStyle::caption, QApplication::font()));
    RendivoPalette::setTextColor(m_text, RendivoPalette::secondaryText(this));
    layout->addWidget(m_text, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The children are parts of one element.
    m_dot->setAccessibleName(QString());
    m_text->setAccessibleName(QString());
}

void HandStatusLabel::setStatus(const QString& text, const QColor& color) {
    m_text->setText(text);
    m_color = color;
    // The dot is drawn at the widget's device pixel ratio so it stays sharp on dense screens; the
    // element's accessible name follows the text.
    m_dot->setPixmap(rendivoDotPixmap(color, kDotSide, devicePixelRatioF()));
    setAccessibleName(text);
}

QString HandStatusLabel::text() const { return m_text->text(); }

HandControlsRow::HandControlsRow(NewRecordingModel& setup, AppSettings& settings, TimeSource& time,
                                 HandControlsSupport support, QWidget* parent)
    : QWidget(parent),
      m_model(std::make_unique<HandControlsModel>(setup, settings, time, support)),
      m_hands(*m_model) {
    setObjectName(QStringLiteral("handControls"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    m_mode = new RendivoSegmentedControl(this);
    m_mode->setObjectName(QStringLiteral("handMode"));
    m_mode->setAccessibleName(QStringLiteral("Hand Controls"));
    // The options carry the enum as an int, and activated turns the chosen value back into a
    // HandControlMode; the model drops the choice while the control is disabled.
    m_mode->setOptions(RendivoSegmentedControl::makeOptions<int>(
        {int(HandControlMode::off), int(HandControlMode::pointer), int(HandControlMode::pointerDraw)},
        [](const int& mode) { return HandControlsModel::modeText(HandControlMode(mode)); }));
    layout->addWidget(m_mode, 0, Qt::AlignVCenter);
    connect(m_mode, &RendivoSegmentedControl::activated, &m_hands,
            [this](const QVariant& value) { m_hands.setMode(HandControlMode(value.toInt())); });

    m_status = new HandStatusLabel(this);
    m_status->setObjectName(QStringLiteral("handStatus"));
    layout->addWidget(m_status, 0, Qt::AlignVCenter);

    m_notCalibrated = new QPushButton(this);
    m_notCalibrated->setObjectName(QStringLiteral("handNotCalibrated"));
    m_notCalibrated->setFlat(true);
    m_notCalibrated->setCursor(Qt::PointingHandCursor);
    m_notCalibrated->setToolTip(QStringLiteral("Calibrate hand controls for this camera"));
    m_notCalibrated->setAccessibleName(HandControlsModel::statusText(HandControlsModel::Status::notCalibrated));
    auto* inButton = new QHBoxLayout(m_notCalibrated);
    inButton->setContentsMargins(4, 0, 4, 0);
    auto* warning = new HandStatusLabel(m_notCalibrated);
    warning->setAttribute(Qt::WA_TransparentForMouseEvents);
    warning->setStatus(HandControlsModel::statusText(HandControlsModel::Status::notCalibrated),
                       RendivoPalette::warning(this));
    inButton->addWidget(warning);
    // Room for the label plus the inner layout's 4 px side margins (4 + 4), and 4 px of height.
    m_notCalibrated->setMinimumSize(warning->sizeHint() + QSize(8, 4));
    layout->addWidget(m_notCalibrated, 0, Qt::AlignVCenter);
    connect(m_notCalibrated, &QPushButton::clicked, &m_hands, &HandControlsModel::calibrateFromStatus);

    m_settings = new RendivoIconButtonLabel(QStringLiteral("ellipsis"), 24, this);
    m_settings->setObjectName(QStringLiteral("handSettings"));
    makePopupsAccessible(*m_settings);
    m_settings->setToolTip(QStringLiteral("Hand Settings"));
    m_settings->setAccessibleName(QStringLiteral("Hand Settings"));
    layout->addWidget(m_settings, 0, Qt::AlignVCenter);
    connect(m_settings, &QAbstractButton::clicked, &m_hands, &HandControlsModel::toggleHandSettings);

    // The button's own: a screen reader finds it under the button.
    m_popover = new HandSettingsPopover(m_hands, m_settings);
    // Keeps the model's shown-state false when the popover closes by itself, so the next click on
    // the button opens it instead of toggling it off.
    connect(m_popover, &HandSettingsPopover::hidden, this, [this] { m_hands.setShowHandSettings(false); });

    connect(&m_hands, &HandControlsModel::changed, this, &HandControlsRow::refresh);
    connect(&m_hands, &HandControlsModel::showHandSettingsChanged, this, &HandControlsRow::showPopover);
    connect(&m_hands, &HandControlsModel::showCalibrationChanged, this, &HandControlsRow::showCalibration);
    refresh();
}

// Members, the model among them, are destroyed right after this body. Child widgets such as the
// popover only go later, in the QWidget base destructor, while connections to the row still stand.
// The sheet and the view belong to the window and would outlive the row. Deleting all three here
// keeps their closing from reaching a model that is gone.
HandControlsRow::~HandControlsRow() {
    // Both report their closing to the model, which goes with the row: they go first, unheard.
    if (m_sheet) {
        stopHearing(*m_sheet);
        delete m_sheet;
    }
    if (m_view) {
        stopHearing(*m_view);
        delete m_view.data();
    }
    stopHearing(*m_popover);
    delete m_popover;
}

void HandControlsRow::stopHearing(QObject& sender) {
    // Only what reaches the row and the model is cut: other parts of the
    // toolkit hear the window's destruction too. The accessibility cache
    // drops its interface for a destroyed object only when told; one kept
    // would be handed out for the next object at the same address.
    QObject::disconnect(&sender, nullptr, this, nullptr);
    QObject::disconnect(&sender, nullptr, &m_hands, nullptr);
}

void HandControlsRow::refresh() {
    m_mode->setSelection(QVariant(int(m_hands.mode())));
    m_mode->setEnabled(m_hands.modeEnabled());
    const HandControlsModel::Status status = m_hands.status();
    m_notCalibrated->setVisible(status == HandControlsModel::Status::notCalibrated);
    const QColor color = [&] {
        switch (status) {
        case HandControlsModel::Status::ready: return RendivoPalette::success(this);
        case HandControlsModel::Status::notCalibrated: return RendivoPalette::warning(this);
        default: return RendivoPalette::tertiaryText(this);
        }
    }();
    // Only unsupported, cameraOff and ready get the label; notCalibrated has its button instead,
    // and a hidden label keeps its old text and colour.
    const bool label = status == HandControlsModel::Status::unsupported ||
                       status == HandControlsModel::Status::cameraOff || status == HandControlsModel::Status::ready;
    m_status->setVisible(label);
    if (label)
        m_status->setStatus(HandControlsModel::statusText(status), color);
    // The text stays general; the detector's own reason is there for whoever asks.
    const QString reason = status == HandControlsModel::Status::unsupported ? m_hands.unsupportedReason() : QString();
    setToolTip(reason);
    m_status->setToolTip(reason);
    m_status->setAccessibleDescription(reason);
    m_mode->setToolTip(reason);
}

void HandControlsRow::showPopover(bool shown) {
    // Checking visibility first means a change the popover itself caused through hidden does not
    // hide or pop it a second time.
    if (shown && !m_popover->isVisible())
        m_popover->popUp(*m_settings);
    else if (!shown && m_popover->isVisible())
        m_popover->hide();
}

// `release` frees the camera for the calibration view and may finish later; `giveBack` returns it.
// Either may be empty, and every call checks first.
void HandControlsRow::setCameraHandOver(std::function<QCoro::Task<>()> release, std::function<void()> giveBack) {
    m_releaseCamera = std::move(release);
    m_giveBackCamera = std::move(giveBack);
}

void HandControlsRow::showCalibration(bool shown) {
    if (!shown) {
        if (m_sheet) {
            // Hidden, not closed: closing would finish the sheet a second time.
            HandCalibrationSheet* sheet = std::exchange(m_sheet, nullptr);
            stopHearing(*sheet);
            sheet->hide();
            sheet->deleteLater();
        }
        if (QDialog* view = m_view.data()) {
            m_view = nullptr;
            stopHearing(*view);
            view->hide();
            view->deleteLater();
        }
        // The flag is cleared in the same step, so the camera is given back once however many
        // times the calibration is hidden.
        if (std::exchange(m_cameraLent, false) && m_giveBackCamera)
            m_giveBackCamera();
        return;
    }
    // A second request while a sheet, a view or an opening is in progress is dropped.
    if (m_sheet || m_view || m_openingView)
        return;
    const std::optional<QString> cameraID = m_hands.calibrationCameraID();
    // Without a factory, support or camera ID, the built-in sheet is used; with no camera ID it
    // shows only Close.
    if (m_calibrationFactory && m_hands.isSupported() && cameraID) {
        runDetached(openCalibrationView(*cameraID), log::app(), "Opening the hand calibration");
        return;
    }
    m_sheet = new HandCalibrationSheet(cameraID, window());
    connect(m_sheet, &HandCalibrationSheet::calibrationFinished, &m_hands, &HandControlsModel::finishCalibration);
    m_sheet->open();
}

QCoro::Task<> HandControlsRow::openCalibrationView(QString deviceID) {
    const QPointer<HandControlsRow> self(this);
    // Both flags are set before the first suspension: the opening flag blocks a second request,
    // and the lent flag lets an early hide give the camera back.
    m_openingView = true;
    m_cameraLent = true;
    if (m_releaseCamera) {
        // The camera streams to one user at a time.
        QCoro::Task<> released = m_releaseCamera();
        co_await released;
    }
    // The row may have been destroyed while waiting, and then no member may be touched.
    if (!self)
        co_return;
    m_openingView = false;
    // If showCalibration(false) ran meanwhile, it has already given the camera back and cleared
    // the flag, so the exchange below finds it false.
    if (!m_hands.showCalibration()) {
        // Closed while the camera was being freed.
        if (std::exchange(m_cameraLent, false) && m_giveBackCamera)
            m_giveBackCamera();
        co_return;
    }
    // The finish callback holds a guarded pointer, so a view that outlives the row and its model
    // calls nothing.
    QPointer<HandControlsModel> hands(&m_hands);
    m_view = m_calibrationFactory(
        deviceID,
        [hands](const std::optional<HandCalibration>& calibration) {
            if (hands)
                hands->finishCalibration(calibration);
        },
        window());
    // A factory that returns no dialog ends the calibration at once with none, which also hands
    // the camera back through showCalibration(false).
    if (m_view)
        m_view->open();
    else
        m_hands.finishCalibration(std::nullopt);
}

}  // namespace rendivo

#include "moc_HandControlsRow.cpp"
