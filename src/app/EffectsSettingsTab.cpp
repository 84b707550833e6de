/*
 * Builds the Effects settings page from a SettingsBinder over the app's settings: four toggles
 * each bound to one boolean of AppSettingsData, then a strength slider under its own label row,
 * then a note that these are defaults. A callback given to the binder's follow greys the strength
 * label and slider row from the stored autoZoomEnabled value.
 */
#include "app/EffectsSettingsTab.h"

#include "app/AppModel.h"
#include "app/SettingsBinder.h"

#include <QFormLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

namespace rendivo {

EffectsSettingsTab::EffectsSettingsTab(AppModel& model, QWidget* parent) : QWidget(parent) {
    auto* binder = new SettingsBinder(model.settings(), this);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    using D = AppSettingsData;
    binder->toggle(form, QStringLiteral("Click highlight"), [](D& d) -> bool& { return d.clickEffectsEnabled; });
    binder->toggle(form, QStringLiteral("Cursor emphasis"), [](D& d) -> bool& { return d.cursorHighlightEnabled; });
    binder->toggle(form, QStringLiteral("Keyboard shortcut overlay"),
                   [](D& d) -> bool& { return d.keyboardOverlayEnabled; });
    binder->toggle(form, QStringLiteral("Automatic zoom"), [](D& d) -> bool& { return d.autoZoomEnabled; });
    auto* strengthLabel = new QLabel(QStringLiteral("Auto zoom strength"));
    form->addRow(strengthLabel);
    // Strength runs from 1.3 to 3.0 in steps of 0.1 and reads with one decimal and a suffix
    // character; the binder returns the slider and writes its text label into m_strengthText.
    m_strength = binder->slider(
        form, {}, [](D& d) -> double& { return d.autoZoomStrength; }, 1.3, 3.0, 0.1,
        [](double v) { return QString::asprintf("%.1f", v) + QChar(0x00D7); }, &m_strengthText);
    m_strength->setObjectName(QStringLiteral("autoZoomStrength"));
    // The slider's parent widget is greyed as a whole, so everything the binder placed around the
    // slider greys at once.
    QWidget* strengthRow = m_strength->parentWidget();
    binder->follow([&model, strengthLabel, strengthRow] {
        // The strength stays stored while zoom is off; only its controls grey.
        const bool zoom = model.settings().data().autoZoomEnabled;
        strengthLabel->setEnabled(zoom);
        strengthRow->setEnabled(zoom);
    });
    layout->addWidget(settingsNote(
        QStringLiteral("These are defaults for new recordings. Every project can override them in the editor.")));
    layout->addStretch(1);
}

}  // namespace rendivo

#include "moc_EffectsSettingsTab.cpp"
