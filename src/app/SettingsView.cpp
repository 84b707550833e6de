#include "app/SettingsView.h"

#include "app/AppModel.h"
#include "app/AssistantSettingsTab.h"
#include "app/EffectsSettingsTab.h"
#include "app/ExportSettingsTab.h"
#include "app/RecordingSettingsTab.h"
#include "app/PresetsSettingsTab.h"
#include "app/RendivoPalette.h"
#include "app/ShortcutsSettingsTab.h"
#include "app/StorageSettingsTab.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace rendivo {

SettingsView::SettingsView(AppModel& model, DesktopServices& desktop, QWidget* parent)
    : QWidget(parent, Qt::Window), m_model(model), m_tabs(new QTabWidget) {
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Settings"));
    QPalette tinted = palette();
    RendivoPalette::applyAccentTint(tinted);
    setPalette(tinted);

    m_tabs->setFixedWidth(kWidth);
    m_tabs->addTab(new RecordingSettingsTab(model), QStringLiteral("Recording"));
    m_tabs->addTab(new EffectsSettingsTab(model), QStringLiteral("Effects"));
    m_tabs->addTab(new ExportSettingsTab(model), QStringLiteral("Export"));
    m_tabs->addTab(new StorageSettingsTab(model, desktop), QStringLiteral("Storage"));
    m_tabs->addTab(new ShortcutsSettingsTab(model, desktop), QStringLiteral("Shortcuts"));
    m_tabs->addTab(new AssistantSettingsTab(model), QStringLiteral("Assistant"));
    m_tabs->addTab(new PresetsSettingsTab(model), QStringLiteral("Presets"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(m_tabs);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(&model, &AppModel::requestedSettingsTabChanged, this, [this] {
        if (isVisible())
            applyRequestedTab();
    });
}

SettingsTab SettingsView::selection() const { return SettingsTab(m_tabs->currentIndex()); }

void SettingsView::setSelection(SettingsTab tab) { m_tabs->setCurrentIndex(int(tab)); }

void SettingsView::applyRequestedTab() {
    const std::optional<SettingsTab> requested = m_model.requestedSettingsTab();
    if (!requested)
        return;
    setSelection(*requested);
    m_model.setRequestedSettingsTab(std::nullopt);
}

void SettingsView::open() {
    show();
    raise();
    activateWindow();
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    applyRequestedTab();
}

}  // namespace rendivo

#include "moc_SettingsView.cpp"
