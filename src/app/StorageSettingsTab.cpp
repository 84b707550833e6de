/*
 * Builds the Storage settings page: the recordings folder with Choose, Use Default and Reveal,
 * notes on storage and privacy, and a Copy Diagnostics button. readState refreshes the path label
 * and the buttons whenever the settings or the recorder's state change. Folder changes are refused
 * while a take is under way. Otherwise they write the setting, then repointLibrary points the
 * project store and the assets at subfolders of the new library. The folder dialog is reached
 * through m_chooseFolder, which starts as askForFolder.
 */
#include "app/StorageSettingsTab.h"

#include "app/AppModel.h"
#include "app/FolderReveal.h"
#include "app/SettingsBinder.h"
#include "platform/DesktopServices.h"

#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace rendivo {

namespace {

constexpr int kPathWidth = 300;

// Opens a modal folder-only dialog at `start`. It returns nullopt when the dialog is cancelled or
// nothing is selected, else the first selected path.
std::optional<QString> askForFolder(QWidget* parent, const QString& start) {
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Use Folder"));
    dialog.setDirectory(start);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

}  // namespace

StorageSettingsTab::StorageSettingsTab(AppModel& model, DesktopServices& desktop, QWidget* parent)
    : QWidget(parent), m_model(model), m_desktop(desktop), m_chooseFolder(askForFolder) {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    auto* folder = new QVBoxLayout;
    folder->setSpacing(6);
    m_path = new QLabel;
    m_path->setObjectName(QStringLiteral("libraryPath"));
    m_path->setWordWrap(true);
    // The fixed width is also the basis for readState's elision width.
    m_path->setFixedWidth(kPathWidth);
    m_path->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    folder->addWidget(m_path, 0, Qt::AlignRight);
    auto* buttons = new QHBoxLayout;
    m_choose = new QPushButton(QStringLiteral("Choose…"));
    m_useDefault = new QPushButton(QStringLiteral("Use Default"));
    auto* reveal = new QPushButton(QStringLiteral("Reveal"));
    reveal->setObjectName(QStringLiteral("reveal"));
    buttons->addStretch(1);
    buttons->addWidget(m_choose);
    buttons->addWidget(m_useDefault);
    buttons->addWidget(reveal);
    folder->addLayout(buttons);
    form->addRow(QStringLiteral("Recordings folder"), folder);
    connect(m_choose, &QPushButton::clicked, this, &StorageSettingsTab::chooseLibraryFolder);
    connect(m_useDefault, &QPushButton::clicked, this, &StorageSettingsTab::useDefaultLibraryFolder);
    connect(reveal, &QPushButton::clicked, this, &StorageSettingsTab::revealLibraryFolder);

    layout->addWidget(settingsNote(QStringLiteral(
        "Projects are stored in a “Projects” subfolder, exports in “Exports” and whiteboard images in “Assets”. "
        "Each project keeps its original screen, camera and audio files.")));

    auto* privacy = new QGroupBox(QStringLiteral("Privacy"));
    auto* privacyLayout = new QVBoxLayout(privacy);
    privacyLayout->addWidget(settingsNote(QStringLiteral("Rendivo processes recordings, captions and hand tracking "
                                                         "locally on your computer. Your recordings are not uploaded "
                                                         "by Rendivo.")));
    layout->addWidget(privacy);

    auto* diagnostics = new QGroupBox(QStringLiteral("Diagnostics"));
    auto* diagnosticsLayout = new QFormLayout(diagnostics);
    m_copy = new QPushButton(QStringLiteral("Copy Diagnostics"));
    m_copy->setObjectName(QStringLiteral("copyDiagnostics"));
    connect(m_copy, &QPushButton::clicked, this, &StorageSettingsTab::copyDiagnostics);
    diagnosticsLayout->addRow(QStringLiteral("Technical report"), m_copy);
    diagnosticsLayout->addRow(settingsNote(
        QStringLiteral("Version, Linux, hardware model, enabled capture features, format versions and recent error "
                       "codes. No recording content, names or paths.")));
    layout->addWidget(diagnostics);
    layout->addStretch(1);

    connect(&model.settings(), &AppSettings::dataChanged, this, &StorageSettingsTab::readState);
    connect(&model.recorder(), &RecordingCoordinator::stateChanged, this, &StorageSettingsTab::readState);
    // Read once here so the page shows the current folder and button states before any change
    // arrives.
    readState();
}

StorageSettingsTab::~StorageSettingsTab() = default;

bool StorageSettingsTab::takeUnderWay() const {
    // Any recorder state other than idle counts as a take under way.
    return !m_model.recorder().state().is(RecordingState::Case::idle);
}

void StorageSettingsTab::readState() {
    const QString path = QDir::toNativeSeparators(m_model.settings().libraryDirectoryPath());
    // At most two lines: shortened in the middle to about twice the width.
    m_path->setText(m_path->fontMetrics().elidedText(path, Qt::ElideMiddle, 2 * kPathWidth - 20));
    m_path->setToolTip(path);
    // Use Default is enabled only when a folder is stored; without one the page already shows the
    // default path.
    const bool chosen = m_model.settings().data().libraryDirectoryPath.has_value();
    m_choose->setEnabled(!takeUnderWay());
    m_useDefault->setEnabled(chosen && !takeUnderWay());
}

void StorageSettingsTab::chooseLibraryFolder() {
    if (takeUnderWay())
        return;
    const std::optional<QString> chosen = m_chooseFolder(this, m_model.settings().libraryDirectoryPath());
    // Checked again after the dialog: a take may have started while the modal dialog was open. An
    // empty choice is ignored too.
    if (!chosen || chosen->isEmpty() || takeUnderWay())
        return;
    // The setting is written before repointing, because repointLibrary reads the folder back from
    // the settings.
    m_model.settings().update([&](AppSettingsData& d) { d.libraryDirectoryPath = *chosen; });
    repointLibrary();
}

void StorageSettingsTab::useDefaultLibraryFolder() {
    if (takeUnderWay())
        return;
    // Clears the stored folder; repointLibrary then uses whatever libraryDirectoryPath() answers
    // without one.
    m_model.settings().update([](AppSettingsData& d) { d.libraryDirectoryPath = std::nullopt; });
    repointLibrary();
}

void StorageSettingsTab::repointLibrary() {
    const QDir library(m_model.settings().libraryDirectoryPath());
    // The project store is always told of its "Projects" subfolder. The assets are re-set and
    // reloaded only when their "Assets" folder really changes, so choosing the same folder again
    // does not reload them.
    m_model.projectStore().changeLibraryFolder(library.filePath(QStringLiteral("Projects")));
    const QString assets = library.filePath(QStringLiteral("Assets"));
    if (assets != m_model.assets().directory()) {
        m_model.assets().setDirectory(assets);
        m_model.assets().reload();
    }
}

void StorageSettingsTab::revealLibraryFolder() {
    revealInFolder(m_desktop, m_model.settings().libraryDirectoryPath(), RevealedItem::folder, this);
}

// The snapshot goes to the clipboard through the desktop services. The button reads "Copied" until
// a one-shot timer of kCopiedNs sets the label back.
void StorageSettingsTab::copyDiagnostics() {
    m_desktop.copyText(m_model.diagnosticsSnapshot());
    setCopied(true);
    // Each copy has its own timer; none cuts another short.
    m_copiedTimers.push_back(
        m_model.platform().recording.timeSource.startTimer(kCopiedNs, [this] { setCopied(false); }, TimerRepeat::once));
}

void StorageSettingsTab::setCopied(bool copied) {
    // Only the label changes; the button stays enabled, so it can be clicked again while it shows
    // "Copied".
    m_copy->setText(copied ? QStringLiteral("Copied") : QStringLiteral("Copy Diagnostics"));
}

}  // namespace rendivo

#include "moc_StorageSettingsTab.cpp"
