#pragma once

#include "recording_ui/SceneSetupSheetFactory.h"
#include "recording_ui/SceneSummary.h"

#include <QPointer>
#include <QWidget>

class QDialog;
class QLabel;
class QPushButton;

namespace rendivo {

// The "Scenes" row's content: "Off" and "Set Up…" without scenes; else the
// count, the names (one line, cut at 300 px), how many sources are not open
// and how many shortcuts conflict, and "Edit…". Redrawn from the lists it
// is given each time they change; it edits nothing itself. "Set Up…" and
// "Edit…" open the scene setup sheet on the bound list, with the windows,
// displays and bindings last shown; both stay disabled without a factory.
class SceneSummaryControls : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNamesMaxWidth = 300;

    explicit SceneSummaryControls(QWidget* parent = nullptr);
    // An open sheet goes with the row: its binding reaches the row's list.
    ~SceneSummaryControls() override;

    void showScenes(const std::vector<RecordingScene>& scenes, const std::vector<SceneWindowCandidate>& windows,
                const std::vector<SceneDisplayCandidate>& displays, const HotKeyBindings& bindings);

    // How the buttons open the sheet, and on which list.
    void setSceneSetup(SceneSetupSheetFactory factory, SceneListBinding scenes);
    // Opens the sheet, as both buttons do; nothing without a factory.
    void openSetup();

    const SceneSummary& summary() const { return m_summary; }

private:
    SceneSummary m_summary;
    SceneSetupSheetFactory m_factory;
    SceneSetupRequest m_request;
    QPointer<QDialog> m_sheet;
    QLabel* m_count;
    QLabel* m_names;
    QWidget* m_unavailable;
    QLabel* m_unavailableText;
    QWidget* m_conflicts;
    QLabel* m_conflictText;
    QPushButton* m_setUp;
    QPushButton* m_edit;
};

}  // namespace rendivo
