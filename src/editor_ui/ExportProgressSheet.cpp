#include "editor_ui/ExportProgressSheet.h"

#include "app/RendivoTextStyle.h"
#include "editor/EditorModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {
constexpr int kProgressSteps = 1000;
}

ExportProgressSheet::ExportProgressSheet(EditorModel& editor, QWidget* parent) : QDialog(parent), m_editor(editor) {
    setObjectName(QStringLiteral("exportProgressSheet"));
    setWindowTitle(QStringLiteral("Export"));
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    m_title = new QLabel(this);
    m_title->setFont(rendivoFont(RendivoTextStyle::headline, font()));
    layout->addWidget(m_title);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, kProgressSteps);
    m_progress->setMinimumWidth(320);
    layout->addWidget(m_progress);
    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->setMinimumWidth(320);
    layout->addWidget(m_message);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_done = new QPushButton(QStringLiteral("Done"), this);
    m_done->setDefault(true);
    row->addWidget(m_cancel);
    row->addWidget(m_done);
    layout->addLayout(row);

    connect(m_cancel, &QPushButton::clicked, this, [this] { m_editor.cancelExport(); });
    connect(m_done, &QPushButton::clicked, this, [this] { m_editor.setExportState(ExportState::idle()); });
    connect(&editor, &EditorModel::exportStateChanged, this, &ExportProgressSheet::updateState);
    updateState();
}

void ExportProgressSheet::updateState() {
    const ExportState& state = m_editor.exportState();
    const bool exporting = state.stateCase() == ExportState::Case::exporting;
    m_progress->setVisible(exporting);
    m_cancel->setVisible(exporting);
    m_done->setVisible(!exporting);
    switch (state.stateCase()) {
    case ExportState::Case::exporting: {
        const double fraction = std::clamp(std::isfinite(state.progress()) ? state.progress() : 0.0, 0.0, 1.0);
        m_title->setText(QStringLiteral("Exporting…"));
        m_progress->setValue(int(std::lround(fraction * kProgressSteps)));
        m_message->setText(QStringLiteral("%1 %").arg(int(std::floor(fraction * 100))));
        break;
    }
    case ExportState::Case::finished:
        m_title->setText(QStringLiteral("Export finished"));
        m_message->setText(state.fileURL());
        break;
    case ExportState::Case::failed:
        m_title->setText(QStringLiteral("Export failed"));
        m_message->setText(state.message());
        break;
    case ExportState::Case::idle: m_message->clear(); break;
    }
}

}  // namespace rendivo
