/*
 * Builds the settings page for pause suggestions. It is one group box whose form rows are made by
 * a SettingsBinder over the model's settings. Each row is given a lambda that returns a reference
 * to the AppSettingsData field it edits.
 */
#include "app/AssistantSettingsTab.h"

#include "app/AppModel.h"
#include "app/SettingsBinder.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

namespace rendivo {

AssistantSettingsTab::AssistantSettingsTab(AppModel& model, QWidget* parent) : QWidget(parent) {
    auto* binder = new SettingsBinder(model.settings(), this);
    auto* layout = new QVBoxLayout(this);
    auto* section = new QGroupBox(QStringLiteral("Pause Suggestions"));
    auto* form = new QFormLayout(section);
    layout->addWidget(section);
    using D = AppSettingsData;
    binder->toggle(form, QStringLiteral("Suggest removing long pauses"),
                   [](D& d) -> bool& { return d.pauseDetection.enabled; });
    binder->slider(form, QStringLiteral("Minimum silence"),
                   [](D& d) -> double& { return d.pauseDetection.minimumSilenceDuration; }, 0.6, 5.0, 0.1,
                   [](double v) { return QString::asprintf("%.1f s", v); })
        ->setObjectName(QStringLiteral("minimumSilence"));
    binder->slider(form, QStringLiteral("Speech padding"),
                   [](D& d) -> double& { return d.pauseDetection.speechPadding; }, 0.1, 1.0, 0.05,
                   [](double v) { return QString::asprintf("%.2f s", v); })
        ->setObjectName(QStringLiteral("speechPadding"));
    // The setting is stored as a fraction from 0 to 1 and shown as a percentage, so 0.35 reads
    // "35%".
    binder->slider(form, QStringLiteral("Sensitivity"), [](D& d) -> double& { return d.pauseDetection.sensitivity; },
                   0.0, 1.0, 0.05, [](double v) { return QString::asprintf("%.0f%%", v * 100); })
        ->setObjectName(QStringLiteral("sensitivity"));
    form->addRow(settingsNote(QStringLiteral("Rendivo only suggests pauses to remove. Nothing is cut until you apply a "
                                             "suggestion in the editor, and every cut can be restored.")));
    // The stretch takes the spare height, which keeps the group at the top of the page.
    layout->addStretch(1);
}

}  // namespace rendivo

#include "moc_AssistantSettingsTab.cpp"
