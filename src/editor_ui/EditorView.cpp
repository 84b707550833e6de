/*
 * Builds one project's editor screen as a stacked widget: a busy page first, then EditorContent
 * over a model that open() makes. showEvent queues open() once. open() fills each service the
 * caller left empty with the application's own, makes the EditorModel, shows the content, adopts
 * its menus as this widget's actions, focuses it and starts the load. ListedExport keeps each
 * export in the application's RunningExports while the watch exists.
 */
#include "editor_ui/EditorView.h"

#include "app/AppModel.h"
#include "editor/EditorModel.h"
#include "editor_ui/EditorContent.h"
#include "model/LogCategories.h"
#include "platform/DetachedTask.h"
#include "render/CompositionPlayer.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace rendivo {

namespace {

// An export listed among the application's running exports for as long as
// it runs, so that a quit knows of it even after this screen is gone.
class ListedExport : public ExportWatch {
public:
    ListedExport(RunningExports& exports, const QString& destination, std::function<void()> cancel)
        : m_exports(&exports), m_id(exports.add(destination, std::move(cancel))) {}
    ~ListedExport() override {
        if (m_exports)
            m_exports->remove(m_id);
    }
    void progressed(double fraction) override {
        if (m_exports)
            m_exports->setProgress(m_id, fraction);
    }

private:
    // A QPointer, so once the RunningExports object is destroyed, progress reports and the final
    // removal do nothing instead of touching it.
    QPointer<RunningExports> m_exports;
    std::uint64_t m_id;
};

}  // namespace

EditorView::EditorView(AppModel& app, ProjectStore::Entry entry, EditorScreenServices services, QWidget* parent)
    : QStackedWidget(parent), m_app(app), m_entry(std::move(entry)), m_services(std::move(services)) {
    setObjectName(QStringLiteral("editor"));
    m_opening = new QWidget(this);
    m_opening->setObjectName(QStringLiteral("openingRecording"));
    auto* layout = new QVBoxLayout(m_opening);
    layout->addStretch(1);
    auto* spinner = new QProgressBar(m_opening);
    spinner->setRange(0, 0);  // busy
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* label = new QLabel(QStringLiteral("Opening recording…"), m_opening);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    layout->addStretch(1);
    addWidget(m_opening);
}

EditorView::~EditorView() {
    if (!m_editor)
        return;
    m_editor->close();
    // The views observe the model: they go first.
    delete m_content;
    m_content = nullptr;
}

void EditorView::showEvent(QShowEvent* event) {
    QStackedWidget::showEvent(event);
    // m_openQueued stops a second show, arriving before the timer fires, from queuing another
    // open.
    if (m_editor || m_openQueued)
        return;
    // Made once the screen is up, so the opening page is seen at least once.
    m_openQueued = true;
    // With this as the context, the queued call is dropped if the screen is deleted before it
    // runs.
    QTimer::singleShot(0, this, &EditorView::open);
}

void EditorView::open() {
    if (m_editor)
        return;
    // A missing factory gives an empty EditorServices, so every default below applies; a test that
    // supplies only a player keeps it and gets the other four.
    EditorServices services = m_services.editorServices ? m_services.editorServices() : EditorServices{};
    if (!services.player)
        services.player = std::make_unique<CompositionPlayer>(CompositionPlayer::defaultDependencies());
    if (!services.exporter)
        services.exporter = std::make_shared<ExportService>();
    if (!services.settings)
        services.settings = &m_app.platform().settingsStore;
    if (!services.timeSource)
        services.timeSource = &m_app.platform().recording.timeSource;
    if (!services.watchExport)
        services.watchExport = [exports = &m_app.exports()](const QString& destination, std::function<void()> cancel) {
            return std::make_unique<ListedExport>(*exports, destination, std::move(cancel));
        };
    m_editor = std::make_unique<EditorModel>(m_entry, m_app.projectStore(), std::move(services));
    m_content = new EditorContent(m_app, *m_editor, m_services.saveDialog, this);
    addWidget(m_content);
    setCurrentWidget(m_content);
    // The screen's menus, which the main window shows while it is on screen.
    for (QMenu* menu : m_content->menus())
        addAction(menu->menuAction());
    m_content->setFocus();
    // Started last, once the content, its menus and the focus are in place.
    runDetached(m_editor->load(), log::playback(), "Opening the recording");
}

}  // namespace rendivo

#include "moc_EditorView.cpp"
