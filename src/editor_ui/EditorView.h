#pragma once

// The editor screen of one project, as the root view shows it for an
// editor route. It shows "Opening recording…" until it has made its one
// EditorModel (when it first appears), then the editor proper
// (EditorContent) while the model loads and afterwards. From then on the
// editor's menus are the screen's actions (each carries its menu), for the
// main window's menu bar.
//
// Ownership: the screen owns its model; it closes it and deletes it with
// itself (the root view deletes the screen when the route changes), after
// the views that observe it. An export still running finishes its file on
// its own. GUI thread; the application model outlives the screen.

#include "editor_ui/EditorScreenServices.h"
#include "storage/ProjectStore.h"

#include <QStackedWidget>

#include <memory>

namespace rendivo {

class AppModel;
class EditorContent;
class EditorModel;

class EditorView : public QStackedWidget {
    Q_OBJECT
public:
    EditorView(AppModel& app, ProjectStore::Entry entry, EditorScreenServices services, QWidget* parent = nullptr);
    ~EditorView() override;

    // None until the screen first appeared and made it.
    EditorModel* editor() const { return m_editor.get(); }
    EditorContent* content() const { return m_content; }
    // The page shown until the model exists.
    QWidget* openingPage() const { return m_opening; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Makes the model, shows the editor proper and starts the load; does
    // nothing once the model exists.
    void open();

    AppModel& m_app;
    const ProjectStore::Entry m_entry;
    EditorScreenServices m_services;
    QWidget* m_opening = nullptr;
    EditorContent* m_content = nullptr;
    std::unique_ptr<EditorModel> m_editor;
    bool m_openQueued = false;
};

}  // namespace rendivo
