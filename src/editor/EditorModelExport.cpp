// The editor's export: the save dialog, the export task on the shared export
// service, its progress brought to the GUI thread and its outcome as
// `exportState`.

#include "editor/EditorModel.h"

#include "model/LogCategories.h"
#include "model/RendivoError.h"
#include "platform/DetachedTask.h"
#include "render/ExportSummary.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>

namespace rendivo {

namespace {

// Posts `progress` to the GUI thread, where it reaches the model when it
// still exists and still exports, and the export's watch while the export
// runs. The weak pointers are only read there.
void postExportProgress(const QPointer<EditorModel>& model, double progress,
                        const std::weak_ptr<ExportWatch>& watch = {}) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [model, progress, watch] {
            if (model && model->exportState().stateCase() == ExportState::Case::exporting)
                model->setExportState(ExportState::exporting(progress));
            if (const std::shared_ptr<ExportWatch> watching = watch.lock())
                watching->progressed(progress);
        },
        Qt::QueuedConnection);
}

// Runs one export to its end. The service, the export's watch and the
// copies of what it reads are held here, so the file is finished even when
// the model is closed or destroyed meanwhile; the outcome then goes nowhere
// but to the watch, which ends with the export. The arguments are copied
// before the first suspension.
QCoro::Task<> runExport(const QPointer<EditorModel>& weakModel, const std::shared_ptr<ExportService>& service,
                        const std::shared_ptr<ExportWatch>& watch, const RecordingProject& project,
                        const RecordingEvents& events, const ProjectPackage& package, const QString& destination) {
    const QPointer<EditorModel> model = weakModel;
    const std::shared_ptr<ExportService> exporter = service;
    const std::shared_ptr<ExportWatch> watching = watch;
    const RecordingProject projectCopy = project;
    const RecordingEvents eventsCopy = events;
    const ProjectPackage packageCopy = package;
    const QString target = destination;
    if (!model)
        co_return;

    const std::weak_ptr<ExportWatch> progressWatch = watching;
    std::optional<ExportState> outcome;
    try {
        QCoro::Task<void> exporting =
            exporter->exportProject(projectCopy, eventsCopy, packageCopy, target, [model, progressWatch](double p) {
                postExportProgress(model, p, progressWatch);
            });
        co_await exporting;
        outcome = ExportState::finished(target);
    } catch (const RendivoError& error) {
        if (error.errorCase() == RendivoError::Case::exportCancelled)
            outcome = ExportState::idle();
        else
            outcome = ExportState::failed(EditorModel::exportFailureMessage(error));
    } catch (const std::exception& error) {
        outcome = ExportState::failed(EditorModel::exportFailureMessage(error));
    }
    if (model)
        model->setExportState(*outcome);
}

}  // namespace

void EditorModel::exportTo(const QString& folder, SaveDialogService& dialog) {
    if (!m_exportState.isIdle())
        return;
    pause();
    // The dialog opens in the proposed folder; when it cannot be made the
    // dialog falls back to a folder of its own choice.
    QDir().mkpath(folder);
    SaveDialogRequest request;
    request.title = QString::fromLatin1(kExportDialogTitle);
    request.acceptLabel = QString::fromLatin1(kExportDialogAccept);
    request.nameFilters = {QString::fromLatin1(kExportNameFilter)};
    request.fileName = defaultExportFileName(m_project);
    request.folder = folder;
    request.canCreateFolders = true;
    const std::optional<QString> chosen = dialog.chooseSaveFile(request);
    if (!chosen || chosen->isEmpty())
        return;
    startExport(*chosen);
}

void EditorModel::startExport(const QString& destination) {
    setExportState(ExportState::exporting(0));
    // A failed save is recorded by the store and does not stop the export.
    saveProject();
    const CancelToken token;
    // An earlier handle is replaced, not cancelled.
    setExportTask(token);
    std::shared_ptr<ExportWatch> watch;
    if (m_watchExport) {
        // The export's task holds the service; the cancel only reaches it.
        const std::weak_ptr<ExportService> service = m_exporter;
        watch = m_watchExport(destination, [service] {
            if (const std::shared_ptr<ExportService> exporter = service.lock())
                exporter->cancel();
        });
    }
    runDetached(
        runExport(QPointer<EditorModel>(this), m_exporter, watch, m_project, m_events, m_package, destination),
        log::exporting(), "Export");
}

void EditorModel::exportProgressChanged(double progress) { postExportProgress(QPointer<EditorModel>(this), progress); }

void EditorModel::cancelExport() {
    // The service's flag is atomic; the export notices it before its next step.
    m_exporter->cancel();
}

QString EditorModel::exportFailureMessage(const std::exception& error) {
    const auto* known = dynamic_cast<const Error*>(&error);
    QString message = known ? known->errorDescription() : errorInfo(error).description;
    if (known) {
        if (const std::optional<QString> suggestion = known->recoverySuggestion(); suggestion && !suggestion->isEmpty())
            message += QLatin1Char(' ') + *suggestion;
    }
    return message;
}

}  // namespace rendivo
