#pragma once

#include "recording_ui/SceneSummary.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace rendivo {

// The "Scenes" row's content: "Off" and "Set Up…" without scenes; else the
// count, the names (one line, cut at 300 px), how many sources are not open
// and how many shortcuts conflict, and "Edit…". Redrawn from the lists it
// is given each time they change; it edits nothing itself. The two buttons
// stay disabled until the scene setup sheet exists.
class SceneSummaryControls : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNamesMaxWidth = 300;

    explicit SceneSummaryControls(QWidget* parent = nullptr);

    void showScenes(const std::vector<RecordingScene>& scenes, const std::vector<SceneWindowCandidate>& windows,
                const std::vector<SceneDisplayCandidate>& displays, const HotKeyBindings& bindings);

    const SceneSummary& summary() const { return m_summary; }

private:
    SceneSummary m_summary;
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
