/*
 * Lays out one ShortcutRecorderView per hot-key action, in the order allHotKeyActions gives, plus
 * a note and a Restore Defaults button. Each recorder reads its action's binding from the
 * settings, falling back to the default binding. It writes the binding back through
 * AppSettings::update, followed by registerHotKeys. On each dataChanged the recorders are
 * re-measured and repainted, since they keep no copy of the value.
 */
#include "app/ShortcutsSettingsTab.h"

#include "app/AppModel.h"
#include "app/SettingsBinder.h"
#include "app/ShortcutRecorderView.h"
#include "platform/KeyboardLayout.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace rendivo {

ShortcutsSettingsTab::ShortcutsSettingsTab(AppModel& model, DesktopServices& desktop, QWidget* parent)
    : QWidget(parent), m_model(model) {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    for (HotKeyAction action : allHotKeyActions()) {
        ShortcutRecorderView::Binding binding{
            .get =
                [&model, action] {
                    const HotKeyBindings& stored = model.settings().data().hotKeys;
                    const auto found = stored.find(action);
                    // An action with no stored entry shows its default binding, which stays
                    // unstored until recorded.
                    return found != stored.end() ? found->second : HotKey::defaultBindings().at(action);
                },
            .set =
                [&model, action](const HotKey& hotKey) {
                    model.settings().update([&](AppSettingsData& d) { d.hotKeys[action] = hotKey; });
                    // Called after the update, so it runs with the new shortcut already in the
                    // record.
                    model.registerHotKeys();
                },
        };
        auto* recorder = new ShortcutRecorderView(std::move(binding), model.platform().keyboardLayout.keyNamer(), desktop);
        // Kept per action so the dataChanged handler can reach every recorder.
        m_recorders[action] = recorder;
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(recorder);
        form->addRow(hotKeyActionTitle(action), row);
    }
    // The rows read the settings when drawn: a change made elsewhere shows.
    connect(&model.settings(), &AppSettings::dataChanged, this, [this] {
        for (const auto& entry : m_recorders) {
            // A new shortcut can change the label's width, not only its text.
            entry.second->updateGeometry();
            entry.second->update();
        }
    });

    auto* footer = new QHBoxLayout;
    footer->addWidget(settingsNote(QStringLiteral("Shortcuts work system-wide while Rendivo is running. Click a "
                                                  "shortcut and press a new combination (must include Ctrl, Alt or "
                                                  "Super).")),
                      1);
    auto* restore = new QPushButton(QStringLiteral("Restore Defaults"));
    restore->setObjectName(QStringLiteral("restoreDefaults"));
    connect(restore, &QPushButton::clicked, this, &ShortcutsSettingsTab::restoreDefaults);
    footer->addWidget(restore);
    layout->addLayout(footer);
    layout->addStretch(1);
}

void ShortcutsSettingsTab::restoreDefaults() {
    // Replaces the whole map, dropping every stored binding, then registers again just as a single
    // recording does.
    m_model.settings().update([](AppSettingsData& d) { d.hotKeys = HotKey::defaultBindings(); });
    m_model.registerHotKeys();
}

}  // namespace rendivo

#include "moc_ShortcutsSettingsTab.cpp"
