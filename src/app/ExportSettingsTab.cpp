/*
 * Builds the Export settings page from a SettingsBinder over the app's settings. It adds three
 * pickers, each tying a form row to one enum field of AppSettingsData through a lambda that
 * returns a reference to that field. Each picker lists displayed labels paired with enum values.
 */
#include "app/ExportSettingsTab.h"

#include "app/AppModel.h"
#include "app/SettingsBinder.h"

#include <QFormLayout>
#include <QVBoxLayout>

namespace rendivo {

ExportSettingsTab::ExportSettingsTab(AppModel& model, QWidget* parent) : QWidget(parent) {
    // Parented to the page, so the binder lives as long as the page does.
    auto* binder = new SettingsBinder(model.settings(), this);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // The stretch after the form keeps the rows at the top of the page.
    layout->addStretch(1);
    using D = AppSettingsData;
    binder->picker<ExportCodec>(form, QStringLiteral("Codec"), [](D& d) -> ExportCodec& { return d.exportCodec; },
                                {{QStringLiteral("H.264 (most compatible)"), ExportCodec::h264},
                                 {QStringLiteral("HEVC (smaller)"), ExportCodec::hevc}});
    binder->picker<ExportResolution>(form, QStringLiteral("Resolution"),
                                     [](D& d) -> ExportResolution& { return d.exportResolution; },
                                     {{QStringLiteral("1080p"), ExportResolution::p1080},
                                      {QStringLiteral("Source"), ExportResolution::source}});
    binder->picker<ExportFrameRate>(form, QStringLiteral("Frame rate"),
                                    [](D& d) -> ExportFrameRate& { return d.exportFrameRate; },
                                    {{QStringLiteral("Source"), ExportFrameRate::source},
                                     {QStringLiteral("30 fps"), ExportFrameRate::fps30},
                                     {QStringLiteral("60 fps"), ExportFrameRate::fps60}});
}

}  // namespace rendivo

#include "moc_ExportSettingsTab.cpp"
