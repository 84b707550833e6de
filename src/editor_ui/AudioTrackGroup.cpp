/*
 * Builds the inspector group for one audio track: a volume slider, mute, solo and reset, and a row
 * for keyframe automation. The microphone track then gets voice-leveling controls and clipping
 * notes, and any other track gets ducking controls. The controls write straight to EditorModel
 * through its setters or modifyProject; they never set their own state. Instead, the model's
 * change signals run refresh, which rereads the project and sets every control from it. Sections
 * that were not built stay null, and refresh and its helpers check them before use. The clipping
 * notes are torn down and rebuilt each time the audio issues change.
 */
#include "editor_ui/AudioTrackGroup.h"

#include "app/RendivoPalette.h"
#include "app/RendivoSegment.h"
#include "app/RendivoSegmentedControl.h"
#include "app/RendivoTextStyle.h"
#include "editor/EditorModel.h"
#include "editor_ui/AudioInspectorParts.h"
#include "editor_ui/AudioInspectorRules.h"
#include "model/GainText.h"
#include "model/LogCategories.h"
#include "platform/DetachedTask.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace rendivo {

namespace {

constexpr int kChoiceRowSpacing = 12;
constexpr int kButtonRowSpacing = 6;

// Only the first character is upper-cased; an empty string is returned unchanged.
QString capitalised(std::string_view raw) {
    QString text = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// Each option carries the enum value as data and takes its title from EnumNames at index
// size_t(value). This requires that entry i of values describes the enumerator whose value is i.
template <class Enum>
QList<RendivoSegmentedControl::Option> enumOptions(const auto& values) {
    QList<RendivoSegmentedControl::Option> options;
    for (Enum value : values)
        options.append({QVariant::fromValue(value), capitalised(json::EnumNames<Enum>::values[size_t(value)].second), {}});
    return options;
}

// Each segment gets an accessible name made of the control's name and the segment title, such as
// "Attack" followed by the title.
RendivoSegmentedControl* makeSegmentedChoice(const QString& name, const QList<RendivoSegmentedControl::Option>& options,
                                    QWidget* parent) {
    auto* control = new RendivoSegmentedControl(parent);
    control->setAccessibleName(name);
    control->setOptions(options);
    for (RendivoSegment* segment : control->segments())
        segment->setAccessibleName(name + QStringLiteral(" ") + segment->title());
    return control;
}

bool hasMicrophoneTrack(const EditorModel& editor) {
    // This is false when nothing is built or when the built composition has no microphone track.
    return editor.built() && editor.built()->microphoneTrackID.has_value();
}

}  // namespace

AudioTrackGroup::AudioTrackGroup(EditorModel& editor, AudioTrack track, QWidget* parent)
    : InspectorGroup(audioTrackTitle(track), QString(), true, parent), m_editor(editor), m_track(track) {
    setObjectName(QStringLiteral("audioTrackGroup"));
    QVBoxLayout* column = contentLayout();
    QWidget* body = content();

    // The getter turns the track's stored gainDB into a slider position, and the setter turns a
    // slider position back into gain for setTrackGain. The slider runs from kVolumeSliderFloorDB
    // to kVolumeSliderTopDB in kVolumeSliderStepDB steps.
    m_volume = new LabeledSlider(
        QStringLiteral("Volume"),
        {[this] { return volumeSliderPosition(m_editor.project().edit.audio.track(m_track).gainDB); },
         [this](double value) { m_editor.setTrackGain(m_track, volumeGainFromSlider(value)); }},
        kVolumeSliderFloorDB, kVolumeSliderTopDB, kVolumeSliderStepDB, &volumeSliderText, body);
    m_volume->slider()->setAccessibleName(audioTrackTitle(track) + QStringLiteral(" volume"));
    column->addWidget(m_volume);

    auto* row = new QHBoxLayout;
    m_mute = makeAudioCheckBox(QStringLiteral("Mute"), body);
    m_solo = makeAudioCheckBox(QStringLiteral("Solo"), body,
                               QStringLiteral("Hear only this track while editing. Preview only; export ignores solo."));
    m_reset = makeAudioButton(QStringLiteral("Reset"), body);
    row->addWidget(m_mute);
    row->addWidget(m_solo);
    row->addStretch(1);
    row->addWidget(m_reset);
    column->addLayout(row);
    // clicked fires only on user action, not on setChecked, so refresh can set these boxes without
    // writing back to the model.
    connect(m_mute, &QCheckBox::clicked, this, [this](bool muted) { m_editor.setTrackMuted(m_track, muted); });
    // Solo ignores the checkbox's checked value; toggleSolo decides the new solo from the model.
    connect(m_solo, &QCheckBox::clicked, this, &AudioTrackGroup::toggleSolo);
    connect(m_reset, &QPushButton::clicked, this, [this] { m_editor.resetTrack(m_track); });

    m_automationRow = new QWidget(body);
    auto* automation = new QHBoxLayout(m_automationRow);
    automation->setContentsMargins(0, 0, 0, 0);
    m_automationNote = new Note(QString(), m_automationRow);
    m_clearKeyframes = makeAudioButton(QStringLiteral("Clear"), m_automationRow);
    m_clearKeyframes->setAccessibleName(QStringLiteral("Clear ") + audioTrackTitle(track) +
                                        QStringLiteral(" keyframes"));
    automation->addWidget(m_automationNote, 1);
    automation->addWidget(m_clearKeyframes);
    column->addWidget(m_automationRow);
    connect(m_clearKeyframes, &QPushButton::clicked, this, [this] { m_editor.clearKeyframes(m_track); });

    // Only the microphone gets leveling and clipping, so m_clipping and m_level stay null for any
    // other track, and m_duck stays null for the microphone.
    if (track == AudioTrack::microphone) {
        buildLeveling(column);
        buildClipping(column);
    } else {
        buildDucking(column);
    }

    connect(&editor, &EditorModel::projectChanged, this, &AudioTrackGroup::refresh);
    connect(&editor, &EditorModel::soloTrackChanged, this, &AudioTrackGroup::refresh);
    connect(&editor, &EditorModel::waveformsChanged, this, &AudioTrackGroup::refresh);
    connect(&editor, &EditorModel::mixPlanChanged, this, &AudioTrackGroup::refresh);
    connect(&editor, &EditorModel::builtChanged, this, &AudioTrackGroup::refresh);
    // Issue changes are watched only where clipping notes exist, which means only for the
    // microphone.
    if (m_clipping)
        connect(&editor, &EditorModel::audioIssuesChanged, this, &AudioTrackGroup::refreshClipping);
    // Both refreshes run once so the controls start in line with the current project and issues.
    refresh();
    refreshClipping();
}

void AudioTrackGroup::buildLeveling(QVBoxLayout* column) {
    QWidget* body = content();
    column->addWidget(makeAudioDivider(body));
    auto* row = new QHBoxLayout;
    m_level = makeAudioButton(QStringLiteral("Level Voice"), body, QStringLiteral("waveform.badge.magnifyingglass"));
    m_levelOn = makeAudioCheckBox(QStringLiteral("On"), body);
    m_levelOn->setAccessibleName(QStringLiteral("Voice leveling on"));
    m_levelReset = makeAudioButton(QStringLiteral("Reset"), body);
    m_levelReset->setAccessibleName(QStringLiteral("Reset voice leveling"));
    row->addWidget(m_level);
    row->addStretch(1);
    row->addWidget(m_levelOn);
    row->addWidget(m_levelReset);
    column->addLayout(row);
    m_levelNote = new Note(QString(), body);
    column->addWidget(m_levelNote);
    connect(m_level, &QPushButton::clicked, this, [this] { m_editor.levelVoice(); });
    connect(m_levelOn, &QCheckBox::clicked, this, [this](bool on) {
        // The change goes through modifyProject; the checkbox itself is updated later by refresh.
        m_editor.modifyProject([on](RecordingProject& p) { p.edit.audio.voiceLeveling.enabled = on; });
    });
    connect(m_levelReset, &QPushButton::clicked, this, [this] { m_editor.resetVoiceLeveling(); });
}

void AudioTrackGroup::buildClipping(QVBoxLayout* column) {
    m_clipping = new QWidget(content());
    m_clipping->setObjectName(QStringLiteral("clippingNotes"));
    m_clippingLayout = new QVBoxLayout(m_clipping);
    m_clippingLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_clipping);
}

void AudioTrackGroup::buildDucking(QVBoxLayout* column) {
    QWidget* body = content();
    column->addWidget(makeAudioDivider(body));
    m_duck = makeAudioCheckBox(QStringLiteral("Lower system audio while I talk"), body);
    column->addWidget(m_duck);
    connect(m_duck, &QCheckBox::clicked, this, [this](bool on) {
        m_editor.modifyProject([on](RecordingProject& p) { p.edit.audio.ducking.enabled = on; });
    });

    m_duckControls = new QWidget(body);
    auto* controls = new QVBoxLayout(m_duckControls);
    controls->setContentsMargins(0, 0, 0, 0);
    auto* amountLabel = new QLabel(QStringLiteral("Duck amount"), m_duckControls);
    amountLabel->setFont(rendivoFont(RendivoTextStyle::callout, font()));
    QList<RendivoSegmentedControl::Option> amounts;
    // Each preset amount becomes an option whose data is the dB value and whose title comes from
    // formatGainDB(0, amount).
    for (double amount : kDuckAmountsDB)
        amounts.append({QVariant(amount), formatGainDB(0, amount), {}});
    m_duckAmount = makeSegmentedChoice(QStringLiteral("Duck amount"), amounts, m_duckControls);
    // The buddy lets the label's keyboard mnemonic move focus to the segmented control.
    amountLabel->setBuddy(m_duckAmount);
    controls->addWidget(amountLabel);
    controls->addWidget(m_duckAmount);

    // Attack and release sit in a row built with kChoiceRowSpacing between its items.
    auto* timing = new AudioWrappingRow(kChoiceRowSpacing, m_duckControls);
    m_duckAttack = makeSegmentedChoice(QStringLiteral("Attack"), enumOptions<DuckAttack>(allDuckAttacks), timing);
    m_duckRelease = makeSegmentedChoice(QStringLiteral("Release"), enumOptions<DuckRelease>(allDuckReleases), timing);
    timing->addWidget(m_duckAttack);
    timing->addWidget(m_duckRelease);
    controls->addWidget(timing);

    m_duckButtons = new QWidget(m_duckControls);
    auto* buttons = new QHBoxLayout(m_duckButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(kButtonRowSpacing);
    m_duckPreview = makeAudioButton(QStringLiteral("Preview"), m_duckButtons, {},
                                    QStringLiteral("Play the next spoken sentence with the duck applied"));
    m_duckConvert = makeAudioButton(QStringLiteral("Convert to Keyframes"), m_duckButtons, {},
                                    QStringLiteral("Bake the duck into editable volume keyframes and turn auto ducking off"));
    m_duckRemove = makeAudioButton(QStringLiteral("Remove"), m_duckButtons);
    buttons->addWidget(m_duckPreview);
    buttons->addWidget(m_duckConvert);
    buttons->addWidget(m_duckRemove);
    buttons->addStretch(1);
    controls->addWidget(m_duckButtons);
    column->addWidget(m_duckControls);

    m_duckNote = new Note(QString(), body);
    column->addWidget(m_duckNote);

    connect(m_duckAmount, &RendivoSegmentedControl::activated, this, [this](const QVariant& value) {
        // The option's data holds the dB value from kDuckAmountsDB, so it converts straight back
        // to a double.
        const double amount = value.toDouble();
        m_editor.modifyProject([amount](RecordingProject& p) { p.edit.audio.ducking.amountDB = amount; });
    });
    connect(m_duckAttack, &RendivoSegmentedControl::activated, this, [this](const QVariant& value) {
        const auto attack = value.value<DuckAttack>();
        m_editor.modifyProject([attack](RecordingProject& p) { p.edit.audio.ducking.attack = attack; });
    });
    connect(m_duckRelease, &RendivoSegmentedControl::activated, this, [this](const QVariant& value) {
        const auto release = value.value<DuckRelease>();
        m_editor.modifyProject([release](RecordingProject& p) { p.edit.audio.ducking.release = release; });
    });
    connect(m_duckPreview, &QPushButton::clicked, this, &AudioTrackGroup::previewDuck);
    connect(m_duckConvert, &QPushButton::clicked, this, [this] { m_editor.convertDuckingToKeyframes(); });
    connect(m_duckRemove, &QPushButton::clicked, this, [this] { m_editor.removeDucking(); });
}

QList<QPushButton*> AudioTrackGroup::clippingButtons() const {
    if (!m_clipping)
        return {};
    // Only direct children of m_clipping are searched, and only push buttons are returned, which
    // excludes the divider.
    return m_clipping->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
}

void AudioTrackGroup::refresh() {
    const AudioTrackEdit& edit = m_editor.project().edit.audio.track(m_track);
    // The track counts as soloed only when the model's solo track is this one; any other solo
    // track or none means false.
    const bool soloed = m_editor.soloTrack() == m_track;
    setSubtitle(audioTrackSubtitle(edit, soloed));
    m_volume->refresh();
    m_mute->setChecked(edit.muted);
    m_solo->setChecked(soloed);
    m_reset->setEnabled(audioTrackCanReset(edit, soloed));
    // The automation row is hidden when the track has no keyframes; with three keyframes the note
    // reads "Volume automation: 3 keyframes on the timeline."
    m_automationRow->setVisible(!edit.keyframes.empty());
    m_automationNote->setText(QStringLiteral("Volume automation: ") + QString::number(edit.keyframes.size()) +
                              QStringLiteral(" keyframes on the timeline."));
    // These sections exist only for the matching track type, so the null pointers decide which
    // refresh runs.
    if (m_level)
        refreshLeveling();
    if (m_duck)
        refreshDucking();
}

void AudioTrackGroup::refreshLeveling() {
    const VoiceLevelingSettings& leveling = m_editor.project().edit.audio.voiceLeveling;
    m_level->setText(leveling.enabled ? QStringLiteral("Re-measure") : QStringLiteral("Level Voice"));
    m_level->setAccessibleName(m_level->text());
    // Leveling can start only once a microphone waveform is loaded.
    m_level->setEnabled(m_editor.waveforms().count(AudioTrack::microphone) != 0);
    // On and Reset appear only while leveling is enabled. Unchecking On disables leveling, and the
    // next refresh hides both controls.
    m_levelOn->setVisible(leveling.enabled);
    m_levelOn->setChecked(leveling.enabled);
    m_levelReset->setVisible(leveling.enabled);
    m_levelNote->setText(voiceLevelingNote(leveling));
}

void AudioTrackGroup::refreshClipping() {
    if (!m_clipping)
        return;
    // takeAt(0) repeats until the layout is empty; each widget is hidden and deleted later, and
    // each layout item is deleted now.
    while (QLayoutItem* item = m_clippingLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    bool any = false;
    for (const AudioIssue& issue : m_editor.audioIssues()) {
        if (issue.track != AudioTrack::microphone)
            continue;
        // A single divider goes before the first microphone issue; issues on other tracks are
        // skipped.
        if (!any)
            m_clippingLayout->addWidget(makeAudioDivider(m_clipping));
        any = true;
        auto* button = makeAudioButton(issue.summary(), m_clipping, QStringLiteral("exclamationmark.triangle.fill"),
                                       clippingNoteHelp(issue));
        button->setFlat(true);
        button->setFont(rendivoFont(RendivoTextStyle::caption, font()));
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, RendivoPalette::warning(this));
        button->setPalette(palette);
        // The warning colour is set both in the palette and in a style sheet, and the style sheet
        // also removes the border and left-aligns the text.
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; color: %1; }")
                                  .arg(RendivoPalette::warning(this).name()));
        // The seek time is computed once here and captured by value, so the button keeps it after
        // the issue list changes.
        const double target = clippingNoteSeekTime(issue);
        connect(button, &QPushButton::clicked, this,
                [this, target] { runDetached(m_editor.seek(target), log::playback(), "Clipping note seek"); });
        m_clippingLayout->addWidget(button);
    }
    // The notes area is hidden when there is no microphone issue.
    m_clipping->setVisible(any);
}

void AudioTrackGroup::refreshDucking() {
    const DuckingSettings& ducking = m_editor.project().edit.audio.ducking;
    const bool microphoneTrack = hasMicrophoneTrack(m_editor);
    const bool microphoneLoaded = m_editor.waveforms().count(AudioTrack::microphone) != 0;
    m_duck->setChecked(ducking.enabled);
    // Ducking can be switched only when a microphone track exists and its waveform is loaded.
    m_duck->setEnabled(microphoneTrack && microphoneLoaded);
    m_duckControls->setVisible(ducking.enabled);
    // The stored amount must equal one preset exactly; otherwise an empty QVariant is passed as
    // the selection.
    const auto amount = std::find(kDuckAmountsDB.begin(), kDuckAmountsDB.end(), ducking.amountDB);
    m_duckAmount->setSelection(amount != kDuckAmountsDB.end() ? QVariant(*amount) : QVariant());
    m_duckAttack->setSelection(QVariant::fromValue(ducking.attack));
    m_duckRelease->setSelection(QVariant::fromValue(ducking.release));
    const std::optional<AudioMixPlan>& plan = m_editor.mixPlan();
    // Preview, Convert and Remove are disabled without a mix plan or when the plan has no speech
    // regions.
    m_duckButtons->setEnabled(plan && !plan->speechRegions.empty());
    // The third argument is true only when a microphone track exists but its waveform has not
    // loaded yet.
    m_duckNote->setText(duckingNote(ducking.enabled, plan, microphoneTrack && !microphoneLoaded));
}

void AudioTrackGroup::toggleSolo() {
    // The checkbox's own new value does not matter: a click moves the solo
    // here, or clears it when it is here already.
    if (m_editor.soloTrack() == m_track)
        m_editor.setSoloTrack(std::nullopt);
    else
        m_editor.setSoloTrack(m_track);
    // Refreshing at once sets the checkbox from the model's solo state, whatever the click did to
    // it.
    refresh();
}

void AudioTrackGroup::previewDuck() {
    // With no range from the mix plan and the current time, nothing is played.
    const std::optional<TimeRange> range = duckPreviewRange(m_editor.mixPlan(), m_editor.currentTime());
    if (range)
        m_editor.previewRange(range->lower, range->upper, kDuckPreviewPadding);
}

}  // namespace rendivo

#include "moc_AudioTrackGroup.cpp"
