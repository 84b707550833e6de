#pragma once

#include "model/RecordingScene.h"

#include <QScrollArea>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace rendivo {

class CornerPicker;
class DesktopServices;
class RendivoButton;
class RendivoSegmentedControl;
class SceneEditorModel;
class ScenePreview;
class ShortcutRecorderView;

// The editor of one scene: name and layout preview, then the rows Source,
// Camera, Whiteboard, Mouse, Transition and Shortcut. Every control reads
// the model's draft and calls its edits; each edit reaches the owner
// through the model's `onChange`. The owner hands the stored scene back
// (or another scene when its selection moves) through sceneDidChange, so
// one editor can stay on screen while the selected scene changes. It owns
// its model; the desktop services must outlive it. GUI thread.
class SceneEditorView : public QScrollArea {
    Q_OBJECT
public:
    SceneEditorView(std::unique_ptr<SceneEditorModel> model, DesktopServices& desktop, QWidget* parent = nullptr);
    ~SceneEditorView() override;

    SceneEditorModel& model() const { return *m_model; }
    void sceneDidChange(const RecordingScene& scene);

    static constexpr int kInset = 20;
    static constexpr int kItemSpacing = 16;
    static constexpr int kNameRowSpacing = 14;
    static constexpr int kNameMaxWidth = 220;
    static constexpr int kPreviewWidth = 150;
    static constexpr int kPreviewHeight = 90;
    static constexpr int kTitleWidth = 84;
    static constexpr int kTitleTopInset = 3;
    static constexpr int kRowSpacing = 12;
    static constexpr int kRowContentSpacing = 6;
    static constexpr int kPickerMaxWidth = 300;

private:
    // A titled row; answers the column its content stacks in.
    QVBoxLayout* addLabelledRow(QVBoxLayout* column, const QString& title);
    void buildSourceRow(QVBoxLayout* column);
    void buildCameraRow(QVBoxLayout* column);
    void buildMouseRows(QVBoxLayout* column);
    void buildShortcutRow(QVBoxLayout* column, DesktopServices& desktop);
    void refresh();

    std::unique_ptr<SceneEditorModel> m_model;
    QLineEdit* m_name = nullptr;
    ScenePreview* m_preview = nullptr;
    RendivoSegmentedControl* m_sourceKind = nullptr;
    QLabel* m_recordingCaption = nullptr;
    QComboBox* m_displayPicker = nullptr;
    QComboBox* m_windowPicker = nullptr;
    QLabel* m_windowCaption = nullptr;
    QWidget* m_sourceWarning = nullptr;
    QLabel* m_sourceWarningText = nullptr;
    QCheckBox* m_cameraToggle = nullptr;
    CornerPicker* m_cornerPicker = nullptr;
    RendivoSegmentedControl* m_cameraSize = nullptr;
    QCheckBox* m_whiteboard = nullptr;
    RendivoSegmentedControl* m_annotation = nullptr;
    QLabel* m_annotationCaption = nullptr;
    RendivoSegmentedControl* m_transition = nullptr;
    QLabel* m_noShortcut = nullptr;
    RendivoButton* m_addShortcut = nullptr;
    ShortcutRecorderView* m_recorder = nullptr;
    RendivoButton* m_removeShortcut = nullptr;
    QWidget* m_conflict = nullptr;
    QLabel* m_conflictText = nullptr;
    QLabel* m_shortcutHint = nullptr;
};

}  // namespace rendivo
