/*
 * Builds the Presets page: one row per preset, with badges and a "…" menu, above a button that
 * creates a preset through the name sheet. Every change to the settings redraws all rows, so each
 * menu action only updates the settings and lets that redraw show the result. Naming and creating
 * share one sheet. m_creating and m_renaming say what Save will do, and m_renameText follows the
 * sheet's text as it is edited. The sheet is deleted later rather than at once, because it may be
 * the sender of the signal that closes it.
 */
#include "app/PresetsSettingsTab.h"

#include "app/AppModel.h"
#include "app/ElidedLabel.h"
#include "app/RenameSheet.h"
#include "app/RendivoTextStyle.h"
#include "app/SettingsBinder.h"
#include "scenes/SceneListRules.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace rendivo {

namespace {

// Works for QLabel and for ElidedLabel: the type needs a constructor that takes a QString and the
// usual font and object-name setters.
template <typename Label = QLabel>
Label* captionLabel(const QString& text, const QString& name) {
    auto* label = new Label(text);
    label->setObjectName(name);
    label->setFont(rendivoFont(RendivoTextStyle::caption, label->font()));
    return label;
}

}  // namespace

// m_rows is a nested layout placed before the create button, so rebuilt rows always sit above it.
PresetsSettingsTab::PresetsSettingsTab(AppModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    auto* layout = new QVBoxLayout(this);
    auto* section = new QGroupBox(QStringLiteral("Presets"));
    auto* sectionLayout = new QVBoxLayout(section);
    m_rows = new QVBoxLayout;
    sectionLayout->addLayout(m_rows);
    m_create = new QPushButton(QStringLiteral("Create Preset from Current Defaults"));
    m_create->setObjectName(QStringLiteral("createPreset"));
    connect(m_create, &QPushButton::clicked, this, &PresetsSettingsTab::startNewPreset);
    sectionLayout->addWidget(m_create, 0, Qt::AlignLeft);
    layout->addWidget(section);
    layout->addWidget(settingsNote(QStringLiteral("The default preset is applied when Rendivo starts fresh; “Use Now” "
                                                  "loads a preset into the current defaults.")));
    layout->addStretch(1);
    // This connection is what keeps the rows current after every menu action; the direct call
    // below fills them the first time.
    connect(&model.settings(), &AppSettings::dataChanged, this, &PresetsSettingsTab::rebuildRows);
    rebuildRows();
}

// The two built-ins come first, so the user's presets begin at index 2; rowMenu uses these same
// indices.
std::vector<RecordingPreset> PresetsSettingsTab::allPresets() const {
    std::vector<RecordingPreset> presets{RecordingPreset::tutorial(), RecordingPreset::trading()};
    const auto& custom = m_model.settings().data().customPresets;
    presets.insert(presets.end(), custom.begin(), custom.end());
    return presets;
}

// Each field picks one of two words. Anything other than hd1080 reads "Native", and anything other
// than fps60 reads "30". For example, a 1080p, 60 FPS, rounded-webcam preset with zoom and the
// limiter off, exporting HEVC, reads "1080p · 60 FPS · webcam rounded <corner> · no zoom · no
// limiter · HEVC", where the corner's title is lowercased.
QString PresetsSettingsTab::presetSummary(const RecordingPreset& preset) {
    const QString separator = QStringLiteral(" · ");
    return (preset.quality == RecordingQuality::hd1080 ? QStringLiteral("1080p") : QStringLiteral("Native")) +
           separator + (preset.frameRate == CaptureFrameRate::fps60 ? QStringLiteral("60") : QStringLiteral("30")) +
           QStringLiteral(" FPS · webcam ") +
           (preset.webcamShape == WebcamShape::circle ? QStringLiteral("circle") : QStringLiteral("rounded")) +
           QLatin1Char(' ') + cornerTitle(preset.webcamCorner).toLower() + separator +
           (preset.autoZoomEnabled ? QStringLiteral("auto zoom") : QStringLiteral("no zoom")) + separator +
           (preset.microphoneProtectionEnabled ? QStringLiteral("mic protection") : QStringLiteral("no limiter")) +
           separator + (preset.exportCodec == ExportCodec::hevc ? QStringLiteral("HEVC") : QStringLiteral("H.264"));
}

// Returns null for a negative index or one past the last row.
QMenu* PresetsSettingsTab::rowMenu(int row) const {
    return row >= 0 && row < int(m_menus.size()) ? m_menus[std::size_t(row)] : nullptr;
}

RenameSheet* PresetsSettingsTab::sheet() const { return m_sheet; }

void PresetsSettingsTab::rebuildRows() {
    // A row may be rebuilt from its own menu: old rows go once control returns.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Clearing the name means that a row still waiting for deletion no longer answers to
            // the row names. Hiding it makes it vanish at once.
            widget->setObjectName(QString());
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // These menus belong to the rows being deleted, so their pointers are dropped before the new
    // rows add their own.
    m_menus.clear();
    for (const RecordingPreset& preset : allPresets())
        addRow(preset);
    keepCreateAfterRows();
}

// Each menu's parent is its row's "…" button, so the last menu leads to the last focusable control
// of the rows. With no rows, the order is left alone.
void PresetsSettingsTab::keepCreateAfterRows() {
    // The keyboard goes through the rows, made after the button, before it.
    if (!m_menus.empty())
        setTabOrder(m_menus.back()->parentWidget(), m_create);
}

void PresetsSettingsTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Moving the page into its window put its controls back in the order they were made.
    keepCreateAfterRows();
}

// Rows are appended in the order of allPresets, which keeps m_menus aligned with its indices.
void PresetsSettingsTab::addRow(const RecordingPreset& preset) {
    const AppSettingsData& data = m_model.settings().data();
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("presetRow"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 2, 0, 2);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    // A long name takes the room the badges leave, and its tooltip shows it whole.
    auto* name = new ElidedLabel(preset.name);
    name->setObjectName(QStringLiteral("name"));
    name->setFont(rendivoFont(RendivoTextStyle::body, name->font(), QFont::Medium));
    title->addWidget(name);
    if (preset.isBuiltIn) {
        QLabel* badge = captionLabel(QStringLiteral("Built-in"), QStringLiteral("badge"));
        badge->setFont(rendivoFont(RendivoTextStyle::caption2, badge->font()));
        badge->setContentsMargins(5, 1, 5, 1);
        badge->setStyleSheet(QStringLiteral("background: palette(midlight); border-radius: 7px;"));
        title->addWidget(badge);
    }
    // Badges are shown only for this preset: a star when it is the default and "active" when it is
    // the active one.
    if (data.defaultPresetID == preset.id) {
        QLabel* star = captionLabel(QStringLiteral("★"), QStringLiteral("star"));
        star->setStyleSheet(QStringLiteral("color: #f5c400;"));
        title->addWidget(star);
    }
    if (data.activePresetID == preset.id) {
        QLabel* active = captionLabel(QStringLiteral("active"), QStringLiteral("active"));
        active->setForegroundRole(QPalette::PlaceholderText);
        title->addWidget(active);
    }
    title->addStretch(1);
    texts->addLayout(title);
    ElidedLabel* summary = captionLabel<ElidedLabel>(presetSummary(preset), QStringLiteral("summary"));
    summary->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(summary);
    rowLayout->addLayout(texts, 1);

    auto* more = new QToolButton;
    more->setText(QStringLiteral("…"));
    more->setFixedWidth(28);
    more->setAutoRaise(true);
    more->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(more);
    // Each action runs its own copy of `preset`, so it stays valid after a rebuild has replaced
    // the row it came from.
    const auto item = [this, menu](const QString& text, std::function<void()> run) {
        connect(menu->addAction(text), &QAction::triggered, this, [run = std::move(run)] { run(); });
    };
    item(QStringLiteral("Use Now"), [this, preset] { m_model.settings().applyPreset(preset); });
    item(QStringLiteral("Set as Default"), [this, preset] {
        m_model.settings().update([&](AppSettingsData& d) { d.defaultPresetID = preset.id; });
    });
    item(QStringLiteral("Duplicate"), [this, preset] { duplicate(preset); });
    // Built-in presets offer only Use Now, Set as Default and Duplicate.
    if (!preset.isBuiltIn) {
        item(QStringLiteral("Rename…"), [this, preset] { startRename(preset); });
        item(QStringLiteral("Update from Current Defaults"), [this, preset] { updateFromCurrentDefaults(preset); });
        menu->addSeparator();
        item(QStringLiteral("Delete"), [this, id = preset.id] { m_model.settings().deletePreset(id); });
    }
    more->setMenu(menu);
    rowLayout->addWidget(more);
    m_menus.push_back(menu);
    m_rows->addWidget(row);
}

// The copy gets a new id and is never built in, so it gets the full menu. For example, "Tutorial"
// becomes "Tutorial Copy".
void PresetsSettingsTab::duplicate(const RecordingPreset& preset) {
    RecordingPreset copy = preset;
    copy.id = QUuid::createUuid();
    copy.name = preset.name + QStringLiteral(" Copy");
    copy.isBuiltIn = false;
    m_model.settings().addCustomPreset(copy);
}

// The new settings come from the current defaults, while the id, name and kind are put back. Only
// the preset's settings change, and it stays the same preset.
void PresetsSettingsTab::updateFromCurrentDefaults(const RecordingPreset& preset) {
    RecordingPreset updated = RecordingPreset::capture(preset.name, m_model.settings().data());
    updated.id = preset.id;
    updated.name = preset.name;
    updated.isBuiltIn = preset.isBuiltIn;
    m_model.settings().updateCustomPreset(updated);
}

// The state is set before the sheet opens, so that a Save from it knows to rename this preset.
void PresetsSettingsTab::startRename(const RecordingPreset& preset) {
    m_renameText = preset.name;
    m_renaming = preset;
    m_creating = false;
    openSheet();
}

void PresetsSettingsTab::startNewPreset() {
    m_renameText = QStringLiteral("My Preset");
    m_renaming = std::nullopt;
    m_creating = true;
    openSheet();
}

// Any sheet already open is closed first, so at most one is open. m_renameText is seeded here and
// tracks every edit, so Save reads it rather than the sheet.
void PresetsSettingsTab::openSheet() {
    closeSheet();
    m_sheet = new RenameSheet(m_renameText, this);
    connect(m_sheet, &RenameSheet::nameEdited, this, [this](const QString& text) { m_renameText = text; });
    connect(m_sheet, &RenameSheet::saveRequested, this, &PresetsSettingsTab::saveRename);
    connect(m_sheet, &RenameSheet::cancelRequested, this, &PresetsSettingsTab::cancelRename);
    m_sheet->open();
}

// Disconnecting keeps a sheet that is waiting for deletion from calling saveRename or cancelRename
// again. m_sheet is a QPointer, so it also clears itself if the sheet is destroyed elsewhere.
void PresetsSettingsTab::closeSheet() {
    // The sheet leaves its closing to its owner; it may be the sender now.
    if (m_sheet) {
        m_sheet->disconnect(this);
        m_sheet->hide();
        m_sheet->deleteLater();
    }
    m_sheet = nullptr;
}

// Creating is checked before renaming. Either way, the state is reset and the sheet is closed
// afterwards.
void PresetsSettingsTab::saveRename() {
    if (m_creating) {
        // A blank name (Return lets one through) creates nothing.
        if (!m_renameText.trimmed().isEmpty())
            m_model.settings().addCustomPreset(RecordingPreset::capture(m_renameText, m_model.settings().data()));
    } else if (m_renaming) {
        // A rename passes the text as it stands, without trimming or a blank check.
        m_model.settings().renamePreset(m_renaming->id, m_renameText);
    }
    cancelRename();
}

// Also serves as the common ending of saveRename, so saving and cancelling both leave the same
// clean state.
void PresetsSettingsTab::cancelRename() {
    m_renaming = std::nullopt;
    m_creating = false;
    closeSheet();
}

}  // namespace rendivo

#include "moc_PresetsSettingsTab.cpp"
