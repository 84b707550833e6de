#pragma once

#include "model/RecordingPreset.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QMenu;
class QPushButton;
class QVBoxLayout;

namespace rendivo {

class AppModel;
class RenameSheet;

// The Presets page of the settings window: the built-in presets and the
// user's own, each with its badges and a menu (use now, set as default,
// duplicate, and for the user's presets rename, update and delete), and the
// creation of a preset from the current defaults through the name sheet.
//
// The open sheet knows whether it creates or renames by its own flag, not
// by the preset's name, so a stored preset whose name is empty is renamed
// like any other. A creation whose name is blank once white space is
// trimmed adds nothing. The rows are drawn again on every change of the
// settings. GUI thread.
class PresetsSettingsTab : public QWidget {
    Q_OBJECT
public:
    explicit PresetsSettingsTab(AppModel& model, QWidget* parent = nullptr);

    // "Tutorial", "Trading", then the user's presets in stored order.
    std::vector<RecordingPreset> allPresets() const;
    // "Native · 30 FPS · webcam circle bottom right · auto zoom · mic protection · H.264".
    static QString presetSummary(const RecordingPreset& preset);

    // The row menu of the preset at `row` of allPresets.
    QMenu* rowMenu(int row) const;
    // The open name sheet, if any.
    RenameSheet* sheet() const;

    void startNewPreset();
    void startRename(const RecordingPreset& preset);
    void saveRename();
    void cancelRename();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildRows();
    void keepCreateAfterRows();
    void addRow(const RecordingPreset& preset);
    void duplicate(const RecordingPreset& preset);
    void updateFromCurrentDefaults(const RecordingPreset& preset);
    void openSheet();
    void closeSheet();

    AppModel& m_model;
    QVBoxLayout* m_rows;
    QPushButton* m_create;
    std::vector<QMenu*> m_menus;
    // The preset the sheet renames, and whether the sheet creates instead.
    std::optional<RecordingPreset> m_renaming;
    bool m_creating = false;
    QString m_renameText;
    QPointer<RenameSheet> m_sheet;
};

}  // namespace rendivo
