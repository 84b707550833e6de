// The suggestion review, the suggestion analysis and the editing operations
// of the editor model: thin adapters over SuggestionReview,
// SuggestionAnalyzer, EditingOperations and AnnotationEditing, which hold the
// logic and see the model through the three access classes below.

#include "editor/AnnotationEditing.h"
#include "editor/EditingOperations.h"
#include "editor/EditorModel.h"
#include "editor/SuggestionAnalysis.h"
#include "editor/SuggestionAnalyzer.h"
#include "editor/SuggestionReview.h"
#include "platform/FfmpegAudioFileReader.h"

#include <QPointer>

#include <utility>

namespace rendivo {

namespace {

// The decoder of the silence detection. It keeps no state between files, so
// one serves every model and every pool thread.
std::shared_ptr<const AudioFileReader> analysisAudioReader() {
    // A function-local static: made once on first use, and C++ makes that first initialisation
    // thread-safe.
    static const auto reader = std::make_shared<const FfmpegAudioFileReader>();
    return reader;
}

}  // namespace

// Every step of an operation is one assignment through the model's setter,
// so the change handling sees each of them.
class EditorModel::ProjectAccess : public ProjectHolder {
public:
    // Holds a reference to the model, so it lives only as a local inside one member call.
    explicit ProjectAccess(EditorModel& model) : m_model(model) {}
    const RecordingProject& project() const override { return m_model.project(); }
    // Each assignment goes through setProject, never straight into m_project.
    void assignProject(RecordingProject project) override { m_model.setProject(project); }

private:
    EditorModel& m_model;
};

// Held by the running analysis, which may outlive the model: it asks
// isAlive before anything else after its detection.
class EditorModel::AnalysisAccess : public AnalysisHost {
public:
    // QPointer makes isAlive false once the model is deleted. The other members dereference
    // m_model unchecked, so they hold only while isAlive is true.
    explicit AnalysisAccess(EditorModel* model) : m_model(model) {}
    bool isAlive() const override { return !m_model.isNull(); }
    const RecordingProject& project() const override { return m_model->project(); }
    void assignProject(RecordingProject project) override { m_model->setProject(project); }
    const RecordingEvents& events() const override { return m_model->events(); }
    const std::vector<SilenceRegion>& silences() const override { return m_model->silences(); }
    void setSilences(std::vector<SilenceRegion> silences) override { m_model->setSilences(silences); }
    void setAnalyzing(bool analyzing) override { m_model->setIsAnalyzing(analyzing); }

private:
    QPointer<EditorModel> m_model;
};

// Gives AnnotationEditing the document, the selection, the playhead, render scheduling and
// background saves.
class EditorModel::AnnotationAccess : public AnnotationHost {
public:
    explicit AnnotationAccess(EditorModel& model) : m_model(model) {}
    const std::optional<LiveAnnotationDocument>& annotations() const override { return m_model.annotations(); }
    void modifyAnnotations(const std::function<void(LiveAnnotationDocument&)>& change) override {
        // The change runs only when a document exists; with none, the call still passes through
        // modifyAnnotations but edits nothing. `change` is captured by reference, so this relies
        // on modifyAnnotations calling the lambda before it returns.
        m_model.modifyAnnotations([&](std::optional<LiveAnnotationDocument>& document) {
            if (document)
                change(*document);
        });
    }
    void replaceAnnotationItem(const LiveAnnotationItem& item) override { m_model.replaceAnnotationItem(item); }
    std::optional<QUuid> selectedAnnotationID() const override { return m_model.selectedAnnotationID(); }
    void setSelectedAnnotationID(const std::optional<QUuid>& id) override { m_model.setSelectedAnnotationID(id); }
    double currentTime() const override { return m_model.currentTime(); }
    void scheduleRender() override { m_model.scheduleRender(); }
    // Saves go through saveAnnotationsInBackground, so quick edits are coalesced into at most one
    // write in flight.
    void saveAnnotations(const LiveAnnotationDocument& document) override {
        m_model.saveAnnotationsInBackground(document);
    }

private:
    EditorModel& m_model;
};

// --- Suggestion review ---

std::vector<EditSuggestion> EditorModel::pendingSuggestions() const {
    // The queries read the current project and change nothing.
    return SuggestionReview::pendingSuggestions(m_project);
}

std::vector<EditSuggestion> EditorModel::ignoredSuggestions() const {
    return SuggestionReview::ignoredSuggestions(m_project);
}

std::vector<EditSuggestion> EditorModel::pendingSuggestionsOfKind(EditSuggestion::Kind kind) const {
    return SuggestionReview::pendingSuggestionsOfKind(m_project, kind);
}

bool EditorModel::isBannerDismissed(EditSuggestion::Kind kind) const {
    return SuggestionReview::isBannerDismissed(m_project, kind);
}

void EditorModel::applySuggestion(QUuid id) {
    // Each operation makes a fresh access and a fresh SuggestionReview with the current events;
    // nothing is kept between calls.
    ProjectAccess access(*this);
    SuggestionReview(access, m_events).applySuggestion(id);
}

void EditorModel::revertSuggestion(EditSuggestion suggestion) {
    ProjectAccess access(*this);
    SuggestionReview(access, m_events).revertSuggestion(std::move(suggestion));
}

void EditorModel::ignoreSuggestion(EditSuggestion suggestion) {
    ProjectAccess access(*this);
    SuggestionReview(access, m_events).ignoreSuggestion(std::move(suggestion));
}

void EditorModel::ignoreSuggestionsOfKind(EditSuggestion::Kind kind) {
    ProjectAccess access(*this);
    SuggestionReview(access, m_events).ignoreSuggestionsOfKind(kind);
}

void EditorModel::setRetakeDecision(EditSuggestion suggestion, RetakeMarker::Decision decision) {
    ProjectAccess access(*this);
    SuggestionReview(access, m_events).setRetakeDecision(std::move(suggestion), decision);
}

void EditorModel::dismissBanner(EditSuggestion::Kind kind) {
    ProjectAccess access(*this);
    SuggestionReview(access, m_events).dismissBanner(kind);
}

void EditorModel::setSuggestedChapterTitle(QUuid id, QString title) {
    ProjectAccess access(*this);
    SuggestionReview(access, m_events).setSuggestedChapterTitle(id, std::move(title));
}

void EditorModel::deleteRetake(QUuid id) {
    ProjectAccess access(*this);
    SuggestionReview(access, m_events).deleteRetake(id);
}

// --- Suggestion analysis ---

void EditorModel::startAnalysisIfNeeded() {
    // A closed model starts nothing: the screen may delete it at any moment.
    if (m_isClosed)
        return;
    // Shared because the analysis may keep it after this call. The current task handle is passed
    // in, and it is replaced only when a new task was started.
    const auto access = std::make_shared<AnalysisAccess>(this);
    if (auto started = SuggestionAnalyzer::startIfNeeded(access, m_package, m_analysisTask, analysisAudioReader()))
        setAnalysisTask(started);
}

void EditorModel::rerunAnalysis() {
    // The analysis mark is cleared through modifyProject before the start is asked for, so the
    // start sees the project without it.
    modifyProject([](RecordingProject& project) { project.analysis.pausesAnalyzedAt.reset(); });
    startAnalysisIfNeeded();
}

void EditorModel::runSuggestionEngine(const QSet<QString>& providers) {
    ProjectAccess access(*this);
    // Uses the silences stored by the last analysis, which may be empty if none has run.
    SuggestionAnalysis::runSuggestionEngine(access, m_events, m_silences, providers);
}

// --- Editing ---

void EditorModel::addChapterAtPlayhead() {
    ProjectAccess access(*this);
    // The chapter is placed at the playhead in recording time.
    EditingOperations(access).addChapterAtPlayhead(m_currentTime);
}

void EditorModel::renameChapter(QUuid id, QString title) {
    ProjectAccess access(*this);
    EditingOperations(access).renameChapter(id, title);
}

void EditorModel::deleteChapter(QUuid id) {
    ProjectAccess access(*this);
    EditingOperations(access).deleteChapter(id);
}

void EditorModel::addZoomMarkerAtPlayhead() {
    ProjectAccess access(*this);
    // The zoom marker also gets the recording's events.
    EditingOperations(access).addZoomMarkerAtPlayhead(m_currentTime, m_events);
}

void EditorModel::deleteZoomMarker(QUuid id) {
    ProjectAccess access(*this);
    EditingOperations(access).deleteZoomMarker(id);
}

void EditorModel::updateCaption(CaptionSegment segment) {
    ProjectAccess access(*this);
    EditingOperations(access).updateCaption(segment);
}

void EditorModel::deleteCaption(QUuid id) {
    ProjectAccess access(*this);
    EditingOperations(access).deleteCaption(id);
}

void EditorModel::renameSourceChange(QUuid id, QString name) {
    ProjectAccess access(*this);
    EditingOperations(access).renameSourceChange(id, name);
}

void EditorModel::renameProject(QString name) {
    ProjectAccess access(*this);
    EditingOperations(access).renameProject(name);
}

void EditorModel::deleteAnnotation(QUuid id) {
    // Annotation edits go through AnnotationAccess rather than ProjectAccess, since they change
    // the annotation document, not the project.
    AnnotationAccess access(*this);
    AnnotationEditing(access).deleteAnnotation(id);
}

void EditorModel::restoreAnnotation(QUuid id) {
    AnnotationAccess access(*this);
    AnnotationEditing(access).restoreAnnotation(id);
}

void EditorModel::moveAnnotation(QUuid id, double dx, double dy) {
    AnnotationAccess access(*this);
    AnnotationEditing(access).moveAnnotation(id, dx, dy);
}

void EditorModel::scaleAnnotation(QUuid id, double factor) {
    AnnotationAccess access(*this);
    AnnotationEditing(access).scaleAnnotation(id, factor);
}

void EditorModel::updateAnnotationItem(const LiveAnnotationItem& item) {
    AnnotationAccess access(*this);
    AnnotationEditing(access).updateAnnotationItem(item);
}

void EditorModel::addAnnotationClear() {
    AnnotationAccess access(*this);
    AnnotationEditing(access).addAnnotationClear();
}

void EditorModel::removeAnnotationClear(QUuid id) {
    AnnotationAccess access(*this);
    AnnotationEditing(access).removeAnnotationClear(id);
}

}  // namespace rendivo
