/*
 * A window-modal dialog whose pickers and check box mirror the edit's export settings and caption
 * burn-in. Each control's signal writes its one field straight into the project through
 * modifyProject. projectChanged then runs showProject, which sets every control back from the
 * project with its signals blocked, so a redisplay writes nothing and no loop forms. Enum values
 * travel through the pickers as int item data. Cancel, Escape and Export only call the close
 * callback; startExport reads what it needs before calling it.
 */
#include "editor_ui/ExportOptionsSheet.h"

#include "app/AppModel.h"
#include "app/RendivoPalette.h"
#include "app/RendivoTextStyle.h"
#include "editor/EditorModel.h"
#include "editor_ui/InspectorBlocks.h"
#include "editor_ui/SuggestionTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace rendivo {

namespace {

constexpr int kPadding = 20;
constexpr int kFormRowSpacing = 16;

// Items keep the order of `choices`, each enum value stored as an int. The label becomes only the
// accessible name; the visible row label is added by the form.
template <typename T>
QComboBox* makeComboChoice(const QString& label, const QList<std::pair<T, QString>>& choices, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setAccessibleName(label);
    for (const auto& [value, title] : choices)
        combo->addItem(title, QVariant::fromValue(int(value)));
    return combo;
}

// Blocked, so showing the project's value does not write it back. A value with no item makes
// findData return -1, which leaves the picker with no selection.
template <typename T>
void showChoice(QComboBox* combo, T value) {
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(combo->findData(QVariant::fromValue(int(value))));
}

// Converts the current item's int back to the enum. With no current item the data is an invalid
// QVariant, and toInt gives 0, so the result is T(0).
template <typename T>
T chosen(const QComboBox* combo) {
    return T(combo->currentData().toInt());
}

}  // namespace

ExportOptionsSheet::ExportOptionsSheet(EditorModel& editor, AppModel& app, SaveDialogService& dialog,
                                       std::function<void()> close, QWidget* parent)
    : QDialog(parent), m_editor(editor), m_app(app), m_dialog(dialog), m_close(std::move(close)) {
    setObjectName(QStringLiteral("exportOptionsSheet"));
    setWindowTitle(QStringLiteral("Export"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kFormRowSpacing);
    auto* title = new QLabel(QStringLiteral("Export"), this);
    title->setFont(inspectorTitleFont(font()));
    layout->addWidget(title);

    auto* form = new QFormLayout;
    form->setVerticalSpacing(kFormRowSpacing);
    // The pickers are filled before their signals are connected, so addItem moving the index from
    // -1 to 0 writes nothing into the project; showProject then sets the real values.
    m_codec = makeComboChoice<ExportCodec>(QStringLiteral("Codec"),
                                      {{ExportCodec::h264, QStringLiteral("H.264 (most compatible)")},
                                       {ExportCodec::hevc, QStringLiteral("HEVC (smaller)")}},
                                      this);
    m_resolution = makeComboChoice<ExportResolution>(
        QStringLiteral("Resolution"),
        {{ExportResolution::p1080, QStringLiteral("1080p")}, {ExportResolution::source, QStringLiteral("Source")}}, this);
    m_frameRate = makeComboChoice<ExportFrameRate>(QStringLiteral("Frame rate"),
                                              {{ExportFrameRate::source, QStringLiteral("Source")},
                                               {ExportFrameRate::fps30, QStringLiteral("30 fps")},
                                               {ExportFrameRate::fps60, QStringLiteral("60 fps")}},
                                              this);
    form->addRow(QStringLiteral("Codec"), m_codec);
    form->addRow(QStringLiteral("Resolution"), m_resolution);
    form->addRow(QStringLiteral("Frame rate"), m_frameRate);
    layout->addLayout(form);

    m_burnIn = new QCheckBox(QStringLiteral("Burn captions into the video"), this);
    layout->addWidget(m_burnIn);
    connect(m_burnIn, &QCheckBox::toggled, this, [this](bool on) {
        m_editor.modifyProject([on](RecordingProject& p) { p.edit.captions.burnIn = on; });
    });

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("exportSummary"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setFont(rendivoFont(RendivoTextStyle::caption, font()));
    RendivoPalette::setTextColor(m_summary, RendivoPalette::secondaryText(this));
    layout->addWidget(m_summary);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Without auto-default, Return presses Export even while Cancel has the focus.
    m_cancel->setAutoDefault(false);
    m_export = new QPushButton(QStringLiteral("Export…"), this);
    m_export->setDefault(true);
    row->addWidget(m_cancel);
    row->addWidget(m_export);
    layout->addLayout(row);

    // Each change writes a single field. The projectChanged that follows re-selects the same index
    // with signals blocked, which ends the round trip.
    connect(m_codec, &QComboBox::currentIndexChanged, this, [this] {
        const auto codec = chosen<ExportCodec>(m_codec);
        m_editor.modifyProject([codec](RecordingProject& p) { p.edit.exportSettings.codec = codec; });
    });
    connect(m_resolution, &QComboBox::currentIndexChanged, this, [this] {
        const auto resolution = chosen<ExportResolution>(m_resolution);
        m_editor.modifyProject([resolution](RecordingProject& p) { p.edit.exportSettings.resolution = resolution; });
    });
    connect(m_frameRate, &QComboBox::currentIndexChanged, this, [this] {
        const auto rate = chosen<ExportFrameRate>(m_frameRate);
        m_editor.modifyProject([rate](RecordingProject& p) { p.edit.exportSettings.frameRate = rate; });
    });
    connect(m_cancel, &QPushButton::clicked, this, &ExportOptionsSheet::reject);
    connect(m_export, &QPushButton::clicked, this, &ExportOptionsSheet::startExport);
    // The sheet is the connection's context, so redisplays stop once it is deleted.
    connect(&editor, &EditorModel::projectChanged, this, &ExportOptionsSheet::showProject);
    // Fills the controls and the summary from the project before the sheet is first shown.
    showProject();
}

// A library path of "lib" gives "lib/Exports".
QString ExportOptionsSheet::exportsFolder(const AppSettings& settings) {
    return QDir(settings.libraryDirectoryPath()).filePath(QStringLiteral("Exports"));
}

void ExportOptionsSheet::showProject() {
    const RecordingProject& project = m_editor.project();
    const ExportSettings& settings = project.edit.exportSettings;
    showChoice(m_codec, settings.codec);
    showChoice(m_resolution, settings.resolution);
    showChoice(m_frameRate, settings.frameRate);
    {
        const QSignalBlocker block(m_burnIn);
        // Shown only when the take has captions. It can be changed only while captions are enabled
        // in the edit, but it still shows the stored burn-in value when it cannot be changed.
        m_burnIn->setVisible(project.captions.has_value());
        m_burnIn->setChecked(project.edit.captions.burnIn);
        m_burnIn->setEnabled(project.edit.captions.enabled);
    }
    // Recomputed on every projectChanged, so it reflects writes from this sheet and from
    // elsewhere.
    m_summary->setText(exportSummaryLine(project));
}

// Replaces QDialog's hide-and-finish, so Cancel and Escape leave the removal to the owner; with no
// callback they do nothing.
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
    // Runs on the locals and the folder computed before the close, so it does not depend on the
    // sheet still existing.
    editor.exportTo(folder, dialog);
}

}  // namespace rendivo

#include "moc_ExportOptionsSheet.cpp"
