#pragma once

#include "model/RecordingPreset.h"

#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QAction;
class QComboBox;
class QMenu;
class QPushButton;

namespace rendivo {

class AppModel;
class NewRecordingModel;
class RenameSheet;

// The controls of the New Recording form's "Preset" row: the 190 px preset
// picker ("Custom", "Tutorial", "Trading", the user's presets), the
// "Preset options" menu and "Save Preset…" (only while no preset is
// active), and the name sheet that saves the screen as a new preset. The
// picker and the menu follow the settings; the only state kept here is the
// sheet's name and whether it shows. GUI thread.
class PresetControls : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPickerWidth = 190;

    PresetControls(AppModel& app, NewRecordingModel& setup, QWidget* parent = nullptr);

    QComboBox* picker() const { return m_picker; }
    QAbstractButton* optionsButton() const { return m_options; }
    QMenu* actionsMenu() const { return m_menu; }
    QPushButton* savePresetButton() const { return m_savePreset; }
    // The open name sheet, if any.
    RenameSheet* sheet() const;

    std::optional<RecordingPreset> activePreset() const;
    // The picker's choice: a preset id, or none for "Custom" (which changes
    // nothing; the picker goes back to the active preset).
    void selectPreset(const std::optional<QUuid>& id);
    // Opens the name sheet with an empty name.
    void beginSavePreset();
    // The sheet's Save: the screen becomes a new active preset named as typed.
    void saveNewPreset();
    void updateActivePreset(const RecordingPreset& active);
    void managePresets();

    const QString& newPresetName() const { return m_newPresetName; }
    bool showSavePreset() const { return sheet() != nullptr; }

private:
    void setShowSavePreset(bool show);
    void refresh();
    void showMenuItems(const std::optional<RecordingPreset>& active);

    AppModel& m_app;
    NewRecordingModel& m_setup;
    QComboBox* m_picker = nullptr;
    QAbstractButton* m_options = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_update = nullptr;
    QPushButton* m_savePreset = nullptr;
    QString m_newPresetName;
    QPointer<RenameSheet> m_sheet;
};

}  // namespace rendivo
