/*
 * Builds the audio tab as one column: a tracks part, then the pause detection group, then a
 * stretch. The tracks part is either a no-tracks label or, in order, the meters, one
 * AudioTrackGroup per available track, a range group and a master group. rebuildTracks replaces
 * the whole part when the model's track list changes and inserts it at index 0, so it stays above
 * pause detection. The pause detection controls write into the project through modifyProject. They
 * are read back from the project on projectChanged and isAnalyzingChanged.
 */
#include "editor_ui/AudioInspector.h"

#include "app/RendivoPalette.h"
#include "app/RendivoTextStyle.h"
#include "editor/EditorModel.h"
#include "editor_ui/AudioInspectorParts.h"
#include "editor_ui/AudioInspectorRules.h"
#include "editor_ui/AudioMetersView.h"
#include "editor_ui/AudioTrackGroup.h"
#include "editor_ui/InspectorBlocks.h"
#include "editor_ui/InspectorView.h"
#include "editor_ui/MasterGroup.h"
#include "editor_ui/RangeGroup.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace rendivo {

namespace {

// Per-track gains in dB handed to RangeGroup: microphone at -3, system audio at -12.
constexpr double kMicrophoneRangeGainDB = -3;
constexpr double kSystemAudioRangeGainDB = -12;

}  // namespace

AudioInspector::AudioInspector(EditorModel& editor, QWidget* parent) : QWidget(parent), m_editor(editor) {
    setObjectName(QStringLiteral("audioInspector"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(InspectorView::kColumnSpacing);
    // Built before the tracks so that refreshPause finds its widgets. The tracks part, inserted at
    // index 0, still ends up above it.
    buildPauseDetection();
    m_column->addStretch(1);
    connect(&editor, &EditorModel::builtChanged, this, &AudioInspector::rebuildTracks);
    connect(&editor, &EditorModel::projectChanged, this, &AudioInspector::refreshPause);
    connect(&editor, &EditorModel::isAnalyzingChanged, this, &AudioInspector::refreshPause);
    rebuildTracks();
    refreshPause();
}

// Null for a track that is not shown.
AudioTrackGroup* AudioInspector::trackGroup(AudioTrack track) const {
    const auto group = m_groups.find(track);
    return group == m_groups.end() ? nullptr : group->second;
}

// In the order of m_shownTracks. Empty when the take has no audio tracks.
std::vector<AudioTrackGroup*> AudioInspector::trackGroups() const {
    std::vector<AudioTrackGroup*> groups;
    for (AudioTrack track : m_shownTracks)
        groups.push_back(trackGroup(track));
    return groups;
}

void AudioInspector::rebuildTracks() {
    const std::vector<AudioTrack> tracks = m_editor.availableAudioTracks();
    // Keeps the current part while the track list is unchanged. The null check makes the first
    // call build even when the list is empty, which shows the no-tracks label.
    if (m_tracksPart && tracks == m_shownTracks)
        return;
    // The old part is taken out of the column and deleted later. Its child pointers are cleared
    // below so the accessors stop returning them.
    if (m_tracksPart) {
        m_column->removeWidget(m_tracksPart);
        m_tracksPart->hide();
        m_tracksPart->deleteLater();
    }
    m_shownTracks = tracks;
    m_groups.clear();
    m_noTracks = nullptr;
    m_meters = nullptr;
    m_range = nullptr;
    m_master = nullptr;

    m_tracksPart = new QWidget(this);
    auto* part = new QVBoxLayout(m_tracksPart);
    part->setContentsMargins(0, 0, 0, 0);
    part->setSpacing(InspectorView::kColumnSpacing);
    if (tracks.empty()) {
        m_noTracks = new QLabel(QStringLiteral("This recording has no audio tracks."), m_tracksPart);
        m_noTracks->setFont(rendivoFont(RendivoTextStyle::caption, font()));
        m_noTracks->setWordWrap(true);
        RendivoPalette::setTextColor(m_noTracks, RendivoPalette::secondaryText(this));
        part->addWidget(m_noTracks);
    } else {
        m_meters = new AudioMetersView(m_editor, m_tracksPart);
        part->addWidget(m_meters);
        for (AudioTrack track : tracks) {
            auto* group = new AudioTrackGroup(m_editor, track, m_tracksPart);
            m_groups.emplace(track, group);
            part->addWidget(group);
        }
        m_range = new RangeGroup(
            m_editor,
            {{AudioTrack::microphone, kMicrophoneRangeGainDB}, {AudioTrack::systemAudio, kSystemAudioRangeGainDB}},
            kDefaultCustomFade, m_tracksPart);
        part->addWidget(m_range);
        m_master = new MasterGroup(m_editor, m_tracksPart);
        part->addWidget(m_master);
    }
    // Index 0 puts the tracks above the pause group and the stretch.
    m_column->insertWidget(0, m_tracksPart);
}

void AudioInspector::buildPauseDetection() {
    m_pause = new InspectorGroup(QStringLiteral("Pause Detection"), QString(), false, this);
    m_pause->setObjectName(QStringLiteral("pauseDetectionGroup"));
    QVBoxLayout* column = m_pause->contentLayout();
    QWidget* body = m_pause->content();
    // Wraps a change to PauseDetectionSettings in one modifyProject call.
    const auto write = [this](auto change) {
        m_editor.modifyProject([change](RecordingProject& p) { change(p.edit.pauseDetection); });
    };

    m_pauseEnabled = makeAudioCheckBox(QStringLiteral("Suggest removing long pauses"), body);
    column->addWidget(m_pauseEnabled);
    // clicked, unlike toggled, is not emitted by setChecked, so refreshPause does not write the
    // value back into the project.
    connect(m_pauseEnabled, &QCheckBox::clicked, this,
            [write](bool on) { write([on](PauseDetectionSettings& s) { s.enabled = on; }); });

    // Reads the project on each call, so every slider getter sees current values.
    const auto settings = [this]() -> const PauseDetectionSettings& { return m_editor.project().edit.pauseDetection; };
    m_minimumSilence = new LabeledSlider(
        QStringLiteral("Minimum silence"),
        {[settings] { return settings().minimumSilenceDuration; },
         [write](double v) { write([v](PauseDetectionSettings& s) { s.minimumSilenceDuration = v; }); }},
        0.6, 5.0, 0.1, LabeledSlider::printfFormat("%.1f s"), body);
    m_speechPadding = new LabeledSlider(
        QStringLiteral("Speech padding"),
        {[settings] { return settings().speechPadding; },
         [write](double v) { write([v](PauseDetectionSettings& s) { s.speechPadding = v; }); }},
        0.1, 1.0, 0.05, LabeledSlider::printfFormat("%.2f s"), body);
    // The sensitivity from 0 to 1 is shown as a percentage: 0.35 shows as "35%".
    m_sensitivity = new LabeledSlider(
        QStringLiteral("Sensitivity"),
        {[settings] { return settings().sensitivity; },
         [write](double v) { write([v](PauseDetectionSettings& s) { s.sensitivity = v; }); }},
        0.0, 1.0, 0.05, [](double v) { return QString::asprintf("%.0f%%", v * 100); }, body);
    for (LabeledSlider* slider : {m_minimumSilence, m_speechPadding, m_sensitivity}) {
        // Each slider is announced by its label's text.
        slider->slider()->setAccessibleName(slider->label()->text());
        column->addWidget(slider);
    }
    m_reanalyze = makeAudioButton(QStringLiteral("Re-analyze"), body);
    column->addWidget(m_reanalyze, 0, Qt::AlignLeft);
    connect(m_reanalyze, &QPushButton::clicked, this, [this] { m_editor.rerunAnalysis(); });
    m_column->addWidget(m_pause);
}

void AudioInspector::refreshPause() {
    m_pauseEnabled->setChecked(m_editor.project().edit.pauseDetection.enabled);
    m_minimumSilence->refresh();
    m_speechPadding->refresh();
    m_sensitivity->refresh();
    // Re-analyze is disabled while an analysis runs.
    m_reanalyze->setEnabled(!m_editor.isAnalyzing());
}

}  // namespace rendivo

#include "moc_AudioInspector.cpp"
