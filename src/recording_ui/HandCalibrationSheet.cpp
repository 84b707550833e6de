/*
 * Builds the window-modal dialog saying calibration is not available. It has a headline and a
 * wrapped message only when a camera ID is given, and a Close button in every case. Every way out
 * goes through reject, which reports no calibration before the dialog closes.
 */
#include "recording_ui/HandCalibrationSheet.h"

#include "app/RendivoTextStyle.h"
#include "recording_ui/FormLook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace rendivo {

HandCalibrationSheet::HandCalibrationSheet(const std::optional<QString>& cameraDeviceID, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("handCalibrationSheet"));
    setWindowTitle(QStringLiteral("Hand Calibration"));
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    if (cameraDeviceID) {
        auto* title = new QLabel(QStringLiteral("Hand Calibration"), this);
        FormLook::setTextRole(*title, FormLook::TextRole::headline);
        layout->addWidget(title);
        auto* message = new QLabel(QStringLiteral("Calibrating hand controls is not available on this system "
                                                  "yet; hand controls use the whole camera picture. Nothing is changed."),
                                   this);
        message->setObjectName(QStringLiteral("handCalibrationMessage"));
        message->setWordWrap(true);
        message->setFixedWidth(360);
        FormLook::setTextRole(*message, FormLook::TextRole::secondaryCallout);
        layout->addWidget(message);
    }

    auto* row = new QHBoxLayout;
    row->addStretch();
    m_close = new QPushButton(QStringLiteral("Close"), this);
    // As the default button, Close is also pressed by Return anywhere in the dialog.
    m_close->setDefault(true);
    row->addWidget(m_close);
    layout->addLayout(row);
    connect(m_close, &QPushButton::clicked, this, &HandCalibrationSheet::reject);
}

void HandCalibrationSheet::reject() {
    // Emitted before QDialog::reject hides the dialog, so receivers hear the end while it is still
    // open; each call emits again, so closing it twice would report twice.
    emit calibrationFinished(std::nullopt);
    QDialog::reject();
}

}  // namespace rendivo

#include "moc_HandCalibrationSheet.cpp"
