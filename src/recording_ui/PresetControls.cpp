/*
 * A row of a preset picker, an options menu and a "Save Preset…" button, all built over
 * NewRecordingPresets. Each user action calls one operation there. Any change to the settings data
 * runs `refresh`, which rebuilds the picker, selects the active preset and decides what the button
 * and the menu show. The save sheet is created on demand, and the name typed into it is kept in
 * `m_newPresetName` until Save.
 */
#include "recording_ui/PresetControls.h"

#include "app/AppModel.h"
#include "app/RenameSheet.h"
#include "app/RendivoButton.h"
#include "app/RendivoIconButtonLabel.h"
#include "recording_ui/FormLook.h"
#include "recording_ui/NewRecordingPresets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>

namespace rendivo {

PresetControls::PresetControls(AppModel& app, NewRecordingModel& setup, QWidget* parent)
    : QWidget(parent), m_app(app), m_setup(setup) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    m_picker = new QComboBox(this);
    m_picker->setObjectName(QStringLiteral("presetPicker"));
    m_picker->setAccessibleName(QStringLiteral("Preset"));
    m_picker->setFixedWidth(kPickerWidth);
    layout->addWidget(m_picker);
    // The "Custom" entry is added without item data, so its invalid variant becomes no id, which
    // `select` ignores.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_picker->itemData(index);
        selectPreset(id.isValid() ? std::optional<QUuid>(id.toUuid()) : std::nullopt);
    });

    auto* options = new RendivoIconButtonLabel(QStringLiteral("ellipsis"), 24, this);
    options->setObjectName(QStringLiteral("presetOptions"));
    options->setToolTip(QStringLiteral("Preset options"));
    options->setAccessibleName(QStringLiteral("Preset options"));
    m_options = options;
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("presetActionsMenu"));
    layout->addWidget(options);
    // The items stay; the update item shows only for an active user preset.
    connect(m_menu->addAction(QStringLiteral("Save as New Preset…")), &QAction::triggered, this,
            &PresetControls::beginSavePreset);
    // The text stays empty here; `showMenuItems` sets it whenever the active preset changes.
    m_update = m_menu->addAction(QString());
    connect(m_update, &QAction::triggered, this, [this] {
        // The active preset is looked up again when the item fires, so the menu acts on the
        // settings as they are now, and built-in presets are skipped.
        if (const std::optional<RecordingPreset> active = activePreset(); active && !active->isBuiltIn)
            updateActivePreset(*active);
    });
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("Manage Presets…")), &QAction::triggered, this,
            &PresetControls::managePresets);
    // Mapping (0, height) to global coordinates opens the menu just below the options button.
    connect(options, &QAbstractButton::clicked, this,
            [this] { m_menu->popup(m_options->mapToGlobal(QPoint(0, m_options->height()))); });

    m_savePreset = FormLook::button(QStringLiteral("Save Preset…"), RendivoButtonStyle::Role::tertiary,
                                    RendivoButtonStyle::Size::regular, this);
    m_savePreset->setObjectName(QStringLiteral("savePreset"));
    layout->addWidget(m_savePreset);
    connect(m_savePreset, &QPushButton::clicked, this, &PresetControls::beginSavePreset);

    // Any settings change, including those made by the operations here, rebuilds the picker and
    // the items.
    connect(&m_app.settings(), &AppSettings::dataChanged, this, &PresetControls::refresh);
    refresh();
}

RenameSheet* PresetControls::sheet() const { return m_sheet; }

std::optional<RecordingPreset> PresetControls::activePreset() const {
    return NewRecordingPresets::activePreset(m_app.settings());
}

void PresetControls::selectPreset(const std::optional<QUuid>& id) {
    NewRecordingPresets::select(m_app, m_setup, id);
    // "Custom", or a preset that is gone: the picker shows the active one again.
    refresh();
}

void PresetControls::beginSavePreset() {
    // A cleared name makes the sheet open empty each time.
    m_newPresetName.clear();
    setShowSavePreset(true);
}

void PresetControls::saveNewPreset() {
    // A blank name adds nothing there, but the sheet still closes.
    NewRecordingPresets::saveNew(m_app, m_setup, m_newPresetName);
    setShowSavePreset(false);
}

void PresetControls::updateActivePreset(const RecordingPreset& active) {
    NewRecordingPresets::updateActive(m_app, m_setup, active);
}

void PresetControls::managePresets() { NewRecordingPresets::manage(m_app); }

void PresetControls::setShowSavePreset(bool show) {
    if (m_sheet) {
        // The sheet leaves its closing to its owner; it may be the sender now.
        m_sheet->disconnect(this);
        m_sheet->hide();
        // The sheet is deleted later rather than now, because the signal that led here may still
        // be running in it.
        m_sheet->deleteLater();
        m_sheet = nullptr;
    }
    if (!show)
        return;
    m_sheet = new RenameSheet(m_newPresetName, this);
    m_sheet->setObjectName(QStringLiteral("savePresetSheet"));
    // The name is tracked on every edit, so `saveNewPreset` reads the latest text.
    connect(m_sheet, &RenameSheet::nameEdited, this, [this](const QString& name) { m_newPresetName = name; });
    connect(m_sheet, &RenameSheet::saveRequested, this, &PresetControls::saveNewPreset);
    connect(m_sheet, &RenameSheet::cancelRequested, this, [this] { setShowSavePreset(false); });
    m_sheet->open();
}

void PresetControls::refresh() {
    const AppSettingsData& settings = m_app.settings().data();
    const std::optional<RecordingPreset> active = activePreset();
    {
        // This holds back the picker's own signals while it is cleared and filled again.
        const QSignalBlocker blocker(m_picker);
        m_picker->clear();
        m_picker->addItem(QStringLiteral("Custom"));
        // Index 0 is "Custom", shown when nothing is active or no entry carries the active id.
        int selected = 0;
        for (const RecordingPreset& preset : NewRecordingPresets::pickerPresets(settings)) {
            // The first entry with the active id, as the lookup finds it.
            if (active && selected == 0 && preset.id == active->id)
                selected = m_picker->count();
            m_picker->addItem(NewRecordingPresets::entryText(preset, settings), preset.id);
        }
        m_picker->setCurrentIndex(selected);
    }
    // With a preset active, saving a new one is offered only through the menu.
    m_savePreset->setVisible(!active);
    showMenuItems(active);
}

void PresetControls::showMenuItems(const std::optional<RecordingPreset>& active) {
    // Built-in presets cannot be updated: the item is hidden and its text cleared.
    const bool updatable = active && !active->isBuiltIn;
    m_update->setVisible(updatable);
    m_update->setText(updatable ? NewRecordingPresets::updateItemText(*active) : QString());
}

}  // namespace rendivo

#include "moc_PresetControls.cpp"
