/*
 * Shows one meter row per source: the microphone and system audio when the built composition has
 * those tracks, then master in every case. Each row holds a caption, an AudioMeterBar, a clipping
 * dot and a value text. rebuildRows recreates the row widgets only when the list of rows changes,
 * and it always finishes by calling showReadings, which reads the levels at the playhead and
 * pushes them into every row. Only playheadMoved feeds the peak hold, using the time source's
 * clock, so mix-plan and waveform changes redraw from the hold as it already is. AudioMeterBar
 * draws a dim capsule as the track, a gradient capsule for RMS and a peak tick, using
 * meterBarGeometry at its current width.
 */
#include "editor_ui/AudioMetersView.h"

#include "app/RendivoPainting.h"
#include "app/RendivoPalette.h"
#include "app/RendivoTextStyle.h"
#include "editor/EditorModel.h"
#include "editor_ui/InspectorBlocks.h"
#include "platform/TimeSource.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace rendivo {

namespace {

constexpr int kMeterRowSpacing = 5;
constexpr int kBottomSpace = 4;
constexpr int kColumnSpacing = 8;
constexpr int kTextWidth = 44;
constexpr int kDotSide = 6;

// These colours are used for the RMS gradient stops and for the clipping tick and dot.
const QColor kMeterGreen(52, 199, 89);
const QColor kMeterYellow(255, 204, 0);
const QColor kMeterOrange(255, 149, 0);
const QColor kMeterRed(255, 59, 48);

QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    // Half the height as the radius gives fully round ends; a bar of kHeight 6 has radius 3.
    const qreal radius = rect.height() / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

}  // namespace

AudioMeterBar::AudioMeterBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AudioMeterBar::setReading(const AudioMeterLevel& reading, std::optional<double> heldPeakDB) {
    // The early return skips a repaint when neither the reading nor the held peak changed.
    if (reading == m_reading && heldPeakDB == m_held)
        return;
    m_reading = reading;
    m_held = heldPeakDB;
    update();
}

// The geometry is recomputed from the current width on each call, so a resize changes it without
// any new reading.
MeterBarGeometry AudioMeterBar::geometry() const { return meterBarGeometry(m_reading, m_held, width()); }

void AudioMeterBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor primary = RendivoPalette::primaryText(this);
    // The background track fills the whole widget in the primary text colour at 7% opacity.
    painter.fillPath(capsule(QRectF(rect())), RendivoPalette::withOpacity(primary, 0.07));
    const MeterBarGeometry bar = geometry();
    // A zero RMS width, such as silence, draws no level capsule.
    if (bar.rmsWidth > 0) {
        // The gradient spans the full widget width, not the bar's width, so a bar's end colour
        // depends on how far it reaches: past two thirds of the width it shows yellow, and only a
        // full bar reaches orange.
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, RendivoPalette::withOpacity(kMeterGreen, 0.8));
        gradient.setColorAt(1.0 / 3, kMeterGreen);
        gradient.setColorAt(2.0 / 3, kMeterYellow);
        gradient.setColorAt(1, kMeterOrange);
        painter.fillPath(capsule(QRectF(0, 0, bar.rmsWidth, kHeight)), gradient);
    }
    // The tick is drawn only when the geometry has a position for it; it is red when tickRed is
    // set and otherwise a 60% primary colour.
    if (bar.tickX)
        painter.fillRect(QRectF(*bar.tickX, 0, kMeterTickWidth, kHeight),
                         bar.tickRed ? kMeterRed : RendivoPalette::withOpacity(primary, 0.6));
}

AudioMetersView::AudioMetersView(EditorModel& editor, QWidget* parent) : QWidget(parent), m_editor(editor) {
    setObjectName(QStringLiteral("audioMeters"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, kBottomSpace);
    m_column->setSpacing(kMeterRowSpacing);
    // Row changes follow builtChanged; playhead moves also advance the peak hold; mix-plan and
    // waveform changes only redraw.
    connect(&editor, &EditorModel::builtChanged, this, &AudioMetersView::rebuildRows);
    connect(&editor, &EditorModel::currentTimeChanged, this, &AudioMetersView::playheadMoved);
    connect(&editor, &EditorModel::mixPlanChanged, this, &AudioMetersView::showReadings);
    connect(&editor, &EditorModel::waveformsChanged, this, &AudioMetersView::showReadings);
    rebuildRows();
}

std::vector<MeterRow> AudioMetersView::rows() const { return m_order; }

const AudioMetersView::Row* AudioMetersView::row(MeterRow which) const {
    const auto found = m_rows.find(which);
    return found == m_rows.end() ? nullptr : &found->second;
}

void AudioMetersView::rebuildRows() {
    std::vector<MeterRow> order;
    const std::optional<BuiltComposition>& built = m_editor.built();
    // The order is microphone, then system audio, then master, which is always present, so order
    // is never empty.
    if (built && built->microphoneTrackID)
        order.push_back(MeterRow::microphone);
    if (built && built->systemAudioTrackID)
        order.push_back(MeterRow::systemAudio);
    order.push_back(MeterRow::master);
    // With the same order, the existing widgets are kept and only updated by showReadings.
    if (order != m_order) {
        for (auto& [which, row] : m_rows) {
            m_column->removeWidget(row.row);
            row.row->hide();
            // The old rows leave the layout and are hidden at once; the event loop deletes them
            // later.
            row.row->deleteLater();
        }
        m_rows.clear();
        m_order = order;
        for (MeterRow which : m_order) {
            Row row;
            row.row = new QWidget(this);
            auto* line = new QHBoxLayout(row.row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(kColumnSpacing);
            row.label = new QLabel(meterRowLabel(which), row.row);
            row.label->setFont(rendivoFont(RendivoTextStyle::caption2, font(), QFont::DemiBold));
            RendivoPalette::setTextColor(row.label, RendivoPalette::secondaryText(this));
            // The caption and the value both use the fixed kTextWidth of 44 px, so the bars line
            // up across rows.
            row.label->setFixedWidth(kTextWidth);
            row.bar = new AudioMeterBar(row.row);
            row.bar->setAccessibleName(meterRowLabel(which) + QStringLiteral(" level"));
            row.dot = new QLabel(row.row);
            row.dot->setFixedSize(kDotSide, kDotSide);
            row.value = new QLabel(row.row);
            row.value->setFont(equalDigitsFont(rendivoFont(RendivoTextStyle::caption2, font())));
            RendivoPalette::setTextColor(row.value, RendivoPalette::tertiaryText(this));
            row.value->setFixedWidth(kTextWidth);
            row.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            line->addWidget(row.label);
            // A stretch of 1 gives the bar all the width left over in the row.
            line->addWidget(row.bar, 1);
            line->addWidget(row.dot);
            line->addWidget(row.value);
            m_column->addWidget(row.row);
            // Row holds only widget pointers and a reading, so copying it into the map shares the
            // same widgets.
            m_rows.emplace(which, row);
        }
    }
    showReadings();
}

void AudioMetersView::playheadMoved() {
    // The levels at the playhead and the clock's nanosecond time update the hold before every row
    // is redrawn.
    m_hold.update(m_editor.meterLevels(m_editor.currentTime()), m_editor.timeSource().nowNs());
    showReadings();
}

void AudioMetersView::showReadings() {
    const AudioMeterReadings readings = m_editor.meterLevels(m_editor.currentTime());
    for (auto& [which, row] : m_rows) {
        // A track still without a reading shows silence, not a hidden row.
        std::optional<AudioMeterLevel> reading = readings.master;
        if (which == MeterRow::microphone)
            reading = readings.microphone;
        else if (which == MeterRow::systemAudio)
            reading = readings.systemAudio;
        // A missing reading becomes a default AudioMeterLevel, so the row stays visible.
        row.reading = reading.value_or(AudioMeterLevel{});
        row.bar->setReading(row.reading, m_hold.held(which));
        row.value->setText(meterValueText(row.reading));
        const QString clipping = row.reading.clipping ? QStringLiteral("Clipping") : QStringLiteral("No clipping");
        row.dot->setToolTip(clipping);
        row.dot->setAccessibleName(meterRowLabel(which) + QStringLiteral(": ") + clipping);
        const QColor dot = row.reading.clipping ? kMeterRed
                                                : RendivoPalette::withOpacity(RendivoPalette::primaryText(this), 0.08);
        // The dot is rendered at the widget's device pixel ratio so it stays sharp on high-density
        // screens.
        row.dot->setPixmap(rendivoDotPixmap(dot, kDotSide, devicePixelRatioF()));
    }
}

}  // namespace rendivo

#include "moc_AudioMetersView.cpp"
