#include "editor_ui/ExportOptionsSheet.h"

#include "app/AppModel.h"
#include "app/RendivoTextStyle.h"
#include "editor/EditorModel.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace rendivo {

ExportOptionsSheet::ExportOptionsSheet(EditorModel& editor, AppModel& app, SaveDialogService& dialog,
                                       std::function<void()> close, QWidget* parent)
    : QDialog(parent), m_editor(editor), m_app(app), m_dialog(dialog), m_close(std::move(close)) {
    setObjectName(QStringLiteral("exportOptionsSheet"));
    setWindowTitle(QStringLiteral("Export"));
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    auto* title = new QLabel(QStringLiteral("Export"), this);
    title->setFont(rendivoFont(RendivoTextStyle::headline, font()));
    layout->addWidget(title);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setAutoDefault(false);
    m_export = new QPushButton(QStringLiteral("Export…"), this);
    m_export->setDefault(true);
    row->addWidget(m_cancel);
    row->addWidget(m_export);
    layout->addLayout(row);

    connect(m_cancel, &QPushButton::clicked, this, &ExportOptionsSheet::reject);
    connect(m_export, &QPushButton::clicked, this, &ExportOptionsSheet::startExport);
}

QString ExportOptionsSheet::exportsFolder(const AppSettings& settings) {
    return QDir(settings.libraryDirectoryPath()).filePath(QStringLiteral("Exports"));
}

void ExportOptionsSheet::reject() {
    if (m_close)
        m_close();
}

void ExportOptionsSheet::startExport() {
    // The close action may schedule this sheet's deletion: nothing of the
    // sheet is read after it.
    EditorModel& editor = m_editor;
    SaveDialogService& dialog = m_dialog;
    const QString folder = exportsFolder(m_app.settings());
    if (m_close)
        m_close();
    editor.exportTo(folder, dialog);
}

}  // namespace rendivo
